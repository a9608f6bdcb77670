// What the benchmarks that run the whole game in their own process share:
// the set-up the program's main does before its frame loop, from a program
// folder (the program's place, with the content in "assets/" beside it).
#pragma once

#include "apps/vmr4_game.h"

#include "game/core/game_start.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/engine_services.h"
#include "core/platform/settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// Makes the folder current, reads its settings and installs the engine's and
// the game's services anew. Settings set afterwards win over the folder's.
inline void SetUpGameRun(const std::filesystem::path& program)
{
    std::filesystem::current_path(program);
    QL50::SetSetting("programdir", (program.string() + "/").c_str());
    QL50::SetSetting("exepath", (program / "VMR4").c_str());
    QL50::ReadSettingsXml("::assets/settings.xml");
    zandor_interactive::ConfigureEngine();
    QL50::EngineServices() = QL50::TEngineServices();
    QL50::InstallEngineServices();
    zandor_interactive::InstallGame();
}

// Has the content's main script make a player named "bench" before anything
// else, so that a run starts in the game rather than at the new player's
// dialog. `assets` is a copy of the content.
inline void StartWithAPlayer(const std::filesystem::path& assets)
{
    std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/scripts/mainloop.lua", std::ios::binary);
    std::stringstream main;
    main << in.rdbuf();
    std::ofstream(assets / "scripts" / "mainloop.lua", std::ios::binary)
        << "CreateAndSwitchToNewUser(\"bench\")\n"
        << main.str();
}

} // namespace bench
