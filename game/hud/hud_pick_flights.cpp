/*
 * Turns picks made in a scene into flights played by the HUD's effect list. StartPickAnimation
 * chooses the target, the flight time and a follow-up Lua call by kind, while StartItemPick leaves
 * the flight to LogicalItemPick. A flight into the inventory takes two calls in order:
 * SetItemFlyingToInventory stores the item whose picture flies, then FlyItemToInventory receives
 * the item that names the bar's entry and uses the stored one.
 */
#include "game/hud/hud_pick_flights.h"

#include "game/hud/hud_coins.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_inventory_bar.h"
#include "game/hud/inventory_container_hud_drawer.h"

#include "game/animation/effect_list.h"
#include "game/effects/item_picks.h"
#include "game/inventory/inventory_entry.h"
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Lua to run later on the HUD's own motions.
void QueueHudCall(const str& code, unsigned delay, unsigned priority)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // Without a current sequence or its script helper the call is dropped silently, though the
    // flight that asked for it still plays.
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->QueueDelayedLuaCall(code, delay, "hud", priority, str());
}

} // namespace

HudPickFlights::HudPickFlights(VisualItemSurface& hud, HudCounters& counters, HudCoins& coins,
                               HudInventoryBar& bar)
    : m_hud(hud), m_counters(counters), m_coins(coins), m_bar(bar)
{
}

bool HudPickFlights::StartPickAnimation(int kind, VisualItemSet* set)
{
    // The result is true on every path, including those where nothing flies, so it does not tell
    // whether a flight began.
    if (set == nullptr)
        return true;
    // A kind that matches no branch below keeps these values: 250 as its time, the point (-1, -1)
    // and no Lua call.
    TVec2 target(-1, -1);
    unsigned ms = 250;
    str call;
    unsigned delay = 0;
    if (kind == kPickCoin) {
        target = m_coins.GetFlightTarget();
        ms = kFlightMs;
        m_coins.DressAsGoldCoin(*set);
        call = "CoinAdded()";
        // The delay is a number of its own, not derived from kFlightMs, so changing the flight
        // time does not move the call.
        delay = 2450;
    } else if (kind == kPickJournalPage) {
        // Without its target set a page does not fly.
        VisualItemSet* page = m_hud.GetItemManager()->GetSet("hud_pr_journalanim", true);
        if (page == nullptr)
            return true;
        target = page->GetCenter();
        ms = kFlightMs;
    } else if (kind == kPickShard) {
        target = m_counters.GetShardText()->GetCenter();
        ms = kFlightMs;
        // The shard counter is updated here, as the flight starts, whereas the coin and jewel
        // kinds queue a Lua call for later.
        m_counters.UpdateShards();
    } else if (kind >= 101 && kind <= 108) {
        target = m_counters.GetJewelText()->GetCenter();
        ms = kFlightMs;
        // Kinds 101 to 108 select pictures 1 to 8: kind 103 gives basejewel_pr_3.png. A set
        // without a first item flies without this change.
        if (set->GetItem(0) != nullptr)
            set->GetItem(0)->SetImage(
                new Image(Format("images/basejewel/images/basejewel_pr_%i.png", kind - 100), str()));
        call = "JewelAdded()";
        delay = 1750;
    }
    if (!call.IsEmpty()) {
        QueueHudCall(call, delay, kDelayedCallPriority);
    }
    auto pick = std::make_shared<SimplePick>(*set, ms, ms, str(), true, int(target.x), int(target.y));
    pick->SetTag(set->GetName());
    m_hud.GetEffectList()->AddEffectFront(pick);
    return true;
}

void HudPickFlights::StartItemPick(VisualItemSet* set)
{
    if (set == nullptr)
        return;
    auto pick = std::make_shared<LogicalItemPick>(*set, str());
    pick->SetTag(set->GetName());
    m_hud.GetEffectList()->AddEffectFront(pick);
}

void HudPickFlights::FlyItemToInventory(LogicalItem* item)
{
    // With no stored item there is no picture to fly, so the bar shows the arrival directly.
    if (pendingFlightItem == nullptr) {
        m_bar.ShowArrival(item);
        return;
    }
    // A null item cancels the stored flight.
    if (item == nullptr) {
        pendingFlightItem = nullptr;
        return;
    }
    // The picture comes from state 1 of the stored item. The item passed in supplies only the
    // bar's entry and the name in the Lua call.
    const LogicalItemComponent* record = pendingFlightItem->FindState(1);
    VisualItemSet* set = record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
    if (set == nullptr)
        return;
    auto* hudItem = dynamic_cast<LogicalHudItem*>(item);
    // An item that is not a LogicalHudItem has no entry, which gives no target, and the flight is
    // dropped.
    const std::optional<TVec2> target =
        InventoryFlightTarget(m_bar.GetDrawer().get(), hudItem != nullptr ? hudItem->GetEntry() : nullptr);
    if (!target) {
        pendingFlightItem = nullptr;
        return;
    }
    auto pick = std::make_shared<SimplePick>(*set, 1000, 1000, str(), false, int(target->x), int(target->y));
    pick->SetTag(pendingFlightItem->GetName());
    m_hud.GetEffectList()->AddEffectFront(pick);
    m_bar.SetInventoryShown(true);
    // InventoryFlightTarget may have hidden the entry, so this delayed call is needed to show it
    // again.
    QueueHudCall(FormatShowHudEntryCall(item->GetName()), 2000, 0);
    pendingFlightItem = nullptr;
}

std::optional<TVec2> HudPickFlights::InventoryFlightTarget(const InventoryContainerHudDrawer* bar,
                                                           const std::shared_ptr<InventoryEntry>& entry)
{
    // Only an entry the bar draws has a place to fly to; asking the bar for
    // the place of another would end the game.
    if (bar == nullptr || !entry || bar->FindDrawer(entry) == nullptr)
        return std::nullopt;
    const TVec2 pivot = bar->GetEntryPivot(entry);
    // A negative x means there is no place to fly to. Returning before the step below leaves the
    // entry's display state alone when no flight will follow.
    if (pivot.x < 0)
        return std::nullopt;
    if (entry->GetCollectedCount() == 0)
        entry->SetDisplayState(InventoryEntry::kHidden);
    // The target lies 170 above the pivot: a pivot of (400, 700) gives (400, 530).
    return TVec2(pivot.x, pivot.y - 170);
}

} // namespace zandor_interactive
