// Saved Lua calls, as delayed calls and saved motions keep them: the parser,
// then the call run in the game's own window script, window library and all.
// The oracle watches every function Lua enters while the saved call runs: it
// must be the registered function or one of the content's, never the window
// library's, the engine's or Lua's own.
#include "game/core/lua_call.h"
#include "game/core/lua_functions.h"
#include "tests/fuzz/fuzz_support.h"

#include "core/script/window_script.h"

#include <lua.hpp>

#include <cstring>
#include <memory>

namespace {

int g_registeredRuns = 0;
bool g_watching = false;

int Registered(lua_State*)
{
    ++g_registeredRuns;
    return 0;
}

// The content's functions call nothing, so every function entered while a
// saved call runs is the one the call named.
const char kContent[] = "function ContentShow(a, b, c) shown = (shown or 0) + 1 end\n"
                        "function ContentHide() hidden = true end\n"
                        "Guides = { Hud = { Character = 'HudCharacterShow' }, Count = 3, Fn = print }\n";

void WatchCalls(lua_State* L, lua_Debug* ar)
{
    if (!g_watching || ar->event != LUA_HOOKCALL)
        return;
    lua_getinfo(L, "Sf", ar);
    const bool registered = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == &Registered;
    lua_pop(L, 1);
    const bool content = std::strcmp(ar->source, "@scripts/fuzz_content.lua") == 0;
    if (!registered && !content)
        std::fprintf(stderr, "a saved call entered a function of %s\n", ar->source);
    QL_FUZZ_CHECK(registered || content);
}

struct GameScript
{
    GameScript()
    {
        using namespace zandor_interactive;
        QL50::RegisterMemoryFile("scripts/fuzz_content.lua", kContent, unsigned(std::strlen(kContent)));
        SetGameScriptForTests(&script);
        RegisterLuaFunction("ShowGuide", &Registered);
        lua_State* L = script.GetState();
        QL_FUZZ_CHECK(luaL_dostring(L, "dofile('scripts/fuzz_content.lua')") == 0);
        lua_sethook(L, &WatchCalls, LUA_MASKCALL, 0);
    }
    QL50::TWindowScript script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zandor_interactive;
    if (size > 4096)
        return 0;
    static GameScript* game = new GameScript();
    const QL50::str code(reinterpret_cast<const char*>(data), unsigned(size));
    LuaCall call;
    if (call.Parse(code)) {
        QL_FUZZ_CHECK(!call.GetName().IsEmpty());
        QL_FUZZ_CHECK(call.GetArguments().size() <= 32);
    }
    lua_State* L = game->script.GetState();
    const int top = lua_gettop(L);
    g_watching = true;
    RunSavedLuaCall(code, "FUZZ");
    g_watching = false;
    QL_FUZZ_CHECK(lua_gettop(L) == top);
    return 0;
}
