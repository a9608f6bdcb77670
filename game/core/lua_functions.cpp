/*
 * Keeps the names of the game's Lua globals beside the globals themselves, in the own state of the
 * script a test set or else the window manager's. RegisterLuaFunction claims a name and sets its
 * global; UnregisterLuaFunction undoes both. LuaFunctionBinding builds on these two so that owners
 * can replace one another, with a number stored in the closure deciding who is reached. Publishers
 * and withdrawers sit in a separate list and run in the order they were added.
 */
#include "game/core/lua_functions.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/window_manager.h"
#include "core/script/window_script_interface.h"

#include <set>
#include <utility>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Not owned: the test sets it back to null before its script goes away.
TScript* g_testScript = nullptr;

// A static inside the function is built on first use, so registration does not depend on the order
// in which source files are initialised.
std::set<str>& Names()
{
    static std::set<str> names;
    return names;
}

std::vector<std::pair<std::function<void()>, std::function<void()>>>& Installed()
{
    static std::vector<std::pair<std::function<void()>, std::function<void()>>> installed;
    return installed;
}

} // namespace

void AddInstalledLuaGlobals(std::function<void()> publish, std::function<void()> withdraw)
{
    Installed().emplace_back(std::move(publish), std::move(withdraw));
}

void PublishInstalledLuaGlobals()
{
    for (const auto& entry : Installed())
        if (entry.first)
            entry.first();
}

void WithdrawInstalledLuaGlobals()
{
    for (const auto& entry : Installed())
        if (entry.second)
            entry.second();
}

TScript* GetGameScript()
{
    if (g_testScript != nullptr)
        return g_testScript;
    TWindowManager* manager = GetWindowManager();
    return manager != nullptr ? manager->GetScript() : nullptr;
}

lua_State* GetGameLuaState()
{
    TScript* script = GetGameScript();
    if (script == nullptr)
        FatalError("There is no script for the game's Lua functions");
    return script->GetOwnState();
}

void SetGameScriptForTests(TScript* script)
{
    g_testScript = script;
}

void RegisterLuaFunction(const str& name, lua_CFunction function, int upvalues)
{
    lua_State* L = GetGameLuaState();
    // The insertion both checks and claims the name.
    if (!Names().insert(name).second)
        FatalError(Format("Lua function %s is registered twice", name));
    lua_pushcclosure(L, function, upvalues);
    lua_setglobal(L, name.c_str());
}

void UnregisterLuaFunction(const str& name)
{
    if (Names().erase(name) == 0)
        return;
    // GetGameLuaState would be fatal without a script; here the name is freed even when there is
    // no global left to clear.
    if (TScript* script = GetGameScript()) {
        lua_State* L = script->GetOwnState();
        lua_pushnil(L);
        lua_setglobal(L, name.c_str());
    }
}

bool IsRegisteredLuaFunction(const str& name)
{
    return Names().count(name) != 0;
}

void ForgetLuaFunctions()
{
    Names().clear();
}

str GetLuaString(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return str();
    // lua_tolstring turns a number slot into its text in place; a copy keeps
    // the caller's stack as it was.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The copy is made before the pop, after which Lua may free the text.
    str result(text, unsigned(length));
    lua_pop(L, 1);
    return result;
}

int LuaFunctionBinding::Bind(void* owner, lua_CFunction function)
{
    // Frees the name first, since registering it a second time would be fatal.
    UnregisterLuaFunction(m_name);
    m_owner = owner;
    // Release does not reset m_lastBinding, so a number is not handed out again and 0 can stand
    // for no binding.
    m_binding = ++m_lastBinding;
    lua_pushnumber(GetGameLuaState(), m_binding);
    RegisterLuaFunction(m_name, function, 1);
    return m_binding;
}

void LuaFunctionBinding::Release(int binding)
{
    if (binding == 0 || binding != m_binding)
        return;
    UnregisterLuaFunction(m_name);
    m_owner = nullptr;
    m_binding = 0;
}

void* LuaFunctionBinding::GetOwner(lua_State* L) const
{
    // This is the number Bind pushed. After two calls of Bind, a kept copy of the first function
    // still carries 1 while m_binding is 2, so it gets null.
    const int binding = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    return binding != 0 && binding == m_binding ? m_owner : nullptr;
}

} // namespace zandor_interactive
