#include "game/hud/hud_installer.h"

#include "game/core/session_hooks.h"
#include "game/hud/guide_manager.h"
#include "game/hud/hud_surface.h"
#include "game/hud/journal_installer.h"
#include "game/inventory/icon_table.h"

namespace zandor_interactive {

void InstallGameHud()
{
    // The inventory's icons are made as its entries are; the HUD that shows
    // them brings the table.
    if (!IsSessionStepRegistered(kStepIconTable))
        RegisterSessionHook(kStepIconTable, {"icon table", &IconTable::Create, &IconTable::Destroy});
    InstallGameJournal();
    InstallHudSurface();
    InstallGuides();
}

} // namespace zandor_interactive
