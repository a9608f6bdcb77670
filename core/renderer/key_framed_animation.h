#pragma once

#include "core/platform/str.h"
#include "core/platform/vn_list.h"
#include "core/renderer/animation.h"

#include <memory>

namespace QL50 {

// One key of a timeline.
struct T2dKeyFrame
{
    enum Kind : int
    {
        kShowFrame = 0,
        kJump = 1,
        kSwitchTimeline = 2,
        kRunLua = 3,
        kWait = 4,
        kComment = 5,
    };
    // Special times: the timeline's frame time, and a pause (no time of its
    // own: it holds until told to go on).
    static constexpr int kDefaultTime = -2;
    static constexpr int kPause = -1;

    int time = kDefaultTime;
    // 0-based frame index of the texture (timeline files count from 1).
    int frame = 0;
    int kind = kWait;
    str name;
    // Jump target, timeline name, Lua text or comment, by kind.
    str value;

    T2dKeyFrame() = default;
    T2dKeyFrame(int timeValue, int frameIndex, int kindValue, const str& nameText = str(),
                const str& valueText = str())
        : time(timeValue), frame(frameIndex), kind(kindValue), name(nameText), value(valueText)
    {
    }
};

// A named timeline of key frames for a frame-animated texture: show a frame,
// wait, jump, switch timeline, run Lua or comment. Its owner fills it once and
// then resolves its jumps; afterwards it is only read. Playing it belongs to
// its users.
class TKeyFramedAnimation : public T2dAnimation
{
public:
    TKeyFramedAnimation(const str& name, int defaultFrameTime);
    ~TKeyFramedAnimation() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    float GetDuration() const override { return m_duration; }

    TVnVectorList<T2dKeyFrame>* GetKeyFrames() override { return &m_keyFrames; }
    const TVnVectorList<T2dKeyFrame>& GetKeyFrameList() const { return m_keyFrames; }
    int FindKeyFrame(const str& name) const override;
    int GetDefaultFrameTime() const override { return m_defaultFrameTime; }
    void SetDefaultFrameTime(int milliseconds) override;
    std::shared_ptr<TAsset> GetOwner() const override { return m_owner.lock(); }
    void SetOwner(const std::weak_ptr<TAsset>& owner) { m_owner = owner; }

    // Turns every jump to a key-frame name into "index;name", logging names
    // that no key frame carries (they jump to the first key frame), then
    // recomputes the duration. Jumps given as numbers stay as written, so
    // resolving twice changes nothing.
    void ResolveJumps();
    // The sum of the times of the keys that show or hold a frame.
    void RecomputeDuration();

private:
    TVnVectorList<T2dKeyFrame> m_keyFrames;
    float m_duration = 0.0f;
    int m_defaultFrameTime;
    std::weak_ptr<TAsset> m_owner;
};

} // namespace QL50
