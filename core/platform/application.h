#pragma once

#include "core/platform/platform_data.h"
#include "core/platform/str.h"

namespace QL50 {

// The program's arguments as one command line, the form that switches are
// searched in: arguments joined by blanks, those holding a blank quoted.
str BuildCommandLine(int argc, char** argv);

// The engine's program main: reads the command line, makes the platform and
// the engine singletons, runs the game's init callback, the main loop until
// the game quits, and the teardown. The result is the program's exit code:
// 0 also for a second copy of a running installation that is not allowed to
// run.
int RunApplication(const str& commandLine, GameInitFn init, GameEventFn event, GameDrawFn draw,
                   GameUpdateFn update, GameShutdownFn shutdown, bool allowMultipleInstances);

} // namespace QL50
