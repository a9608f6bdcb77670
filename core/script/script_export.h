#pragma once

#include "core/platform/str.h"
#include "core/script/lua_table.h"
#include "core/script/lua_value.h"

#include <lua.hpp>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Engine functions offered to Lua. Each is registered on its own: a small
// userdata holds the object and the member function (or the free function),
// and a C closure made for the function's signature converts the arguments,
// calls it and pushes the result. The closure is stored as a global;
// registering the name again replaces it, and setting the global to nil
// unregisters it. The record holds the object by plain address: an object
// that dies before the state must set its globals to nil first.
//
// Arguments are read in order from stack index 1; extra Lua arguments are
// ignored, missing ones read as nil; nothing is checked. Lua errors raised by
// calls inside the function propagate to the caller's protected call.
//
// A function that takes the lua_State and returns an int is raw: it gets the
// state and returns its result count, as a lua_CFunction does. Functions that
// take or return a variable number of values, or that wait, are raw: a
// function that may wait must own nothing across the wait (host/fiber).
namespace QL50 {

class TScript;

// A table argument: a new TLuaTable on a copy of the argument (whatever its
// type). Once the call is over it goes to the script that made the state,
// which deletes it the next time it runs, so the function must neither keep
// nor delete it.
class TTableArgument
{
public:
    TTableArgument(lua_State* L, int index);
    ~TTableArgument();

    TTableArgument(const TTableArgument&) = delete;
    TTableArgument& operator=(const TTableArgument&) = delete;

    operator TLuaTable*() const { return m_table; }

private:
    TLuaTable* m_table;
    TScript* m_script;
};

// How a parameter is read from its argument. Read returns the value, or an
// object that converts to it and lives until the call is over.
template <class T> struct TScriptArgument;

template <> struct TScriptArgument<int>
{
    // lua_tonumber truncated toward zero: 2.9 gives 2, -2.9 gives -2, nil 0.
    static int Read(lua_State* L, int index) { return LuaToInt(L, index); }
};

template <> struct TScriptArgument<float>
{
    static float Read(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
};

template <> struct TScriptArgument<double>
{
    static double Read(lua_State* L, int index) { return lua_tonumber(L, index); }
};

template <> struct TScriptArgument<bool>
{
    // Lua truth: nil and false are false.
    static bool Read(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

template <> struct TScriptArgument<str>
{
    static str Read(lua_State* L, int index) { return GetLuaString(L, index); }
};

template <> struct TScriptArgument<TLuaTable*>
{
    static TTableArgument Read(lua_State* L, int index) { return TTableArgument(L, index); }
};

// How a result is pushed. Other engine areas add their own result types.
template <class T> struct TScriptResult;

template <> struct TScriptResult<bool>
{
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
};

template <> struct TScriptResult<int>
{
    static void Push(lua_State* L, int value) { lua_pushnumber(L, value); }
};

template <> struct TScriptResult<unsigned>
{
    // 0 to 4294967295, never negative.
    static void Push(lua_State* L, unsigned value) { lua_pushnumber(L, value); }
};

template <> struct TScriptResult<float>
{
    static void Push(lua_State* L, float value) { lua_pushnumber(L, value); }
};

template <> struct TScriptResult<str>
{
    static void Push(lua_State* L, const str& value) { LuaPushStr(L, value); }
};

namespace script_export_detail {

template <class R, class... A, class Call, std::size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        call(TScriptArgument<std::decay_t<A>>::Read(L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        std::decay_t<R> result = call(TScriptArgument<std::decay_t<A>>::Read(L, static_cast<int>(I) + 1)...);
        TScriptResult<std::decay_t<R>>::Push(L, result);
        return 1;
    }
}

template <class M> struct TMember;

template <class C, class R, class... A> struct TMember<R (C::*)(A...)>
{
    template <class T> static int Call(lua_State* L, T* object, R (C::*member)(A...))
    {
        return Invoke<R, A...>(
            L,
            [object, member](auto&&... args) -> R {
                return (object->*member)(std::forward<decltype(args)>(args)...);
            },
            std::index_sequence_for<A...>());
    }
};

template <class C, class R, class... A> struct TMember<R (C::*)(A...) const>
{
    template <class T> static int Call(lua_State* L, T* object, R (C::*member)(A...) const)
    {
        return Invoke<R, A...>(
            L,
            [object, member](auto&&... args) -> R {
                return (object->*member)(std::forward<decltype(args)>(args)...);
            },
            std::index_sequence_for<A...>());
    }
};

template <class C> struct TMember<int (C::*)(lua_State*)>
{
    template <class T> static int Call(lua_State* L, T* object, int (C::*member)(lua_State*))
    {
        return (object->*member)(L);
    }
};

template <class F> struct TFree;

template <class R, class... A> struct TFree<R (*)(A...)>
{
    static int Call(lua_State* L, R (*function)(A...))
    {
        return Invoke<R, A...>(
            L, [function](auto&&... args) -> R { return function(std::forward<decltype(args)>(args)...); },
            std::index_sequence_for<A...>());
    }
};

template <> struct TFree<int (*)(lua_State*)>
{
    static int Call(lua_State* L, int (*function)(lua_State*)) { return function(L); }
};

// The closure's upvalue: sized by sizeof, whatever the width of pointers and
// member-function pointers.
template <class T, class M> struct TMemberRecord
{
    T* object;
    M member;
};

template <class F> struct TFreeRecord
{
    F function;
};

template <class T, class M> int MemberThunk(lua_State* L)
{
    auto* record = static_cast<TMemberRecord<T, M>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return TMember<M>::Call(L, record->object, record->member);
}

template <class F> int FreeThunk(lua_State* L)
{
    auto* record = static_cast<TFreeRecord<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return TFree<F>::Call(L, record->function);
}

} // namespace script_export_detail

// Registers object->member as the global function name of L's globals.
template <class T, class M> void RegisterScriptFunction(lua_State* L, const char* name, T* object, M member)
{
    static_assert(std::is_member_function_pointer_v<M>, "a member function is exported with its object");
    using Record = script_export_detail::TMemberRecord<T, M>;
    static_assert(std::is_trivially_destructible_v<Record>, "the record is freed without a finaliser");
    new (lua_newuserdata(L, sizeof(Record))) Record{object, member};
    lua_pushcclosure(L, &script_export_detail::MemberThunk<T, M>, 1);
    lua_setglobal(L, name);
}

// Registers a free function as the global function name of L's globals.
template <class R, class... A>
void RegisterScriptFunction(lua_State* L, const char* name, R (*function)(A...))
{
    using F = R (*)(A...);
    using Record = script_export_detail::TFreeRecord<F>;
    new (lua_newuserdata(L, sizeof(Record))) Record{function};
    lua_pushcclosure(L, &script_export_detail::FreeThunk<F>, 1);
    lua_setglobal(L, name);
}

} // namespace QL50
