// The levels of the boards and mini-games: a surface's level file (the
// "<class>.lua" at its root, as the sample's content holds them) read by the
// surface that plays it, built over the sample's content as the game builds
// it and played for a few frames. The first byte picks the surface, one of
// each kind the sample has (the jewel board, the placement group's jigsaw,
// the difference group's spot-the-difference, the board group's code lock)
// and the visit, the rest is the file. A first byte of 128 or more makes the
// rest the player's game-state store (store 2) instead, which holds the
// board's saved bonuses, selected bonus, time and episode: the sample's
// jewel board is then built from it. A damaged store loads as its defaults. A fatal error with its message is
// the documented answer to a bad level; a crash, an overflow or an allocation out of proportion is not. The
// surfaces run on the playing surfaces' test fixture: a recording renderer,
// a fake game window and HUD, and the sample content in memory.
#include "game/jewel_board/jb_surface.h"
#include "game/minigames_board/code_surface.h"
#include "game/minigames_difference/differences_surface.h"
#include "game/minigames_placement/puzzle_surface.h"
#include "tests/fuzz/fuzz_support.h"

#include "game/core/fatal_test_support.h"
#include "game/core/game_start.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/playing_surface_test_support.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace zandor_interactive;

void OutOfBudget(lua_State* L, lua_Debug*)
{
    luaL_error(L, "the fuzzing budget of instructions is spent");
}

struct Level
{
    const char* name;
    const char* root;
    const char* file;
    std::shared_ptr<BasicSurface> (*make)(const char* root);
};

template <class S> std::shared_ptr<BasicSurface> Make(const char* root)
{
    return std::make_shared<S>(root);
}

const Level kLevels[] = {
    {"jb_study", "minigames/jewelboard/", "minigames/jewelboard/jewelboard_surface.lua", &Make<JBSurface>},
    {"mg_jigsaw", "minigames/jigsaw/", "minigames/jigsaw/puzzle_surface.lua", &Make<PuzzleSurface>},
    {"mg_spotdiff", "minigames/spotdiff/", "minigames/spotdiff/differences_surface.lua",
     &Make<DifferencesSurface>},
    // The board group's code lock has no level file: its items are its level.
    {"ag_codelock_zoomin", "minigames/codelock/", "minigames/codelock/visual_item_surface.lua",
     &Make<CodeSurface>},
};

// The playing surfaces' fixture, set up once for the whole run, with every
// file of the sample content in memory.
class Harness : public test::PlayingSurfaceTest
{
public:
    Harness()
    {
        SetUp();
        test::ThrowOnFatalErrors();
        RegisterGameGlobals();
        const std::filesystem::path content(VMR4_CONTENT_DIR);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
            if (!entry.is_regular_file())
                continue;
            const std::string name = std::filesystem::relative(entry.path(), content).generic_string();
            AddFile(name, QL50::fuzz::ContentText(name.c_str()));
        }
    }
    void TestBody() override {}

    // The game-state store loaded from the bytes, or its defaults for none.
    void LoadGameState(const uint8_t* data, size_t size)
    {
        DestroyGameStateStore();
        const std::string path = m_userDir + "/default_2.dat";
        if (data != nullptr) {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        } else {
            std::filesystem::remove(path);
        }
        // Not the file index cleared: the content in memory is in it. A
        // removed file it remembers fails to open, as a missing one does.
        CreateGameStateStore();
        Store().GetStore().SetSaveOnDestruction(false);
    }

    // Builds the level's surface for the visit (1 or 2), or for the visit
    // of the store's episode (0), and plays a little.
    void Play(const Level& level, int visit)
    {
        if (visit > 0)
            Store().CurrentEpisode->Get() = unsigned(visit - 1);
        // Setting the hook starts its count again: each level has the budget.
        lua_State* L = GetGameScript()->GetState();
        lua_sethook(L, &OutOfBudget, LUA_MASKCOUNT, 1000000);
        std::shared_ptr<BasicSurface> surface = level.make(level.root);
        surface->SetName(level.name);
        surface->SetRect(QL50::TRect(0, 0, 1024, 768));
        try {
            surface->Load();
            surface->ResetStart();
            for (int frame = 0; frame < 3; ++frame) {
                test::FakeNow() += 16;
                surface->Update();
                Draw(*surface);
            }
        } catch (const test::FatalErrorRaised& raised) {
            if (std::getenv("QL_FUZZ_VERBOSE") != nullptr)
                std::fprintf(stderr, "%s ended the game: %s\n", level.name, raised.message.c_str());
        }
        surface.reset();
        Take();
        TakeSounds();
        lua_sethook(L, nullptr, 0, 0);
        lua_settop(L, 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 14)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The level file runs through dofile in the game's script, under the
    // budget; a level that loads more code is left to the script's fuzzing.
    for (const char* word : {"dofile", "require", "load"})
        if (text.find(word) != std::string::npos)
            return 0;
    static Harness* harness = new Harness();
    if (data[0] >= 0x80) {
        harness->LoadGameState(data + 1, size - 1);
        harness->Play(kLevels[0], 0);
        harness->LoadGameState(nullptr, 0);
        return 0;
    }
    const Level& level = kLevels[data[0] % std::size(kLevels)];
    QL50::fuzz::TInputFile file(level.file, data + 1, size - 1);
    harness->Play(level, 1 + (data[0] / std::size(kLevels)) % 2);
    return 0;
}
