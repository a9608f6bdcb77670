#pragma once

#include "game/core/character.h"
#include "game/core/inventory_containers.h"
#include "game/inventory/inventory_container.h"

#include <array>

namespace zandor_interactive {

// The session's three containers, one per playable character, made with the
// session and deleted with it.
class CharacterInventories : public InventoryContainers
{
public:
    std::vector<InventoryEntryView> GetEntries(int character) const override;
    // Takes out each container's first entry in turn, so that every removal
    // reaches the containers' subscribers.
    void Clear() override;

    // Null for a value that is no playable character.
    InventoryContainer* GetContainer(int character);

    static std::unique_ptr<InventoryContainers> Create();

private:
    std::array<InventoryContainer, Character::kCount> m_containers;
};

// The character's container of the current session; null without a session,
// without the inventory installed, or for a value that is no character.
InventoryContainer* FindInventoryContainer(int character);

} // namespace zandor_interactive
