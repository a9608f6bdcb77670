// The manager's running animations.
#include "game/surfaces/visual_item_manager.h"

#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

namespace zandor_interactive {

// Reaches only the animations in m_running at the time of the call; one without a sequencer is
// skipped.
void VisualItemManager::SetAnimationClock(int clockId)
{
    for (const std::shared_ptr<KeyedAnimation>& animation : m_running)
        if (const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer())
            sequencer->SetClock(clockId);
}

// Gives up only the manager's reference. A set that holds a finished animation keeps it until its
// own RemoveAnimations.
void VisualItemManager::DropFinishedAnimations()
{
    m_running.remove_if(
        [](const std::shared_ptr<KeyedAnimation>& animation) { return animation->IsFinished(); });
}

void VisualItemManager::StepAnimations()
{
    // A copy: an animation's key actions may start others meanwhile.
    const std::list<std::shared_ptr<KeyedAnimation>> running = m_running;
    // An animation started during this loop gets its first step in the next call. The copied
    // pointers keep each one alive until the loop ends, even if a key action takes it out of
    // m_running.
    for (const std::shared_ptr<KeyedAnimation>& animation : running)
        animation->Update(false);
}

} // namespace zandor_interactive
