#include "game/core/root_script.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cstring>
#include <map>
#include <utility>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The runs under way, by number: their root and function (runs may nest: a
// script can make a surface or a content that reads its own).
std::map<int, std::pair<str, const char*>>& ActiveRuns()
{
    static std::map<int, std::pair<str, const char*>> runs;
    return runs;
}
int g_lastRun = 0;

int RootThunk(lua_State* L)
{
    const int run = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    const auto found = ActiveRuns().find(run);
    if (found == ActiveRuns().end()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, found->second.first.c_str());
    return 1;
}

void ClearGlobal(const char* name)
{
    lua_State* L = GetGameLuaState();
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// Binds the function to the run again, so that it names the innermost run.
void Bind(const char* function, int run)
{
    lua_pushnumber(GetGameLuaState(), run);
    RegisterLuaFunction(function, &RootThunk, 1);
}

} // namespace

RootScriptRun::RootScriptRun(const char* rootFunction, const str& root, const char* resultGlobal)
    : m_function(rootFunction), m_result(resultGlobal), m_run(++g_lastRun)
{
    ActiveRuns()[m_run] = std::make_pair(root, rootFunction);
}

RootScriptRun::~RootScriptRun()
{
    ActiveRuns().erase(m_run);
}

bool RootScriptRun::Run(const str& path, std::unique_ptr<TLuaTable>& table)
{
    TScript* script = GetGameScript();
    if (script == nullptr)
        FatalError("There is no script for the game's Lua functions");
    ClearGlobal(m_result);
    // An enclosing run of the same function gets it back afterwards.
    int enclosing = 0;
    for (const auto& run : ActiveRuns())
        if (run.first < m_run && std::strcmp(run.second.second, m_function) == 0)
            enclosing = run.first;
    struct Binding
    {
        const char* function;
        int enclosing;
        ~Binding()
        {
            // Also when the script replaced or removed it, or a fatal error
            // unwinds.
            UnregisterLuaFunction(function);
            if (enclosing != 0 && GetGameScript() != nullptr)
                Bind(function, enclosing);
        }
    } binding{m_function, enclosing};
    Bind(m_function, m_run);
    if (!script->RunScript(path))
        return false;
    table = script->GetGlobalTable(m_result);
    ClearGlobal(m_result);
    return true;
}

} // namespace zandor_interactive
