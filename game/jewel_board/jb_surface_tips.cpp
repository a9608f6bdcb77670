// The board's first-use tips: each points at a feature once per player,
// while its tutorial item of the scene is pending (4001); the board ends the
// item (5000) itself or through a queued script line.
#include "core/platform/format.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/dialogs/game_window.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kPending = 4001;
constexpr int kEnded = 5000;
constexpr int kTipKind = 4;
constexpr uint32_t kStormFeature = 2;
constexpr uint32_t kFireFeature = 4;
constexpr uint32_t kMoondustFeature = 8;
constexpr uint32_t kLaterDotMs = 2500;
constexpr uint32_t kRiverDotMs = 500;
const char* const kBackroom = "jb_merchants_backroom";
const char* const kRiver = "jb_underground_river";

bool Pending(const char* item)
{
    return GetSceneLogicInterface().GetLOState(item) == kPending;
}

bool Ended(const char* item)
{
    return GetSceneLogicInterface().GetLOState(item) == kEnded;
}

void End(const char* item)
{
    GetSceneLogicInterface().SetItemState(item, kEnded);
}

// Queues script text to run after the delay instead of acting at once, which lets a tip appear, or
// its item end, some time after the board has moved on.
void Later(const str& code, uint32_t delay, const str& surface)
{
    GetSceneLogicInterface().QueueDelayedLuaCall(code, int(delay), surface, kTipKind, str());
}

// Without a HUD no dot appears. A caller that has already ended its item has then used up the tip
// unseen.
void DotNow(const char* guide, const TVec2& point)
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->ShowTooltipDot(guide, point.x, point.y);
}

// A cell without a tile set yields the origin, so the callers can go on without a check of their
// own.
TVec2 PointOf(const BoardCell& cell)
{
    return cell.tileSet != nullptr ? cell.tileSet->GetCenter() : TVec2(0.0f, 0.0f);
}

} // namespace

// Searches row by row and stops at the first cell that passes, null if none does. The pointer
// leads into the model's board, so use it before the rows are read anew.
const BoardCell* JBSurface::FirstCell(const std::function<bool(const BoardCell&)>& test) const
{
    for (const BoardRow& row : m_model.GetBoard())
        for (const BoardCell& cell : row)
            if (test(cell))
                return &cell;
    return nullptr;
}

// Each tip checks its own item and conditions, so a single call may show several or none. Nothing
// is offered while the board is busy, when the cells pointed at could still change.
void JBSurface::OfferFeatureTips()
{
    if (m_course->IsFinished() || m_state != BoardState::kAwaitingInput)
        return;
    // Both limits are strict: the 31st gold tile allows the quick match tip, the 71st the control
    // key tip.
    if (m_model.GetGoldTilesMade() > 30)
        ShowQuickMatchTip();
    if (m_model.GetGoldTilesMade() > 70)
        ShowControlKeyTip();
    ShowUpgradesTip();
    ShowBuriedTip();
    ShowSpecialJewelTip(kFireFeature, true, "jb_lightfire1", SpecialPower::kIgnite, "JbIgnite");
    ShowTorchTip();
    // The moondust tip is held back until the torches are lit, whereas the ignite tip above passes
    // true and has no such condition.
    ShowSpecialJewelTip(kMoondustFeature, m_model.GetRules().allTorchesLit, "jb_moondust1",
                        SpecialPower::kMoondust, "JbMoondust");
    ShowSandstormTip(2);
}

void JBSurface::ShowQuickMatchTip()
{
    if (GetName() != str(kBackroom) || !Pending("jb_quickmatch"))
        return;
    // Ended before the search for a move, so the tip is spent even if no move is found.
    End("jb_quickmatch");
    const BoardMove move = FindRandomMove();
    if (const BoardCell* cell = move.IsFound() ? GetCell(move.from.x, move.from.y) : nullptr)
        DotNow("JbQmatch", PointOf(*cell));
}

void JBSurface::ShowControlKeyTip()
{
    if (GetName() != str(kBackroom) || !Pending("jb_ctrl"))
        return;
    End("jb_ctrl");
    TriggerGuidesByName("JbCtrl");
}

// Points at the HUD button of the first bonus the player owns. The item stays pending while the
// gold tip has not ended, there is no store or no bonus is owned, so a later offer can still show
// it.
void JBSurface::ShowUpgradesTip()
{
    if (!Pending("jb_upgrades") || !Ended("jb_golddone"))
        return;
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr)
        return;
    const std::vector<int>& counts = store->JbBonusCounts->Get();
    size_t owned = 0;
    // Finds the first of four bonuses with a positive count; a missing entry counts as not owned.
    // Counts of {0, 2} stop at 1, which gives the button hud_pr_jbbonus2, while {0, 0} runs on to
    // 4.
    while (owned < 4 && (owned >= counts.size() || counts[owned] <= 0))
        ++owned;
    if (owned == 4)
        return;
    Later("SetLOState('jb_upgradesdone',EnumLIS.CustomEndState);", 5000, kBackroom);
    End("jb_upgrades");
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    VisualItemManager* items = hud ? hud->GetHudItems() : nullptr;
    if (items == nullptr)
        return;
    // A HUD without the bonus's button is broken content: fatal.
    VisualItemSet* button = items->GetSet(Format("hud_pr_jbbonus%u", unsigned(owned + 1)), false);
    const TVec2 centre = button->GetCenter();
    DotNow("JbUpgrades", TVec2(centre.x, centre.y - 20.0f));
}

void JBSurface::ShowBuriedTip()
{
    if (!m_model.GetRules().coversPresent || GetName() != str("jb_warehouse") || !Pending("jb_burried"))
        return;
    End("jb_burried");
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.buried; })) {
        const TVec2 point = PointOf(*cell);
        // The point is written into the script now, so the dot appears where the cell was when the
        // call was queued.
        Later(Format("ShowTooltipAt( %f, %f, 'JbBurried')", point.x, point.y), kLaterDotMs, str());
    }
}

// Shows the dot at a jewel of the given power and ends the item only after that. Until such a
// jewel is on the board and all jewels rest, the item stays pending and the next offer tries
// again.
void JBSurface::ShowSpecialJewelTip(uint32_t feature, bool condition, const char* item, int32_t power,
                                    const char* guide)
{
    if ((m_model.GetRules().specialFeatures & feature) == 0 || !condition || !Pending(item))
        return;
    uint32_t kind = 0;
    // Takes the first kind that has the power and at least one jewel on the board; a kind that is
    // listed but absent must not hide a later one.
    while (kind < m_model.GetJewelTypes().size() && (m_model.GetJewelTypes()[kind]->specialPower != power ||
                                                     m_model.GetJewelTypes()[kind]->onBoardCount < 1))
        ++kind;
    if (kind == m_model.GetJewelTypes().size())
        return;
    const BoardCell* found = nullptr;
    bool atRest = true;
    for (const BoardRow& row : m_model.GetBoard())
        for (const BoardCell& cell : row) {
            // One moving jewel anywhere is enough to put the tip off, not just a moving jewel of
            // the wanted kind.
            if (cell.jewel && cell.jewel->motion != 0)
                atRest = false;
            // The loop runs on after a match, so the dot goes to the last matching cell in row
            // order.
            if (cell.kind >= CellKind::kPlayable && cell.kind != CellKind::kBlocked && cell.jewel &&
                cell.GetJewelTypeIndex() == kind)
                found = &cell;
        }
    if (!atRest || found == nullptr)
        return;
    DotNow(guide, PointOf(*found));
    End(item);
}

void JBSurface::ShowTorchTip()
{
    if ((m_model.GetRules().specialFeatures & kFireFeature) == 0 || !Pending("jb_lightfire2"))
        return;
    End("jb_lightfire2");
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.torchNumber > 0; })) {
        const TVec2 point = PointOf(*cell);
        Later(Format("ShowTooltipAt( %f, %f, 'JbIgnite2')", point.x, point.y), kLaterDotMs, str());
    }
}

// The stages form a chain: the second needs the first item ended, the third needs the second.
// Stages 1 and 3 end their items by a script queued for 2000 ms later, so those items are still
// pending while the dot is first shown.
void JBSurface::ShowSandstormTip(int stage)
{
    if ((m_model.GetRules().specialFeatures & kStormFeature) == 0)
        return;
    const TVec2 storm(612.0f, 386.0f);
    if (stage == 1 && Pending("jb_sandstorm1")) {
        Later("SetLOState('jb_sandstorm1',EnumLIS.CustomEndState);", 2000, str());
        DotNow("JbSandstorm1", storm);
    } else if (stage == 2 && Pending("jb_sandstorm2") && Ended("jb_sandstorm1")) {
        // Unlike the buried tip, this item ends only if a buried cell is found; otherwise it waits
        // for a later call.
        if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.buried; })) {
            DotNow("JbSandstorm2", PointOf(*cell));
            End("jb_sandstorm2");
        }
    } else if (stage == 3 && Pending("jb_sandstorm3") && Ended("jb_sandstorm2")) {
        Later("SetLOState('jb_sandstorm3',EnumLIS.CustomEndState);", 2000, str());
        DotNow("JbSandstorm3", storm);
    }
}

void JBSurface::ShowSwapTip(int32_t row, int32_t column)
{
    if (GetName() != str(kBackroom) || !Pending("jb_iswap"))
        return;
    // Ended before the cell is looked up, so a position off the board also uses up the tip.
    End("jb_iswap");
    if (const BoardCell* cell = GetCell(row, column))
        DotNow("JbISwap", PointOf(*cell));
}

void JBSurface::ShowUndergroundRiverTip()
{
    // Never ended here: the tip comes with every bonus while it is pending.
    if (GetName() != str(kRiver) || !Pending("jb_underground_river_nongold"))
        return;
    if (const BoardCell* cell = FirstCell([](const BoardCell& c) { return c.IsOccupied() && !c.goldTile; })) {
        const TVec2 point = PointOf(*cell);
        Later(Format("ShowTooltipAt( %f, %f, 'JbUndergroundRiverNongold')", point.x, point.y), kRiverDotMs,
              str());
    }
}

} // namespace zandor_interactive
