/*
 * Keeps a timeline's key frames, finds them by name, rewrites named jumps to indexes and sums the
 * playing time. The owner fills the list through GetKeyFrames, which does not touch the duration,
 * and then calls ResolveJumps, which recomputes it.
 */
#include "core/renderer/key_framed_animation.h"

#include "core/platform/format.h"
#include "core/platform/log.h"

#include <cstdint>

namespace QL50 {

TKeyFramedAnimation::TKeyFramedAnimation(const str& name, int defaultFrameTime)
    : T2dAnimation(name), m_defaultFrameTime(defaultFrameTime)
{
}

TKeyFramedAnimation::~TKeyFramedAnimation() = default;

TClassId TKeyFramedAnimation::GetClassId()
{
    // The function's own address serves as the class id, so no table of ids is needed.
    return reinterpret_cast<TClassId>(&TKeyFramedAnimation::GetClassId);
}

const char* TKeyFramedAnimation::GetClassName() const
{
    return "TKeyFramedAnimation";
}

bool TKeyFramedAnimation::IsKindOf(TClassId id) const
{
    return id == GetClassId() || T2dAnimation::IsKindOf(id);
}

bool TKeyFramedAnimation::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

int TKeyFramedAnimation::FindKeyFrame(const str& name) const
{
    const size_t count = m_keyFrames.Size();
    for (size_t i = 0; i < count; ++i) {
        if (m_keyFrames.Item(i).name == name)
            return static_cast<int>(i);
    }
    return -1;
}

void TKeyFramedAnimation::SetDefaultFrameTime(int milliseconds)
{
    m_defaultFrameTime = milliseconds;
    // Keys with the default time take their length from this value, so the stored sum would be
    // stale.
    RecomputeDuration();
}

void TKeyFramedAnimation::ResolveJumps()
{
    const size_t count = m_keyFrames.Size();
    for (size_t i = 0; i < count; ++i) {
        T2dKeyFrame& keyFrame = m_keyFrames.Item(i);
        // A leading digit marks a target that already has its index, which is why "4;end" survives
        // a second pass.
        if (keyFrame.kind != T2dKeyFrame::kJump || IsDigitChar(keyFrame.value.CharAt(0)))
            continue;
        int index = FindKeyFrame(keyFrame.value);
        if (index == -1) {
            LogLine(Format("Frame name not found: %s", keyFrame.value));
            index = 0;
        }
        // If "end" names the fifth key, the value becomes "4;end"; an unknown name becomes
        // "0;name".
        keyFrame.value = Format("%d;%s", index, keyFrame.value);
    }
    RecomputeDuration();
}

void TKeyFramedAnimation::RecomputeDuration()
{
    float duration = 0.0f;
    const size_t count = m_keyFrames.Size();
    for (size_t i = 0; i < count; ++i) {
        const T2dKeyFrame& keyFrame = m_keyFrames.Item(i);
        if (keyFrame.kind != T2dKeyFrame::kShowFrame && keyFrame.kind != T2dKeyFrame::kWait)
            continue;
        // kDefaultTime as the fallback selects the timeline's own frame time. At 50 ms, a default
        // key, a 100 ms key and a pause add 50, 100 and 0, giving 0.15 s.
        const uint32_t milliseconds =
            static_cast<uint32_t>(GetKeyFrameTime(keyFrame, T2dKeyFrame::kDefaultTime));
        duration = static_cast<float>(duration + milliseconds / 1000.0);
    }
    m_duration = duration;
}

} // namespace QL50
