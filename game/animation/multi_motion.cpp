/*
 * Lets a set of motions run as one: starting, ticking, resuming and the choice of manager are
 * passed on to the children, and the group finishes when none of them is still going. Children are
 * owned through m_children, which is also given to them as their owner queue. A record holds only
 * their names. After reading, these wait in m_savedChildNames until ResolveFollowers looks them
 * up, which needs the manager to be set and the children to be registered with it.
 */
#include "game/animation/multi_motion.h"

#include "game/animation/motion_manager.h"
#include "game/core/value_transfer.h"

#include <set>

namespace zandor_interactive {

using namespace QL50;

MultiMotion::MultiMotion(const str& name, unsigned placement, unsigned priority)
    : Motion(name, placement, priority)
{
}

// The children are moved into a local list first, so m_children is already empty while
// ReleaseMotions lets them go.
MultiMotion::~MultiMotion()
{
    std::list<std::shared_ptr<Motion>> held;
    held.splice(held.end(), m_children);
    ReleaseMotions(held);
}

// Splicing moves the list nodes themselves, so no reference count changes and the group holds no
// children afterwards.
void MultiMotion::TakeHeldMotions(std::list<std::shared_ptr<Motion>>& out)
{
    Motion::TakeHeldMotions(out);
    out.splice(out.end(), m_children);
}

// A null child, or one that MayLink refuses, is left out and the group stays as it was. The child
// gets no manager here; SetManager passes it to the children present when it is called.
void MultiMotion::AddChild(const std::shared_ptr<Motion>& child)
{
    if (!child || !MayLink(child, "the child"))
        return;
    child->SetPlacement(kPlacementGroup);
    child->SetOwnerQueue(&m_children);
    m_children.push_back(child);
    LinkTo(child);
}

void MultiMotion::Prepare()
{
    if (m_prepared)
        return;
    // Set before the walk, so that a repeated call does not register the children's names a second
    // time.
    m_prepared = true;
    for (const std::shared_ptr<Motion>& child : m_children) {
        if (m_manager != nullptr)
            m_manager->RegisterName(child);
        child->Prepare();
    }
}

void MultiMotion::Reset()
{
    // Both lists have to go, since a name left waiting would be linked again by the next
    // ResolveFollowers.
    m_children.clear();
    m_savedChildNames.clear();
}

void MultiMotion::Tick()
{
    // Children finish into the manager's list and leave this queue only when
    // it retires them, so the walk sees a stable queue.
    const MotionQueue children = m_children;
    for (const std::shared_ptr<Motion>& child : children)
        if (child)
            child->Tick();
    // One child in a state from 2 to 4 keeps the group going. With children of 100 and 300 ms, the
    // group passes the end of the first and finishes in the tick that ends the second. An empty
    // slot counts as finished.
    for (const std::shared_ptr<Motion>& child : m_children) {
        const MotionState state = child ? child->GetState() : kMotionFinished;
        if (state >= 2 && state <= 4)
            return;
    }
    Finish();
}

void MultiMotion::Start()
{
    m_state = kMotionRunning;
    for (const std::shared_ptr<Motion>& child : m_children)
        if (child)
            child->Start();
}

void MultiMotion::Resume()
{
    m_state = kMotionRunning;
    for (const std::shared_ptr<Motion>& child : m_children)
        if (child)
            child->Resume();
}

void MultiMotion::SetPlacement(unsigned placement)
{
    Motion::SetPlacement(placement);
    for (const std::shared_ptr<Motion>& child : m_children)
        if (child)
            child->SetPlacement(placement);
}

void MultiMotion::SetManager(MotionManager* manager)
{
    Motion::SetManager(manager);
    for (const std::shared_ptr<Motion>& child : m_children)
        if (child)
            child->SetManager(manager);
}

void MultiMotion::Transfer(BinaryStream& stream)
{
    Motion::Transfer(stream);
    if (stream.IsWriting()) {
        std::list<str> names;
        for (const std::shared_ptr<Motion>& child : m_children)
            if (child)
                names.push_back(child->GetName());
        // Names not yet resolved follow those of the linked children, so a group written again
        // before it is resolved loses none.
        names.insert(names.end(), m_savedChildNames.begin(), m_savedChildNames.end());
        TransferValue(stream, names);
        return;
    }
    TransferValue(stream, m_savedChildNames);
}

void MultiMotion::ResolveFollowers()
{
    Motion::ResolveFollowers();
    // Seeded with the children already present, so each name is linked once. With a linked and a,
    // b, b saved, only b is added, and only once.
    std::set<str> linked;
    for (const std::shared_ptr<Motion>& child : m_children)
        if (child)
            linked.insert(child->GetName());
    if (m_manager != nullptr) {
        for (const str& name : m_savedChildNames) {
            const std::shared_ptr<Motion> child = m_manager->FindMotion(name);
            if (!child || !linked.insert(name).second || !MayLink(child, "the child"))
                continue;
            // A child runs in the group's queue whatever its record says, so
            // that it leaves the queue when it is retired.
            child->SetPlacement(kPlacementGroup);
            m_children.push_back(child);
            child->SetOwnerQueue(&m_children);
            child->SetManager(m_manager);
            LinkTo(child);
        }
    }
    // The names are used up here whether or not a motion was found for them.
    m_savedChildNames.clear();
}

} // namespace zandor_interactive
