/*
 * Keeps one inventory container per playable character and hands them out by character number,
 * either as read-only views or as the container itself. The free function at the end reaches them
 * through the current session, and a number out of range gives an empty list or null.
 */
#include "game/inventory/character_inventories.h"

#include "game/core/session.h"
#include "game/inventory/inventory_entry.h"

namespace zandor_interactive {

std::vector<InventoryEntryView> CharacterInventories::GetEntries(int character) const
{
    std::vector<InventoryEntryView> views;
    if (character < 0 || character >= Character::kCount)
        return views;
    // The views carry raw pointers, good only while the container or another owner keeps the
    // entry.
    for (const std::shared_ptr<InventoryEntry>& entry : m_containers[size_t(character)].GetEntries())
        views.push_back({entry->GetName(), entry.get()});
    return views;
}

void CharacterInventories::Clear()
{
    for (InventoryContainer& container : m_containers)
        while (!container.GetEntries().empty()) {
            // A copy, not a reference: it keeps the entry alive through its own removal. The list
            // is read afresh each round, so no iterator outlives a change.
            const std::shared_ptr<InventoryEntry> first = container.GetEntries().front();
            container.RemoveEntry(first);
        }
}

InventoryContainer* CharacterInventories::GetContainer(int character)
{
    if (character < 0 || character >= Character::kCount)
        return nullptr;
    return &m_containers[size_t(character)];
}

std::unique_ptr<InventoryContainers> CharacterInventories::Create()
{
    return std::make_unique<CharacterInventories>();
}

InventoryContainer* FindInventoryContainer(int character)
{
    Session* session = GetSession();
    if (session == nullptr)
        return nullptr;
    auto* inventories = dynamic_cast<CharacterInventories*>(&session->GetInventoryContainers());
    return inventories != nullptr ? inventories->GetContainer(character) : nullptr;
}

} // namespace zandor_interactive
