#pragma once

#include "core/platform/str.h"

#include <map>

class TGameStateHandler;

namespace QL50 {

// The channel between the running game and whatever hosts or observes it: the
// game reports its progress as key/value texts and asks questions; every pair
// is stored and offered to the game-state handlers (portal bridge, metrics
// recorder, plug-in modules) in the order they were added.
//
// Main thread only.
class TGameState
{
public:
    // The process-wide game state, made on first use.
    static TGameState* GetInstance();
    // Deletes the game state; each handler is told OnShutdown and deleted, in
    // list order. The handler list is emptied even when no game state was
    // made.
    static void DeleteInstance();
    // Appends a handler; the list owns it from then on. Works before the game
    // state exists (the portal bridges are added that early).
    static void AddHandler(TGameStateHandler* handler);

    virtual ~TGameState();

    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // Stores the pair and offers it to the handlers until one consumes it. A
    // key that begins with "++" stores the key's current value plus one under
    // the rest of the key instead. An unconsumed "mute" silences or restores
    // the master volume.
    void SetState(const str& key, const str& value);
    void SetStateInt(const str& key, int value);
    // The stored value (empty when never set), as each handler in turn may
    // override it.
    str GetState(const str& key);

    // True at the first handler that answers true.
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    // True at the first handler that answers true, else whether "mute" is on.
    bool QueryMuteGame();

private:
    TGameState() = default;

    std::map<str, str> m_values;
    // The master volume in force when "mute" last went on.
    float m_savedVolume = 0.0f;
};

} // namespace QL50
