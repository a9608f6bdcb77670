/*
 * Finds a key in a window's Lua definition or, failing that, in the chain of default styles.
 * Lookup does the searching and leaves the value found on the Lua stack; the getters convert it
 * and take it off, or return the caller's default when the search fails. Nothing is cached, so a
 * call sees the values the scripts hold at that moment.
 */
#include "core/script/window_style.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/lua_value.h"

namespace QL50 {

namespace {

// A style chain longer than this is taken for a cycle (a style that became
// its own ancestor): the search gives up instead of looping for ever.
constexpr int kMaxStyleDepth = 64;

// Replaces the key on the top of the stack by its value in the table below
// it, or by the global of that name when the value below is no table.
void IndexOrGlobal(lua_State* L)
{
    if (lua_istable(L, -2)) {
        LuaGetIndexed(L, -2);
    } else {
        // Only the definition itself can be a non-table here, because Lookup stops before it
        // searches a style that is no table.
        LuaGetIndexed(L, LUA_GLOBALSINDEX);
    }
}

} // namespace

TWindowStyle::TWindowStyle(const TLuaObjectWrapper* definition) : m_definition(definition)
{
}

bool TWindowStyle::Lookup(const str& key) const
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    m_definition->Push();
    for (int depth = 0;; ++depth) {
        LuaPushStr(L, key);
        IndexOrGlobal(L);
        // Only nil counts as missing: a false in the window table ends the search and hides a true
        // in the style.
        if (!lua_isnil(L, -1)) {
            // The value takes the slot of the table it was searched in, so the caller gets exactly
            // one value above the old top.
            lua_replace(L, top + 1);
            lua_settop(L, top + 1);
            return true;
        }
        lua_pop(L, 1);
        if (depth == 0) {
            lua_pushstring(L, "gCurrentDefaultStyle");
            LuaGetIndexed(L, LUA_GLOBALSINDEX);
        } else {
            lua_pushstring(L, "parent");
            LuaGetIndexed(L, -2);
        }
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            break;
        }
        // Depth 0 is the definition, so 64 styles are searched before a further one is refused.
        if (depth == kMaxStyleDepth) {
            LogLine(Format(
                "TWindowStyle: the style chain searched for '%s' is too deep; is a style its own parent?",
                key));
            break;
        }
    }
    lua_settop(L, top);
    return false;
}

double TWindowStyle::GetNumber(const str& key, double defaultValue) const
{
    // The default stands in for a missing key only; a value that is found but is no number gives
    // 0.
    if (!Lookup(key)) {
        return defaultValue;
    }
    lua_State* L = GetState();
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int TWindowStyle::GetInt(const str& key, int defaultValue) const
{
    if (!Lookup(key)) {
        return defaultValue;
    }
    lua_State* L = GetState();
    const int value = LuaToInt(L, -1);
    lua_pop(L, 1);
    return value;
}

str TWindowStyle::GetString(const str& key, const str& defaultValue) const
{
    if (!Lookup(key)) {
        return defaultValue;
    }
    lua_State* L = GetState();
    str value = GetLuaString(L, -1);
    lua_pop(L, 1);
    return value;
}

bool TWindowStyle::GetBool(const str& key, bool defaultValue) const
{
    lua_State* L = GetState();
    // PopBool leaves a table or a function on the stack, so the old top is kept to drop it
    // afterwards.
    const int top = lua_gettop(L);
    if (!Lookup(key)) {
        return defaultValue;
    }
    const bool value = PopBool(L);
    lua_settop(L, top);
    return value;
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(const str& key) const
{
    // The new handle takes the value off the stack, so there is no pop here. The value's type is
    // not checked.
    return Lookup(key) ? std::make_unique<TLuaTable>(GetState()) : nullptr;
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(const str& key) const
{
    return Lookup(key) ? std::make_unique<TLuaFunction>(GetState()) : nullptr;
}

bool TWindowStyle::PopBool(lua_State* L)
{
    switch (lua_type(L, -1)) {
    // Lookup never succeeds with nil, so this case is reached by direct calls only, not through
    // GetBool.
    case LUA_TNIL:
        lua_pop(L, 1);
        return false;
    case LUA_TBOOLEAN: {
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }
    case LUA_TNUMBER: {
        const bool value = lua_tonumber(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }
    case LUA_TSTRING:
        LogLine(Format("PopBool used on lua string %s", GetLuaString(L, -1)));
        lua_pop(L, 1);
        return false;
    default:
        LogLine(Format("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                       lua_type(L, -1)));
        return false;
    }
}

} // namespace QL50
