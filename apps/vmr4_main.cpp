// The game program: loads the engine settings, configures the engine, puts
// every engine part and game library in place and hands control to the
// engine's program main with the game's callbacks.
#include "apps/vmr4_game.h"

#include "game/core/game_start.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/settings.h"

int main(int argc, char** argv)
{
    using namespace zandor_interactive;
    QL50::LoadSettingsXml();
    ConfigureEngine();
    QL50::InstallEngineServices();
    InstallGame();
    const int exitCode = QL50::RunApplication(QL50::BuildCommandLine(argc, argv), &GameInit, &GameSystemEvent,
                                              &GameDraw, &GameUpdate, &GameShutdown, false);
    // The engine ends a failed start as it ends any run; the program tells
    // whoever started it that it did not start.
    return exitCode == 0 && GameInitFailed() ? 1 : exitCode;
}
