#pragma once

#include "game/animation/motion_queue.h"
#include "game/core/persistent_var.h"
#include "game/core/storage.h"
#include "game/core/value_transfer.h"

#include "core/platform/str.h"

#include <list>
#include <map>
#include <memory>

namespace zandor_interactive {

class BinaryStream;
class Motion;

// The parked motions of one screen.
struct MotionManagerState
{
    std::map<QL50::str, std::shared_ptr<Motion>> motions;
    // The motions to run when the screen opens, in start order.
    std::list<QL50::str> running;

    // The motion count, each motion's kind and record in name order, then the
    // running names. Reading stops at a kind it does not know, failing the
    // stream: the store then keeps what it read in full and warns once.
    void Transfer(BinaryStream& stream);
};

inline void TransferValue(BinaryStream& stream, MotionManagerState& state)
{
    state.Transfer(stream);
}

template <> struct ReadMinimum<MotionManagerState>
{
    static constexpr uint64_t value = 8;
};

// The game-wide keeper of the motion chains of screens that are not open, per
// screen key, kept in the player's store 8 so that they survive a restart.
// There is one, made by the session's set-up.
class GameMotionManager
{
public:
    using States = std::map<QL50::str, MotionManagerState>;

    // Binds the states and the name counter, then loads the store.
    GameMotionManager();
    // Saves the store when marked, then resets every parked motion.
    virtual ~GameMotionManager();
    GameMotionManager(const GameMotionManager&) = delete;
    GameMotionManager& operator=(const GameMotionManager&) = delete;

    // Marks the store for saving.
    States& GetStates() { return m_states->Get(); }
    const States& PeekStates() const { return m_states->Peek(); }
    unsigned& GetNameCounter() { return m_nameCounter->Get(); }
    void ClearState(const QL50::str& key);
    void ClearAllStates();
    // Parks a chain for a screen that is not open, linked as a manager links
    // it; it starts when that screen takes its motions back. A name already
    // parked under the key is fatal.
    void AddMotion(const QL50::str& key, MotionQueue& chain);
    bool IsNameFree(const QL50::str& key, const QL50::str& name) const;
    void StartMotion(const QL50::str& key, bool registerName, const std::shared_ptr<Motion>& motion);
    void AddRunningName(const QL50::str& key, const std::shared_ptr<Motion>& motion);

    Storage& GetStore() { return m_store; }

private:
    StoreRoot<8, Storage> m_store;
    StorageValue<States> m_states;
    StorageValueDefault<unsigned, 0> m_nameCounter;
};

// The keeper while the session holds one, else null.
GameMotionManager* GetGameMotionManager();
void CreateGameMotionManager();
void DestroyGameMotionManager();

// The loader's factory: a motion of the kind with its record read. An unknown
// kind fails the stream and gives null.
std::shared_ptr<Motion> CreateMotionOfKind(unsigned kind, BinaryStream& stream);
// The record of one motion; a kind above the known ones is fatal.
void WriteMotionRecord(BinaryStream& stream, const std::shared_ptr<Motion>& motion);

} // namespace zandor_interactive
