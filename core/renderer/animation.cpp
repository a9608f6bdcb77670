/*
 * Gives the animation base classes their run-time identity and works out how long a key frame
 * lasts. A kind check climbs from the class itself through its bases, and the delegate is asked
 * only when none of them matches.
 */
#include "core/renderer/animation.h"

#include "core/renderer/key_framed_animation.h"

namespace QL50 {

TAnimation::TAnimation(const str& name) : m_name(name)
{
}

TAnimation::~TAnimation() = default;

TClassId TAnimation::GetClassId()
{
    // The address of the function serves as the id, so no table of numbers has to be kept.
    return reinterpret_cast<TClassId>(&TAnimation::GetClassId);
}

const char* TAnimation::GetClassName() const
{
    return "TAnimation";
}

bool TAnimation::IsKindOf(TClassId id) const
{
    if (id == GetClassId() || TAsset::IsKindOf(id))
        return true;
    const std::shared_ptr<TAsset> delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

bool TAnimation::IsClass(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

std::shared_ptr<TAsset> TAnimation::GetDelegate() const
{
    return {};
}

void TAnimation::WriteMessage(google::protobuf::MessageLite*) const
{
}

T2dAnimation::T2dAnimation(const str& name) : TAnimation(name)
{
}

TClassId T2dAnimation::GetClassId()
{
    return reinterpret_cast<TClassId>(&T2dAnimation::GetClassId);
}

const char* T2dAnimation::GetClassName() const
{
    return "T2dAnimation";
}

bool T2dAnimation::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAnimation::IsKindOf(id);
}

bool T2dAnimation::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

int T2dAnimation::GetKeyFrameTime(const T2dKeyFrame& keyFrame, int fallback) const
{
    // The kind is tested before the time, so a jump with a time of 80 still lasts 0.
    switch (keyFrame.kind) {
    case T2dKeyFrame::kJump:
    case T2dKeyFrame::kSwitchTimeline:
    case T2dKeyFrame::kRunLua:
        return 0;
    default:
        break;
    }
    if (keyFrame.time == T2dKeyFrame::kPause)
        return 0;
    if (keyFrame.time != T2dKeyFrame::kDefaultTime)
        return keyFrame.time;
    // With a default key time, a fallback of 30 gives 30; without a fallback the animation
    // decides.
    if (fallback != T2dKeyFrame::kDefaultTime)
        return fallback;
    return GetDefaultFrameTime();
}

} // namespace QL50
