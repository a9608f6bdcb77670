#include "apps/vmr4_game.h"

#include "game/core/core_installer.h"
#include "game/surfaces/surfaces_installer.h"

namespace zandor_interactive {

void InstallGame()
{
    InstallGameCore();
    InstallGameSurfaces();
}

} // namespace zandor_interactive
