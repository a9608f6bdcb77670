/*
 * Keeps a sliding-block puzzle as a grid of cells plus a list of blocks, and turns dragged
 * positions into whole-cell places. SetGeometry and SetValue come first, then Clear, then
 * BuildBlocks, which gathers equal values into blocks and marks their cells occupied. A drag runs
 * through Pick, DragHeld and Drop: Pick frees the cells and fixes the limits once, DragHeld moves
 * the centre between them, and Drop turns the centre back into occupied cells. Slide moves a block
 * by whole cells without a drag. The grid is indexed column first.
 */
#include "game/minigames_board/unblock_me_board.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::TVec2;

void UnblockMeBoard::SetGeometry(int width, int height, int squareSize, const TVec2& boardPosition,
                                 const TVec2& topLeft)
{
    // The grid loops run up to these sizes over a fixed 10 by 10 array, so the clamp keeps them
    // inside it: 0 becomes 1 and 12 becomes 10.
    m_width = std::clamp(width, 1, kMostColumns);
    m_height = std::clamp(height, 1, kMostRows);
    m_squareSize = squareSize;
    m_boardPosition = boardPosition;
    m_topLeft = topLeft;
}

void UnblockMeBoard::SetValue(int column, int row, int value)
{
    m_cells[column][row].value = value;
}

void UnblockMeBoard::Clear()
{
    // BuildBlocks appends to this list without emptying it, so a rebuild that skipped Clear would
    // list indices twice.
    m_resting.clear();
    m_held = -1;
    for (int c = 0; c < m_width; ++c)
        for (int r = 0; r < m_height; ++r)
            m_cells[c][r].occupant = -1;
    m_blocks.clear();
}

void UnblockMeBoard::BuildBlocks(int numbered, const char* surfaceName)
{
    // Index 0 is the main block, hence one more entry than the numbered blocks; a negative count
    // is taken as 0.
    m_blocks.assign(size_t(std::max(numbered, 0)) + 1, SlidingBlock());
    for (int k = 0; k < int(m_blocks.size()); ++k) {
        SlidingBlock& block = m_blocks[size_t(k)];
        block.cells.reserve(3);
        const int wanted = k == 0 ? UnblockMeBoard::BoardCell::kMainBlock : k;
        // Scanning row by row stores cells left to right or top to bottom. ComputeDragLimits
        // relies on this for the two ends, and ComputeCenter for the middle cell of three.
        for (int r = 0; r < m_height; ++r)
            for (int c = 0; c < m_width; ++c)
                if (m_cells[c][r].value == wanted) {
                    block.cells.push_back({c, r});
                    m_cells[c][r].occupant = k;
                }
        block.length = uint32_t(block.cells.size());
        if (block.length < 2)
            FatalError(QL50::Format(
                "Unblock-me surface %s: block %i has %u cell(s) in \"layout\", two or three needed",
                surfaceName, k, block.length));
        // Two neighbouring cells settle the axis, so the length test has to come before this reads
        // cells[1].
        block.vertical = block.cells[0].column == block.cells[1].column;
        block.centre = ComputeCenter(block);
        m_resting.push_back(k);
    }
}

TVec2 UnblockMeBoard::CellCentre(int column, int row) const
{
    const int h = m_squareSize / 2;
    return TVec2(float(m_squareSize * column) + m_boardPosition.x + float(h) + m_topLeft.x,
                 float(m_squareSize * row) + m_boardPosition.y + float(h) + m_topLeft.y);
}

TVec2 UnblockMeBoard::ComputeCenter(const SlidingBlock& block) const
{
    if (block.length == 2) {
        const TVec2 a = CellCentre(block.cells[0].column, block.cells[0].row);
        const TVec2 b = CellCentre(block.cells[1].column, block.cells[1].row);
        return TVec2((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
    }
    if (block.length == 3)
        return CellCentre(block.cells[1].column, block.cells[1].row);
    FatalError("This branch should never be reached!");
}

bool UnblockMeBoard::IsPassable(int column, int row) const
{
    const BoardCell& cell = m_cells[column][row];
    return cell.occupant < 0 && cell.value != UnblockMeBoard::BoardCell::kWall;
}

DragLimits UnblockMeBoard::ComputeDragLimits(const SlidingBlock& block) const
{
    DragLimits limits;
    const BlockCell& first = block.cells.front();
    const BlockCell& last = block.cells.back();
    const float s = float(m_squareSize);
    // Distance from an end cell's centre to the block's centre. With 50-pixel cells and end cells
    // centred at 153 and 403, a two-cell block may range from 178 to 378.
    const float e = block.length == 2 ? s * 0.5f : s;
    if (!block.vertical) {
        int lo = first.column;
        // The scan starts beyond the block's own cells, so they do not stop it. The edge is tested
        // first because IsPassable does not check its indices.
        while (lo - 1 >= 0 && IsPassable(lo - 1, first.row))
            --lo;
        int hi = last.column;
        while (hi + 1 < m_width && IsPassable(hi + 1, first.row))
            ++hi;
        limits.left = CellCentre(lo, first.row).x + e;
        limits.right = CellCentre(hi, first.row).x - e;
    } else {
        int lo = first.row;
        while (lo - 1 >= 0 && IsPassable(first.column, lo - 1))
            --lo;
        int hi = last.row;
        while (hi + 1 < m_height && IsPassable(first.column, hi + 1))
            ++hi;
        limits.top = CellCentre(first.column, lo).y + e;
        limits.bottom = CellCentre(first.column, hi).y - e;
    }
    return limits;
}

void UnblockMeBoard::Pick(int index)
{
    m_held = index;
    SlidingBlock& block = m_blocks[size_t(index)];
    m_limits = ComputeDragLimits(block);
    m_resting.remove(index);
    for (const BlockCell& cell : block.cells)
        m_cells[cell.column][cell.row].occupant = -1;
}

bool UnblockMeBoard::DragHeld(const TVec2& wanted)
{
    if (m_held < 0)
        return false;
    SlidingBlock& block = m_blocks[size_t(m_held)];
    TVec2 target(std::clamp(wanted.x, kTargetLeft, kTargetRight),
                 std::clamp(wanted.y, kTargetTop, kTargetBottom));
    // A reference into target, so stopping it at a limit below changes the point that becomes the
    // centre.
    float& along = block.vertical ? target.y : target.x;
    const float lo = block.vertical ? m_limits.top : m_limits.left;
    const float hi = block.vertical ? m_limits.bottom : m_limits.right;
    if (block.vertical)
        target.x = block.centre.x;
    else
        target.y = block.centre.y;
    if (along < lo || along > hi) {
        along = along < lo ? lo : hi;
        block.centre = target;
        // The limits are centres of whole-cell places, so snapping here brings the cells up to
        // date and leaves the centre on the limit. The cells stay unoccupied, as the block is
        // still held.
        SnapBlock(m_held, false);
        return false;
    }
    block.centre = target;
    return true;
}

void UnblockMeBoard::SnapBlock(int index, bool occupy)
{
    SlidingBlock& block = m_blocks[size_t(index)];
    const float s = float(m_squareSize);
    const TVec2 p(block.centre.x - m_boardPosition.x - m_topLeft.x,
                  block.centre.y - m_boardPosition.y - m_topLeft.y);
    int c = 0;
    int r = 0;
    if (block.length == 2) {
        // Half a cell is taken off along the axis to get from the block's centre to its first
        // cell. With 50-pixel cells, a board-relative centre of 124 gives 1.98, column 1, and 125
        // gives exactly 2, column 2.
        c = block.vertical ? int(p.x / s) : int((p.x - s * 0.5f) / s);
        r = block.vertical ? int((p.y - s * 0.5f) / s) : int(p.y / s);
        block.cells = {{c, r}, block.vertical ? BlockCell{c, r + 1} : BlockCell{c + 1, r}};
    } else {
        const float i = 1.0f / s;
        // The centre of a three-cell block lies in its middle cell, so that cell is found first
        // and the others are set on either side.
        c = int(i * p.x);
        r = int(i * p.y);
        if (block.vertical)
            block.cells = {{c, r - 1}, {c, r}, {c, r + 1}};
        else
            block.cells = {{c - 1, r}, {c, r}, {c + 1, r}};
    }
    if (occupy)
        Occupy(index);
    block.centre = ComputeCenter(block);
}

void UnblockMeBoard::Occupy(int index)
{
    // Snapping does not clamp cells to the board, so cells outside it are skipped rather than
    // written past the grid.
    for (const BlockCell& cell : m_blocks[size_t(index)].cells)
        if (cell.column >= 0 && cell.column < m_width && cell.row >= 0 && cell.row < m_height)
            m_cells[cell.column][cell.row].occupant = index;
}

void UnblockMeBoard::Drop()
{
    if (m_held < 0)
        return;
    const int held = m_held;
    SnapBlock(held, true);
    // The index goes to the back of the list, and only if it is absent, so that a block is not
    // listed twice.
    if (std::find(m_resting.begin(), m_resting.end(), held) == m_resting.end())
        m_resting.push_back(held);
    m_held = -1;
}

bool UnblockMeBoard::IsMainOnExit() const
{
    if (m_blocks.empty())
        return false;
    for (const BlockCell& cell : m_blocks.front().cells)
        if (cell.column >= 0 && cell.column < m_width && cell.row >= 0 && cell.row < m_height &&
            m_cells[cell.column][cell.row].value == UnblockMeBoard::BoardCell::kExit)
            return true;
    return false;
}

bool UnblockMeBoard::Slide(int index, int direction, int count)
{
    if (index < 0 || index >= int(m_blocks.size()) || direction < 0 || direction > 3)
        return false;
    static constexpr int kSteps[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    SlidingBlock& block = m_blocks[size_t(index)];
    // The block's own cells are freed first; otherwise its leading cell would find the next one
    // behind it occupied when a step is tested.
    for (const BlockCell& cell : block.cells)
        m_cells[cell.column][cell.row].occupant = -1;
    bool clear = true;
    for (int step = 0; step < count && clear; ++step) {
        // All cells are tested before one is moved, so a blocked step leaves the block whole.
        // Earlier steps stand: with one free cell ahead and a count of 2, the block moves one cell
        // and the result is false.
        for (const BlockCell& cell : block.cells) {
            const int c = cell.column + kSteps[direction][0];
            const int r = cell.row + kSteps[direction][1];
            if (c < 0 || c >= m_width || r < 0 || r >= m_height || !IsPassable(c, r)) {
                clear = false;
                break;
            }
        }
        if (clear)
            for (BlockCell& cell : block.cells) {
                cell.column += kSteps[direction][0];
                cell.row += kSteps[direction][1];
            }
    }
    Occupy(index);
    block.centre = ComputeCenter(block);
    return clear;
}

} // namespace zandor_interactive
