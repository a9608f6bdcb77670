#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

namespace QL50 {

// The value at the index as text: strings as they are, numbers as Lua writes
// them; the empty string for nil and every other type. Every text argument of
// an exported function is read this way.
str GetLuaString(lua_State* L, int index);

void LuaPushStr(lua_State* L, const str& text);
void LuaPushInt(lua_State* L, int value);

// The number at the index truncated toward zero, as an int; 0 for nil,
// non-numbers and NaN, and the nearest int for numbers out of its range.
int LuaToInt(lua_State* L, int index);

// Replaces the key on the top of the stack by t[key], t being the value at
// tableIndex. Anything but a table gives nil. A table with a metatable is
// indexed under a protected call, since its metamethods may fail: a failure
// is logged and gives nil. Content mistakes thus never raise into engine code.
void LuaGetIndexed(lua_State* L, int tableIndex);

} // namespace QL50
