#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// How the scene functions read their Lua arguments and push their results.
// Numbers are truncated toward zero; values a conversion cannot hold are
// brought into range first (NaN reads 0), so every Lua value gives a defined
// argument: an unsigned keeps the low 32 bits of the 64-bit integer, so -1
// reads 4294967295.
namespace zandor_interactive::scene_script {

QL50::str ReadString(lua_State* L, int index);

inline uint32_t ReadUnsigned(lua_State* L, int index)
{
    const double value = std::trunc(lua_tonumber(L, index));
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double above the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    int64_t whole = 0;
    if (value >= kLimit)
        whole = std::numeric_limits<int64_t>::max();
    else if (value < -kLimit)
        whole = std::numeric_limits<int64_t>::min();
    else
        whole = static_cast<int64_t>(value);
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

inline int32_t ReadInt(lua_State* L, int index)
{
    const double value = std::trunc(lua_tonumber(L, index));
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline float ReadFloat(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (std::isnan(value))
        return 0.0f;
    if (value > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < double(std::numeric_limits<float>::lowest()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

template <class T> T Read(lua_State* L, int index)
{
    if constexpr (std::is_same_v<T, QL50::str>)
        return ReadString(L, index);
    else if constexpr (std::is_same_v<T, bool>)
        return lua_toboolean(L, index) != 0;
    else if constexpr (std::is_same_v<T, unsigned>)
        return ReadUnsigned(L, index);
    else if constexpr (std::is_same_v<T, int>)
        return ReadInt(L, index);
    else if constexpr (std::is_same_v<T, float>)
        return ReadFloat(L, index);
    else {
        static_assert(std::is_same_v<T, double>, "no scene argument of this type");
        return lua_tonumber(L, index);
    }
}

inline void Push(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}
inline void Push(lua_State* L, unsigned value)
{
    lua_pushnumber(L, value);
}
inline void Push(lua_State* L, int value)
{
    lua_pushnumber(L, value);
}
inline void Push(lua_State* L, const QL50::str& value)
{
    lua_pushlstring(L, value.c_str(), size_t(value.ByteLength()));
}

} // namespace zandor_interactive::scene_script
