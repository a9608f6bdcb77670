/*
 * Judges a condition by letting the game's Lua script assign it to a global and reading the number
 * back.
 */
#include "game/minigames_difference/condition_evaluator.h"

#include "game/core/lua_functions.h"

#include "core/script/script.h"

#include <lua.hpp>

namespace zandor_interactive {

using namespace QL50;

bool ConditionEvaluator::IsMet(const str& condition)
{
    if (condition.IsEmpty())
        return true;
    TScript* script = GetGameScript();
    lua_State* L = GetGameLuaState();
    // Without a script or a Lua state only the empty condition, answered above, is met.
    if (script == nullptr || L == nullptr)
        return false;
    lua_pushnil(L);
    lua_setglobal(L, kGlobal);
    script->DoLuaString(str(kGlobal) + " = " + condition);
    lua_getglobal(L, kGlobal);
    const bool met = lua_type(L, -1) != LUA_TBOOLEAN && lua_isnumber(L, -1) && lua_tonumber(L, -1) > 0;
    lua_pop(L, 1);
    return met;
}

} // namespace zandor_interactive
