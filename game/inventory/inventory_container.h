#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <list>
#include <memory>

namespace zandor_interactive {

class InventoryEntry;

// One character's inventory: its entries in the order they were added, no two
// of them with names equal ignoring case. The list changes before an event
// fires, so a subscriber reading it sees the new state.
class InventoryContainer
{
public:
    using Entries = std::list<std::shared_ptr<InventoryEntry>>;

    virtual ~InventoryContainer();

    virtual const Entries& GetEntries() const { return m_entries; }

    // Appends the entry and fires EntryAdded, unless an entry of that name is
    // already held: then nothing happens and the new entry is not kept.
    void AddEntry(const std::shared_ptr<InventoryEntry>& entry);
    bool HasEntry(const QL50::str& name) const;
    // The first entry of that name ignoring case; null when there is none.
    std::shared_ptr<InventoryEntry> FindEntry(const QL50::str& name) const;
    // Takes out this very entry (not another of an equal name), fires
    // EntryRemoved and returns it; null, without an event, when it is not held.
    std::shared_ptr<InventoryEntry> RemoveEntry(const std::shared_ptr<InventoryEntry>& entry);

    // ParametricSubscriber<const std::shared_ptr<InventoryEntry>&>.
    Event EntryAdded;
    // ParametricSubscriber<std::shared_ptr<InventoryEntry>>.
    Event EntryRemoved;

private:
    Entries m_entries;
};

} // namespace zandor_interactive
