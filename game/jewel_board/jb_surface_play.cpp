// The player's hand on the board: presses, selection and swaps, the hint
// that shines a possible move, and what happens when no move is left.
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"

#include "game/core/game_window_interface.h"
#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/question_contents.h"
#include "game/hud/guide_manager.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/transition_base.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/basic_sequencer.h"
#include "game/core/episode.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/format.h"
#include "core/platform/platform_event.h"

#include <cstdlib>
#include <functional>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Half of kBumpMs. Swap also queues the mismatch sound after this delay, so it is heard at 220 ms,
// when both bumped jewels have reached each other's cells and turn back.
constexpr uint32_t kSwapMs = 220;
constexpr uint32_t kBumpMs = 440;
constexpr uint32_t kHintMs = 7000;
constexpr uint32_t kFirstHintMs = 4000;
constexpr uint32_t kBonusPulseMs = 2500;
constexpr uint8_t kCellHitFlags = 7;
constexpr int kShineAnimation = 2;
constexpr int kTransparencyAnimation = 6;
constexpr int kTintAnimation = 7;
constexpr uint32_t kStateLastAttempt = 4003;
constexpr int kTutorialPending = 4001;
constexpr int kTutorialDone = 5000;
// The board whose first game teaches the swap.
const char* const kFirstBoard = "jb_merchants_backroom";
// With cheat mode, the next swap needs no match.
constexpr int kFreeSwapKey = '6';

void Play(const char* sound)
{
    PlaySoundFromDatabase(sound, 1.0f, false, 0, 0);
}

std::shared_ptr<HudInterface> FindHud()
{
    return GetGameWindowInterface().GetHud(true);
}

} // namespace

// True when the selected cell holds a jewel, is a torch or cannot take a jewel at all. With
// nothing selected the answer is false, as it is for an empty playable cell, so a caller that
// needs the difference must look at the cell itself.
bool JBSurface::IsSelectedCellBlocked() const
{
    const BoardCell* cell = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
    if (cell == nullptr)
        return false;
    return cell->jewel || cell->kind < CellKind::kPlayable || cell->kind == CellKind::kBlocked ||
           cell->IsTorch();
}

// A negative x clears the selection. The target cell is reset on every call, and the marker is
// also hidden when the cell has no set to stand on.
void JBSurface::SetSelection(int32_t x, int32_t y)
{
    m_selectedCell = CellPos{x, y};
    m_targetCell = CellPos{};
    if (m_selectionMarker == nullptr)
        return;
    VisualItemSet* cellSet = x >= 0 ? m_cells->GetCellSet(x, y) : nullptr;
    if (cellSet != nullptr) {
        m_selectionMarker->SetPosition(cellSet->GetCenter());
        m_selectionMarker->SetEnabled(true);
    } else {
        m_selectionMarker->SetEnabled(false);
    }
}

void JBSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseUp(point, handled);
    m_mouseHeld = false;
}

void JBSurface::OnMouseLeave()
{
    MiniGameSurface::OnMouseLeave();
    m_mouseHeld = false;
}

// Decides what a press means in a fixed order: locked input, a press beside the cells, an
// unplayable cell, an empty cell, a selected bonus, a cover, a blocked cell, a jewel in motion,
// and last selecting or swapping. Each case returns, so the later ones rely on the earlier ones
// having failed.
void JBSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // Busy is let through, so the player can go on pressing while other jewels move. The motion
    // checks further down and in Swap keep the moving ones out.
    if (handled || (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy) || m_paused)
        return;
    if (IsInputLocked()) {
        TriggerGuidesByName("JbUpgradesClose");
        return;
    }
    m_mouseHeld = true;
    GameplaySurface::OnMouseDown(point, handled);
    m_tips->StartHintTimer(false);

    // Starts off the board with a negative x, which the outer loop tests because the break leaves
    // only the inner one. If no cell is hit it stays so, and GetCell gives null below.
    CellPos pressed;
    for (int32_t x = 0; x < int32_t(m_model.GetRows()) && pressed.x < 0; ++x)
        for (int32_t y = 0; y < int32_t(m_model.GetColumns()); ++y) {
            VisualItemSet* set = m_cells->GetCellSet(x, y);
            VisualItem* item = set != nullptr ? set->GetCurrentItem() : nullptr;
            if (item != nullptr && item->HitTest(point, kCellHitFlags)) {
                pressed = CellPos{x, y};
                break;
            }
        }
    const unsigned bonus = m_powers->GetSelectedBonus();
    BoardCell* cell = m_model.GetRules().GetCell(pressed.x, pressed.y);
    if (cell == nullptr) {
        if (bonus != 0) {
            if (bonus == kShapeBonus)
                HideBonusPreviews();
            if (std::shared_ptr<HudInterface> hud = FindHud())
                hud->CancelJbBonus(true, false);
        }
        SetSelection(-1, -1);
        return;
    }
    if (cell->kind < CellKind::kPlayable) {
        SetSelection(-1, -1);
        return;
    }
    if (cell->IsFreeForJewel()) {
        m_targetCell = pressed;
        const BoardCell* selected = m_model.GetRules().GetCell(m_selectedCell.x, m_selectedCell.y);
        // A true answer means that the selected cell exists, so torchNumber can be read without
        // another null test. A selected jewel then moves into the pressed empty cell.
        if (IsSelectedCellBlocked() && selected->torchNumber == 0)
            Swap(true, m_selectedCell, pressed);
        else if (IsSameCell(m_selectedCell, pressed))
            SetSelection(-1, -1);
        else
            SetSelection(pressed.x, pressed.y);
        if (bonus == kOneCellBonus) {
            m_powers->UseBonusOnCell(pressed.x, pressed.y);
            OnSolved(false);
        } else if (bonus == kRowBonus) {
            m_powers->UseBonusRow(pressed.x);
            if (m_highlightShown)
                ClearHoverHighlight();
        }
        return;
    }
    // Runs ahead of the cover and blocked tests, so a bonus also reaches cells that a plain press
    // cannot use. The selection is not changed here.
    switch (bonus) {
    case kOneCellBonus:
        m_powers->UseBonusOnCell(pressed.x, pressed.y);
        return;
    case kShapeBonus:
        m_powers->UseBonusShape(pressed.x, pressed.y);
        return;
    case kRowBonus:
    case kColourBonus:
        if (bonus == kRowBonus)
            m_powers->UseBonusRow(pressed.x);
        else
            m_powers->UseBonusColour(pressed.x, pressed.y);
        if (m_highlightShown)
            ClearHoverHighlight();
        return;
    default:
        break;
    }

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
    if (selected == nullptr) {
        SetSelection(pressed.x, pressed.y);
        return;
    }
    if (IsSameCell(m_selectedCell, pressed)) {
        SetSelection(-1, -1);
        return;
    }
    // A copy, because Swap takes its cells by reference and IsValidSwap may overwrite
    // m_selectedCell before Swap has finished reading a.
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
    // The selected cell may be an empty one. Then intoEmpty is true and the pressed jewel moves
    // into it; with a selected jewel it is false and the two change places.
    Swap(!IsSelectedCellBlocked(), from, pressed);
}

// Returns in silence for moves that cannot be played, bumps two neighbours that fail the rules'
// test, and otherwise starts the move. Only an accepted swap sets the chain level back to 1 and
// uses up the free swap.
void JBSurface::Swap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    if (IsSameCell(a, b))
        return;
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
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
        // x counts rows downwards, so x + 1 is the cell below. With an empty (2, 4), a jewel at
        // (3, 4) and an empty (4, 4) the swap is refused.
        const BoardCell* below = m_model.GetRules().GetCell(int32_t(jewel.x) + 1, int32_t(jewel.y));
        return empty.IsFreeForJewel() && empty.y == jewel.y && empty.x + 1 == jewel.x && below != nullptr &&
               below->IsFreeForJewel();
    };
    if (fallsBack(*second, *first) || fallsBack(*first, *second))
        return;

    const bool valid = IsValidSwap(intoEmpty, a, b);
    if (!valid && m_freeSwapPending != 1) {
        // The row and column distances add up to 1 for direct neighbours: (2, 3) and (2, 4) give 0
        // + 1, while the diagonal (2, 3) and (3, 4) gives 2 and returns. For cells that are not
        // neighbours IsValidSwap has already selected b, so the selection is not cleared here.
        if (std::abs(a.x - b.x) + std::abs(a.y - b.y) != 1 || intoEmpty)
            return;
        m_tips->ShowSwapTip(b.x, b.y);
        BumpJewel(a, b);
        BumpJewel(b, a);
        SetSelection(-1, -1);
        GetSceneLogicInterface().QueueDelayedLuaCall("PlayActionSoundFull('jb_mismatch',1,false,0,0)",
                                                     int(kSwapMs), "hud", 4, str());
        return;
    }
    if (m_model.GetBoardScore() == 0 && GetName() == kFirstBoard) {
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->ShowTooltipDot("JbSwapClose", 0.0f, 0.0f);
        GetSceneLogicInterface().SetItemState("jb_swap", kTutorialDone);
    }
    StartSwapMove(intoEmpty, a, b);
    m_model.SetChainLevel(1);
    SetSelection(-1, -1);
    // Cleared after StartSwapMove, which reads this flag and the selected bonus to choose the
    // plain finish. Clearing either one earlier would give a free swap the finish of an ordinary
    // one.
    if (m_freeSwapPending == 1)
        m_freeSwapPending = 0;
    if (m_powers->GetSelectedBonus() == kFreeSwapBonus)
        if (std::shared_ptr<HudInterface> hud = FindHud())
            hud->CancelJbBonus(false, false);
    if (!intoEmpty)
        for (BoardCell* cell : {first, second})
            if (cell->IsTorch())
                cell->ClearEffect();
}

// Has a side effect: for cells that are not neighbours it selects b, so a press on a distant jewel
// becomes the new selection instead of a failed swap.
bool JBSurface::IsValidSwap(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    const SwapVerdict verdict = m_model.GetRules().TestSwap(intoEmpty, a, b, m_powers->GetSelectedBonus());
    if (verdict == SwapVerdict::kNotNeighbours) {
        SetSelection(b.x, b.y);
        return false;
    }
    return verdict == SwapVerdict::kAllowed;
}

// Sends the jewels off and exchanges them in the model at once, so for kSwapMs the model is ahead
// of the picture. Into an empty cell or with a torch one jewel is enough; a plain swap needs two.
void JBSurface::StartSwapMove(bool intoEmpty, const CellPos& a, const CellPos& b)
{
    BoardCell* first = m_model.GetRules().GetCell(a.x, a.y);
    BoardCell* second = m_model.GetRules().GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    const bool torchMove = intoEmpty || first->IsTorch() || second->IsTorch();
    if (!torchMove && (!first->jewel || !second->jewel))
        return;
    VisualItemSet* fromSet = m_cells->GetCellSet(a.x, a.y);
    VisualItemSet* toSet = m_cells->GetCellSet(b.x, b.y);
    // Rows run down and columns across, so the fallback turns the pair round: from (1, 0) to (1,
    // 2) the offset is (2 * kCellSize, 0).
    const TVec2 delta = fromSet != nullptr && toSet != nullptr
                            ? toSet->GetCenter() - fromSet->GetCenter()
                            : TVec2(float((b.y - a.y) * kCellSize), float((b.x - a.x) * kCellSize));
    m_state = BoardState::kBusy;
    const bool plainFinish = m_freeSwapPending == 1 || m_powers->GetSelectedBonus() == kFreeSwapBonus;
    if (first->jewel)
        first->jewel->Move(kSwapMs, false, false, plainFinish, delta);
    if (second->jewel)
        second->jewel->Move(kSwapMs, false, false, plainFinish, TVec2(-delta.x, -delta.y));
    const bool both = first->jewel && second->jewel;
    // Each jewel notes the cell it is leaving, where the other one will be after the exchange. For
    // (1, 0) and (1, 1), the jewel from (1, 0) keeps (1, 0) and ends in (1, 1). A jewel that moves
    // alone gets -1.
    for (BoardCell* cell : {first, second})
        if (cell->jewel) {
            cell->jewel->partnerX = both ? int32_t(cell->x) : -1;
            cell->jewel->partnerY = both ? int32_t(cell->y) : -1;
        }
    // Must come last: the moves and partners above are set through the cells' old jewels, and an
    // earlier exchange would send both the wrong way.
    m_model.GetRules().SwapJewelData(a, b);
}

// Gives null, with delta untouched, if the jewel or either cell's set is missing. The cell keeps
// ownership of the jewel returned.
GameSet* JBSurface::JewelAndWay(const CellPos& cell, const CellPos& other, TVec2& delta) const
{
    const BoardCell* on = m_model.GetRules().GetCell(cell.x, cell.y);
    GameSet* jewel = on != nullptr ? on->jewel.get() : nullptr;
    VisualItemSet* fromSet = m_cells->GetCellSet(cell.x, cell.y);
    VisualItemSet* toSet = m_cells->GetCellSet(other.x, other.y);
    if (jewel == nullptr || fromSet == nullptr || toSet == nullptr)
        return nullptr;
    delta = toSet->GetCenter() - fromSet->GetCenter();
    return jewel;
}

void JBSurface::BumpJewel(const CellPos& cell, const CellPos& other)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, other, delta);
    if (jewel == nullptr)
        return;
    // Halfway there at 220 ms, back at 440 ms.
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta, TVec2(0.0f, 0.0f)});
}

// Unlike the path in BumpJewel, this one has no third key, so the jewel ends at the partner's
// cell. The exchange in the model is not done here.
void JBSurface::SwapBack(const CellPos& cell, const CellPos& partner)
{
    TVec2 delta;
    GameSet* jewel = JewelAndWay(cell, partner, delta);
    if (jewel == nullptr)
        return;
    const int32_t partnerX = jewel->partnerX;
    const int32_t partnerY = jewel->partnerY;
    jewel->MoveThrough(kBumpMs, {TVec2(0.0f, 0.0f), delta});
    // The caller clears the partners once both are on their way.
    jewel->partnerX = partnerX;
    jewel->partnerY = partnerY;
    m_state = BoardState::kBusy;
    Play("jb_mismatch");
}

void JBSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key != QL50::kKeyControl && key != kFreeSwapKey)
        return;
    SurfaceContainer* container = GetBoardDialogContainer();
    const std::shared_ptr<BasicSurface> main =
        container != nullptr ? container->GetSurfaceByType(ContainerSlot::kMain, true) : nullptr;
    if (!main || !main->IsOfKind(kKind))
        return;
    if (key == QL50::kKeyControl) {
        // Pauses only a game in play; the key stays free for others.
        PauseBoard();
    } else if (IsDeveloperMode()) {
        // Stays set until a swap is accepted; refused swaps leave it in place.
        m_freeSwapPending = 1;
        handled = true;
    }
}

} // namespace zandor_interactive
