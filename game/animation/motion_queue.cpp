/*
 * Orders, links and empties lists of shared motions. ClearAll takes followers even from motions
 * held elsewhere, which ReleaseMotions leaves alone.
 */
#include "game/animation/motion_queue.h"

#include "game/animation/motion.h"

#include "game/core/fatal_error.h"

namespace zandor_interactive {

void MotionQueue::Insert(const std::shared_ptr<Motion>& newcomer)
{
    for (auto it = begin(); it != end(); ++it) {
        if (!*it || (*it)->GetPlacement() != newcomer->GetPlacement())
            continue;
        // With 5 and 3 queued, a new 4 loses to the 5 and goes in before the 3.
        if ((*it)->ResolveConflict(newcomer) != 1) {
            insert(it, newcomer);
            return;
        }
    }
    push_back(newcomer);
}

void MotionQueue::Remove(const std::shared_ptr<Motion>& motion)
{
    remove(motion);
}

void MotionQueue::ClearAll()
{
    std::list<std::shared_ptr<Motion>> work;
    work.splice(work.end(), *this);
    while (!work.empty()) {
        std::shared_ptr<Motion> motion = std::move(work.front());
        work.pop_front();
        if (motion)
            motion->TakeHeldMotions(work);
    }
}

void LinkChain(MotionQueue& chain, const std::function<void(const std::shared_ptr<Motion>&)>& enrol)
{
    std::shared_ptr<Motion> previous;
    std::shared_ptr<Motion> lastPersistent;
    for (const std::shared_ptr<Motion>& motion : chain) {
        if (!motion)
            FatalError("Invalid motion");
        if (previous) {
            // For priorities 1, 0, 0, 2 the first 0 follows the 1, the second 0 follows the first,
            // and the 2 follows the 1. When the 1 finishes, the 2 starts without waiting for
            // either passing motion.
            if (previous->GetPriority() != 0 || motion->GetPriority() == 0)
                previous->AddFollower(motion);
            else if (lastPersistent)
                lastPersistent->AddFollower(motion);
        }
        enrol(motion);
        previous = motion;
        if (motion->GetPriority() != 0)
            lastPersistent = motion;
        motion->Prepare();
        motion->SetState(kMotionWaiting);
    }
}

} // namespace zandor_interactive
