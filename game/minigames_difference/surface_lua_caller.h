#pragma once

#include "game/core/lua_functions.h"

#include <functional>
#include <tuple>
#include <type_traits>

namespace zandor_interactive {

// The Lua function of one member of a puzzle kind whose names are bound to
// the shown puzzle: the arguments are read in stack order and the member of
// the puzzle that `Surface::BoundFor` finds is called; unbound it answers the
// neutral value (`BoundFor` warns). `Surface::kLuaNames[Name]` names it.
template <class Surface, class R, class... A> struct SurfaceLuaCaller
{
    // Member is a member of the surface or of a base of it.
    template <auto Member, int Name> static int Call(lua_State* L)
    {
        Surface* puzzle = Surface::BoundFor(Surface::kLuaNames[Name]);
        std::tuple<std::decay_t<A>...> arguments{};
        if (puzzle != nullptr) {
            size_t index = 0;
            std::apply(
                [&](auto&... each) { ((each = lua_dispatch::Read<decltype(each)>(L, int(++index))), ...); },
                arguments);
        }
        if constexpr (std::is_void_v<R>) {
            if (puzzle != nullptr)
                std::apply([&](auto&... each) { std::invoke(Member, puzzle, each...); }, arguments);
            return 0;
        } else {
            R result{};
            if (puzzle != nullptr)
                result = std::apply([&](auto&... each) { return std::invoke(Member, puzzle, each...); },
                                    arguments);
            return lua_dispatch::Push(L, result);
        }
    }
};

} // namespace zandor_interactive
