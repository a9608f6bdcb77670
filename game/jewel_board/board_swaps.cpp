// The player's hand on the board: presses, selection, swaps and drags.
#include "game/jewel_board/board_swaps.h"

#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"

#include <cstdlib>
#include <functional>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Also the delay before the mismatch sound in Swap, so changing it shifts both the slide and the
// sound.
constexpr uint32_t kSwapMs = 220;
// Twice kSwapMs, which puts the turning point of a bump at 440 / 2 = 220 ms, together with the
// delayed mismatch sound.
constexpr uint32_t kBumpMs = 440;
constexpr uint8_t kCellHitFlags = 7;
// Only the drag path compares against this number. Press tests SpecialPower::kIgnite instead, so a
// change to the ignite rule has to reach both.
constexpr int32_t kIgnitePower = 7;
constexpr int kTutorialDone = 5000;
// The board whose first game teaches the swap.
const char* const kFirstBoard = "jb_merchants_backroom";

void Play(const char* sound)
{
    PlaySoundFromDatabase(sound, 1.0f, false, 0, 0);
}

std::shared_ptr<HudInterface> FindHud()
{
    return GetGameWindowInterface().GetHud(true);
}

} // namespace

BoardSwaps::BoardSwaps(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
}

BoardSwaps::~BoardSwaps() = default;

void BoardSwaps::TakeSelectionMarker()
{
    VisualItemManager& items = *m_board.GetItemManager();
    m_selectionMarker = items.GetSetContaining("_ef_preselect", false);
    m_selectionMarker->SetEnabled(false);
    if (VisualItem* marker = m_selectionMarker->GetItem(0))
        items.ReorderItem(marker, nullptr, true);
}

// True when the selected cell cannot take a jewel: it holds one, is of a kind below playable, is
// blocked or carries a torch. With nothing selected it returns false, the same answer as for an
// empty cell, so callers have to tell those two apart themselves.
bool BoardSwaps::IsSelectedCellBlocked() const
{
    const BoardCell* cell = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
    if (cell == nullptr)
        return false;
    return cell->jewel || cell->kind < CellKind::kPlayable || cell->kind == CellKind::kBlocked ||
           cell->IsTorch();
}

// A negative x clears the selection. The cell is recorded even when there is no marker to show it,
// and a stored target is dropped each time, because it belonged to the previous selection.
void BoardSwaps::SetSelection(int32_t x, int32_t y)
{
    m_selectedCell = CellPos{x, y};
    m_targetCell = CellPos{};
    if (m_selectionMarker == nullptr)
        return;
    VisualItemSet* cellSet = x >= 0 ? m_board.Cells().GetCellSet(x, y) : nullptr;
    if (cellSet != nullptr) {
        m_selectionMarker->SetPosition(cellSet->GetCenter());
        m_selectionMarker->SetEnabled(true);
    } else {
        m_selectionMarker->SetEnabled(false);
    }
}

// Finds the cell under the point, then settles the press in a fixed order: off the board,
// unplayable, empty cell, selected bonus, covered or blocked cell, and last the ordinary
// select-or-swap. An earlier case hides the later ones, so moving a check changes which presses
// reach a bonus.
void BoardSwaps::Press(const TPoint& point)
{
    CellPos pressed;
    // The outer condition ends the search as soon as the inner loop has found a hit. Without one,
    // pressed keeps its negative default and the lookup below yields no cell.
    for (int32_t x = 0; x < int32_t(m_model.GetRows()) && pressed.x < 0; ++x)
        for (int32_t y = 0; y < int32_t(m_model.GetColumns()); ++y) {
            VisualItemSet* set = m_board.Cells().GetCellSet(x, y);
            VisualItem* item = set != nullptr ? set->GetCurrentItem() : nullptr;
            if (item != nullptr && item->HitTest(point, kCellHitFlags)) {
                pressed = CellPos{x, y};
                break;
            }
        }
    // Read once, before any swap. Swap may cancel the selected bonus through the HUD, while the
    // tests below still go by what was selected at the moment of the press.
    const unsigned bonus = m_board.Powers().GetSelectedBonus();
    BoardCell* cell = m_model.GetRules().GetCell(pressed.x, pressed.y);
    if (cell == nullptr) {
        if (bonus != 0) {
            if (bonus == kShapeBonus)
                m_board.Frame().HideBonusPreviews();
            if (std::shared_ptr<HudInterface> hud = FindHud())
                hud->CancelJbBonus(true, false);
        }
        SetSelection(-1, -1);
        return;
    }
    // Unlike a press off the board, this drops the selection but leaves a selected bonus alone.
    if (cell->kind < CellKind::kPlayable) {
        SetSelection(-1, -1);
        return;
    }
    if (cell->IsFreeForJewel()) {
        m_targetCell = pressed;
        const BoardCell* selected = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
        // IsSelectedCellBlocked returns false for a missing cell, so selected is not null once the
        // second test runs. A torch is kept from being moved into an empty cell this way.
        if (IsSelectedCellBlocked() && selected->torchNumber == 0)
            Swap(true, m_selectedCell, pressed);
        else if (IsSameCell(m_selectedCell, pressed))
            SetSelection(-1, -1);
        else
            SetSelection(pressed.x, pressed.y);
        // On an empty cell only the one-cell and row bonuses act; the shape and colour bonuses do
        // nothing here.
        if (bonus == kOneCellBonus) {
            m_board.Powers().UseBonusOnCell(pressed.x, pressed.y);
            m_board.OnSolved(false);
        } else if (bonus == kRowBonus) {
            m_board.Powers().UseBonusRow(pressed.x);
            if (m_board.Frame().IsHighlightShown())
                m_board.Frame().ClearHoverHighlight();
        }
        return;
    }
    // Bonuses come before the covered, blocked and motion checks, so they also reach cells that an
    // ordinary press would refuse.
    switch (bonus) {
    case kOneCellBonus:
        m_board.Powers().UseBonusOnCell(pressed.x, pressed.y);
        return;
    case kShapeBonus:
        m_board.Powers().UseBonusShape(pressed.x, pressed.y);
        return;
    case kRowBonus:
    case kColourBonus:
        if (bonus == kRowBonus)
            m_board.Powers().UseBonusRow(pressed.x);
        else
            m_board.Powers().UseBonusColour(pressed.x, pressed.y);
        if (m_board.Frame().IsHighlightShown())
            m_board.Frame().ClearHoverHighlight();
        return;
    default:
        break;
    }

    // A covered cell can't be selected and only answers with sound. The flags are tested
    // separately, so a cell that is both iced and clouded plays two sounds.
    if (cell->IsCovered()) {
        if (cell->iced)
            Play("jb_iceclick");
        if (cell->buried)
            Play("jb_rockclick");
        if (cell->clouded)
            Play("jb_cloudclick");
        return;
    }
    if (cell->kind == CellKind::kBlocked)
        return;
    if (cell->jewel && cell->jewel->motion != GameSet::kIdle)
        return;
    Play("jb_gemclick");
    const BoardCell* selected = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
    // No cell at the stored position means nothing is selected yet, so this press becomes the
    // first half of a swap.
    if (selected == nullptr) {
        SetSelection(pressed.x, pressed.y);
        return;
    }
    if (IsSameCell(m_selectedCell, pressed)) {
        SetSelection(-1, -1);
        return;
    }
    // A copy, because Swap takes its cells by reference and calls SetSelection along the way,
    // which overwrites m_selectedCell.
    const CellPos from = m_selectedCell;
    if (selected->IsTorch() || cell->IsTorch()) {
        // A torch swaps only with an ignite jewel.
        const int32_t power = selected->IsTorch() ? m_model.GetRules().GetPowerAt(pressed.x, pressed.y)
                                                  : m_model.GetRules().GetPowerAt(from.x, from.y);
        const bool bothTorches = selected->IsTorch() && cell->IsTorch();
        const bool noJewel = !selected->IsTorch() && !selected->jewel;
        if (!bothTorches && !noJewel && power == SpecialPower::kIgnite)
            Swap(false, from, pressed);
        else
            SetSelection(pressed.x, pressed.y);
        return;
    }
    // An empty selected cell gives intoEmpty = true, so the pressed jewel moves into it. A
    // selected jewel gives false, an exchange of two jewels.
    Swap(!IsSelectedCellBlocked(), from, pressed);
}

// Turns a held drag into a swap with the neighbour in the drag's direction. Torches are handled
// first on fire boards, then a selected jewel being pushed out, and last an empty selected cell
// pulling a jewel in.
void BoardSwaps::DragTo(const TPoint& point)
{
    if (!m_mouseHeld)
        return;

    if ((m_model.GetRules().specialFeatures & kFireBoardFeature) != 0) {
        if (m_selectedCell.x < 0)
            return;
        const CellPos target = DragTarget(m_selectionMarker, point, m_selectedCell);
        if (target.x < 0)
            return;
        const BoardCell* selected = m_model.GetCell(m_selectedCell.x, m_selectedCell.y);
        const BoardCell* other = m_model.GetCell(target.x, target.y);
        if (selected->torchNumber > 0) {
            if (!other->jewel || m_model.GetSpecialPower(target.x, target.y) != kIgnitePower)
                return;
            Swap(false, m_selectedCell, target);
        }
        if (other->torchNumber > 0) {
            if (!selected->jewel ||
                m_model.GetSpecialPower(m_selectedCell.x, m_selectedCell.y) != kIgnitePower)
                return;
            Swap(false, m_selectedCell, target);
        }
        // A torch swap clears the selection; a plain drag goes on.
        if (m_selectedCell.x < 0)
            return;
    }

    if (IsSelectedCellBlocked()) {
        const CellPos target = DragTarget(m_selectionMarker, point, m_selectedCell);
        if (target.x < 0)
            return;
        const BoardCell* selected = m_model.GetCell(m_selectedCell.x, m_selectedCell.y);
        const BoardCell* other = m_model.GetCell(target.x, target.y);
        if (other->kind == CellKind::kBlocked || selected->kind == CellKind::kBlocked)
            return;
        if (other->IsFreeForJewel()) {
            // A cell that will be refilled from the board's own flow is left alone; Swap would
            // refuse it as well.
            if (!m_model.GetRules().WillRefillCell(target.x, target.y))
                Swap(true, m_selectedCell, target);
            return;
        }
        Swap(false, m_selectedCell, target);
        return;
    }
    // From here on the selected cell, if there is one, is empty. The negative test is needed
    // because IsSelectedCellBlocked also returns false without a selection.
    if (m_selectedCell.x < 0 || m_model.GetRules().WillRefillCell(m_selectedCell.x, m_selectedCell.y))
        return;
    const CellPos target =
        DragTarget(m_board.Cells().GetCellSet(m_selectedCell.x, m_selectedCell.y), point, m_selectedCell);
    if (target.x < 0 || m_model.GetCell(target.x, target.y)->IsFreeForJewel())
        return;
    // The neighbour's jewel moves into the selected empty cell.
    const CellPos empty = m_selectedCell;
    Swap(true, target, empty);
}

// Gives the neighbour towards which the point has left the cell, or a default negative position
// when there is none to use. Only the direction counts, so a long drag still reaches one cell
// away.
CellPos BoardSwaps::DragTarget(VisualItemSet* reference, const TPoint& point, const CellPos& cell) const
{
    VisualItem* item = reference != nullptr ? reference->GetItem(0) : nullptr;
    if (item == nullptr)
        return CellPos{};
    const TVec2 at = item->GetCenter();
    const float dx = at.x - float(point.x);
    const float dy = at.y - float(point.y);
    const float half = float(kBoardCellSize / 2);
    // Within half a cell of the centre on both axes the pointer is still over the starting cell.
    if (std::fabs(dx) < half && std::fabs(dy) < half)
        return CellPos{};
    const int32_t sx = std::fabs(dx) < half ? 0 : (dx > 0 ? 1 : -1);
    const int32_t sy = std::fabs(dy) < half ? 0 : (dy > 0 ? 1 : -1);
    // The axes cross over: x is the row and y the column. From cell (3, 4), a point well to the
    // right makes dx negative and sx = -1, giving (3, 5). When both axes are past half a cell the
    // target is diagonal, and Swap's validity test has to judge it.
    const CellPos target{cell.x - sy, cell.y - sx};
    const BoardCell* other = m_model.GetRules().GetCell(target.x, target.y);
    if (other == nullptr || other->kind < CellKind::kPlayable || other->IsCovered())
        return CellPos{};
    return target;
}

// Checks the pair, then either bumps the jewels, returns quietly or starts the move. With
// intoEmpty one side has no jewel.
void BoardSwaps::Swap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    if (IsSameCell(a, b))
        return;
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    // A jewel still in motion stops the swap before any state is touched.
    for (const BoardCell* cell : {first, second})
        if (cell->jewel && cell->jewel->motion != GameSet::kIdle)
            return;
    auto fillsAnyway = [this](const BoardCell& cell) {
        return (cell.IsFreeForJewel() || cell.kind == CellKind::kBlocked) &&
               m_model.GetRules().WillRefillCell(int32_t(cell.x), int32_t(cell.y));
    };
    if (fillsAnyway(*second) || fillsAnyway(*first))
        return;
    // An empty cell straight above a jewel whose own cell below is empty:
    // the jewel would fall back at once.
    auto fallsBack = [this](const BoardCell& empty, const BoardCell& jewel) {
        // Rows grow downwards. With the empty cell at (3, 2) and the jewel at (4, 2), a free cell
        // at (5, 2) refuses the swap.
        const BoardCell* below = m_model.GetRules().GetCell(int32_t(jewel.x) + 1, int32_t(jewel.y));
        return empty.IsFreeForJewel() && empty.y == jewel.y && empty.x + 1 == jewel.x && below != nullptr &&
               below->IsFreeForJewel();
    };
    if (fallsBack(*second, *first) || fallsBack(*first, *second))
        return;

    // This call can change the selection: for cells that are not neighbours it selects b. The
    // quiet return below keeps that, so the press counts as a new choice.
    const bool valid = IsValidSwap(intoEmpty, a, b);
    // A pending free swap goes ahead whatever the verdict.
    if (!valid && m_freeSwapPending != 1) {
        // Only a single step earns the bump: (2, 3) to (2, 4) sums to 1, while the diagonal (3, 4)
        // sums to 2 and returns.
        if (std::abs(a.x - b.x) + std::abs(a.y - b.y) != 1 || intoEmpty)
            return;
        m_board.Tips().ShowSwapTip(b.x, b.y);
        BumpJewel(a, b);
        BumpJewel(b, a);
        SetSelection(-1, -1);
        GetSceneLogicInterface().QueueDelayedLuaCall("PlayActionSoundFull('jb_mismatch',1,false,0,0)",
                                                     int(kSwapMs), "hud", 4, str());
        return;
    }
    if (m_model.GetBoardScore() == 0 && m_board.GetName() == kFirstBoard) {
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->ShowTooltipDot("JbSwapClose", 0.0f, 0.0f);
        GetSceneLogicInterface().SetItemState("jb_swap", kTutorialDone);
    }
    StartSwapMove(intoEmpty, a, b);
    m_model.SetChainLevel(1);
    SetSelection(-1, -1);
    // Cleared only after StartSwapMove, which reads both this flag and the selected bonus to
    // choose how the jewels finish. The bonus is cancelled below for the same reason.
    if (m_freeSwapPending == 1)
        m_freeSwapPending = 0;
    if (m_board.Powers().GetSelectedBonus() == kFreeSwapBonus)
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->CancelJbBonus(false, false);
    if (!intoEmpty)
        for (BoardCell* cell : {first, second})
            if (cell->IsTorch())
                cell->ClearEffect();
}

bool BoardSwaps::IsValidSwap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    const SwapVerdict verdict =
        m_model.GetRules().TestSwap(intoEmpty, a, b, m_board.Powers().GetSelectedBonus());
    if (verdict == SwapVerdict::kNotNeighbours) {
        SetSelection(b.x, b.y);
        return false;
    }
    return verdict == SwapVerdict::kAllowed;
}

void BoardSwaps::StartSwapMove(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    // These moves may have a jewel on one side only; an ordinary swap needs both.
    const bool torchMove = intoEmpty || first->IsTorch() || second->IsTorch();
    if (!torchMove && (!first->jewel || !second->jewel))
        return;
    VisualItemSet* fromSet = m_board.Cells().GetCellSet(a.x, a.y);
    VisualItemSet* toSet = m_board.Cells().GetCellSet(b.x, b.y);
    // Without both visual sets the distance comes from the grid, with columns giving the
    // horizontal part: (2, 3) to (2, 4) is one cell size across and 0 down.
    const TVec2 delta = fromSet != nullptr && toSet != nullptr
                            ? toSet->GetCenter() - fromSet->GetCenter()
                            : TVec2(float((b.y - a.y) * kBoardCellSize), float((b.x - a.x) * kBoardCellSize));
    // Set after the guards, so a refused move leaves the board state as it was.
    m_board.SetBoardState(BoardState::kBusy);
    const bool plainFinish = m_freeSwapPending == 1 || m_board.Powers().GetSelectedBonus() == kFreeSwapBonus;
    if (first->jewel)
        first->jewel->Move(kSwapMs, false, false, plainFinish, delta);
    if (second->jewel)
        second->jewel->Move(kSwapMs, false, false, plainFinish, TVec2(-delta.x, -delta.y));
    const bool both = first->jewel && second->jewel;
    for (BoardCell* cell : {first, second})
        if (cell->jewel) {
            // Each jewel stores the cell it starts from, and this has to happen before
            // SwapJewelData. A jewel that moves alone gets -1.
            cell->jewel->partnerX = both ? int32_t(cell->x) : -1;
            cell->jewel->partnerY = both ? int32_t(cell->y) : -1;
        }
    m_model.GetRules().SwapJewelData(a, b);
}

// Returns a pointer the cell still owns. On null, delta has not been written, so callers must test
// the result before using it.
GameSet* BoardSwaps::JewelAndWay(const CellPos& cell, const CellPos& other, TVec2& delta) const
{
    const BoardCell* on = m_model.GetRules().GetCell(cell.x, cell.y);
    GameSet* jewel = on != nullptr ? on->jewel.get() : nullptr;
    VisualItemSet* fromSet = m_board.Cells().GetCellSet(cell.x, cell.y);
    VisualItemSet* toSet = m_board.Cells().GetCellSet(other.x, other.y);
    if (jewel == nullptr || fromSet == nullptr || toSet == nullptr)
        return nullptr;
    delta = toSet->GetCenter() - fromSet->GetCenter();
    return jewel;
}

// Purely visual: the cell data, partners and board state stay untouched.
void BoardSwaps::BumpJewel(const CellPos& cell, const CellPos& other)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, other, delta);
    if (jewel == nullptr)
        return;
    // Halfway there at 220 ms, back at 440 ms.
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta, TVec2(0.0f, 0.0f)});
}

// Sends one jewel to its partner's place and needs a call for each of the two. It moves only the
// picture and leaves the cell data alone.
void BoardSwaps::SwapBack(const CellPos& cell, const CellPos& partner)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, partner, delta);
    if (jewel == nullptr)
        return;
    // Saved before MoveThrough and written back after it, so the caller still finds the pair's
    // coordinates.
    const int32_t partnerX = jewel->partnerX;
    const int32_t partnerY = jewel->partnerY;
    // Two points instead of BumpJewel's three: the jewel ends at the other cell, taking the full
    // 440 ms one way.
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta});
    // The caller clears the partners once both are on their way.
    jewel->partnerX = partnerX;
    jewel->partnerY = partnerY;
    m_board.SetBoardState(BoardState::kBusy);
    Play("jb_mismatch");
}

} // namespace zandor_interactive
