#include "game/hud/hud_installer.h"

namespace zandor_interactive {

void InstallGameHud()
{
}

} // namespace zandor_interactive
