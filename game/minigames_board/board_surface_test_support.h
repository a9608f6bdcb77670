#pragma once

// What the surface tests of the pipe and sliding-block puzzles share: the
// placement puzzles' fixture over offscreen OpenGL (their pieces are picked
// by their pixels), a scene logic whose items hold states, the fixture roots
// of tests/fixtures/minigames and a Lua stand-in for the scene's particles.
#include "game/minigames_board/board_test_support.h"
#include "game/minigames_board/minigames_board_installer.h"
#include "game/minigames_common/placement_test_support.h"

#include "game/core/fatal_test_support.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/surface_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zandor_interactive::test {

inline std::string MinigameFixture(const std::string& file)
{
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures != nullptr ? fixtures : "") + "/minigames/" + file,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BoardPuzzleSurfaceTest : public PlacementSurfaceTest
{
protected:
    // The root "minigames/<root>/" with the fixture's items, and the fixture's
    // type script.
    void SetUpPuzzle(const char* sounds, const std::string& root, const std::string& typeName)
    {
        InstallGameMinigamesBoard();
        SetUpWithSounds(sounds);
        ThrowOnFatalErrors();
        auto logic = std::make_unique<BoardSceneLogic>(&log);
        board = logic.get();
        InstallFake(&SetSceneLogicInterface, std::move(logic));
        AddFile("minigames/" + root + "/images/palette.png",
                ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("minigames/" + root + "/visual_item_surface.lua",
                MinigameFixture(root + "/visual_item_surface.lua"));
        AddFile("scripts/surfaces/" + typeName + ".lua",
                MinigameFixture("scripts/surfaces/" + typeName + ".lua"));
        Lua("particles = {} function SpawnParticles(x, y, n, s, a, b) particles[#particles + 1] = s end");
    }

    void TearDown() override
    {
        EndOnFatalErrors();
        PlacementSurfaceTest::TearDown();
    }

    template <class S> std::shared_ptr<S> Built(const char* key, const char* root, const char* name)
    {
        std::shared_ptr<BasicSurface> made = GetSurfaceFactory()->CreateSurface(key, root);
        auto surface = std::static_pointer_cast<S>(made);
        surface->SetName(name);
        surface->SetRect(QL50::TRect(0, 0, 1024, 768));
        surface->Load();
        surface->ResetStart();
        Take();
        TakeSounds();
        return surface;
    }

    bool RunLua(const std::string& code) { return Lua(code); }
    std::string LuaValue(const std::string& expression) { return LuaString(expression); }

    static size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    BoardSceneLogic* board = nullptr;
};

} // namespace zandor_interactive::test
