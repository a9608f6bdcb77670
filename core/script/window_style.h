#pragma once

#include "core/platform/str.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"

#include <lua.hpp>

#include <memory>

namespace QL50 {

// The read-only view through which a window's initialisation reads its Lua
// definition table. A key that the table lacks is looked up in the current
// default style (the global "gCurrentDefaultStyle") and, through the "parent"
// field of each style, in the styles it inherits from, so that scripts give
// common values once in a style. The window's own "parent" field is never
// followed. Every getter leaves the Lua stack as it found it.
class TWindowStyle
{
public:
    // The style reads the wrapper's value, which it does not own.
    explicit TWindowStyle(const TLuaObjectWrapper* definition);
    virtual ~TWindowStyle() = default;

    // Lua's number conversion of the value (0 for what is no number).
    double GetNumber(const str& key, double defaultValue) const;
    // GetNumber truncated toward zero.
    int GetInt(const str& key, int defaultValue) const;
    // Strings as they are, numbers as Lua writes them, "" for other values.
    str GetString(const str& key, const str& defaultValue) const;
    // PopBool of the value.
    bool GetBool(const str& key, bool defaultValue) const;
    // New handles on the value found, null when found nowhere.
    std::unique_ptr<TLuaTable> GetTable(const str& key) const;
    std::unique_ptr<TLuaFunction> GetFunction(const str& key) const;

    // The truth of the value on the top of L's stack, popped: nil false,
    // booleans as they are, numbers true unless 0. A string is logged and
    // read as false; any other type is logged, read as false and left on the
    // stack.
    static bool PopBool(lua_State* L);

    lua_State* GetState() const { return m_definition->GetState(); }

private:
    // Pushes the value found for the key and answers true, or leaves the
    // stack as it was and answers false.
    bool Lookup(const str& key) const;

    const TLuaObjectWrapper* m_definition;
};

} // namespace QL50
