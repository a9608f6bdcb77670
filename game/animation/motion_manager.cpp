/*
 * Drives motions in a per-frame cycle: Update starts or ticks the running list, motions that
 * finish gather in m_finished, ProcessFinished replaces each with its followers, and the queued
 * Lua runs last. Finishing only collects, so a motion can finish while m_running is being walked
 * without being taken out of it. m_byName, m_running and m_finished share ownership of the
 * motions, and a motion waiting as a follower is in the name map but not in m_running.
 * SaveMotionStates and LoadMotionStates move the persistent ones to and from the GameMotionManager
 * under m_key.
 */
#include "game/animation/motion_manager.h"

#include "game/animation/game_motion_manager.h"
#include "game/animation/motion.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_call.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/storage_manager.h"

#include "core/platform/format.h"
#include "core/script/script.h"

#include <algorithm>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

MotionManager::MotionManager()
{
    m_profiles = GetProfileManager();
    if (m_profiles != nullptr)
        Subscribe(new SimpleHandler<MotionManager>(this, &MotionManager::OnProfileSwitching),
                  m_profiles->BeforeUserSwitch);
    // A story started again names its delayed calls from the first again:
    // the old story's motions must not hold those names.
    m_storage = GetStorageManager();
    if (m_storage != nullptr)
        Subscribe(new SimpleHandler<MotionManager>(this, &MotionManager::OnProfileSwitching),
                  m_storage->StoryRestarting);
}

MotionManager::~MotionManager()
{
    // A screen may outlive the session's tear-down; the profile manager it
    // subscribed to may be gone then.
    if (m_profiles != nullptr && GetProfileManager() == m_profiles)
        Unsubscribe(new SimpleHandler<MotionManager>(this, &MotionManager::OnProfileSwitching),
                    m_profiles->BeforeUserSwitch);
    if (m_storage != nullptr && GetStorageManager() == m_storage)
        Unsubscribe(new SimpleHandler<MotionManager>(this, &MotionManager::OnProfileSwitching),
                    m_storage->StoryRestarting);
    // Motions that others still hold must not call back into this manager.
    for (auto& entry : m_byName)
        if (entry.second && entry.second->GetManager() == this)
            entry.second->SetManager(nullptr);
    // A motion started without registering its name is in m_running only, so the walk over the
    // names misses it.
    for (const std::shared_ptr<Motion>& motion : m_running)
        if (motion && motion->GetManager() == this)
            motion->SetManager(nullptr);
    m_finished.clear();
    m_running.clear();
    m_byName.clear();
}

void MotionManager::Update()
{
    for (const std::shared_ptr<Motion>& motion : m_running) {
        if (!motion)
            continue;
        // Created (0) and waiting (1) lie below running (3): such a motion spends this frame on
        // Start and is not ticked before a later update.
        if (motion->GetState() < kMotionRunning)
            motion->Start();
        else
            motion->Tick();
    }
    ProcessFinished();
    // Runs after the walk over m_running has ended, so motions that the Lua adds or removes cannot
    // disturb that loop.
    RunPendingLua();
}

void MotionManager::AddMotion(MotionQueue& chain)
{
    if (chain.empty())
        return;
    LinkChain(chain, [this](const std::shared_ptr<Motion>& motion) {
        motion->SetManager(this);
        // Checked motion by motion as the chain is enrolled, so two motions of the same name
        // within one chain are fatal too.
        if (!IsNameFree(motion->GetName()))
            FatalError(Format("Motion name %s is not unique", motion->GetName()));
        m_byName[motion->GetName()] = motion;
    });
    // LinkChain has registered and prepared the whole chain, hence false; only the head enters
    // m_running, and the motions linked behind it wait as followers.
    StartMotion(false, chain.front());
}

void MotionManager::StartMotion(bool registerName, const std::shared_ptr<Motion>& motion)
{
    if (!motion)
        FatalError("Invalid motion");
    motion->SetManager(this);
    if (registerName) {
        // Replaces a motion already filed under the name, where AddMotion would treat the clash as
        // fatal.
        m_byName[motion->GetName()] = motion;
        motion->Prepare();
        motion->SetState(kMotionWaiting);
    }
    StartRunning(motion);
}

void MotionManager::StartRunning(const std::shared_ptr<Motion>& motion)
{
    m_running.push_back(motion);
    motion->SetOwnerQueue(&m_running);
    // Motions that came through LinkChain or a registering StartMotion are prepared a second time
    // here, so a kind's Prepare must tolerate a repeat.
    motion->Prepare();
    motion->Start();
}

void MotionManager::OnMotionFinished(const std::shared_ptr<Motion>& motion)
{
    // A motion that finishes twice in one frame is retired once.
    if (IsFinishing(motion))
        return;
    motion->SetState(kMotionFinished);
    m_finished.push_back(motion);
}

std::shared_ptr<Motion> MotionManager::FindMotion(const str& name) const
{
    const auto found = m_byName.find(name);
    return found != m_byName.end() ? found->second : nullptr;
}

void MotionManager::RemoveMotion(const str& name)
{
    std::vector<std::shared_ptr<Motion>> doomed;
    if (std::shared_ptr<Motion> found = FindMotion(name))
        doomed.push_back(found);
    while (!doomed.empty()) {
        const std::shared_ptr<Motion> motion = doomed.back();
        doomed.pop_back();
        const auto named = m_byName.find(motion->GetName());
        // Another motion may have been filed under this name since; its entry must stay.
        if (named != m_byName.end() && named->second == motion)
            m_byName.erase(named);
        m_running.Remove(motion);
        // Left in this list, the motion would still be handled by the next ProcessFinished.
        m_finished.remove(motion);
        // The followers are copied to the work list before Reset, which empties the motion's own
        // queue.
        for (const std::shared_ptr<Motion>& follower : motion->GetFollowers())
            if (follower)
                doomed.push_back(follower);
        // Drops its followers and its timeline, and ties it to no manager.
        motion->Reset();
    }
}

void MotionManager::RegisterName(const std::shared_ptr<Motion>& motion)
{
    m_byName[motion->GetName()] = motion;
}

bool MotionManager::IsNameFree(const str& name) const
{
    return m_byName.count(name) == 0;
}

bool MotionManager::IsFinishing(const std::shared_ptr<Motion>& motion) const
{
    return std::find(m_finished.begin(), m_finished.end(), motion) != m_finished.end();
}

void MotionManager::QueueLua(const str& code, bool fromSave)
{
    m_pendingLua.push_back({code, fromSave});
}

void MotionManager::ProcessFinished()
{
    // The motion stays at the front until its followers have started, so IsFinishing still finds
    // it and a second finish is ignored. A follower that finishes within its own Start joins the
    // back and is retired in this same call.
    while (!m_finished.empty()) {
        const std::shared_ptr<Motion> motion = m_finished.front();
        if (motion->GetPlacement() == kPlacementManager)
            m_running.Remove(motion);
        else if (motion->GetPlacement() == kPlacementGroup && motion->GetOwnerQueue() != nullptr)
            motion->GetOwnerQueue()->Remove(motion);
        // Walks a copy, since starting a follower runs that motion's own code while the loop is
        // under way.
        const MotionQueue followers = motion->GetFollowers();
        for (const std::shared_ptr<Motion>& follower : followers)
            if (follower && !IsFinishing(follower) && follower->GetState() != kMotionFinished)
                StartRunning(follower);
        motion->GetFollowers().clear();
        const auto named = m_byName.find(motion->GetName());
        if (named != m_byName.end() && named->second == motion)
            m_byName.erase(named);
        // Comes last because it drops the manager, the owner queue and the followers that the
        // steps above rely on.
        motion->Reset();
        m_finished.pop_front();
    }
}

void MotionManager::RunPendingLua()
{
    while (!m_pendingLua.empty()) {
        // Copied and popped before it runs, so code that queues more Lua or re-enters this method
        // does not meet the same entry again. Lua queued meanwhile runs in this same loop.
        const PendingLua pending = m_pendingLua.front();
        m_pendingLua.pop_front();
        if (pending.code.IsEmpty())
            continue;
        if (pending.fromSave) {
            RunSavedLuaCall(pending.code, "MOTION");
        } else if (TScript* script = GetGameScript()) {
            script->DoLuaString(pending.code);
        }
    }
}

void MotionManager::SaveMotionStates()
{
    GameMotionManager* keeper = GetGameMotionManager();
    if (!m_persistent || keeper == nullptr)
        return;
    // Motions that have finished already are retired first, so their followers are parked in their
    // place.
    ProcessFinished();
    keeper->ClearState(m_key);
    MotionManagerState& state = keeper->GetStates()[m_key];
    for (auto& entry : m_byName) {
        const std::shared_ptr<Motion>& motion = entry.second;
        if (!motion)
            continue;
        if (motion->GetPriority() != 0)
            state.motions[entry.first] = motion;
        else
            m_finished.push_back(motion);
        motion->StoreProgress();
    }
    ProcessFinished();
    // Read only after the transient motions are retired, because retiring changes m_running. The
    // order of the names is kept for loading.
    for (const std::shared_ptr<Motion>& motion : m_running)
        if (motion && motion->GetPriority() != 0)
            state.running.push_back(motion->GetName());
}

void MotionManager::LoadMotionStates()
{
    GameMotionManager* keeper = GetGameMotionManager();
    if (!m_persistent || keeper == nullptr)
        return;
    auto& states = keeper->GetStates();
    const auto found = states.find(m_key);
    if (found == states.end())
        return;
    MotionManagerState& state = found->second;
    m_byName.clear();
    for (auto& entry : state.motions) {
        if (!entry.second)
            continue;
        m_byName[entry.first] = entry.second;
        entry.second->SetManager(this);
    }
    // A second pass, because a motion may name a follower that sorts after it in the map; by now
    // each parked motion is registered and has the manager it looks names up through.
    for (auto& entry : m_byName)
        entry.second->ResolveFollowers();
    m_running.clear();
    for (const str& name : state.running) {
        const std::shared_ptr<Motion> motion = FindMotion(name);
        // A name listed twice would otherwise put the motion in m_running twice and tick it twice
        // a frame.
        if (!motion || std::find(m_running.begin(), m_running.end(), motion) != m_running.end())
            continue;
        m_running.push_back(motion);
        motion->SetOwnerQueue(&m_running);
    }
    keeper->ClearState(m_key);
    // Those that were running go on from the progress they stored; those
    // still waiting, and every follower when its turn comes, start from the
    // beginning.
    for (const std::shared_ptr<Motion>& motion : m_running) {
        if (motion->GetState() == kMotionRunning)
            motion->Resume();
        else
            motion->Start();
    }
}

void MotionManager::Clear()
{
    // Empties m_finished, so no motion dropped here can start followers at the next update.
    // Followers that this step starts go with the rest below.
    ProcessFinished();
    m_byName.clear();
    m_running.ClearAll();
}

} // namespace zandor_interactive
