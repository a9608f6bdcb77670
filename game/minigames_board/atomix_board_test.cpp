#include "game/minigames_board/atomix_board.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using Cell = AtomixBoard::Cell;
using Grid = AtomixBoard::Grid;

AtomixBoard Board(Grid board, Grid goal = {{2}})
{
    AtomixBoard atoms;
    atoms.SetBoard(std::move(board));
    atoms.SetGoal(std::move(goal));
    return atoms;
}

TEST(AtomixBoardTest, AnAtomSlidesUntilAWallAnotherAtomOrTheEdgeStopsIt)
{
    // Atom 0 at (1, 1); a wall at (1, 4), atom 1 at (3, 1).
    const Grid grid = {
        {1, 1, 1, 1, 1},
        {1, 2, 1, 1, 0},
        {1, 1, 1, 1, 1},
        {1, 3, 1, 1, 1},
    };
    const struct
    {
        int direction;
        Cell to;
        uint32_t ms;
    } cases[] = {
        {0, {0, 1}, 200}, // up to the edge: one cell
        {1, {1, 3}, 300}, // right until the wall
        {2, {2, 1}, 200}, // down onto the cell above the other atom
        {3, {1, 0}, 200}, // left to the edge
    };
    for (const auto& c : cases) {
        AtomixBoard atoms = Board(grid);
        atoms.Select({1, 1});
        EXPECT_EQ(atoms.SlideDestination(c.direction), c.to) << c.direction;
        const AtomixBoard::Slide slide = atoms.StartMove(c.direction);
        EXPECT_EQ(slide.to, c.to);
        EXPECT_EQ(slide.durationMs, c.ms) << c.direction;
        // The board is final before the picture moves.
        EXPECT_EQ(atoms.GetCode(c.to.row, c.to.column), 2);
        EXPECT_EQ(atoms.GetCode(1, 1), 1);
        EXPECT_TRUE(atoms.IsMoving());
        EXPECT_FALSE(atoms.GetSelected().IsSet());
    }
    AtomixBoard far = Board({{2, 1, 1, 1, 1}});
    far.Select({0, 0});
    EXPECT_EQ(far.StartMove(1).durationMs, 500u);
}

TEST(AtomixBoardTest, ArrowsStandOnlyOnFreeNeighbours)
{
    AtomixBoard atoms = Board({
        {0, 1, 1},
        {3, 2, 1},
        {1, 1, 1},
    });
    atoms.Select({1, 1});
    EXPECT_EQ(atoms.GetArrow(0), (Cell{0, 1}));
    EXPECT_EQ(atoms.GetArrow(1), (Cell{1, 2}));
    EXPECT_EQ(atoms.GetArrow(2), (Cell{2, 1}));
    // An atom on the left gets none.
    EXPECT_FALSE(atoms.GetArrow(3).IsSet());
    EXPECT_EQ(atoms.ArrowOn({1, 2}), 1);
    EXPECT_EQ(atoms.ArrowOn({2, 2}), -1);

    // At the edge there is no arrow beyond it.
    atoms.Select({1, 0});
    EXPECT_FALSE(atoms.GetArrow(3).IsSet());
    EXPECT_FALSE(atoms.GetArrow(0).IsSet());
    EXPECT_EQ(atoms.GetArrow(2), (Cell{2, 0}));
    atoms.Select(Cell());
    for (int i = 0; i < AtomixBoard::kArrowCount; ++i)
        EXPECT_FALSE(atoms.GetArrow(i).IsSet());
}

TEST(AtomixBoardTest, TheGoalMustStandWhollyOnTheBoardAtEveryAnchor)
{
    const struct
    {
        const char* what;
        Grid board;
        Grid goal;
        bool solved;
    } cases[] = {
        {"molecule in place", {{1, 2, 3}, {1, 1, 4}}, {{2, 3}, {0, 4}}, true},
        {"one atom wrong", {{1, 2, 3}, {1, 4, 1}}, {{2, 3}, {0, 4}}, false},
        {"wildcards sticking out", {{1, 1, 2}}, {{2, 1}}, false},
        {"wildcards in a lower row sticking out", {{1, 2}, {1, 1}}, {{2}, {1}, {0}}, false},
        {"no anchor", {{1, 1}, {1, 1}}, {{2}}, false},
        {"anchor 1 fitting at every free cell", {{2, 2}, {1, 1}}, {{1}}, true},
        {"anchor 1 not fitting at one", {{1, 2}, {1, 1}}, {{1, 2}}, false},
        {"anchor 0 on a board without walls", {{1, 1}}, {{0}}, false},
        {"anchor 0 at a wall", {{0, 2}}, {{0, 2}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Board(c.board, c.goal).MatchesGoal(), c.solved) << c.what;
}

TEST(AtomixBoardTest, ABoardShowingTheGoalIsSolvedOnlyWhenAMoveEnds)
{
    AtomixBoard atoms = Board({{2, 1, 3}}, {{2}});
    EXPECT_FALSE(atoms.IsSolved());
    atoms.Select({0, 2});
    atoms.StartMove(3);
    EXPECT_FALSE(atoms.IsSolved());
    EXPECT_TRUE(atoms.FinishMove());
    EXPECT_TRUE(atoms.IsSolved());
    EXPECT_FALSE(atoms.IsMoving());
}

TEST(AtomixBoardTest, ShadowMasksNameTheSidesFacingWallsOrTheEdge)
{
    const AtomixBoard atoms = Board({
        {1, 1, 1},
        {1, 2, 0},
        {0, 1, 1},
    });
    const struct
    {
        Cell cell;
        uint32_t mask;
    } cases[] = {
        {{0, 0}, 20},  // top and left edge, floor right and below
        {{0, 2}, 164}, // top, right edge, wall below
        {{1, 1}, 32},  // an atom is no wall; the wall on its right is
        {{1, 2}, 0},   // a wall has none
        {{2, 1}, 144}, // bottom edge, wall on the left
        {{1, 0}, 128 + 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atoms.ShadowMask(c.cell.row, c.cell.column), c.mask) << c.cell.row << "," << c.cell.column;
}

TEST(AtomixBoardTest, ADragPointsOneCellAlongTheOneAxisItLeansOn)
{
    AtomixBoard atoms = Board({{1, 1, 1}, {1, 2, 1}, {1, 1, 1}});
    EXPECT_FALSE(atoms.DragTarget(30.0f, 0.0f, 26.0f).IsSet());
    atoms.Select({1, 1});
    const struct
    {
        float dx, dy;
        Cell target;
    } cases[] = {
        {26.0f, 0.0f, {1, 0}},   // pointer left of the marker
        {-26.0f, 25.0f, {1, 2}}, // right
        {0.0f, 40.0f, {0, 1}},   // above
        {10.0f, -26.0f, {2, 1}}, // below
        {25.9f, -25.9f, {}},     // not far enough
        {26.0f, 26.0f, {0, 0}},  // diagonal: no arrow stands there
    };
    for (const auto& c : cases)
        EXPECT_EQ(atoms.DragTarget(c.dx, c.dy, 26.0f), c.target) << c.dx << "," << c.dy;
    EXPECT_EQ(atoms.ArrowOn(atoms.DragTarget(26.0f, 26.0f, 26.0f)), -1);
    atoms.Select({0, 0});
    EXPECT_FALSE(atoms.DragTarget(0.0f, 30.0f, 26.0f).IsSet());
}

// A skipped board shows its molecule: the goal's atoms lifted into the
// pattern where it fits nearest to them, walls and other atoms left alone.
TEST(AtomixBoardTest, AssemblingTheGoalPutsItsAtomsWhereThePatternFitsNearest)
{
    const struct
    {
        const char* what;
        Grid board;
        Grid goal;
        bool assembled;
        Grid after;
    } cases[] = {
        {"the sample's tray: the two swapped in the bottom row",
         {{1, 1, 1, 1, 0}, {3, 1, 1, 1, 2}},
         {{2, 3}},
         true,
         {{1, 1, 1, 1, 0}, {2, 3, 1, 1, 1}}},
        {"a wall and a third atom keep their cells",
         {{2, 0, 4, 1}, {1, 1, 1, 3}},
         {{2, 3}},
         true,
         {{1, 0, 4, 1}, {2, 3, 1, 1}}},
        {"wildcards in the pattern may lie on walls",
         {{2, 0, 1}, {1, 1, 3}},
         {{2, 0}, {0, 3}},
         true,
         {{2, 0, 1}, {1, 3, 1}}},
        {"no place wide enough", {{2, 0, 3}}, {{2, 3}}, false, {{2, 0, 3}}},
        {"an atom of the goal missing", {{2, 1, 1}}, {{2, 3}}, false, {{2, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AtomixBoard atoms = Board(c.board, c.goal);
        atoms.Select({0, 0});
        EXPECT_EQ(atoms.AssembleGoal(), c.assembled);
        EXPECT_EQ(atoms.GetBoard(), c.after);
        EXPECT_EQ(atoms.MatchesGoal(), c.assembled);
        EXPECT_EQ(atoms.IsSolved(), c.assembled);
        EXPECT_EQ(atoms.GetSelected().IsSet(), !c.assembled) << "the selection kept";
    }
}

} // namespace
} // namespace zandor_interactive
