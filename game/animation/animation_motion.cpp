/*
 * Ties a motion to the timeline of an animation found by name. Prepare looks the animation up once
 * and attaches its sequencer; the timeline's end or a Stop detaches it and finishes the motion,
 * and Reset lets the animation go.
 */
#include "game/animation/animation_motion.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

AnimationMotion::AnimationMotion(const str& name, unsigned placement, unsigned priority,
                                 const str& animationName)
    : TimelineMotion(name, placement, priority), m_animationName(animationName)
{
}

void AnimationMotion::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!m_animation) {
        AnimationManager* animations = GetAnimationManager();
        // The flag says whether the name may be missing: a motion from a save gets null and goes
        // on to the warning below, any other ends in the manager's fatal error.
        if (animations != nullptr)
            m_animation = animations->GetAnimation(m_animationName, m_fromSave);
        else if (!m_fromSave)
            FatalError(Format("Can not locate animation with name %s", m_animationName));
    }
    if (!m_animation) {
        LogWarning("ANIMATION",
                   Format("Motion %s has no animation %s: it ends at once", m_name, m_animationName));
        m_finishAtTick = true;
        return;
    }
    if (!m_sequencer) {
        AttachTimeline(m_animation->GetSequencer());
        if (!m_sequencer)
            m_finishAtTick = true;
    }
}

void AnimationMotion::Reset()
{
    m_animation.reset();
    TimelineMotion::Reset();
}

void AnimationMotion::Finish()
{
    if (m_sequencer)
        m_sequencer->SkipToEnd();
    Motion::Finish();
}

void AnimationMotion::Stop()
{
    // Finish skips a timeline that is still attached to its end, so detaching has to come first.
    DetachTimeline();
    Finish();
}

void AnimationMotion::Transfer(BinaryStream& stream)
{
    Motion::Transfer(stream);
    // The name alone stands for the animation in a save; Prepare looks it up again.
    TransferString(stream, m_animationName);
}

// A finished animation's timeline may be shared and played again elsewhere.
void AnimationMotion::OnTimelineFinished()
{
    DetachTimeline();
    Finish();
}

} // namespace zandor_interactive
