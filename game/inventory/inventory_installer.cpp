/*
 * Hands over the function CharacterInventories::Create itself, without calling it here.
 */
#include "game/inventory/inventory_installer.h"

#include "game/inventory/character_inventories.h"

namespace zandor_interactive {

void InstallGameInventory()
{
    SetInventoryContainersCreator(&CharacterInventories::Create);
}

} // namespace zandor_interactive
