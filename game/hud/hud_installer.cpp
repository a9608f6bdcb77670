#include "game/hud/hud_installer.h"

#include "game/hud/journal_installer.h"

namespace zandor_interactive {

void InstallGameHud()
{
    InstallGameJournal();
}

} // namespace zandor_interactive
