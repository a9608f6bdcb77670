#include "game/jewel_board/jb_surface.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"

#include <lua.hpp>

#include <set>

namespace zandor_interactive {

JBSurface* GetBoundJewelBoard();

namespace {

const char* const kNames[JBSurface::kLuaFunctionCount] = {
    "JewelStartGameplay", "StartPlayerInput",  "StartJewelBoard",   "RemoveGoldenTile", "ClearScorePopups",
    "ClearBoard",         "UpdateBoardShape",  "ClearExplosions",   "AddSingleJewel",   "AddNewJewels",
    "CheckForResults",    "JewelsFallenSound", "RemoveSingleJewel", "ClearJewels",      "DoFall",
    "ShowUpgradesWindow", "StormObscurers"};

// A call while no board is bound does nothing but say so, once per name.
void ReportUnbound(const char* name)
{
    static std::set<const char*> reported;
    if (reported.insert(name).second)
        LogWarning("JEWELBOARD", QL50::Format("%s was called without a jewel board", QL50::str(name)));
}

template <class R, class... A> int CallBound(lua_State* L, R (JBSurface::*member)(A...), const char* name)
{
    JBSurface* board = GetBoundJewelBoard();
    if (board == nullptr) {
        ReportUnbound(name);
        if constexpr (std::is_void_v<R>)
            return 0;
        else
            return lua_dispatch::Push(L, R{});
    }
    auto call = [board, member](auto&&... arguments) -> R {
        return std::invoke(member, board, std::forward<decltype(arguments)>(arguments)...);
    };
    return lua_dispatch::Invoke<R, decltype(call)&, A...>(L, call, std::index_sequence_for<A...>{});
}

template <auto Member, size_t Index> int Thunk(lua_State* L)
{
    return CallBound(L, Member, kNames[Index]);
}

const lua_CFunction kThunks[JBSurface::kLuaFunctionCount] = {&Thunk<&JBSurface::JewelStartGameplay, 0>,
                                                             &Thunk<&JBSurface::StartPlayerInput, 1>,
                                                             &Thunk<&JBSurface::StartJewelBoard, 2>,
                                                             &Thunk<&JBSurface::RemoveGoldenTile, 3>,
                                                             &Thunk<&JBSurface::ClearScorePopups, 4>,
                                                             &Thunk<&JBSurface::ClearBoard, 5>,
                                                             &Thunk<&JBSurface::UpdateBoardShape, 6>,
                                                             &Thunk<&JBSurface::ClearExplosions, 7>,
                                                             &Thunk<&JBSurface::AddSingleJewel, 8>,
                                                             &Thunk<&JBSurface::AddNewJewels, 9>,
                                                             &Thunk<&JBSurface::CheckForResults, 10>,
                                                             &Thunk<&JBSurface::JewelsFallenSound, 11>,
                                                             &Thunk<&JBSurface::RemoveSingleJewel, 12>,
                                                             &Thunk<&JBSurface::ClearJewels, 13>,
                                                             &Thunk<&JBSurface::DoFall, 14>,
                                                             &Thunk<&JBSurface::ShowUpgradesWindow, 15>,
                                                             &Thunk<&JBSurface::StormObscurers, 16>};

} // namespace

void PublishBoardLuaFunctions()
{
    if (GetGameScript() == nullptr || IsRegisteredLuaFunction(kNames[0]))
        return;
    for (size_t i = 0; i < JBSurface::kLuaFunctionCount; ++i)
        RegisterLuaFunction(kNames[i], kThunks[i], 0);
}

void WithdrawBoardLuaFunctions()
{
    for (const char* name : kNames)
        UnregisterLuaFunction(name);
}

} // namespace zandor_interactive
