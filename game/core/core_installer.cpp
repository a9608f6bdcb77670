/*
 * Registers the game core's managers and stores with the session, giving for each a step constant,
 * a name and a pair of create and destroy functions. The functions are passed as pointers, not
 * called here. The last hook starts the menu music through the sound manager, so it has an effect
 * only if that manager exists by then.
 */
#include "game/core/core_installer.h"

#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_preferences_store.h"
#include "game/core/game_state_store.h"
#include "game/core/persistent_assets.h"
#include "game/core/profile_manager.h"
#include "game/core/session_hooks.h"
#include "game/core/statistics_manager.h"
#include "game/core/storage_manager.h"

namespace zandor_interactive {

namespace {

// The music the game starts with, once every manager is there.
void StartMenuMusic()
{
    // Without a sound manager the step is skipped quietly and not retried here.
    if (ExtendedSoundManager* sound = GetExtendedSoundManager())
        sound->SetMusicPackage("menu");
}

} // namespace

void InstallGameCore()
{
    // The flag lives as long as the process and is never reset, so a later call registers nothing,
    // even after a session has ended.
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
    RegisterSessionHook(kStepSoundManager,
                        {"sound manager", &CreateExtendedSoundManager, &DestroyExtendedSoundManager});
    RegisterSessionHook(kStepPreferences,
                        {"preferences", &CreateGamePreferencesStore, &DestroyGamePreferencesStore});
    RegisterSessionHook(kStepGameState, {"game state", &CreateGameStateStore, &DestroyGameStateStore});
    RegisterSessionHook(kStepStatistics, {"statistics", &CreateStatisticsManager, &DestroyStatisticsManager});
    RegisterSessionHook(kStepFontManager, {"font manager", &CreateFontManager, &DestroyFontManager});
    RegisterSessionHook(kStepPersistentAssets,
                        {"persistent assets", &CreatePersistentAssets, &DestroyPersistentAssets});
    // There is no destroy function because the step keeps nothing of its own; it just sets the
    // package on the sound manager.
    RegisterSessionHook(kStepMusic, {"music", &StartMenuMusic, nullptr});
}

} // namespace zandor_interactive
