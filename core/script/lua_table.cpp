/*
 * Reads script tables for C++ code by pushing the wrapped value on its Lua state, swapping a key
 * for its value, converting the result and popping it. Reads of a single field pass through
 * Lookup, so metamethods apply and their failures arrive as nil; the traversal and the length work
 * on the raw table and see no inherited fields. The sub-table getters need no final pop, because
 * the new handle consumes the value.
 */
#include "core/script/lua_table.h"

#include "core/script/lua_value.h"
#include "core/script/script.h"

#include <cmath>
#include <limits>

namespace QL50 {

void TLuaTable::Lookup()
{
    Push();
    // The table now lies above the key, and LuaGetIndexed wants the key on top. The stack goes
    // from [key] over [table, key] and [table, value] to [value].
    lua_insert(m_state, -2);
    LuaGetIndexed(m_state, -2);
    lua_remove(m_state, -2);
}

bool TLuaTable::PushField(const char* key)
{
    lua_pushstring(m_state, key);
    Lookup();
    if (lua_isnil(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushIndex(double index)
{
    lua_pushnumber(m_state, index);
    Lookup();
    if (lua_isnil(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

str TLuaTable::GetString(const char* key, const str& defaultValue)
{
    if (!PushField(key)) {
        return defaultValue;
    }
    str value = GetLuaString(m_state, -1);
    lua_pop(m_state, 1);
    return value;
}

str TLuaTable::GetStringAt(double index, const str& defaultValue)
{
    if (!PushIndex(index)) {
        return defaultValue;
    }
    str value = GetLuaString(m_state, -1);
    lua_pop(m_state, 1);
    return value;
}

double TLuaTable::GetNumber(const char* key, double defaultValue)
{
    if (!PushField(key)) {
        return defaultValue;
    }
    const double value = lua_tonumber(m_state, -1);
    lua_pop(m_state, 1);
    return value;
}

int32_t TLuaTable::GetInteger(const char* key, int32_t defaultValue)
{
    const double value = GetNumber(key, double(defaultValue));
    // NaN compares false with both limits and would reach the cast, so it leaves first. The limits
    // come before the cast because converting a double outside the range is undefined in C++:
    // 2e108 stops at the maximum, while -2.75 passes both and gives -2.
    if (std::isnan(value))
        return defaultValue;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(std::trunc(value));
}

double TLuaTable::GetNumberAt(double index, double defaultValue)
{
    if (!PushIndex(index)) {
        return defaultValue;
    }
    const double value = lua_tonumber(m_state, -1);
    lua_pop(m_state, 1);
    return value;
}

bool TLuaTable::GetBool(const char* key, bool defaultValue)
{
    if (!PushField(key)) {
        return defaultValue;
    }
    const bool value = lua_toboolean(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return value;
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const char* key)
{
    if (!PushField(key)) {
        return nullptr;
    }
    if (!lua_istable(m_state, -1)) {
        lua_pop(m_state, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(m_state);
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const str& key)
{
    return GetTable(key.c_str());
}

std::unique_ptr<TLuaTable> TLuaTable::GetTableAt(double index)
{
    if (!PushIndex(index)) {
        return nullptr;
    }
    if (!lua_istable(m_state, -1)) {
        lua_pop(m_state, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(m_state);
}

// Owns the sub-table's handle, which is released on return. With {1, 0.5} and a default of (0, 0,
// 0, 1) the result is (1, 0.5, 0, 1).
TColor TLuaTable::ReadColor(std::unique_ptr<TLuaTable> table, const TColor& defaultValue)
{
    if (!table) {
        return defaultValue;
    }
    return TColor(static_cast<float>(table->GetNumberAt(1, defaultValue.r)),
                  static_cast<float>(table->GetNumberAt(2, defaultValue.g)),
                  static_cast<float>(table->GetNumberAt(3, defaultValue.b)),
                  static_cast<float>(table->GetNumberAt(4, defaultValue.a)));
}

TColor TLuaTable::GetColor(const str& key, const TColor& defaultValue)
{
    return ReadColor(GetTable(key), defaultValue);
}

TColor TLuaTable::GetColorAt(double index, const TColor& defaultValue)
{
    return ReadColor(GetTableAt(index), defaultValue);
}

unsigned TLuaTable::GetLength()
{
    Push();
    // lua_objlen measures strings too, so without the type check a wrapped "text" would have
    // length 4.
    const unsigned length = lua_istable(m_state, -1) ? unsigned(lua_objlen(m_state, -1)) : 0;
    lua_pop(m_state, 1);
    return length;
}

// The key must be null or the one this table's previous step gave back, since lua_next looks it up
// to find its successor.
std::unique_ptr<TLuaObjectWrapper> TLuaTable::Next(std::unique_ptr<TLuaObjectWrapper>& key)
{
    const int top = lua_gettop(m_state);
    Push();
    if (key) {
        key->Push();
    } else {
        lua_pushnil(m_state);
    }
    // The key's value is already on the stack, so its handle can go; it stays null if the
    // traversal ends here.
    key.reset();
    std::unique_ptr<TLuaObjectWrapper> value;
    if (lua_istable(m_state, top + 1) && lua_next(m_state, top + 1) != 0) {
        // lua_next left the value above the key and each constructor pops the top, so the value
        // must be wrapped first.
        value = std::make_unique<TLuaObjectWrapper>(m_state);
        key = std::make_unique<TLuaObjectWrapper>(m_state);
    }
    lua_settop(m_state, top);
    return value;
}

bool TLuaTable::AdoptByScript()
{
    TScript* script = TScript::FromState(m_state);
    if (script == nullptr) {
        return false;
    }
    // From here the script deletes this object, so it must come from new and the caller must give
    // up its ownership.
    script->AddTemporary(this);
    return true;
}

} // namespace QL50
