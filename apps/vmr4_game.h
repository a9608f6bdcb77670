#pragma once

#include "core/platform/platform_event.h"

// The game's side of the program: its engine configuration and the five
// callbacks through which the engine drives it. For now they run the sample
// content's main script in the window manager's script; the game's own
// start-up takes their place later.
namespace zandor_interactive {

// The script that opens the first windows, run by GameInit.
constexpr const char* kMainLoopScript = "scripts/mainloop.lua";

// Writes the start banner to the log and the game's built-in settings:
// "gamename", "publisher", "softwaretextureculling", "encryptionkey" (the
// 12-character key of the preferences cipher) and a first "windowtitle".
void ConfigureEngine();

// Sets the window title from the string table, opens the 1024 x 768 window
// and runs kMainLoopScript; false, with an "ERROR:" log line, when there is no
// window script or the main script is missing or fails.
bool GameInit(const char* commandLine);
// Quits on a close request; hands every event to the window manager. True
// for every event: none of them ends the program by itself.
bool GameSystemEvent(const QL50::PlatformEvent* event);
void GameUpdate(float seconds);
void GameDraw();
void GameShutdown();

// Whether the last GameInit returned false.
bool GameInitFailed();

} // namespace zandor_interactive
