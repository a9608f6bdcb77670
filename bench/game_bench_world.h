#pragma once

// What the benchmarks of game surfaces share: a temporary program folder
// whose "assets" the caller fills, made the current folder and indexed, a
// script for the game's globals, and the clock, font, animation, session
// and game-state managers; all undone again, in reverse, when it goes.
#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace QL50::bench {

struct GameBenchWorld
{
    // False when no folder could be made; then nothing else is set up.
    bool Open(const char* name, const std::function<void(const std::filesystem::path& assets)>& fill)
    {
        std::string folder = std::string("/tmp/bench_") + name + "_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            return false;
        root = folder;
        fill(root + "/assets");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        ClearFileIndex();
        SetSetting("programdir", (root + "/").c_str());
        BuildFileIndex();
        zandor_interactive::SetGameScriptForTests(&script);
        zandor_interactive::RegisterGameGlobals();
        zandor_interactive::CreateClockManager();
        zandor_interactive::CreateFontManager();
        zandor_interactive::CreateAnimationManager();
        zandor_interactive::CreateSession();
        zandor_interactive::CreateGameStateStore();
        return true;
    }

    ~GameBenchWorld()
    {
        if (root.empty())
            return;
        zandor_interactive::DestroyGameStateStore();
        zandor_interactive::DestroySession();
        zandor_interactive::DestroyAnimationManager();
        zandor_interactive::DestroyFontManager();
        zandor_interactive::DestroyClockManager();
        zandor_interactive::ForgetLuaFunctions();
        zandor_interactive::SetGameScriptForTests(nullptr);
        ClearFileIndex();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }

    std::string root;
    std::filesystem::path previous;
    TScript script;
};

} // namespace QL50::bench
