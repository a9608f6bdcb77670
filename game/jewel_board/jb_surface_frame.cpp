// What the board does every frame and while the mouse moves over it: its
// timers, the hovered jewel with the bonuses' highlights and previews,
// dragging a selected jewel onto a neighbour, tidying finished score pop-ups,
// and hiding the jewels while the board is covered.
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"

#include "game/jewel_board/board_cells.h"

#include "game/controls/cursor.h"
#include "game/core/game_window_interface.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/core/events.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/color.h"

#include <cmath>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kPopupScaleAnimation = 5;
constexpr int32_t kIgnitePower = 7;
// Cells are laid out on this pitch from the board's top-left corner.
constexpr uint32_t kGrid = 52;
// Half of the 52 pixel pitch, so a height matches its own row and not the next one.
constexpr float kRowTolerance = 26.0f;

const TColor kHighlightTint(1.0f, 0.4f, 0.4f, 0.1f);
const TColor kNeutralTint(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

// The base class is updated in any case, but the coin timer, the jewels, the hint timer and the
// specials stand still while the board is hidden.
void JBSurface::Update()
{
    MiniGameSurface::Update();
    // The board's timers hold still while it is hidden; their ends run here.
    if (GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    if (m_powers->GetCoinTimer())
        m_powers->GetCoinTimer()->Update();
    m_model.GetJewelManager().Update();
    if (m_tips->GetHintTimer())
        m_tips->GetHintTimer()->Update();
    m_powers->UpdateSpecials();
}

// Gives null without a HUD and also for a HUD that is not a SceneHud, so callers have to test the
// result.
SceneHud* FindBoardHud()
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    return dynamic_cast<SceneHud*>(hud.get());
}

void JBSurface::ListenForSessionPause()
{
    // Remembered so that the later unsubscribing can tell whether this is still the running
    // session.
    m_session = GetSession();
    if (m_session == nullptr)
        return;
    Subscribe(new SimpleHandler<JBSurface>(this, &JBSurface::PauseBoard), m_session->PauseEvent);
    Subscribe(new SimpleHandler<JBSurface>(this, &JBSurface::StartAfterUpgrades), m_session->ResumeEvent);
}

void JBSurface::StopListeningForSessionPause()
{
    // The session may have ended before the board.
    if (m_session != nullptr && m_session == GetSession()) {
        // The handlers name the same object and methods as in ListenForSessionPause; a change to
        // one list has to be made in the other.
        Unsubscribe(new SimpleHandler<JBSurface>(this, &JBSurface::PauseBoard), m_session->PauseEvent);
        Unsubscribe(new SimpleHandler<JBSurface>(this, &JBSurface::StartAfterUpgrades),
                    m_session->ResumeEvent);
    }
    // Cleared even when nothing was unsubscribed, so a pointer to an ended session is not kept.
    m_session = nullptr;
}

// Takes effect only during play. In the other states, the countdown among them, m_paused stays
// unset and a later resume has nothing to undo.
void JBSurface::PauseBoard()
{
    if (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy)
        return;
    m_paused = true;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.jewel && cell.jewel->set != nullptr)
                cell.jewel->set->SetEnabled(false);
            // A cover is hidden only on a buried or clouded cell; other cells keep their cover set
            // as it is.
            if ((cell.buried || cell.clouded) && cell.coverSet != nullptr)
                cell.coverSet->SetEnabled(false);
        }
    if (SceneHud* hud = FindBoardHud())
        hud->SetTimeCounterPaused(true);
    if (m_tips->GetHintTimer())
        m_tips->GetHintTimer()->Pause();
}

// Undoes PauseBoard and needs the m_paused it set, so a resume without an earlier pause changes
// nothing.
void JBSurface::StartAfterUpgrades()
{
    if (!m_paused || (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy))
        return;
    m_paused = false;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_cells->FadeInContents(cell);
    // The time spent paused is not counted.
    if (SceneHud* hud = FindBoardHud())
        if (hud->IsTimeCounterPaused()) {
            // The reset comes before the counter runs again, otherwise the pause would be counted
            // in.
            hud->ResetTimeCounter();
            hud->SetTimeCounterPaused(false);
        }
    if (m_tips->GetHintTimer())
        m_tips->GetHintTimer()->Resume();
}

// Works in three stages: the hovered jewel and its highlight, the shape bonus preview, and then,
// only with the button held, dragging the selected cell towards a neighbour.
void JBSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseMove(point, handled);
    if (handled || m_paused)
        return;
    const unsigned bonus = m_powers->GetSelectedBonus();
    // Leaving a jewel also forgets its set, so coming back to the same jewel builds the highlight
    // again.
    const auto forget = [this] {
        m_hoveredSet = nullptr;
        if (m_highlightShown)
            ClearHoverHighlight();
    };
    if (!IsInBoardRect(float(point.x), float(point.y))) {
        forget();
    } else {
        // x is the row and comes from the mouse's height, y the column from its sideways position.
        // A point 120 pixels below the top and 200 from the left is row 120 / 52 = 2, column 200 /
        // 52 = 3.
        const uint32_t x = uint32_t(point.y - m_boardRect.top) / kGrid;
        const uint32_t y = uint32_t(point.x - m_boardRect.left) / kGrid;
        BoardCell* cell =
            x < m_model.GetRows() && y < m_model.GetColumns() ? GetCell(int32_t(x), int32_t(y)) : nullptr;
        if (cell == nullptr || cell->IsFreeForJewel() || cell->kind < CellKind::kPlayable || !cell->jewel ||
            cell->jewel->set == nullptr) {
            forget();
        } else if (cell->jewel->set != m_hoveredSet) {
            // Reached only when the mouse enters another jewel, so moving about within one does
            // not repaint the tiles.
            if (m_highlightShown)
                ClearHoverHighlight();
            m_hoveredSet = cell->jewel->set;
            if (bonus == kColourBonus && cell->torchNumber == 0)
                HighlightSameType(m_hoveredSet);
            if (bonus == kRowBonus)
                HighlightRow(cell->tileSet);
        }
    }
    // Runs on each move, on or off the board, because the preview follows the mouse.
    if (bonus == kShapeBonus)
        ShowShapePreview();
    if (!m_mouseHeld)
        return;

    if ((m_model.GetRules().specialFeatures & kFireBoardFeature) != 0) {
        if (m_selectedCell.x < 0)
            return;
        // A negative x in the result means that the mouse points at no usable neighbour.
        const CellPos target = DragTarget(m_selectionMarker, point, m_selectedCell);
        if (target.x < 0)
            return;
        const BoardCell* selected = GetCell(m_selectedCell.x, m_selectedCell.y);
        const BoardCell* other = GetCell(target.x, target.y);
        // A torch in the selected cell changes places only with a jewel of power 7; the block
        // below applies the same rule when the torch is the neighbour.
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

    // In this branch the selected cell's own content is what moves to the neighbour; further down
    // it is the neighbour's jewel that moves.
    if (IsSelectedCellBlocked()) {
        const CellPos target = DragTarget(m_selectionMarker, point, m_selectedCell);
        if (target.x < 0)
            return;
        const BoardCell* selected = GetCell(m_selectedCell.x, m_selectedCell.y);
        const BoardCell* other = GetCell(target.x, target.y);
        if (other->kind == CellKind::kBlocked || selected->kind == CellKind::kBlocked)
            return;
        if (other->IsFreeForJewel()) {
            // An empty neighbour that the rules will refill is not a valid target, and the drag is
            // then ignored.
            if (!m_model.GetRules().WillRefillCell(target.x, target.y))
                Swap(true, m_selectedCell, target);
            return;
        }
        Swap(false, m_selectedCell, target);
        return;
    }
    // From here the drag pulls a neighbour's jewel into the selected cell, which is refused if a
    // refill is going to fill that cell.
    if (m_selectedCell.x < 0 || m_model.GetRules().WillRefillCell(m_selectedCell.x, m_selectedCell.y))
        return;
    const CellPos target =
        DragTarget(m_cells->GetCellSet(m_selectedCell.x, m_selectedCell.y), point, m_selectedCell);
    if (target.x < 0 || GetCell(target.x, target.y)->IsFreeForJewel())
        return;
    // The neighbour's jewel moves into the selected empty cell.
    const CellPos empty = m_selectedCell;
    Swap(true, target, empty);
}

// Turns the mouse's offset from the reference item's centre into a step of at most one cell each
// way. With a half cell of 26, a centre at (300,300) and the mouse at (340,310), dx is -40 and dy
// -10, so the target is the next column in the same row. Offsets beyond half a cell on both axes
// give a diagonal neighbour.
CellPos JBSurface::DragTarget(VisualItemSet* reference, const TPoint& point, const CellPos& cell) const
{
    VisualItem* item = reference != nullptr ? reference->GetItem(0) : nullptr;
    if (item == nullptr)
        return CellPos{};
    const TVec2 at = item->GetCenter();
    const float dx = at.x - float(point.x);
    const float dy = at.y - float(point.y);
    const float half = float(kCellSize / 2);
    if (std::fabs(dx) < half && std::fabs(dy) < half)
        return CellPos{};
    const int32_t sx = std::fabs(dx) < half ? 0 : (dx > 0 ? 1 : -1);
    const int32_t sy = std::fabs(dy) < half ? 0 : (dy > 0 ? 1 : -1);
    // The signs are subtracted because dx and dy run from the mouse to the centre, and they change
    // places because x is the row.
    const CellPos target{cell.x - sy, cell.y - sx};
    const BoardCell* other = m_model.GetRules().GetCell(target.x, target.y);
    if (other == nullptr || other->kind < CellKind::kPlayable || other->IsCovered())
        return CellPos{};
    return target;
}

// Finds the row by comparing heights, as the tile set does not say which cell it belongs to. Only
// the first matching row is tinted.
void JBSurface::HighlightRow(VisualItemSet* tileSet)
{
    if (tileSet == nullptr) {
        ClearHoverHighlight();
        return;
    }
    const TVec2 centre = tileSet->GetCenter();
    for (uint32_t x = 0; x < m_model.GetRows(); ++x) {
        // Rows whose first cell has no tile are passed over.
        VisualItemSet* first = m_cells->GetCellSet(int32_t(x), 0);
        if (first == nullptr || std::fabs(first->GetCenter().y - centre.y) >= kRowTolerance)
            continue;
        for (BoardCell& cell : m_model.GetBoard()[x]) {
            if (cell.iced || cell.clouded || cell.kind == CellKind::kExit || cell.tileSet == nullptr)
                continue;
            // Gold and torch tiles are not switched on here, only tinted.
            if (!cell.goldTile && cell.torchNumber == 0)
                cell.tileSet->SetEnabled(true);
            cell.tileSet->SetTint(kHighlightTint);
            // Set only once a tile was really tinted, so a row without suitable tiles leaves
            // nothing to clear.
            m_highlightShown = true;
        }
        return;
    }
}

void JBSurface::HighlightSameType(VisualItemSet* jewelSet)
{
    if (jewelSet == nullptr) {
        ClearHoverHighlight();
        return;
    }
    VisualItem* hovered = jewelSet->GetItem(0);
    // When the hovered item is one of the covers, no type is looked up and no tile changes.
    if (m_model.GetRules().coversPresent)
        for (const std::unique_ptr<JewelType>& cover : m_model.GetObscurerTypes())
            if (cover && cover->NameContainedIn(hovered))
                return;
    uint32_t wanted = 1000;
    // The first type whose name is found in the item wins, so the order of the types matters if
    // one name contains another.
    for (uint32_t i = 0; i < m_model.GetJewelTypes().size(); ++i)
        if (m_model.GetJewelTypes()[i]->NameContainedIn(hovered)) {
            wanted = i;
            break;
        }
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.tileSet == nullptr)
                continue;
            const bool plain = !cell.goldTile && cell.torchNumber == 0 && cell.kind != CellKind::kExit;
            const bool same = cell.GetJewelTypeIndex() == wanted && !cell.iced && !cell.clouded;
            // Plain tiles show only under matching jewels. Gold, torch and exit tiles keep their
            // visibility and change only their tint.
            if (plain)
                cell.tileSet->SetEnabled(same);
            cell.tileSet->SetTint(same ? kHighlightTint : kNeutralTint);
        }
    m_highlightShown = true;
}

void JBSurface::ClearHoverHighlight()
{
    // Every tile as the board's shape shows it: gold and torch tiles, and
    // plain ones on a board that draws its tiles.
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.tileSet == nullptr)
                continue;
            // The highlights may have switched plain tiles on or off, so their visibility is
            // worked out again from the cell and not from a saved value.
            if (!cell.goldTile && cell.torchNumber == 0)
                cell.tileSet->SetEnabled(cell.kind >= CellKind::kPlayable && cell.tileShown);
            cell.tileSet->SetTint(kNeutralTint);
        }
    m_highlightShown = false;
}

// Hides each preview before showing one, since the shape may have changed since the last move.
// Without a cursor the preview goes to (0,0).
void JBSurface::ShowShapePreview()
{
    Cursor* cursor = Cursor::GetInstance();
    const TPoint point = cursor != nullptr ? cursor->GetPoint() : TPoint{0, 0};
    const TVec2 at(float(point.x), float(point.y));
    for (VisualItemSet* preview : m_bonusCursors)
        if (preview != nullptr)
            preview->SetEnabled(false);
    // Shape 2 uses preview 1, shape 3 uses preview 2, and any other value falls back to preview 0.
    const uint32_t index = m_model.GetBonusShape() == 2 ? 1 : m_model.GetBonusShape() == 3 ? 2 : 0;
    VisualItemSet* preview = m_bonusCursors[index];
    if (preview == nullptr)
        return;
    preview->SetEnabled(true);
    preview->SetPosition(at);
    // Only shape 2 is shifted, by one cell to the left of the mouse.
    if (m_model.GetBonusShape() == 2)
        preview->SetOffset(TVec2(-float(kCellSize), 0.0f));
}

void JBSurface::HideBonusPreviews()
{
    for (VisualItemSet* preview : m_bonusCursors)
        if (preview != nullptr)
            preview->SetEnabled(false);
}

} // namespace zandor_interactive
