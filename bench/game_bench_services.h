#pragma once

// What the game's HUD benchmarks share: the content folder as the program's
// folder (the working directory and the file index), the game's script and
// the services a HUD needs (clocks, fonts, animations, inventory, session
// and game state), set up in that order and torn down in the reverse.
#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"
#include "game/inventory/inventory_installer.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include <filesystem>
#include <string>

namespace QL50::bench {

class GameBenchServices
{
public:
    // The program folder holds the content as "assets".
    explicit GameBenchServices(const std::string& programFolder) : m_previous(std::filesystem::current_path())
    {
        namespace game = zandor_interactive;
        std::filesystem::current_path(programFolder);
        ClearFileIndex();
        SetSetting("programdir", (programFolder + "/").c_str());
        BuildFileIndex();
        game::SetGameScriptForTests(&m_script);
        game::RegisterGameGlobals();
        game::CreateClockManager();
        game::CreateFontManager();
        game::CreateAnimationManager();
        game::InstallGameInventory();
        game::CreateSession();
        game::CreateGameStateStore();
    }

    ~GameBenchServices()
    {
        namespace game = zandor_interactive;
        game::DestroyGameStateStore();
        game::DestroySession();
        game::DestroyAnimationManager();
        game::DestroyFontManager();
        game::DestroyClockManager();
        game::ForgetLuaFunctions();
        game::SetGameScriptForTests(nullptr);
        ClearFileIndex();
        std::filesystem::current_path(m_previous);
    }

    GameBenchServices(const GameBenchServices&) = delete;
    GameBenchServices& operator=(const GameBenchServices&) = delete;

private:
    std::filesystem::path m_previous;
    TScript m_script;
};

} // namespace QL50::bench
