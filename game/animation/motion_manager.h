#pragma once

#include "game/animation/motion_queue.h"

#include "core/platform/str.h"

#include <list>
#include <map>
#include <memory>

namespace zandor_interactive {

class Motion;
class ProfileManager;
class StorageManager;

// Runs the motions of one screen. Callers hand it chains; it names and links
// them, starts the first, ticks the running ones every frame, retires those
// that finish and starts their followers, and then runs the Lua they queued.
// A persistent manager parks its persistent motions in the GameMotionManager
// under the screen's key when the screen closes, and takes them back when it
// opens again.
class MotionManager
{
public:
    // Subscribes to the profile manager's before-switch event and the
    // storage manager's story restart, when there are: a player switch and a
    // story started again drop every motion.
    MotionManager();
    // Unsubscribes only from the profile manager it subscribed to, and only
    // while that one still exists.
    virtual ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    // The per-frame step: start or tick every running motion, retire the
    // finished ones and start their followers, then run the queued Lua.
    void Update();
    // Registers the chain and starts its first motion within the call. A name
    // the manager holds already is fatal.
    void AddMotion(MotionQueue& chain);
    void StartMotion(bool registerName, const std::shared_ptr<Motion>& motion);
    void StartRunning(const std::shared_ptr<Motion>& motion);
    void OnMotionFinished(const std::shared_ptr<Motion>& motion);
    std::shared_ptr<Motion> FindMotion(const QL50::str& name) const;
    // Takes the motion of the name out, with the followers still waiting on
    // it: none of them runs on, their names are free again, and other
    // motions, persistent ones and queued Lua stay. Nothing for a name the
    // manager does not hold.
    void RemoveMotion(const QL50::str& name);
    // Files the motion under its name, replacing any; groups use it for
    // their children.
    void RegisterName(const std::shared_ptr<Motion>& motion);
    bool IsNameFree(const QL50::str& name) const;
    bool IsFinishing(const std::shared_ptr<Motion>& motion) const;
    // Lua from a motion read from a save runs only as one checked call.
    void QueueLua(const QL50::str& code, bool fromSave = false);

    void SetKey(const QL50::str& key) { m_key = key; }
    const QL50::str& GetKey() const { return m_key; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }
    bool IsPersistent() const { return m_persistent; }

    // Parks the persistent motions under the key; transient ones are retired.
    // Nothing while not persistent or once the GameMotionManager is gone.
    void SaveMotionStates();
    // Takes back what is parked under the key; the motions that were running
    // go on from where they stood.
    void LoadMotionStates();
    // Stops every motion: the finished ones are retired, then the rest is
    // dropped with all their followers. Queued Lua stays and runs at the next
    // update.
    void Clear();
    void OnProfileSwitching() { Clear(); }

    void ProcessFinished();
    void RunPendingLua();

    const MotionQueue& GetRunning() const { return m_running; }
    size_t GetRegisteredCount() const { return m_byName.size(); }
    size_t GetPendingLuaCount() const { return m_pendingLua.size(); }

private:
    struct PendingLua
    {
        QL50::str code;
        bool fromSave;
    };

    std::list<std::shared_ptr<Motion>> m_finished;
    MotionQueue m_running;
    std::map<QL50::str, std::shared_ptr<Motion>> m_byName;
    QL50::str m_key;
    bool m_persistent = false;
    std::list<PendingLua> m_pendingLua;
    ProfileManager* m_profiles = nullptr;
    StorageManager* m_storage = nullptr;
};

} // namespace zandor_interactive
