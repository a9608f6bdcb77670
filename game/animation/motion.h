#pragma once

#include "game/animation/motion_queue.h"

#include "core/platform/str.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace zandor_interactive {

class BinaryStream;
class MotionManager;

enum MotionKind : uint32_t
{
    kMotionPlain = 0,
    kMotionGroup = 1,
    kMotionDelay = 2,
    kMotionAnimation = 3,
    kMotionEffect = 4,
    kMotionLua = 5,
};
constexpr uint32_t kLastMotionKind = kMotionLua;

// 2 and 4 are never assigned; a group still counts a child in them as going.
enum MotionState : uint32_t
{
    kMotionCreated = 0,
    kMotionWaiting = 1,
    kMotionRunning = 3,
    kMotionFinished = 5,
};

// Where a motion runs: its manager's running queue, or a group's children.
constexpr unsigned kPlacementManager = 1;
constexpr unsigned kPlacementGroup = 2;

// One named step of a screen's scripted sequence, run frame by frame by a
// MotionManager. A motion holds the followers that start when it finishes;
// a priority of 0 makes it transient (never saved, and the next persistent
// step of its chain does not wait for it).
//
// Always owned through shared pointers: it hands itself to its manager when
// it finishes.
class Motion : public std::enable_shared_from_this<Motion>
{
public:
    // For the loader, which then reads the fields with Transfer.
    Motion();
    Motion(const QL50::str& name, unsigned placement, unsigned priority);
    virtual ~Motion();
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;

    // True for the motion's own kind and for 0.
    virtual bool IsOfKind(MotionKind kind) const;
    virtual MotionKind GetKind() const { return kMotionPlain; }
    // Binds what the kind needs, once.
    virtual void Prepare();
    // Drops followers, saved names, manager and owner queue; a reset motion
    // is not started again.
    virtual void Reset();
    // The per-frame step while running.
    virtual void Tick();
    // 1 when this motion (already queued) stays ahead of the newcomer, 2 or 3
    // when the newcomer goes ahead of it. An empty newcomer is fatal.
    unsigned ResolveConflict(const std::shared_ptr<Motion>& newcomer) const;
    virtual void Start();
    // Takes a motion back after its screen opened again: it goes on from the
    // progress it stored when it was parked. Kinds without a timeline start.
    virtual void Resume();
    // Hands the motion to its manager as finished; nothing without a manager.
    virtual void Finish();
    // Ends the motion early.
    virtual void Stop();
    virtual void StoreProgress() {}
    virtual void RestoreProgress() {}
    virtual void SetPlacement(unsigned placement) { m_placement = placement; }
    unsigned GetPlacement() const { return m_placement; }
    virtual void SetManager(MotionManager* manager) { m_manager = manager; }
    MotionManager* GetManager() const { return m_manager; }
    // The base record (name, priority, placement, state, progress, follower
    // names), either way. Writing leaves the motion as it was: it writes the
    // names of its followers, and of those still only known by a saved name.
    // Reading keeps the follower names until ResolveFollowers links them.
    virtual void Transfer(BinaryStream& stream);
    // Links the saved follower names through the manager, then restores the
    // progress. Names that find nothing are skipped; a link that would make
    // a motion follow itself, directly or round a loop, or give a motion a
    // second predecessor, is dropped with a warning.
    virtual void ResolveFollowers();

    // Ordered insertion into the followers.
    void AddFollower(const std::shared_ptr<Motion>& follower);

    QL50::str GetName() const { return m_name; }
    unsigned GetPriority() const { return m_priority; }
    MotionState GetState() const { return m_state; }
    void SetState(MotionState state) { m_state = state; }
    MotionQueue& GetFollowers() { return m_followers; }
    const std::list<QL50::str>& GetSavedFollowerNames() const { return m_savedFollowerNames; }
    MotionQueue* GetOwnerQueue() const { return m_ownerQueue; }
    void SetOwnerQueue(MotionQueue* queue) { m_ownerQueue = queue; }
    bool IsPrepared() const { return m_prepared; }
    float GetProgress() const { return m_progress; }
    void SetProgress(float progress) { m_progress = progress; }
    // Whether the motion was read from a save rather than made by the game's
    // code: what it names may be gone, and its text is not trusted.
    bool IsFromSave() const { return m_fromSave; }

    // Moves into `out` every motion the motion holds (followers, and a
    // group's children), emptying its queues: the release of a long chain
    // walks with a work list instead of recursing through destructors.
    virtual void TakeHeldMotions(std::list<std::shared_ptr<Motion>>& out);

protected:
    // Checks and makes the link from this motion to the one that is to run
    // after it; false, with a warning, when it would loop or the motion has a
    // predecessor already.
    bool MayLink(const std::shared_ptr<Motion>& next, const char* what);
    void LinkTo(const std::shared_ptr<Motion>& next) { next->m_predecessor = weak_from_this(); }

    QL50::str m_name;
    unsigned m_priority = 0;
    unsigned m_placement = kPlacementManager;
    MotionState m_state = kMotionCreated;
    MotionQueue m_followers;
    std::list<QL50::str> m_savedFollowerNames;
    MotionManager* m_manager = nullptr;
    MotionQueue* m_ownerQueue = nullptr;
    bool m_prepared = false;
    float m_progress = 0.0f;
    bool m_fromSave = false;
    // The motion that starts or holds this one, if any.
    std::weak_ptr<Motion> m_predecessor;
};

// Releases the motions without recursing through their destructors.
void ReleaseMotions(std::list<std::shared_ptr<Motion>>& motions);

} // namespace zandor_interactive
