#pragma once

#include "game/animation/timeline_motion.h"

#include <memory>

namespace zandor_interactive {

class KeyedAnimation;

// Plays a named keyed animation from its start to its end. The animation is
// looked up when the motion is first prepared: a name the animation manager
// does not know is fatal for a chain the game's code adds, and a warning for
// a motion read from a save (the content may have changed since). A motion
// left without an animation finishes at its first tick.
class AnimationMotion : public TimelineMotion
{
public:
    AnimationMotion() = default;
    AnimationMotion(const QL50::str& name, unsigned placement, unsigned priority,
                    const QL50::str& animationName);

    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionAnimation; }
    MotionKind GetKind() const override { return kMotionAnimation; }
    void Prepare() override;
    void Reset() override;
    // Leaves a one-shot timeline at its end, also one that rewound.
    void Finish() override;
    void Stop() override;
    void Transfer(BinaryStream& stream) override;

    const QL50::str& GetAnimationName() const { return m_animationName; }
    const std::shared_ptr<KeyedAnimation>& GetAnimation() const { return m_animation; }

private:
    void OnTimelineFinished() override;

    QL50::str m_animationName;
    std::shared_ptr<KeyedAnimation> m_animation;
};

} // namespace zandor_interactive
