#include "game/core/core_installer.h"

#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/session_hooks.h"

#include "core/platform/platform.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The window opens windowed at the logical screen's size until the player's
// profile decides.
void OpenWindow()
{
    if (TPlatform* platform = TPlatform::Instance())
        platform->SetDisplayMode(1024, 768, false, false, 0);
}

// The music the game starts with, once every manager is there.
void StartMenuMusic()
{
    if (ExtendedSoundManager* sound = GetExtendedSoundManager())
        sound->SetMusicPackage("menu");
}

} // namespace

void InstallGameCore()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSessionHook(kStepClockManager, {"clock manager", &CreateClockManager, &DestroyClockManager});
    RegisterSessionHook(kStepProfileManager, {"window", &OpenWindow, nullptr});
    RegisterSessionHook(kStepSoundManager,
                        {"sound manager", &CreateExtendedSoundManager, &DestroyExtendedSoundManager});
    RegisterSessionHook(kStepMusic, {"music", &StartMenuMusic, nullptr});
}

} // namespace zandor_interactive
