// The game program: loads the engine settings, configures the engine, puts
// every engine part and game library in place and hands control to the
// engine's program main with the game's callbacks.
#include "apps/vmr4_game.h"

#include "game/core/game_start.h"
#include "game/core/start_files.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/settings.h"

#include "host/os/program_location.h"
#include "host/window/video.h"

#include <cstdio>

namespace {

// Without its assets the engine would start and fail on the first file it
// reads, in a box that tells a person nothing about the cause; the program
// says what is wrong before it starts anything.
bool AssetsInPlace()
{
    using namespace zandor_interactive;
    const std::string folder = host::os::ProgramDirectory() + "assets/";
    const std::vector<std::string> missing = MissingStartFiles(folder);
    if (missing.empty())
        return true;
    const std::string message = MissingAssetsMessage(folder);
    std::fprintf(stderr, "%s\n", message.c_str());
    for (const std::string& name : missing)
        std::fprintf(stderr, "  missing: %s\n", name.c_str());
    host::window::ShowMessageBox("VMR4", message);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace zandor_interactive;
    if (!AssetsInPlace())
        return 1;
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
