#include "game/core/core_installer.h"

#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/statistics_manager.h"
#include "game/core/persistent_assets.h"
#include "game/core/profile_manager.h"
#include "game/core/session_hooks.h"
#include "game/core/storage_manager.h"

namespace zandor_interactive {

void InstallGameCore()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSessionHook(kStepClockManager, {"clock manager", &CreateClockManager, &DestroyClockManager});
    // The profile manager's first switch opens the window.
    RegisterSessionHook(kStepProfileManager,
                        {"profile manager", &CreateProfileManager, &DestroyProfileManager});
    RegisterSessionHook(kStepStorageManager,
                        {"storage manager", &CreateStorageManager, &DestroyStorageManager});
    RegisterSessionHook(kStepGameFlow, {"game flow", &CreateGameFlowManager, &DestroyGameFlowManager});
    RegisterSessionHook(kStepGameState, {"game state", &CreateGameStateStore, &DestroyGameStateStore});
    RegisterSessionHook(kStepStatistics, {"statistics", &CreateStatisticsManager, &DestroyStatisticsManager});
    RegisterSessionHook(kStepFontManager, {"font manager", &CreateFontManager, &DestroyFontManager});
    RegisterSessionHook(kStepPersistentAssets,
                        {"persistent assets", &CreatePersistentAssets, &DestroyPersistentAssets});
}

} // namespace zandor_interactive
