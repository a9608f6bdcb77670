#pragma once

#include <functional>
#include <list>
#include <memory>

namespace zandor_interactive {

class Motion;

// An ordered list of motions: a motion's followers, a manager's running
// motions, a group's children, or a chain handed to a manager. It shares its
// motions with whoever else holds them.
class MotionQueue : public std::list<std::shared_ptr<Motion>>
{
public:
    virtual ~MotionQueue() = default;

    // Within the newcomer's placement, behind every motion that wins the
    // conflict rule and ahead of the first that does not; motions of other
    // placements are passed over.
    void Insert(const std::shared_ptr<Motion>& newcomer);
    // Every element that points to the motion.
    void Remove(const std::shared_ptr<Motion>& motion);
    // Empties the queue and the followers of every motion it drops, all the
    // way down, so a whole tree of waiting motions goes. Walks with a work
    // list: a chain read from a save may be as long as its file allows.
    void ClearAll();
};

// Makes the chain's motions follow one another as they run: each follows the
// one before it, except that a passing motion (priority 0) after a persistent
// one follows the last persistent motion before it, so parking a chain never
// strands its persistent tail. Each motion is handed to enrol (which gives it
// its manager and name) after it is linked, then prepared and set waiting.
// A null motion is fatal.
void LinkChain(MotionQueue& chain, const std::function<void(const std::shared_ptr<Motion>&)>& enrol);

} // namespace zandor_interactive
