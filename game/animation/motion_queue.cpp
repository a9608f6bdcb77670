#include "game/animation/motion_queue.h"

#include "game/animation/motion.h"

namespace zandor_interactive {

void MotionQueue::Insert(const std::shared_ptr<Motion>& newcomer)
{
    for (auto it = begin(); it != end(); ++it) {
        if (!*it || (*it)->GetPlacement() != newcomer->GetPlacement())
            continue;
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

} // namespace zandor_interactive
