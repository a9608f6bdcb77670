#include "game/animation/animation_motion.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

AnimationMotion::AnimationMotion(const str& name, unsigned placement, unsigned priority,
                                 const str& animationName)
    : Motion(name, placement, priority), m_animationName(animationName)
{
}

AnimationMotion::~AnimationMotion()
{
    Unhook();
}

void AnimationMotion::Unhook()
{
    if (m_sequencer)
        Unsubscribe(new ParametricHandler<AnimationMotion, std::shared_ptr<Sequencer>>(
                        this, &AnimationMotion::OnSequencerFinished),
                    m_sequencer->Finished);
}

void AnimationMotion::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!m_animation) {
        AnimationManager* animations = GetAnimationManager();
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
        m_sequencer = m_animation->GetSequencer();
        if (m_sequencer)
            Subscribe(new ParametricHandler<AnimationMotion, std::shared_ptr<Sequencer>>(
                          this, &AnimationMotion::OnSequencerFinished),
                      m_sequencer->Finished);
        else
            m_finishAtTick = true;
    }
}

void AnimationMotion::Reset()
{
    Unhook();
    m_sequencer.reset();
    m_animation.reset();
    Motion::Reset();
}

void AnimationMotion::Tick()
{
    if (m_finishAtTick || !m_sequencer) {
        m_finishAtTick = false;
        Finish();
        return;
    }
    m_sequencer->Update();
}

void AnimationMotion::Start()
{
    m_state = kMotionRunning;
    Prepare();
    if (m_sequencer)
        m_sequencer->Restart();
}

void AnimationMotion::Resume()
{
    m_state = kMotionRunning;
    Prepare();
    if (!m_sequencer)
        return;
    m_sequencer->Seek(m_progress);
    m_sequencer->Resume();
    if (m_sequencer->IsAtEnd())
        m_finishAtTick = true;
}

void AnimationMotion::Finish()
{
    if (m_sequencer)
        m_sequencer->SkipToEnd();
    Motion::Finish();
}

void AnimationMotion::Stop()
{
    Unhook();
    Finish();
}

void AnimationMotion::StoreProgress()
{
    Prepare();
    m_progress = m_sequencer ? float(m_sequencer->GetProgress()) : 0.0f;
}

void AnimationMotion::RestoreProgress()
{
    Prepare();
    if (m_sequencer)
        m_sequencer->Seek(m_progress);
}

void AnimationMotion::Transfer(BinaryStream& stream)
{
    Motion::Transfer(stream);
    TransferString(stream, m_animationName);
}

void AnimationMotion::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    Unhook();
    Finish();
}

} // namespace zandor_interactive
