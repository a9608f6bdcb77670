#include "game/surfaces/basic_surface.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRootFunction = "GetSurfaceRoot";
const char* const kResultGlobal = "surface";

// The surface whose script runs now, and the number of that run. The Lua
// function carries the number of the run it was made for, never the
// surface's address: a copy a script keeps answers nil once its run is over,
// whatever became of the surface.
BasicSurface* g_loading = nullptr;
int g_loadingRun = 0;
int g_lastRun = 0;

int GetSurfaceRootThunk(lua_State* L)
{
    const int run = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    if (g_loading == nullptr || run != g_loadingRun) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, g_loading->GetRoot().c_str());
    return 1;
}

void ClearGlobal(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// Binds the function for one run and takes it away again however the run
// ends, a fatal error that unwinds included.
class RootFunctionScope
{
public:
    explicit RootFunctionScope(BasicSurface& surface) : m_previous(g_loading), m_previousRun(g_loadingRun)
    {
        g_loading = &surface;
        g_loadingRun = ++g_lastRun;
        lua_pushnumber(GetGameLuaState(), g_loadingRun);
        RegisterLuaFunction(kRootFunction, &GetSurfaceRootThunk, 1);
    }
    ~RootFunctionScope()
    {
        // Also when the script replaced or removed it.
        UnregisterLuaFunction(kRootFunction);
        g_loading = m_previous;
        g_loadingRun = m_previousRun;
    }
    RootFunctionScope(const RootFunctionScope&) = delete;
    RootFunctionScope& operator=(const RootFunctionScope&) = delete;

private:
    BasicSurface* m_previous;
    int m_previousRun;
};

} // namespace

std::unique_ptr<TLuaTable> LoadConfigScript(BasicSurface& surface, const str& scriptName)
{
    if (surface.GetRoot().IsEmpty())
        FatalError("Please define surface root");
    TScript* script = GetGameScript();
    if (script == nullptr)
        FatalError("There is no script for the game's Lua functions");
    // Every class script runs in the one shared state: a script that leaves
    // no table must not hand over the table of the surface loaded before.
    ClearGlobal(script->GetState(), kResultGlobal);
    const str path = Format("scripts/surfaces/%s.lua", scriptName);
    std::unique_ptr<TLuaTable> table;
    {
        const RootFunctionScope root(surface);
        if (!script->RunScript(path))
            FatalError(Format("Can not initialize surface with %s", path));
        table = script->GetGlobalTable(kResultGlobal);
    }
    ClearGlobal(script->GetState(), kResultGlobal);
    return table;
}

} // namespace zandor_interactive
