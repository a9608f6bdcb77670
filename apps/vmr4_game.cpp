#include "apps/vmr4_game.h"

#include "game/core/core_installer.h"

namespace zandor_interactive {

void InstallGame()
{
    InstallGameCore();
}

} // namespace zandor_interactive
