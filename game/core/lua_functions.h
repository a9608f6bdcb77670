#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace QL50 {
class TScript;
}

// The game's Lua globals. Every global the game defines goes through this
// registry: it sets the global in the window manager's script, where content
// scripts run, and remembers the name, which tells saved Lua code that calls it
// apart from library functions. A name is registered once until it is set to
// nil again; a second registration is fatal.
namespace zandor_interactive {

// The Lua state the game's globals live in: the own state of the window
// manager's script, or of the script a test set. It is never the thread of a
// waiting coroutine, so raw Lua calls made on it from outside the coroutine
// leave the coroutine's stack alone; text meant to run as the script's own
// (inside a waiting dialog) goes through GetGameScript()->DoLuaString.
lua_State* GetGameLuaState();
QL50::TScript* GetGameScript();
void SetGameScriptForTests(QL50::TScript* script);

// Sets the global to a C closure of the function over the top `upvalues` values
// of the game state's stack, which it pops.
void RegisterLuaFunction(const QL50::str& name, lua_CFunction function, int upvalues = 0);
// Sets the global to nil and frees the name; an unknown name changes nothing.
void UnregisterLuaFunction(const QL50::str& name);
bool IsRegisteredLuaFunction(const QL50::str& name);
// Forgets every name without touching any state: for a state that went away.
void ForgetLuaFunctions();

// Globals a library defines for the whole game: its installer adds their
// publisher and withdrawer once, the game's start publishes them as soon as
// its script exists and its shutdown withdraws them.
void AddInstalledLuaGlobals(std::function<void()> publish, std::function<void()> withdraw);
void PublishInstalledLuaGlobals();
void WithdrawInstalledLuaGlobals();

// The value at the index as text by Lua's own conversion: a string, a number's
// text, and "" for anything else.
QL50::str GetLuaString(lua_State* L, int index);

namespace lua_dispatch {

// Lua values as the game's functions take them: texts by Lua's string
// conversion, whole numbers truncated toward zero, booleans by Lua truth.
template <class T> std::decay_t<T> Read(lua_State* L, int index)
{
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, QL50::str>) {
        return GetLuaString(L, index);
    } else if constexpr (std::is_same_v<V, bool>) {
        return lua_toboolean(L, index) != 0;
    } else if constexpr (std::is_floating_point_v<V>) {
        return static_cast<V>(lua_tonumber(L, index));
    } else {
        static_assert(std::is_integral_v<V>, "no Lua conversion for this argument type");
        const double value = std::trunc(lua_tonumber(L, index));
        // Out-of-range values saturate rather than wrap unpredictably.
        if (!(value > double(std::numeric_limits<V>::lowest())))
            return std::numeric_limits<V>::lowest();
        if (!(value < double(std::numeric_limits<V>::max())))
            return std::numeric_limits<V>::max();
        return static_cast<V>(value);
    }
}

template <class R> int Push(lua_State* L, const R& value)
{
    if constexpr (std::is_same_v<R, bool>) {
        lua_pushboolean(L, value ? 1 : 0);
    } else if constexpr (std::is_same_v<R, QL50::str>) {
        lua_pushstring(L, value.c_str());
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(value));
    }
    return 1;
}

template <class R, class Call, class... A, size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>)
{
    // Arguments are read into a tuple first so they are taken in stack order.
    std::tuple<std::decay_t<A>...> arguments{Read<A>(L, int(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
        std::apply(call, std::move(arguments));
        return 0;
    } else {
        return Push(L, std::apply(call, std::move(arguments)));
    }
}

template <class R, class... A> int PlainDispatcher(lua_State* L)
{
    using Function = R (*)(A...);
    Function function;
    std::memcpy(&function, lua_touserdata(L, lua_upvalueindex(1)), sizeof function);
    return Invoke<R, Function&, A...>(L, function, std::index_sequence_for<A...>{});
}

template <class T, class R, class... A> struct Bound
{
    T* object;
    R (T::*member)(A...);
};

template <class T, class R, class... A> int MemberDispatcher(lua_State* L)
{
    Bound<T, R, A...> bound;
    std::memcpy(&bound, lua_touserdata(L, lua_upvalueindex(1)), sizeof bound);
    auto call = [&bound](auto&&... arguments) -> R {
        return std::invoke(bound.member, bound.object, std::forward<decltype(arguments)>(arguments)...);
    };
    return Invoke<R, decltype(call)&, A...>(L, call, std::index_sequence_for<A...>{});
}

} // namespace lua_dispatch

// A global that calls a plain function; the dispatcher follows its signature.
template <class R, class... A> void RegisterLuaFunction(const QL50::str& name, R (*function)(A...))
{
    lua_State* L = GetGameLuaState();
    std::memcpy(lua_newuserdata(L, sizeof function), &function, sizeof function);
    RegisterLuaFunction(name, &lua_dispatch::PlainDispatcher<R, A...>, 1);
}

// A global that calls a member function on the object, which must unregister
// the name before it goes away.
template <class T, class R, class... A>
void RegisterLuaFunction(const QL50::str& name, T* object, R (T::*member)(A...))
{
    lua_State* L = GetGameLuaState();
    const lua_dispatch::Bound<T, R, A...> bound{object, member};
    std::memcpy(lua_newuserdata(L, sizeof bound), &bound, sizeof bound);
    RegisterLuaFunction(name, &lua_dispatch::MemberDispatcher<T, R, A...>, 1);
}

// A global that several objects of a kind provide in turn, each binding it
// to itself as it is made or loaded: the newest binding is the one in force.
// The function carries the number of its binding, never the object's
// address, so a copy a script kept, or the function of an object that has
// gone, reaches nothing once a newer binding replaced it; and an object that
// goes clears the global only while the binding is still its own.
class LuaFunctionBinding
{
public:
    explicit LuaFunctionBinding(const char* name) : m_name(name) {}
    LuaFunctionBinding(const LuaFunctionBinding&) = delete;
    LuaFunctionBinding& operator=(const LuaFunctionBinding&) = delete;

    // Sets the global to the function for the owner, replacing any earlier
    // binding; the number of the new binding.
    int Bind(void* owner, lua_CFunction function);
    // Clears the global when the binding is still in force.
    void Release(int binding);
    // In the function: the owner of its binding while that is in force,
    // else null.
    void* GetOwner(lua_State* L) const;

private:
    const char* m_name;
    void* m_owner = nullptr;
    int m_binding = 0;
    int m_lastBinding = 0;
};

} // namespace zandor_interactive
