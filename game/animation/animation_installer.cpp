/*
 * Registers two session hooks, each pairing a create function with its destroy function. A static
 * flag, set before the hooks are registered, makes later calls return at once, so neither is
 * registered twice.
 */
#include "game/animation/animation_installer.h"

#include "game/animation/animation_manager.h"
#include "game/animation/game_motion_manager.h"
#include "game/core/session_hooks.h"

namespace zandor_interactive {

void InstallGameAnimation()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSessionHook(kStepAnimationManager,
                        {"animation manager", &CreateAnimationManager, &DestroyAnimationManager});
    RegisterSessionHook(kStepMotionManager,
                        {"game motion manager", &CreateGameMotionManager, &DestroyGameMotionManager});
}

} // namespace zandor_interactive
