/*
 * Keeps the grid of a sliding puzzle, where code 0 borders cast shadows, 1 is a free cell and the
 * goal's higher codes are atoms. Select marks the free neighbours as arrows, and StartMove slides
 * the selected atom until something blocks it. The grid changes at the start of the slide, while
 * the goal is tested only in FinishMove, which the caller owes after each StartMove. AssembleGoal
 * skips the play and puts the atoms into the goal's shape directly.
 */
#include "game/minigames_board/atomix_board.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace zandor_interactive {

namespace {

// Row and column steps of the four directions.
constexpr int32_t kRowStep[AtomixBoard::kArrowCount] = {-1, 0, 1, 0};
// Read together with kRowStep by index: 0 is up, 1 right, 2 down and 3 left. Arrow indices and
// slide directions use the same order.
constexpr int32_t kColumnStep[AtomixBoard::kArrowCount] = {0, 1, 0, -1};

} // namespace

// Drops the selection, arrows and flags along with the old grid, since their cells refer to it.
// The goal stays as it is.
void AtomixBoard::SetBoard(Grid board)
{
    m_board = std::move(board);
    m_selected = Cell();
    m_arrows.fill(Cell());
    m_moving = false;
    m_solved = false;
}

bool AtomixBoard::Contains(const Cell& cell) const
{
    return cell.row >= 0 && cell.column >= 0 && uint32_t(cell.row) < GetRowCount() &&
           uint32_t(cell.column) < GetColumnCount();
}

bool AtomixBoard::IsFree(int32_t row, int32_t column) const
{
    return GetCode(row, column) == 1;
}

uint32_t AtomixBoard::ShadowMask(int32_t row, int32_t column) const
{
    if (GetCode(row, column) == 0)
        return 0;
    const int32_t last = int32_t(GetRowCount()) - 1;
    const int32_t right = int32_t(GetColumnCount()) - 1;
    uint32_t mask = 0;
    // The edge test comes first, so no code is asked for outside the grid. A cell in the top left
    // corner with other cells to its right and below gets kShadowTop + kShadowLeft.
    if (row == 0 || GetCode(row - 1, column) == 0)
        mask += kShadowTop;
    if (row == last || GetCode(row + 1, column) == 0)
        mask += kShadowBottom;
    if (column == 0 || GetCode(row, column - 1) == 0)
        mask += kShadowLeft;
    if (column == right || GetCode(row, column + 1) == 0)
        mask += kShadowRight;
    return mask;
}

void AtomixBoard::Select(const Cell& cell)
{
    m_selected = cell;
    // A blocked direction keeps an unset cell, so stale arrows must go before the new ones are
    // set. Selecting an unset cell therefore clears everything.
    m_arrows.fill(Cell());
    if (!cell.IsSet())
        return;
    for (int direction = 0; direction < kArrowCount; ++direction) {
        const Cell next{cell.row + kRowStep[direction], cell.column + kColumnStep[direction]};
        if (Contains(next) && IsFree(next.row, next.column))
            m_arrows[size_t(direction)] = next;
    }
}

int AtomixBoard::ArrowOn(const Cell& cell) const
{
    // Blocked arrows are unset cells too, so without this test an unset cell would match one of
    // them.
    if (!cell.IsSet())
        return -1;
    for (int i = 0; i < kArrowCount; ++i)
        if (m_arrows[size_t(i)] == cell)
            return i;
    return -1;
}

AtomixBoard::Cell AtomixBoard::SlideDestination(int direction) const
{
    Cell at = m_selected;
    if (direction < 0 || direction >= kArrowCount || !at.IsSet())
        return at;
    // The first step is taken unchecked: the direction must be one whose arrow is set. From there
    // each next cell is tested before moving on.
    at.row += kRowStep[direction];
    at.column += kColumnStep[direction];
    for (;;) {
        const Cell next{at.row + kRowStep[direction], at.column + kColumnStep[direction]};
        if (!Contains(next) || !IsFree(next.row, next.column))
            return at;
        at = next;
    }
}

AtomixBoard::Slide AtomixBoard::StartMove(int direction)
{
    // Needs a selected atom. The old cell is freed before the new one is written, so if both are
    // the same cell the atom survives.
    Slide slide;
    slide.from = m_selected;
    slide.to = SlideDestination(direction);
    const int32_t code = GetCode(slide.from.row, slide.from.column);
    m_board[size_t(slide.from.row)][size_t(slide.from.column)] = 1;
    m_board[size_t(slide.to.row)][size_t(slide.to.column)] = code;
    // One step more than the distance: a slide over 3 cells lasts 4 * kStepMs.
    slide.durationMs = kStepMs * uint32_t(std::abs(slide.from.row - slide.to.row) +
                                          std::abs(slide.from.column - slide.to.column) + 1);
    Select(Cell());
    m_moving = true;
    return slide;
}

bool AtomixBoard::FinishMove()
{
    m_moving = false;
    // Once set, m_solved is not taken back here by a later move that breaks the shape.
    if (MatchesGoal())
        m_solved = true;
    return m_solved;
}

bool AtomixBoard::MatchesGoal() const
{
    if (m_goal.empty() || m_goal.front().empty())
        return false;
    // The goal's top left code is the anchor. Every board cell holding it must carry the whole
    // goal, so one anchor out of place fails the board, and a board without an anchor does not
    // match.
    const int32_t anchor = m_goal[0][0];
    bool found = false;
    for (uint32_t r = 0; r < GetRowCount(); ++r)
        for (uint32_t c = 0; c < GetColumnCount(); ++c) {
            if (m_board[r][c] != anchor)
                continue;
            found = true;
            for (size_t i = 0; i < m_goal.size(); ++i)
                for (size_t j = 0; j < m_goal[i].size(); ++j) {
                    if (r + i >= GetRowCount() || c + j >= GetColumnCount())
                        return false;
                    const int32_t want = m_goal[i][j];
                    // Goal codes 0 and 1 accept whatever lies on the board.
                    if (m_board[r + i][c + j] != want && uint32_t(want) > 1)
                        return false;
                }
        }
    return found;
}

bool AtomixBoard::AssembleGoal()
{
    // Where each atom the goal names stands now.
    std::map<int32_t, Cell> atoms;
    for (const Row& row : m_goal)
        for (int32_t code : row)
            if (code > 1)
                atoms[code] = Cell();
    if (atoms.empty())
        return false;
    for (uint32_t r = 0; r < GetRowCount(); ++r)
        for (uint32_t c = 0; c < GetColumnCount(); ++c) {
            const auto atom = atoms.find(m_board[r][c]);
            if (atom != atoms.end())
                atom->second = Cell{int32_t(r), int32_t(c)};
        }
    // Gives up before the grid is touched if the goal names an atom that the board lacks.
    for (const auto& [code, cell] : atoms)
        if (!cell.IsSet())
            return false;

    const auto fitsAt = [&](uint32_t r, uint32_t c) {
        for (size_t i = 0; i < m_goal.size(); ++i)
            for (size_t j = 0; j < m_goal[i].size(); ++j) {
                if (m_goal[i][j] <= 1)
                    continue;
                if (r + i >= GetRowCount() || c + j >= GetColumnCount())
                    return false;
                const int32_t under = m_board[r + i][c + j];
                // A cell held by one of the goal's own atoms counts as free, because all of them
                // are lifted before any is placed.
                if (under != 1 && atoms.count(under) == 0)
                    return false;
            }
        return true;
    };
    const auto travel = [&](uint32_t r, uint32_t c) {
        int32_t sum = 0;
        for (size_t i = 0; i < m_goal.size(); ++i)
            for (size_t j = 0; j < m_goal[i].size(); ++j)
                if (m_goal[i][j] > 1) {
                    const Cell& from = atoms[m_goal[i][j]];
                    // Distance in rows plus columns, ignoring obstacles: an atom going from (4,1)
                    // to (2,3) adds 2 + 2 = 4.
                    sum += std::abs(from.row - int32_t(r + i)) + std::abs(from.column - int32_t(c + j));
                }
        return sum;
    };
    Cell best;
    int32_t least = std::numeric_limits<int32_t>::max();
    // Looks for the placement with the least total travel. The strict comparison keeps the first
    // one found on a tie, the topmost and then the leftmost.
    for (uint32_t r = 0; r < GetRowCount(); ++r)
        for (uint32_t c = 0; c < GetColumnCount(); ++c)
            if (fitsAt(r, c) && travel(r, c) < least) {
                least = travel(r, c);
                best = Cell{int32_t(r), int32_t(c)};
            }
    if (!best.IsSet())
        return false;

    // All old cells are freed before any atom is placed, since one atom's old cell may be
    // another's new one and would be wiped afterwards.
    for (const auto& [code, cell] : atoms)
        m_board[size_t(cell.row)][size_t(cell.column)] = 1;
    for (size_t i = 0; i < m_goal.size(); ++i)
        for (size_t j = 0; j < m_goal[i].size(); ++j)
            if (m_goal[i][j] > 1)
                m_board[size_t(best.row) + i][size_t(best.column) + j] = m_goal[i][j];
    Select(Cell());
    m_solved = MatchesGoal();
    // True says that the atoms were placed; whether the board counts as solved is left to
    // MatchesGoal.
    return true;
}

AtomixBoard::Cell AtomixBoard::DragTarget(float dx, float dy, float halfStep) const
{
    if (!m_selected.IsSet())
        return Cell();
    const bool alongX = std::fabs(dx) >= halfStep;
    const bool alongY = std::fabs(dy) >= halfStep;
    if (!alongX && !alongY)
        return Cell();
    // Positive offsets lead to the smaller row or column: with halfStep 20, dx -25 and dy 5 give
    // the next column in the same row. If both offsets reach halfStep the target is the diagonal
    // neighbour, which never carries an arrow.
    const Cell target{m_selected.row + (alongY ? (dy > 0.0f ? -1 : 1) : 0),
                      m_selected.column + (alongX ? (dx > 0.0f ? -1 : 1) : 0)};
    return Contains(target) ? target : Cell();
}

} // namespace zandor_interactive
