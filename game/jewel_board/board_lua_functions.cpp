/*
 * Gives the game's Lua scripts a set of global functions that act on the jewel board bound at the
 * time of the call. A script's call enters a thunk made for that function, which looks up the
 * board, picks the part that does the work and passes the Lua arguments to the part's method.
 * Nothing here keeps a board, so the functions may stay registered while none is bound; such a
 * call logs a warning and yields a default result. Names and thunks are joined by their position
 * in two tables.
 */
#include "game/jewel_board/jb_surface.h"

#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_powers.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"

#include <lua.hpp>

#include <set>

namespace zandor_interactive {

JBSurface* GetBoundJewelBoard();

namespace {

// The number of the board's Lua functions.
constexpr size_t kLuaFunctionCount = 17;

// The position in this table is the index given to Thunk below, and registration pairs both tables
// by it. Inserting a name means inserting its thunk at the same place and renumbering those after
// it; "DoFall", for example, is entry 14 in both.
const char* const kNames[kLuaFunctionCount] = {
    "JewelStartGameplay", "StartPlayerInput",  "StartJewelBoard",   "RemoveGoldenTile", "ClearScorePopups",
    "ClearBoard",         "UpdateBoardShape",  "ClearExplosions",   "AddSingleJewel",   "AddNewJewels",
    "CheckForResults",    "JewelsFallenSound", "RemoveSingleJewel", "ClearJewels",      "DoFall",
    "ShowUpgradesWindow", "StormObscurers"};

// A call while no board is bound does nothing but say so, once per name.
void ReportUnbound(const char* name)
{
    // The set compares addresses, not text. That is enough for once per name because the names
    // passed in come from kNames, where each entry keeps one address.
    static std::set<const char*> reported;
    if (reported.insert(name).second)
        LogWarning("JEWELBOARD", QL50::Format("%s was called without a jewel board", QL50::str(name)));
}

// The part of the bound board that answers a function.
template <class Part> using PartOf = Part& (*)(JBSurface&);

// Part, result and parameter types are all deduced from the member pointer, so a method's
// signature alone decides how it is called from Lua. The return value is the number of results
// left for Lua: none for a void method, and a value-initialised one if no board is bound.
template <class Part, class R, class... A>
int CallBound(lua_State* L, PartOf<Part> part, R (Part::*member)(A...), const char* name)
{
    JBSurface* board = GetBoundJewelBoard();
    if (board == nullptr) {
        ReportUnbound(name);
        if constexpr (std::is_void_v<R>)
            return 0;
        else
            return lua_dispatch::Push(L, R{});
    }
    Part& target = part(*board);
    // Binds the part, so that the dispatcher sees a plain callable taking only the arguments that
    // Lua supplies.
    auto call = [&target, member](auto&&... arguments) -> R {
        return std::invoke(member, target, std::forward<decltype(arguments)>(arguments)...);
    };
    return lua_dispatch::Invoke<R, decltype(call)&, A...>(L, call, std::index_sequence_for<A...>{});
}

// A lua_CFunction cannot carry data of its own, so the part, the method and the name are fixed as
// template arguments and every entry becomes a separate function.
template <auto Part, auto Member, size_t Index> int Thunk(lua_State* L)
{
    return CallBound(L, Part, Member, kNames[Index]);
}

BoardCells& Cells(JBSurface& board)
{
    return board.Cells();
}

BoardCourse& Course(JBSurface& board)
{
    return board.Course();
}

BoardDialogs& Dialogs(JBSurface& board)
{
    return board.Dialogs();
}

BoardPowers& Powers(JBSurface& board)
{
    return board.Powers();
}

BoardCascade& Cascade(JBSurface& board)
{
    return board.Cascade();
}

const lua_CFunction kThunks[kLuaFunctionCount] = {&Thunk<&Course, &BoardCourse::JewelStartGameplay, 0>,
                                                  &Thunk<&Course, &BoardCourse::StartPlayerInput, 1>,
                                                  &Thunk<&Course, &BoardCourse::StartJewelBoard, 2>,
                                                  &Thunk<&Cells, &BoardCells::RemoveGoldenTile, 3>,
                                                  &Thunk<&Cells, &BoardCells::ClearScorePopups, 4>,
                                                  &Thunk<&Course, &BoardCourse::ClearBoard, 5>,
                                                  &Thunk<&Cells, &BoardCells::UpdateBoardShape, 6>,
                                                  &Thunk<&Cascade, &BoardCascade::ClearExplosions, 7>,
                                                  &Thunk<&Cells, &BoardCells::AddSingleJewel, 8>,
                                                  &Thunk<&Course, &BoardCourse::AddNewJewels, 9>,
                                                  &Thunk<&Cascade, &BoardCascade::CheckForResults, 10>,
                                                  &Thunk<&Course, &BoardCourse::JewelsFallenSound, 11>,
                                                  &Thunk<&Cells, &BoardCells::RemoveSingleJewel, 12>,
                                                  &Thunk<&Course, &BoardCourse::ClearJewels, 13>,
                                                  &Thunk<&Cascade, &BoardCascade::DoFall, 14>,
                                                  &Thunk<&Dialogs, &BoardDialogs::ShowUpgradesWindow, 15>,
                                                  &Thunk<&Powers, &BoardPowers::StormObscurers, 16>};

} // namespace

// The first name stands for the whole set, which is registered and withdrawn together. Publishing
// twice, or before there is a game script, therefore does nothing.
void PublishBoardLuaFunctions()
{
    if (GetGameScript() == nullptr || IsRegisteredLuaFunction(kNames[0]))
        return;
    for (size_t i = 0; i < kLuaFunctionCount; ++i)
        RegisterLuaFunction(kNames[i], kThunks[i], 0);
}

void WithdrawBoardLuaFunctions()
{
    for (const char* name : kNames)
        UnregisterLuaFunction(name);
}

} // namespace zandor_interactive
