/*
 * Gives an inventory item its two pictures, its counters and its tooltip. The constructor takes
 * the pictures from the icon table, and the counter setters store the new value before they fire,
 * so a handler reads the new count.
 */
#include "game/inventory/inventory_entry.h"

#include "game/inventory/icon_table.h"

#include "game/surfaces/image.h"

#include "game/core/script_utilities.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

InventoryEntry::InventoryEntry(const str& name) : m_name(name)
{
    // Asked once, at construction: an entry made before the table exists stays without icons.
    if (const IconTable* icons = IconTable::GetInstance()) {
        m_standardIcon = icons->CreateStandardIcon(name);
        m_largeIcon = icons->CreateLargeIcon(name);
    }
}

InventoryEntry::~InventoryEntry() = default;

void InventoryEntry::SetRequiredCount(uint32_t count)
{
    if (count == m_required)
        return;
    m_required = count;
    FireSimple(ChangedEvent);
}

void InventoryEntry::SetCollectedCount(uint32_t count)
{
    if (count == m_collected)
        return;
    m_collected = count;
    FireSimple(ChangedEvent);
}

str InventoryEntry::GetTooltipText() const
{
    return GetLocalizedText(Format("global@tlp@%s", m_name));
}

} // namespace zandor_interactive
