#include "game/core/root_script.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_watchdog.h"

#include <map>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The roots of the runs under way, by run number.
std::map<int, str>& ActiveRuns()
{
    static std::map<int, str> runs;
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
    lua_pushstring(L, found->second.c_str());
    return 1;
}

void ClearGlobal(const char* name)
{
    lua_State* L = GetGameLuaState();
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// One run: its number names its root while it lasts.
class RootScriptRun
{
public:
    RootScriptRun(const char* rootFunction, const str& root, const char* resultGlobal);
    ~RootScriptRun();
    RootScriptRun(const RootScriptRun&) = delete;
    RootScriptRun& operator=(const RootScriptRun&) = delete;

    bool Run(const str& path, std::unique_ptr<TLuaTable>& table);

private:
    const char* m_function;
    const char* m_result;
    int m_run;
};

RootScriptRun::RootScriptRun(const char* rootFunction, const str& root, const char* resultGlobal)
    : m_function(rootFunction), m_result(resultGlobal), m_run(++g_lastRun)
{
    ActiveRuns()[m_run] = root;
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
    // Removed however the run ends (a fatal error that unwinds included),
    // also when the script replaced it.
    struct Binding
    {
        const char* function;
        ~Binding() { UnregisterLuaFunction(function); }
    } binding{m_function};
    lua_pushnumber(GetGameLuaState(), m_run);
    RegisterLuaFunction(m_function, &RootThunk, 1);
    if (!script->RunScript(path))
        return false;
    table = script->GetGlobalTable(m_result);
    ClearGlobal(m_result);
    return true;
}

} // namespace

std::unique_ptr<TLuaTable> RunRootScript(const char* rootFunction, const str& root, const char* resultGlobal,
                                         const str& path, const str& failureMessage)
{
    std::unique_ptr<TLuaTable> table;
    RootScriptRun run(rootFunction, root, resultGlobal);
    if (!run.Run(path, table)) {
        // A quit signal that cut the script short is the program's quit, not
        // a fault of its content (the script layer says so once): the caller
        // goes on with nothing, as after a script that leaves no table, and
        // the main loop quits at its next turn, saving as every quit does.
        if (WatchdogQuitPending())
            return nullptr;
        FatalError(failureMessage);
    }
    return table;
}

} // namespace zandor_interactive
