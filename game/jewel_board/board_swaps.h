#pragma once

#include "game/jewel_board/board_cell.h"

#include "core/platform/vec.h"

#include <cstdint>

namespace QL50 {
struct TPoint;
} // namespace QL50

namespace zandor_interactive {

class GameSet;
class JBSurface;
class JewelBoardModel;
class VisualItemSet;

// The player's hand on the board: presses, the selected cell, swaps and
// their moves, and dragging a selected jewel onto a neighbour.
class BoardSwaps
{
public:
    BoardSwaps(JBSurface& board, JewelBoardModel& model);
    ~BoardSwaps();

    // The ring around the selected cell, above everything the level added.
    void TakeSelectionMarker();
    // A press the board takes: the held bonus is used on the pressed cell,
    // or the cell is selected, or swapped with the selected one.
    void Press(const QL50::TPoint& point);
    // With the button held, the selected jewel half a cell away swaps with
    // that neighbour.
    void DragTo(const QL50::TPoint& point);
    // The neighbour of the cell towards the point once it is half a cell
    // away from the reference set's picture; (-1, -1) for none.
    CellPos DragTarget(VisualItemSet* reference, const QL50::TPoint& point, const CellPos& cell) const;
    bool IsMouseHeld() const { return m_mouseHeld; }
    void SetMouseHeld(bool held) { m_mouseHeld = held; }

    // (-1, -1) selects nothing.
    void SetSelection(int32_t x, int32_t y);
    const CellPos& GetSelectedCell() const { return m_selectedCell; }
    const CellPos& GetTargetCell() const { return m_targetCell; }
    // A cell is selected and holds a jewel or is not a free cell.
    bool IsSelectedCellBlocked() const;
    void Swap(bool intoEmpty, const CellPos& a, const CellPos& b);
    // May select b when the two are not neighbours.
    bool IsValidSwap(bool intoEmpty, const CellPos& a, const CellPos& b);
    void StartSwapMove(bool intoEmpty, const CellPos& a, const CellPos& b);
    void BumpJewel(const CellPos& cell, const CellPos& other);
    void SwapBack(const CellPos& cell, const CellPos& partner);
    // 1 lets the next swap through unmatched.
    void SetFreeSwapPending(int32_t pending) { m_freeSwapPending = pending; }
    int32_t GetFreeSwapPending() const { return m_freeSwapPending; }

private:
    // The jewel on the cell and the way from its cell's centre to the
    // other's; null without a jewel or either cell's set.
    GameSet* JewelAndWay(const CellPos& cell, const CellPos& other, QL50::TVec2& delta) const;

    JBSurface& m_board;
    JewelBoardModel& m_model;
    VisualItemSet* m_selectionMarker = nullptr;
    CellPos m_selectedCell;
    CellPos m_targetCell;
    bool m_mouseHeld = false;
    int32_t m_freeSwapPending = 0;
};

} // namespace zandor_interactive
