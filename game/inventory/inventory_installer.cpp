#include "game/inventory/inventory_installer.h"

#include "game/inventory/character_inventories.h"
#include "game/inventory/icon_table.h"

#include "game/core/session_hooks.h"

namespace zandor_interactive {

void InstallGameInventory()
{
    SetInventoryContainersCreator(&CharacterInventories::Create);
    if (!IsSessionStepRegistered(kStepIconTable))
        RegisterSessionHook(kStepIconTable, {"icon table", &IconTable::Create, &IconTable::Destroy});
}

} // namespace zandor_interactive
