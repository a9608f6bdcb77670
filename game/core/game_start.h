#pragma once

#include "core/platform/platform_event.h"
#include "core/platform/str.h"

#include <functional>

// The game's entry into the engine: its configuration and the five callbacks
// through which the engine's program main drives it.
namespace zandor_interactive {

// The script that opens the first windows, run by GameInit.
constexpr const char* kMainLoopScript = "scripts/mainloop.lua";
// The command-line option that names the game window's start surface.
constexpr const char* kStartSurfaceOption = "--start-surface=";

// Writes the start banner and the game's fixed engine settings.
void ConfigureEngine();

// Builds the session, defines the game's Lua globals and window classes and
// runs kMainLoopScript; false, with an "ERROR:" log line, when that script is
// missing or fails.
bool GameInit(const char* commandLine);
// Turns a few platform events into game actions (the really-exit question,
// pausing on losing focus, the system arrow), then hands every event to the
// window manager.
bool GameSystemEvent(const QL50::PlatformEvent* event);
void GameUpdate(float seconds);
void GameDraw();
// Closes the game's windows, then tears the session down and deletes it.
void GameShutdown();

// A check of the content that GameInit runs before the main script: it
// answers "" when the content is whole, else why the game cannot start, and
// the start then fails with that line. Checks run in the order registered.
using StartCheck = std::function<QL50::str()>;
void RegisterStartCheck(StartCheck check);

// Whether the last GameInit returned false.
bool GameInitFailed();

// Defines and removes the game's thirteen Lua globals (GameInit and
// GameShutdown do).
void RegisterGameGlobals();
void UnregisterGameGlobals();

// The value of kStartSurfaceOption in the command line, or "".
QL50::str ParseStartSurfaceName(const QL50::str& commandLine);

} // namespace zandor_interactive
