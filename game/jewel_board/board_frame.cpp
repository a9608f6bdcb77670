// What the board shows over its cells while the mouse moves over it: the
// hovered jewel with the bonuses' highlights and previews, the fog over
// unlit torches, and hiding the jewels while the board is covered.
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"

#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/jewel_board/board_cells.h"

#include "game/controls/cursor.h"
#include "game/core/game_window_interface.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/core/events.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"

#include "core/platform/color.h"
#include "core/platform/format.h"

#include <cmath>

using namespace QL50;

namespace zandor_interactive {

namespace {

// Cells are laid out on this pitch from the board's top-left corner.
constexpr uint32_t kGrid = 52;
// Half the pitch of 52: centres in one row lie closer than this, and those of the next row are a
// full 52 away.
constexpr float kRowTolerance = 26.0f;

const TColor kHighlightTint(1.0f, 0.4f, 0.4f, 0.1f);
const TColor kNeutralTint(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

// Null when there is no HUD or when it is not a SceneHud, so callers test the result before use.
SceneHud* FindBoardHud()
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    return dynamic_cast<SceneHud*>(hud.get());
}

// Subscribes to the session that exists now. If there is none, this frame does not hear the
// session's pause and resume.
BoardFrame::BoardFrame(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
    ListenForSessionPause();
}

BoardFrame::~BoardFrame()
{
    StopListeningForSessionPause();
}

void BoardFrame::TakeBonusCursors()
{
    VisualItemManager& items = *m_board.GetItemManager();
    // The order matters, as ShowShapePreview picks a cursor by its index. They start disabled, and
    // Draw passes over disabled ones.
    const char* const bonusNames[] = {"_ef_bonus1", "_ef_bonus2", "_ef_bonus3"};
    for (int i = 0; i < 3; ++i) {
        m_bonusCursors[i] = items.GetSetContaining(bonusNames[i], false);
        m_bonusCursors[i]->SetEnabled(false);
    }
}

void BoardFrame::ListenForSessionPause()
{
    m_session = GetSession();
    if (m_session == nullptr)
        return;
    Subscribe(new SimpleHandler<BoardFrame>(this, &BoardFrame::PauseBoard), m_session->PauseEvent);
    Subscribe(new SimpleHandler<BoardFrame>(this, &BoardFrame::StartAfterUpgrades), m_session->ResumeEvent);
}

void BoardFrame::StopListeningForSessionPause()
{
    // The session may have ended before the board.
    if (m_session != nullptr && m_session == GetSession()) {
        Unsubscribe(new SimpleHandler<BoardFrame>(this, &BoardFrame::PauseBoard), m_session->PauseEvent);
        Unsubscribe(new SimpleHandler<BoardFrame>(this, &BoardFrame::StartAfterUpgrades),
                    m_session->ResumeEvent);
    }
    m_session = nullptr;
}

// Hides the jewels and covers and stops the HUD's time counter and the hint timer.
// StartAfterUpgrades undoes all of this, so whatever is added here needs its counterpart there.
void BoardFrame::PauseBoard()
{
    // In other states a pause is ignored and not remembered for later.
    if (m_board.GetBoardState() != BoardState::kAwaitingInput && m_board.GetBoardState() != BoardState::kBusy)
        return;
    m_paused = true;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            // A cell may have no jewel, or a jewel with no set to show yet.
            if (cell.jewel && cell.jewel->set != nullptr)
                cell.jewel->set->SetEnabled(false);
            if ((cell.buried || cell.clouded) && cell.coverSet != nullptr)
                cell.coverSet->SetEnabled(false);
        }
    if (SceneHud* hud = FindBoardHud())
        hud->SetTimeCounterPaused(true);
    if (m_board.Tips().GetHintTimer())
        m_board.Tips().GetHintTimer()->Pause();
}

void BoardFrame::StartAfterUpgrades()
{
    // Needs both a pause and a state of play. A resume that comes in another state is dropped and
    // the board stays paused, so callers must resume before they change the state.
    if (!m_paused || (m_board.GetBoardState() != BoardState::kAwaitingInput &&
                      m_board.GetBoardState() != BoardState::kBusy))
        return;
    m_paused = false;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_board.Cells().FadeInContents(cell);
    // The time spent paused is not counted.
    if (SceneHud* hud = FindBoardHud())
        if (hud->IsTimeCounterPaused()) {
            hud->ResetTimeCounter();
            hud->SetTimeCounterPaused(false);
        }
    if (m_board.Tips().GetHintTimer())
        m_board.Tips().GetHintTimer()->Resume();
}

// Spans the centres of the first and last tile, widened by half a cell on all sides. Without cells
// or without either tile the rectangle stays empty, and then IsInBoardRect is false for every
// point.
void BoardFrame::ComputeBoardRect()
{
    m_boardRect = TRect(0, 0, 0, 0);
    // Must come before front() and back(), which are undefined on an empty board.
    if (m_model.GetRows() == 0 || m_model.GetColumns() == 0)
        return;
    VisualItemSet* first = m_model.GetBoard().front().front().tileSet;
    VisualItemSet* last = m_model.GetBoard().back().back().tileSet;
    if (first == nullptr || last == nullptr)
        return;
    const TVec2 topLeft = first->GetCenter();
    const TVec2 bottomRight = last->GetCenter();
    const int half = kBoardCellSize / 2;
    m_boardRect = TRect(int(topLeft.x) - half, int(topLeft.y) - half, int(bottomRight.x) + half,
                        int(bottomRight.y) + half);
}

bool BoardFrame::IsInBoardRect(float px, float py) const
{
    // Left and top belong to the board, right and bottom do not: with left 100 and right 256, a
    // pointer at 100 is inside and one at 256 is outside.
    return px >= float(m_boardRect.left) && px < float(m_boardRect.right) && py >= float(m_boardRect.top) &&
           py < float(m_boardRect.bottom);
}

void BoardFrame::Draw()
{
    VisualItemManager& items = *m_board.GetItemManager();
    // The fog is drawn first, so the bonus cursors below come out over it.
    if (m_model.HasFeature(BoardFeature::kFire)) {
        for (size_t i = 0; i < m_model.GetTorches().size(); ++i) {
            const Torch& torch = m_model.GetTorches()[i];
            // Fog lies over a torch whose state is 0, unless it burns forever. Torch 0 of a board
            // named jb uses the set jb_ef_cloudfog1, as the names count from 1.
            if (torch.state != 0 || torch.burnForever)
                continue;
            VisualItemSet* fog =
                items.GetSet(Format("%s_ef_cloudfog%i", m_board.GetName(), int(i + 1)), true);
            VisualItem* item = fog != nullptr ? fog->GetItem(0) : nullptr;
            if (item != nullptr && item->GetImage() != nullptr)
                item->GetImage()->Draw();
        }
    }
    for (VisualItemSet* cursor : m_bonusCursors)
        if (cursor != nullptr && cursor->IsEnabled())
            if (VisualItem* item = cursor->GetItem(0))
                item->Draw(0xFFFFFFFFu, false, 0);
}

// Turns the pointer into a cell and compares its jewel with the one hovered before. Tiles are
// repainted when that jewel changes and not on every mouse move.
void BoardFrame::FollowPointer(const TPoint& point)
{
    const unsigned bonus = m_board.Powers().GetSelectedBonus();
    const auto forget = [this] {
        m_hoveredSet = nullptr;
        // The test spares a walk over the whole board for each move outside it.
        if (m_highlightShown)
            ClearHoverHighlight();
    };
    if (!IsInBoardRect(float(point.x), float(point.y))) {
        forget();
    } else {
        // Here x is the row and comes from the pointer's height, and y is the column. With the
        // corner at left 100, top 50, a pointer at 160, 155 gives row 105 / 52 = 2 and column 60 /
        // 52 = 1.
        const uint32_t x = uint32_t(point.y - m_boardRect.top) / kGrid;
        const uint32_t y = uint32_t(point.x - m_boardRect.left) / kGrid;
        // The rectangle's size comes from the tiles and not from the pitch, so a point inside it
        // may still divide to an index past the last row or column.
        BoardCell* cell = x < m_model.GetRows() && y < m_model.GetColumns()
                              ? m_model.GetCell(int32_t(x), int32_t(y))
                              : nullptr;
        if (cell == nullptr || cell->IsFreeForJewel() || cell->kind < CellKind::kPlayable || !cell->jewel ||
            cell->jewel->set == nullptr) {
            forget();
        } else if (cell->jewel->set != m_hoveredSet) {
            // The old highlight goes first, or tiles lit for the last jewel would stay lit beside
            // the new ones.
            if (m_highlightShown)
                ClearHoverHighlight();
            m_hoveredSet = cell->jewel->set;
            // A jewel on a torch cell lights nothing for the colour bonus.
            if (bonus == kColourBonus && cell->torchNumber == 0)
                HighlightSameType(m_hoveredSet);
            if (bonus == kRowBonus)
                HighlightRow(cell->tileSet);
        }
    }
    // Stands outside the branches above, so the preview follows the pointer off the board as well.
    if (bonus == kShapeBonus)
        ShowShapePreview();
}

// Finds the row by the height of its first tile, lights its tiles and stops there. Iced, clouded
// and exit cells are left out.
void BoardFrame::HighlightRow(VisualItemSet* tileSet)
{
    if (tileSet == nullptr) {
        ClearHoverHighlight();
        return;
    }
    const TVec2 centre = tileSet->GetCenter();
    for (uint32_t x = 0; x < m_model.GetRows(); ++x) {
        // Rows whose first cell has no tile are passed over.
        VisualItemSet* first = m_board.Cells().GetCellSet(int32_t(x), 0);
        if (first == nullptr || std::fabs(first->GetCenter().y - centre.y) >= kRowTolerance)
            continue;
        for (BoardCell& cell : m_model.GetBoard()[x]) {
            if (cell.iced || cell.clouded || cell.kind == CellKind::kExit || cell.tileSet == nullptr)
                continue;
            // A plain tile may be hidden and would not show its tint. ClearHoverHighlight hides it
            // again where tileShown is false.
            if (!cell.goldTile && cell.torchNumber == 0)
                cell.tileSet->SetEnabled(true);
            cell.tileSet->SetTint(kHighlightTint);
            // Set on the first tinted tile, so a row with nothing to light leaves no highlight to
            // clear.
            m_highlightShown = true;
        }
        return;
    }
}

// Looks up the hovered jewel's type by name and lights the tiles under jewels of that type over
// the whole board.
void BoardFrame::HighlightSameType(VisualItemSet* jewelSet)
{
    if (jewelSet == nullptr) {
        ClearHoverHighlight();
        return;
    }
    VisualItem* hovered = jewelSet->GetItem(0);
    // A hovered cover has no type to match, so the board is left as it is.
    if (m_model.GetRules().coversPresent)
        for (const std::unique_ptr<JewelType>& cover : m_model.GetObscurerTypes())
            if (cover && cover->NameContainedIn(hovered))
                return;
    // Stays 1000 when no type's name fits; otherwise the first fitting type is taken.
    uint32_t wanted = 1000;
    for (uint32_t i = 0; i < m_model.GetJewelTypes().size(); ++i)
        if (m_model.GetJewelTypes()[i]->NameContainedIn(hovered)) {
            wanted = i;
            break;
        }
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.tileSet == nullptr)
                continue;
            // Plain tiles appear just where the jewel matches. Gold, torch and exit tiles keep
            // their visibility and change only their tint.
            const bool plain = !cell.goldTile && cell.torchNumber == 0 && cell.kind != CellKind::kExit;
            // An iced or clouded jewel does not count as a match, even if its type is the same.
            const bool same = cell.GetJewelTypeIndex() == wanted && !cell.iced && !cell.clouded;
            if (plain)
                cell.tileSet->SetEnabled(same);
            cell.tileSet->SetTint(same ? kHighlightTint : kNeutralTint);
        }
    // Set even when no tile matched, because plain tiles have been switched off and must be put
    // back.
    m_highlightShown = true;
}

void BoardFrame::ClearHoverHighlight()
{
    // Every tile as the board's shape shows it: gold and torch tiles, and
    // plain ones on a board that draws its tiles.
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.tileSet == nullptr)
                continue;
            // The highlights change a tile's visibility without touching tileShown, so the former
            // look can be worked out from it here.
            if (!cell.goldTile && cell.torchNumber == 0)
                cell.tileSet->SetEnabled(cell.kind >= CellKind::kPlayable && cell.tileShown);
            cell.tileSet->SetTint(kNeutralTint);
        }
    m_highlightShown = false;
}

void BoardFrame::ShowShapePreview()
{
    Cursor* cursor = Cursor::GetInstance();
    // Without a cursor the preview goes to the corner at 0, 0.
    const TPoint point = cursor != nullptr ? cursor->GetPoint() : TPoint{0, 0};
    const TVec2 at(float(point.x), float(point.y));
    // All go off first, as the shape may have changed since the last move and two previews would
    // then show together.
    for (VisualItemSet* preview : m_bonusCursors)
        if (preview != nullptr)
            preview->SetEnabled(false);
    // Shape 2 takes the second cursor and shape 3 the third; any other value falls back to the
    // first.
    const uint32_t index = m_model.GetBonusShape() == 2 ? 1 : m_model.GetBonusShape() == 3 ? 2 : 0;
    VisualItemSet* preview = m_bonusCursors[index];
    if (preview == nullptr)
        return;
    preview->SetEnabled(true);
    preview->SetPosition(at);
    // This shape is drawn one cell to the left of the pointer.
    if (m_model.GetBonusShape() == 2)
        preview->SetOffset(TVec2(-float(kBoardCellSize), 0.0f));
}

// Leaves a tile highlight alone; that is taken back by ClearHoverHighlight.
void BoardFrame::HideBonusPreviews()
{
    for (VisualItemSet* preview : m_bonusCursors)
        if (preview != nullptr)
            preview->SetEnabled(false);
}

} // namespace zandor_interactive
