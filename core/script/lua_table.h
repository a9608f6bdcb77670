#pragma once

#include "core/platform/color.h"
#include "core/platform/str.h"
#include "core/script/lua_object_wrapper.h"

#include <memory>

namespace QL50 {

// A handle on a Lua table through which the engine reads script data. Every
// getter takes a default that it returns when the field is nil; a wrapped
// value that is no table reads as an empty table, and a metatable whose
// lookups fail reads as nil, with a log line. Nothing here raises a Lua
// error, and every getter leaves the stack as it found it.
class TLuaTable : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Push t[key] and answer true; a nil value is popped again and gives false.
    bool PushField(const char* key);
    bool PushIndex(double index);

    // Strings as they are, numbers as Lua writes them, "" for any other value.
    str GetString(const char* key, const str& defaultValue);
    str GetStringAt(double index, const str& defaultValue);
    // lua_tonumber of the value: 0 for what is neither a number nor numeric text.
    double GetNumber(const char* key, double defaultValue);
    double GetNumberAt(double index, double defaultValue);
    // The number truncated toward zero and held to the range of int32_t, so
    // that content cannot make a conversion overflow; the default for nil
    // and for a number that is not a number (NaN).
    int32_t GetInteger(const char* key, int32_t defaultValue);
    // Lua truth: only false is false.
    bool GetBool(const char* key, bool defaultValue);
    // A handle on the field when it holds a table, else null.
    std::unique_ptr<TLuaTable> GetTable(const char* key);
    std::unique_ptr<TLuaTable> GetTable(const str& key);
    std::unique_ptr<TLuaTable> GetTableAt(double index);
    // Elements 1 to 4 of a sub-table as red, green, blue and alpha, each
    // falling back to the default's channel; the default without a sub-table.
    TColor GetColor(const str& key, const TColor& defaultValue);
    TColor GetColorAt(double index, const TColor& defaultValue);

    // The length of the array part as Lua's "#" gives it (a border: with
    // holes any border may come back); 0 for a wrapped value that is no table.
    unsigned GetLength();

    // One step of a traversal: start with a null key; each step replaces the
    // key and hands out the value, until the end gives null for both.
    std::unique_ptr<TLuaObjectWrapper> Next(std::unique_ptr<TLuaObjectWrapper>& key);

    // Hands the wrapper to the script that made the state (its "_SCRIPT"),
    // which deletes it the next time it runs. False, changing nothing, when
    // the state has no script.
    bool AdoptByScript();

private:
    // Pushes the value of the key on the top of the stack, replacing it.
    void Lookup();
    TColor ReadColor(std::unique_ptr<TLuaTable> table, const TColor& defaultValue);
};

} // namespace QL50
