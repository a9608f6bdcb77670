/*
 * Passes Lua calls on to the game state singleton. Each wrapper fetches the instance anew and
 * checks it for null, so no pointer outlives a call.
 */
#include "core/script/game_state_functions.h"

#include "core/platform/game_state.h"
#include "core/script/script_export.h"

namespace QL50 {
namespace {

str GetState(str key)
{
    TGameState* state = TGameState::GetInstance();
    return state != nullptr ? state->GetState(key) : str();
}

void SetState(str key, str value)
{
    // Without a game state the value is dropped, not kept for a later instance.
    if (TGameState* state = TGameState::GetInstance()) {
        state->SetState(key, value);
    }
}

bool QueryMuteGame()
{
    TGameState* state = TGameState::GetInstance();
    return state != nullptr && state->QueryMuteGame();
}

bool QueryRestartMode()
{
    TGameState* state = TGameState::GetInstance();
    return state != nullptr && state->QueryRestartMode();
}

bool QueryJumpToMenu()
{
    TGameState* state = TGameState::GetInstance();
    return state != nullptr && state->QueryJumpToMenu();
}

} // namespace

void RegisterGameStateFunctions(lua_State* L)
{
    RegisterScriptFunction(L, "GetState", &GetState);
    // The Lua name has a leading underscore that the C++ name lacks; scripts must use that
    // spelling.
    RegisterScriptFunction(L, "_SetState", &SetState);
    RegisterScriptFunction(L, "QueryMuteGame", &QueryMuteGame);
    RegisterScriptFunction(L, "QueryRestartMode", &QueryRestartMode);
    RegisterScriptFunction(L, "QueryJumpToMenu", &QueryJumpToMenu);
}

} // namespace QL50
