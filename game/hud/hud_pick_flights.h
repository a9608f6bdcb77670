#pragma once

#include "core/platform/vec.h"

#include <memory>
#include <optional>

namespace zandor_interactive {

class HudCoins;
class HudCounters;
class HudInventoryBar;
class InventoryContainerHudDrawer;
class InventoryEntry;
class LogicalItem;
class VisualItemSet;
class VisualItemSurface;

// What flies from a scene into the HUD: coins to their slot, scene jewels and
// shards to their counters, journal pages to the journal, found objects to
// their list entry, and inventory items into the bar, which opens for them.
// The flights play in the HUD's effect list.
class HudPickFlights
{
public:
    static constexpr unsigned kFlightMs = 1200;
    static constexpr int kPickCoin = 1;
    static constexpr int kPickJournalPage = 5;
    static constexpr int kPickShard = 6;

    HudPickFlights(VisualItemSurface& hud, HudCounters& counters, HudCoins& coins, HudInventoryBar& bar);

    // A pick of the kind (1 a coin, 5 a journal page, 6 a shard, 101 to 108
    // a scene jewel) from the set.
    bool StartPickAnimation(int kind, VisualItemSet* set);
    // A found object's flight from the set to its list entry.
    void StartItemPick(VisualItemSet* set);
    // The found fragment the next flight into the bar shows.
    void SetItemFlyingToInventory(LogicalItem* item) { pendingFlightItem = item; }
    void FlyItemToInventory(LogicalItem* item);

    // Where an item flies into the bar for the entry: above the entry's
    // place, or nothing when the bar has no drawer for it or shows it off
    // the bar. An entry with nothing collected yet is hidden until the
    // flight's end shows it.
    static std::optional<QL50::TVec2> InventoryFlightTarget(const InventoryContainerHudDrawer* bar,
                                                            const std::shared_ptr<InventoryEntry>& entry);

private:
    VisualItemSurface& m_hud;
    HudCounters& m_counters;
    HudCoins& m_coins;
    HudInventoryBar& m_bar;
    LogicalItem* pendingFlightItem = nullptr;
};

} // namespace zandor_interactive
