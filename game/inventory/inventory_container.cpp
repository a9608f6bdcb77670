/*
 * Keeps shared inventory entries in a list and tells subscribers when one comes or goes. AddEntry
 * refuses a duplicate by a name search through HasEntry and FindEntry, while RemoveEntry compares
 * pointers and so needs the listed object itself.
 */
#include "game/inventory/inventory_container.h"

#include "game/inventory/inventory_entry.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

InventoryContainer::~InventoryContainer() = default;

void InventoryContainer::AddEntry(const std::shared_ptr<InventoryEntry>& entry)
{
    // The null test comes first because the name is read from the entry.
    if (!entry || HasEntry(entry->GetName()))
        return;
    m_entries.push_back(entry);
    FireParametric<const std::shared_ptr<InventoryEntry>&>(EntryAdded, entry);
}

bool InventoryContainer::HasEntry(const str& name) const
{
    return FindEntry(name) != nullptr;
}

std::shared_ptr<InventoryEntry> InventoryContainer::FindEntry(const str& name) const
{
    for (const std::shared_ptr<InventoryEntry>& entry : m_entries)
        if (entry->GetName().Compare(name, str::kIgnoreCase) == 0)
            return entry;
    return nullptr;
}

std::shared_ptr<InventoryEntry> InventoryContainer::RemoveEntry(const std::shared_ptr<InventoryEntry>& entry)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), entry);
    if (!entry || found == m_entries.end())
        return nullptr;
    // The caller's reference may be the list's own node: keep the entry alive
    // past the erase.
    std::shared_ptr<InventoryEntry> removed = *found;
    m_entries.erase(found);
    // The argument type is spelled out and is a value here, unlike EntryAdded's const reference,
    // so the two events need handlers of different types.
    FireParametric<std::shared_ptr<InventoryEntry>>(EntryRemoved, removed);
    return removed;
}

} // namespace zandor_interactive
