// The motion store (store 8): the file loaded through its store, then every
// screen it names takes its parked motions back and runs them for a few
// frames in the game's own window script. Saved Lua calls among them may run
// the content's functions and nothing else, which a call hook checks.
#include "game/animation/animation_manager.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/motion_manager.h"
#include "game/core/lua_functions.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/window_script.h"

#include <lua.hpp>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zandor_interactive;

const char kContent[] = "marks = '' function Mark(x) marks = marks .. tostring(x) end\n";
bool g_watching = false;

bool IsContent(const lua_Debug& ar)
{
    return std::strcmp(ar.source, "@scripts/fuzz_motion.lua") == 0;
}

// Entered from outside Lua, a function must be the content's; inside the
// content's, what it calls is its own business.
void WatchCalls(lua_State* L, lua_Debug* ar)
{
    if (!g_watching || ar->event != LUA_HOOKCALL)
        return;
    lua_getinfo(L, "S", ar);
    if (IsContent(*ar))
        return;
    lua_Debug caller;
    const bool fromContent =
        lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "S", &caller) != 0 && IsContent(caller);
    if (!fromContent)
        std::fprintf(stderr, "a saved motion entered a function of %s\n", ar->source);
    QL_FUZZ_CHECK(fromContent);
}

struct Game
{
    Game()
    {
        user = fuzz_files::UserFolder("zi_fuzz_motions");
        QL50::SetFileRoots(user.c_str(), "", "");
        QL50::SetSetting(QL50::SettingKey::kEncryptionKey, "Fuzz01234567");
        QL50::RegisterMemoryFile("scripts/fuzz_motion.lua", kContent, unsigned(std::strlen(kContent)));
        SetGameScriptForTests(&script);
        lua_State* L = script.GetState();
        QL_FUZZ_CHECK(luaL_dostring(L, "dofile('scripts/fuzz_motion.lua')") == 0);
        lua_sethook(L, &WatchCalls, LUA_MASKCALL, 0);
        CreateAnimationManager();
    }
    std::string user;
    QL50::TWindowScript script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static Game* game = new Game();
    {
        std::ofstream file(game->user + "/default_8.dat", std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    QL50::ClearFileIndex();
    CreateGameMotionManager();
    GetGameMotionManager()->GetStore().SetSaveOnDestruction(false);
    std::vector<QL50::str> keys;
    for (const auto& state : GetGameMotionManager()->PeekStates())
        keys.push_back(state.first);
    g_watching = true;
    for (const QL50::str& key : keys) {
        MotionManager screen;
        screen.SetKey(key);
        screen.SetPersistent(true);
        screen.LoadMotionStates();
        for (int frame = 0; frame < 3; ++frame)
            screen.Update();
        screen.Clear();
    }
    g_watching = false;
    DestroyGameMotionManager();
    return 0;
}
