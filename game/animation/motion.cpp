/*
 * Keeps a motion's state, its links to other motions and its saved record, and leaves starting and
 * retiring to the manager. Finishing only reports to the manager, which starts the followers
 * later. A record read back yields follower names alone, so ResolveFollowers has to run once the
 * motions it names are registered. Links own forwards through m_followers and point back only
 * weakly through m_predecessor.
 */
#include "game/animation/motion.h"

#include "game/animation/motion_manager.h"
#include "game/core/binary_stream.h"
#include "game/core/fatal_error.h"
#include "game/core/value_transfer.h"

#include "core/platform/format.h"

#include <set>

namespace zandor_interactive {

using namespace QL50;

void ReleaseMotions(std::list<std::shared_ptr<Motion>>& motions)
{
    while (!motions.empty()) {
        // Moved out of the list first, so the list's own reference is gone and a count of 1 means
        // this local is the last holder.
        std::shared_ptr<Motion> motion = std::move(motions.front());
        motions.pop_front();
        // Only the last holder takes the chain apart; a motion someone else
        // still holds keeps its followers.
        if (motion && motion.use_count() == 1)
            motion->TakeHeldMotions(motions);
    }
}

Motion::Motion() = default;

Motion::Motion(const str& name, unsigned placement, unsigned priority)
    : m_name(name), m_priority(priority), m_placement(placement)
{
}

Motion::~Motion()
{
    // Followers left to the member's own destructor would be destroyed one inside another, a stack
    // level for each link of the chain.
    std::list<std::shared_ptr<Motion>> held;
    held.splice(held.end(), m_followers);
    ReleaseMotions(held);
}

void Motion::TakeHeldMotions(std::list<std::shared_ptr<Motion>>& out)
{
    out.splice(out.end(), m_followers);
}

bool Motion::IsOfKind(MotionKind kind) const
{
    return kind == kMotionPlain || kind == GetKind();
}

void Motion::Prepare()
{
    m_prepared = true;
}

void Motion::Reset()
{
    m_followers.clear();
    m_savedFollowerNames.clear();
    m_manager = nullptr;
    m_ownerQueue = nullptr;
}

void Motion::Tick()
{
}

// A queued 5 against a new 3 gives 1; 3 against 3 gives 2, so a newcomer goes ahead of its equals.
// A newcomer of priority 0 never gets 1, so it goes ahead of whatever is queued in its placement.
unsigned Motion::ResolveConflict(const std::shared_ptr<Motion>& newcomer) const
{
    if (!newcomer)
        FatalError("Conflicted Motion is NULL");
    if (newcomer->m_priority == 0)
        return m_priority == 0 ? 2 : 3;
    return m_priority > newcomer->m_priority ? 1 : 2;
}

void Motion::Start()
{
    m_state = kMotionRunning;
}

void Motion::Resume()
{
    Start();
}

void Motion::Finish()
{
    if (m_manager != nullptr)
        m_manager->OnMotionFinished(shared_from_this());
}

void Motion::Stop()
{
    Finish();
}

void Motion::Transfer(BinaryStream& stream)
{
    TransferValue(stream, m_name);
    TransferValue(stream, m_priority);
    TransferValue(stream, m_placement);
    TransferValue(stream, m_state);
    TransferValue(stream, m_progress);
    if (stream.IsWriting()) {
        std::list<str> names;
        for (const std::shared_ptr<Motion>& follower : m_followers)
            if (follower)
                names.push_back(follower->m_name);
        names.insert(names.end(), m_savedFollowerNames.begin(), m_savedFollowerNames.end());
        TransferValue(stream, names);
        return;
    }
    TransferValue(stream, m_savedFollowerNames);
    m_fromSave = true;
}

bool Motion::MayLink(const std::shared_ptr<Motion>& next, const char* what)
{
    bool loops = next.get() == this;
    // With A before B before C, asking C to take A climbs from C to B to A, meets next there and
    // refuses.
    for (std::shared_ptr<Motion> up = m_predecessor.lock(); up && !loops; up = up->m_predecessor.lock())
        loops = up == next;
    if (loops) {
        LogWarning("MOTION", Format("Motion %s does not take %s %s: the chain would run in a loop", m_name,
                                    what, next->m_name));
        return false;
    }
    const std::shared_ptr<Motion> earlier = next->m_predecessor.lock();
    // A link that already comes from this motion passes, and an expired predecessor counts as
    // none.
    if (earlier && earlier.get() != this) {
        LogWarning("MOTION", Format("Motion %s does not take %s %s: it already runs after %s", m_name, what,
                                    next->m_name, earlier->m_name));
        return false;
    }
    return true;
}

void Motion::ResolveFollowers()
{
    // Seeded with the present followers, so a saved name that is already linked, or repeated in
    // the record, is not linked again.
    std::set<str> linked;
    for (const std::shared_ptr<Motion>& follower : m_followers)
        if (follower)
            linked.insert(follower->m_name);
    if (m_manager != nullptr) {
        for (const str& name : m_savedFollowerNames) {
            const std::shared_ptr<Motion> follower = m_manager->FindMotion(name);
            if (!follower || !linked.insert(name).second || !MayLink(follower, "the follower"))
                continue;
            m_followers.push_back(follower);
            follower->SetOwnerQueue(&m_followers);
            LinkTo(follower);
        }
    }
    m_savedFollowerNames.clear();
    RestoreProgress();
}

void Motion::AddFollower(const std::shared_ptr<Motion>& follower)
{
    m_followers.Insert(follower);
    LinkTo(follower);
}

} // namespace zandor_interactive
