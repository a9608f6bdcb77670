/*
 * Registers the release of the hint stars' shared picture with the game core; a static flag keeps
 * later calls from registering it again.
 */
#include "game/effects/effects_installer.h"

#include "game/effects/star_hint.h"

#include "game/core/session_hooks.h"

namespace zandor_interactive {

void InstallGameEffects()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSharedImageReleaser(3, "hint stars", &StarHint::ReleaseSharedImages);
}

} // namespace zandor_interactive
