#pragma once

#include <lua.hpp>

namespace QL50 {

// The game state's Lua globals, on the window script's state: "GetState"
// (key), "_SetState" (key, value), "QueryMuteGame", "QueryRestartMode" and
// "QueryJumpToMenu". Each asks the game state of the moment, so they may be
// registered before it exists; without one they answer empty text and false.
void RegisterGameStateFunctions(lua_State* L);

} // namespace QL50
