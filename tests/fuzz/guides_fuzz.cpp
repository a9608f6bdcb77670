// The guides: a surface's tooltips.lua read by the guide manager as the
// game window reads it when the surface first shows (the HUD's here), then
// every kind of trigger fired, names and clicks given and the entries
// finished, as play would. A fatal error with its message is the documented
// answer to a bad entry; the entries' Lua callbacks run in the game's script
// under an instruction budget, as a runaway callback is ended in the game.
#include "game/hud/guide_manager.h"
#include "tests/fuzz/fuzz_support.h"

#include "game/core/clock_manager.h"
#include "game/core/lua_functions.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"

#include "core/platform/fatal_exit.h"
#include "core/script/script.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace zandor_interactive;

struct FatalRaised
{
};

void NoBox(const QL50::str& message, const QL50::str&)
{
    if (std::getenv("QL_FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "the guides ended the game: %s\n", message.c_str());
}

void ThrowOnExit(int)
{
    throw FatalRaised{};
}

void OutOfBudget(lua_State* L, lua_Debug*)
{
    luaL_error(L, "the fuzzing budget of instructions is spent");
}

const char kSurfaces[] = "Surfaces = { { name = 'hud', root = 'hud/' } }";

struct Game
{
    Game() : functions(QL50::fuzz::ContentText("scripts/functions.lua"))
    {
        QL50::RegisterMemoryFile("scripts/functions.lua", functions.data(), unsigned(functions.size()));
        QL50::RegisterMemoryFile("scripts/surfaces.lua", kSurfaces, unsigned(std::strlen(kSurfaces)));
        SetGameScriptForTests(&script);
        lua_sethook(script.GetState(), &OutOfBudget, LUA_MASKCOUNT, 200000);
        CreateClockManager();
        CreateGuideFactory();
        CreateSurfaceFactory();
    }
    std::string functions;
    QL50::TScript script;
    SurfaceContainer container;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    // The file runs in a state of its own, without a budget.
    if (QL50::fuzz::MayRunLong(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    static Game* game = new Game();
    QL50::fuzz::TInputFile file("hud/tooltips.lua", data, size);
    QL50::SetFatalExitHooks(&NoBox, &ThrowOnExit);
    try {
        GuideManager guides(game->container);
        guides.LoadGuides("hud");
        guides.LoadGuides("hud");
        if (const GuideEntryList* entries = guides.FindEntries("hud"))
            QL_FUZZ_CHECK(entries->size() <= size);
        guides.CheckTimeTriggers();
        // The trigger kinds are 1 to 13; the ends are tried too.
        for (int kind = -1; kind <= 14; ++kind)
            guides.FireTrigger(kind);
        for (const char* name : {"NoHintTooltip", "", "hud"}) {
            guides.TriggerName(name);
            guides.OnClickableClicked(name);
        }
        guides.Update();
        for (int type = kGuideAnyPublisher; type <= kGuideBalloon + 1; ++type)
            guides.FinishEntries(type);
        guides.OnExit();
    } catch (const FatalRaised&) {
    }
    lua_settop(game->script.GetState(), 0);
    QL50::SetFatalExitHooks(nullptr, nullptr);
    return 0;
}
