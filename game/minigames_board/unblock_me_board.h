#pragma once

#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <vector>

namespace zandor_interactive {

class VisualItemSet;

struct BlockCell
{
    int column = 0;
    int row = 0;
    bool operator==(const BlockCell& other) const { return column == other.column && row == other.row; }
};

// A block two or three cells long, across a row or down a column. Its cells
// are its place on the board; its centre is where it is drawn, which
// follows the mouse while it is held and stands on its cells otherwise.
struct SlidingBlock
{
    uint32_t length = 0;
    bool vertical = false;
    std::vector<BlockCell> cells;
    QL50::TVec2 centre;
    // The picture; the surface's item manager owns it.
    VisualItemSet* set = nullptr;
};

// One step of the stored solution.
struct SolutionStep
{
    int piece = 999;
    // 0 up, 1 left, 2 down, 3 right.
    int direction = 999;
    int count = 999;
};

// The range the held block's centre may take, in screen pixels.
struct DragLimits
{
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// The rules of the sliding-block puzzle: the board's cells, the blocks, the
// one being dragged, where it may go and where it snaps. Blocks move only
// along their axis and stop at other blocks, walls and the edge; exits stop
// nothing, and the main block on one solves the puzzle. Screen positions
// take the board's place on its surface and the surface's own corner.
class UnblockMeBoard
{
public:
    // A cell of the sliding-block board: the block resting on it and the value
    // the layout gave it.
    struct BoardCell
    {
        // Values of the layout.
        static constexpr int kFree = 0;
        static constexpr int kMainBlock = 99;
        static constexpr int kExit = -1;
        static constexpr int kWall = -2;

        // The index of the block resting there; -1 for none, also under the
        // held block.
        int occupant = -1;
        int value = kFree;
    };

    static constexpr int kMostColumns = 10;
    static constexpr int kMostRows = 10;
    // Where a dragged block's centre may go on the screen, whatever the
    // board's place.
    static constexpr float kTargetLeft = 170.0f;
    static constexpr float kTargetRight = 854.0f;
    static constexpr float kTargetTop = 85.0f;
    static constexpr float kTargetBottom = 530.0f;

    // Sizes in cells (1..10 each, checked by the caller) and the cell edge.
    void SetGeometry(int width, int height, int squareSize, const QL50::TVec2& boardPosition,
                     const QL50::TVec2& topLeft);
    void SetValue(int column, int row, int value);
    int GetValue(int column, int row) const { return m_cells[column][row].value; }
    int GetOccupant(int column, int row) const { return m_cells[column][row].occupant; }

    // Drops every block; the values stay.
    void Clear();
    // Blocks 0 (the main one, cells of 99) to `numbered` (cells of their
    // number) at the starting layout, all resting in number order. A block
    // of fewer than two cells is fatal, naming the surface; more than three
    // is fatal "This branch should never be reached!".
    void BuildBlocks(int numbered, const char* surfaceName);

    QL50::TVec2 CellCentre(int column, int row) const;
    // Fatal "This branch should never be reached!" for a length other than
    // 2 or 3.
    QL50::TVec2 ComputeCenter(const SlidingBlock& block) const;
    DragLimits ComputeDragLimits(const SlidingBlock& block) const;

    // Takes the block off its cells to drag it.
    void Pick(int index);
    // The drag toward the point (the mouse plus the grab offset): clamped to
    // the screen's target range, held on the block's axis, stopped at the
    // limits, where the block takes the cells it reached. Whether it moved
    // freely.
    bool DragHeld(const QL50::TVec2& target);
    // The block to the nearest whole-cell place; a centre exactly between
    // two places goes right or down. With occupy, it rests on those cells.
    void SnapBlock(int index, bool occupy);
    // The held block snaps onto its cells and rests again.
    void Drop();
    // Forgets the held block without placing it.
    void ForgetHeld() { m_held = -1; }
    // Whether a cell of the main block lies on an exit.
    bool IsMainOnExit() const;
    // Moves the block's cells by whole cells, as a replay step does; false
    // when a cell on the way is off the board, a wall or another block's.
    bool Slide(int index, int direction, int count);

    int GetHeld() const { return m_held; }
    const DragLimits& GetLimits() const { return m_limits; }
    std::vector<SlidingBlock>& GetBlocks() { return m_blocks; }
    const std::vector<SlidingBlock>& GetBlocks() const { return m_blocks; }
    const std::list<int>& GetResting() const { return m_resting; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetSquareSize() const { return m_squareSize; }

private:
    void Occupy(int index);
    bool IsPassable(int column, int row) const;

    BoardCell m_cells[kMostColumns][kMostRows];
    std::vector<SlidingBlock> m_blocks;
    std::list<int> m_resting;
    int m_held = -1;
    DragLimits m_limits;
    int m_width = 10;
    int m_height = 10;
    int m_squareSize = 50;
    QL50::TVec2 m_boardPosition;
    QL50::TVec2 m_topLeft;
};

} // namespace zandor_interactive
