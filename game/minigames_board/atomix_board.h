#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zandor_interactive {

// The rules of the sliding-atom puzzle, without pictures: a board of cell
// codes (0 wall, 1 free floor, k + 2 atom k), the goal pattern (0 and 1
// match anything), the selected atom with its arrows, and the slide that an
// arrow starts. The board is final when a slide starts; the surface animates
// it and tells the board when the picture has arrived.
class AtomixBoard
{
public:
    using Row = std::vector<int32_t>;
    using Grid = std::vector<Row>;

    // Arrows, by the direction they push: 0 up, 1 right, 2 down, 3 left.
    static constexpr int kArrowCount = 4;
    static constexpr uint32_t kStepMs = 100;
    // Shadow mask bits of the sides that face a wall or the board's edge.
    static constexpr uint32_t kShadowTop = 4;
    static constexpr uint32_t kShadowLeft = 16;
    static constexpr uint32_t kShadowRight = 32;
    static constexpr uint32_t kShadowBottom = 128;

    struct Cell
    {
        int32_t row = -1;
        int32_t column = -1;
        bool operator==(const Cell& o) const { return row == o.row && column == o.column; }
        bool operator!=(const Cell& o) const { return !(*this == o); }
        bool IsSet() const { return row >= 0; }
    };

    struct Slide
    {
        Cell from;
        Cell to;
        uint32_t durationMs = 0;
    };

    // Every row must be as long as the first; the surface checks the content.
    void SetBoard(Grid board);
    void SetGoal(Grid goal) { m_goal = std::move(goal); }

    uint32_t GetRowCount() const { return uint32_t(m_board.size()); }
    uint32_t GetColumnCount() const { return m_board.empty() ? 0 : uint32_t(m_board.front().size()); }
    int32_t GetCode(int32_t row, int32_t column) const { return m_board[size_t(row)][size_t(column)]; }
    bool Contains(const Cell& cell) const;
    const Grid& GetBoard() const { return m_board; }

    // The sides of a floor cell that face a wall (code 0) or the edge; 0 for
    // a wall.
    uint32_t ShadowMask(int32_t row, int32_t column) const;

    // Selects the cell, or nothing for row -1, and shows an arrow on each
    // free neighbour.
    void Select(const Cell& cell);
    const Cell& GetSelected() const { return m_selected; }
    // Where arrow i stands; unset while it is hidden.
    const Cell& GetArrow(int index) const { return m_arrows[size_t(index)]; }
    // The first shown arrow on the cell, -1 for none.
    int ArrowOn(const Cell& cell) const;

    // Where the selected atom stops when pushed that way: it slides while
    // the next cell is free floor and the board goes on.
    Cell SlideDestination(int direction) const;
    // Moves the selected atom's code to its destination and clears the
    // selection; the move runs until FinishMove.
    Slide StartMove(int direction);
    // The picture has arrived: true when the board now shows the goal, after
    // which the board is solved for good.
    bool FinishMove();
    bool IsMoving() const { return m_moving; }
    bool IsSolved() const { return m_solved; }

    // Whether the goal stands at every cell holding its first code; false
    // when no cell holds it. A goal row that would stick out of the board
    // fails, wildcards or not.
    bool MatchesGoal() const;

    // Lifts the goal's atoms into the goal's pattern where it fits (its atom
    // cells on floor or on the goal's own atoms) and they travel least, and
    // clears the selection: what a skipped board shows. False, with the
    // board unchanged, where the pattern fits nowhere or an atom it names is
    // not on the board.
    bool AssembleGoal();

    // The cell a drag points to from the selected cell: one step along each
    // axis on which the pointer lies at least half a drag step away from the
    // marker (d = marker - pointer); unset without a selection, a step or a
    // cell there.
    Cell DragTarget(float dx, float dy, float halfStep) const;

private:
    bool IsFree(int32_t row, int32_t column) const;

    Grid m_board;
    Grid m_goal;
    Cell m_selected;
    std::array<Cell, kArrowCount> m_arrows{};
    bool m_moving = false;
    bool m_solved = false;
};

} // namespace zandor_interactive
