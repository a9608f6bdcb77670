/*
 * Keeps chains of motions for screens that are not open and moves them to and from the store's
 * stream. AddMotion links a chain, files its motions by name under the screen's key and lists the
 * front one as running. MotionManagerState::Transfer writes or reads those records, with
 * CreateMotionOfKind making each motion it reads. The states and the name counter are bound to the
 * store before it loads, and the destructor saves before it empties them. A single global keeper
 * is made, handed out and destroyed by the free functions at the end.
 */
#include "game/animation/game_motion_manager.h"

#include "game/animation/animation_motion.h"
#include "game/animation/delay_motion.h"
#include "game/animation/effect_motion.h"
#include "game/animation/lua_motion.h"
#include "game/animation/motion.h"
#include "game/animation/multi_motion.h"
#include "game/core/binary_stream.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

GameMotionManager* g_gameMotionManager = nullptr;

// The fewest bytes a motion takes in the file: its kind, an empty name,
// priority, placement, state, progress and an empty follower list.
constexpr uint64_t kSmallestMotionRecord = 4 + 5 + 4 * 4 + 4;

// Far more than a screen ever parks. A file that claims more is damaged, and
// a bound keeps the work of linking a state, and the depth of groups within
// groups, small whatever the file holds.
constexpr uint32_t kMostParkedMotions = 1024;

} // namespace

void MotionManagerState::Transfer(BinaryStream& stream)
{
    uint32_t count = 0;
    if (stream.IsWriting()) {
        // Null entries are left out here and skipped again below, so the count matches the records
        // that follow it.
        for (const auto& entry : motions)
            count += entry.second ? 1 : 0;
        TransferValue(stream, count);
        for (const auto& entry : motions) {
            if (!entry.second)
                continue;
            uint32_t kind = entry.second->GetKind();
            TransferValue(stream, kind);
            WriteMotionRecord(stream, entry.second);
        }
        TransferValue(stream, running);
        return;
    }
    motions.clear();
    TransferValue(stream, count);
    if (stream.HasFailed())
        return;
    // The smallest record is 29 bytes, so 100 bytes left allow at most 3 motions. A larger count
    // fails the stream before any motion is made.
    if (count > kMostParkedMotions || count > stream.BytesLeft() / kSmallestMotionRecord) {
        stream.Fail();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0;
        TransferValue(stream, kind);
        if (stream.HasFailed())
            return;
        const std::shared_ptr<Motion> motion = CreateMotionOfKind(kind, stream);
        if (!motion || stream.HasFailed())
            return;
        // A name met twice: the later record wins.
        motions[motion->GetName()] = motion;
    }
    TransferValue(stream, running);
}

// The caller has already read the kind. A motion comes back even when its record failed to read,
// so check the stream as well as the pointer.
std::shared_ptr<Motion> CreateMotionOfKind(unsigned kind, BinaryStream& stream)
{
    std::shared_ptr<Motion> motion;
    switch (kind) {
    case kMotionPlain:
        motion = std::make_shared<Motion>();
        break;
    case kMotionGroup:
        motion = std::make_shared<MultiMotion>();
        break;
    case kMotionDelay:
        motion = std::make_shared<DelayMotion>();
        break;
    case kMotionAnimation:
        motion = std::make_shared<AnimationMotion>();
        break;
    case kMotionEffect:
        motion = std::make_shared<EffectMotion>();
        break;
    case kMotionLua:
        motion = std::make_shared<LuaMotion>();
        break;
    default:
        // A damaged save: reading stops here, and the store warns once.
        stream.Fail();
        return nullptr;
    }
    motion->Transfer(stream);
    return motion;
}

// Transfer writes the kind number ahead of this call; only the motion's own record is written
// here.
void WriteMotionRecord(BinaryStream& stream, const std::shared_ptr<Motion>& motion)
{
    if (uint32_t(motion->GetKind()) > kLastMotionKind)
        FatalError("Unknown motion type");
    motion->Transfer(stream);
}

GameMotionManager::GameMotionManager()
{
    m_store.Bind(m_states.GetVariable());
    m_store.Bind(m_nameCounter.GetVariable());
    m_store.Reload();
}

GameMotionManager::~GameMotionManager()
{
    // The save has to run while the states are still full. ClearAllStates goes through GetStates,
    // which marks the store for saving again.
    m_store.SaveIfDirty();
    // Emptying the states below must not reach the file.
    m_store.SetSaveOnDestruction(false);
    ClearAllStates();
    if (g_gameMotionManager == this)
        g_gameMotionManager = nullptr;
}

// The key keeps an empty state, and a key not seen before gains one.
void GameMotionManager::ClearState(const str& key)
{
    MotionManagerState& state = GetStates()[key];
    state.motions.clear();
    state.running.clear();
}

void GameMotionManager::ClearAllStates()
{
    States& states = GetStates();
    for (auto& entry : states) {
        for (auto& parked : entry.second.motions)
            if (parked.second)
                parked.second->Reset();
        entry.second.motions.clear();
        entry.second.running.clear();
    }
    states.clear();
}

// For D7 followed by L7, both names go into the motions but only D7 into the running list; L7 is
// reached as its follower.
void GameMotionManager::AddMotion(const str& key, MotionQueue& chain)
{
    if (chain.empty())
        return;
    LinkChain(chain, [this, &key](const std::shared_ptr<Motion>& motion) {
        motion->SetManager(nullptr);
        if (!IsNameFree(key, motion->GetName()))
            FatalError(Format("Motion name %s is not unique", motion->GetName()));
        GetStates()[key].motions[motion->GetName()] = motion;
    });
    StartMotion(key, false, chain.front());
}

// Looks through PeekStates and find, so a question neither marks the store nor creates a state for
// the key.
bool GameMotionManager::IsNameFree(const str& key, const str& name) const
{
    const States& states = PeekStates();
    const auto found = states.find(key);
    return found == states.end() || found->second.motions.count(name) == 0;
}

// Nothing is ticked here: the motion waits until its screen takes it back. With registerName set,
// a motion already filed under that name is replaced without a check; without it, the caller must
// have filed the motion.
void GameMotionManager::StartMotion(const str& key, bool registerName, const std::shared_ptr<Motion>& motion)
{
    if (!motion)
        FatalError("Invalid motion");
    motion->SetManager(nullptr);
    if (registerName)
        GetStates()[key].motions[motion->GetName()] = motion;
    AddRunningName(key, motion);
    motion->SetState(kMotionWaiting);
}

// Call order is start order, and a name added twice is listed twice.
void GameMotionManager::AddRunningName(const str& key, const std::shared_ptr<Motion>& motion)
{
    GetStates()[key].running.push_back(motion->GetName());
}

GameMotionManager* GetGameMotionManager()
{
    return g_gameMotionManager;
}

void CreateGameMotionManager()
{
    if (g_gameMotionManager == nullptr)
        g_gameMotionManager = new GameMotionManager();
}

void DestroyGameMotionManager()
{
    delete g_gameMotionManager;
    g_gameMotionManager = nullptr;
}

} // namespace zandor_interactive
