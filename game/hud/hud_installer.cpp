#include "game/hud/hud_installer.h"

#include "game/inventory/icon_table.h"

#include "game/core/session_hooks.h"

namespace zandor_interactive {

void InstallGameHud()
{
    // The inventory's icons are made as its entries are; the HUD that shows
    // them brings the table.
    if (!IsSessionStepRegistered(kStepIconTable))
        RegisterSessionHook(kStepIconTable, {"icon table", &IconTable::Create, &IconTable::Destroy});
}

} // namespace zandor_interactive
