#include "core/platform/game_state_services.h"

#include "core/platform/dll_game_state.h"
#include "core/platform/engine_services.h"
#include "core/platform/field_test_handler.h"
#include "core/platform/game_state.h"
#include "core/platform/msn_zylom_handler.h"

#include "host/os/program_location.h"

namespace QL50 {

void InstallGameStateServices()
{
    TEngineServices::GameState& gameState = EngineServices().gameState;
    gameState.setState = [](const str& key, const str& value) {
        TGameState::GetInstance()->SetState(key, value);
    };
    gameState.setStateInt = [](const str& key, int value) {
        TGameState::GetInstance()->SetStateInt(key, value);
    };
    gameState.destroy = &TGameState::DeleteInstance;
    gameState.createPortalHandler = &CreatePortalHandler;
    // Modules come from the program's folder alone, never from a folder the
    // user or other programs can write to.
    gameState.loadPlugInModules = [] { LoadPlugInModules(host::os::ProgramDirectory().c_str()); };
    gameState.addFieldTestHandler = [] { TGameState::AddHandler(new TFieldTestHandler()); };
}

} // namespace QL50
