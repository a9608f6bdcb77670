#pragma once

#include "core/platform/game_state_handler.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QL50 {

class TPortalHostChannel;

// The bridge to a game portal's host page: the game's progress keys become
// calls of the page's script functions, sent as text to the host, and the
// host's numbered commands become game-state changes and one-shot requests
// that the game polls. It also holds the game's clock and sound while the host
// keeps the game paused or muted.
//
// Every handler shares one process-wide bridge; a handler adds only whether
// it speaks for an "-aol" host. Main thread only.
class TMsnZylomHandler : public TGameStateHandler
{
public:
    bool HandleEvent(const char* key, const char* value) override;
    const char* GetValue(const char* key, const char* defaultValue) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryHostPaused() override;

private:
    bool m_aol = false;
    std::string m_answer;
};

// Makes the bridge for a portal switch without its dash ("msn", "zylom",
// "aol"; hosted mode makes "msn") and adds its handler to the game state.
void CreatePortalHandler(const str& portal);

// Where the bridge's calls go; without a channel they are lost.
void SetPortalHostChannel(std::shared_ptr<TPortalHostChannel> channel);

// A message from the host: its commands reach the bridge as the game-state
// key "windowmessage" with the command number.
void DeliverHostMessage(uint32_t message, uint32_t first);

// Forgets everything the bridge holds: its modes, requests, pause and clock.
void ResetPortalBridge();

} // namespace QL50
