/*
 * Converts between Lua stack slots and engine strings and integers, and looks up table fields
 * without letting a script error escape. Plain tables are read directly; those with a metatable go
 * through IndexProtected inside lua_pcall.
 */
#include "core/script/lua_value.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/lua_coroutine.h"

#include <climits>

namespace QL50 {
namespace {

int IndexProtected(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

} // namespace

str GetLuaString(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return str("");
    }
    // lua_tolstring rewrites a number in its slot as a string, so the slot must not be a key that
    // lua_next still needs.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return str(text, static_cast<unsigned>(length));
}

void LuaPushStr(lua_State* L, const str& text)
{
    lua_pushlstring(L, text.c_str(), static_cast<size_t>(text.ByteLength()));
}

void LuaPushInt(lua_State* L, int value)
{
    lua_pushnumber(L, value);
}

int LuaToInt(lua_State* L, int index)
{
    const lua_Number number = lua_tonumber(L, index);
    if (number >= static_cast<lua_Number>(INT_MAX)) {
        return INT_MAX;
    }
    if (number <= static_cast<lua_Number>(INT_MIN)) {
        return INT_MIN;
    }
    if (number != number) {
        return 0;
    }
    return static_cast<int>(number);
}

void LuaGetIndexed(lua_State* L, int tableIndex)
{
    // The pushes below would shift a relative index. With [table, key] on the stack, -2 becomes 2
    // - 2 + 1 = 1; pseudo-indices stay as they are.
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) {
        tableIndex = lua_gettop(L) + tableIndex + 1;
    }
    if (!lua_istable(L, tableIndex)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    if (!lua_getmetatable(L, tableIndex)) {
        lua_rawget(L, tableIndex);
        return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, IndexProtected);
    lua_pushvalue(L, tableIndex);
    lua_pushvalue(L, -3);
    int status;
    {
        TLuaCallScope scope(L);
        status = lua_pcall(L, 2, 1, 0);
    }
    if (status != 0) {
        LogLine(Format("Lua error: %s", GetLuaString(L, -1)));
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    // Drops the original key from under the result.
    lua_remove(L, -2);
}

} // namespace QL50
