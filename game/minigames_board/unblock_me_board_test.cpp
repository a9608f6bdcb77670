/*
 * Checks the board's rules on small layouts written as rows of numbers, with W, E and M for walls,
 * exits and the main block. Build loads a layout into the fixture's board, and each test then
 * reads blocks, limits, cells or occupants through the public methods. The expected pixel values
 * follow from the cell centres given above the fixture. Fatal errors are made to throw for the
 * length of each test, so their messages can be compared.
 */
#include "game/minigames_board/unblock_me_board.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TVec2;
using Rows = std::vector<std::vector<int>>;

constexpr int W = UnblockMeBoard::BoardCell::kWall;
constexpr int E = UnblockMeBoard::BoardCell::kExit;
constexpr int M = UnblockMeBoard::BoardCell::kMainBlock;

// Cells of 50 pixels from (128, 58): the centre of cell (c, r) is
// (153 + 50c, 83 + 50r).
class UnblockMeBoardTest : public ::testing::Test
{
protected:
    void SetUp() override { test::ThrowOnFatalErrors(); }
    void TearDown() override { test::EndOnFatalErrors(); }

    void Build(const Rows& rows, int numbered)
    {
        // The geometry comes first because Clear and BuildBlocks visit only the cells inside it.
        // The first row sets the width for the whole layout.
        board.SetGeometry(int(rows[0].size()), int(rows.size()), 50, TVec2(128.0f, 58.0f), TVec2(0.0f, 0.0f));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                board.SetValue(int(c), int(r), rows[r][c]);
        board.Clear();
        board.BuildBlocks(numbered, "ub_test");
    }

    std::vector<BlockCell> CellsOf(int index) const { return board.GetBlocks()[size_t(index)].cells; }

    UnblockMeBoard board;
};

TEST_F(UnblockMeBoardTest, BlocksAreFoundByTheirNumbersAndLieAlongTheirCells)
{
    Build({{1, 0, 0, 0}, {1, M, M, E}, {1, 0, 2, 2}, {0, 0, 0, 0}}, 2);
    ASSERT_EQ(board.GetBlocks().size(), 3u);
    EXPECT_FALSE(board.GetBlocks()[0].vertical);
    // The main block's cells are centred at 203 and 253, whose mean is 228. Block 1 has three
    // cells, so its centre is that of its middle cell, (0, 1).
    EXPECT_EQ(board.GetBlocks()[0].centre.x, 228.0f);
    EXPECT_EQ(board.GetBlocks()[0].centre.y, 133.0f);
    EXPECT_TRUE(board.GetBlocks()[1].vertical);
    EXPECT_EQ(board.GetBlocks()[1].length, 3u);
    EXPECT_EQ(board.GetBlocks()[1].centre.x, 153.0f);
    EXPECT_EQ(board.GetBlocks()[1].centre.y, 133.0f);
    EXPECT_EQ(board.GetOccupant(3, 2), 2);
    EXPECT_EQ((std::list<int>{0, 1, 2}), board.GetResting());
}

TEST_F(UnblockMeBoardTest, LimitsStopAtBlocksWallsAndTheEdgeButNotAtExits)
{
    struct Case
    {
        const char* what;
        std::vector<int> row;
        float left;
        float right;
    };
    // The main block on cells 2 and 3 of a row of six.
    const Case cases[] = {
        {"free to both edges", {0, 0, M, M, 0, 0}, 178.0f, 378.0f},
        {"an exit is free", {E, 0, M, M, 0, E}, 178.0f, 378.0f},
        {"a wall on the left", {W, 0, M, M, 0, 0}, 228.0f, 378.0f},
        {"a block on the right", {0, 0, M, M, 1, 1}, 178.0f, 278.0f},
        {"held in place", {0, W, M, M, 1, 1}, 278.0f, 278.0f},
    };
    for (const Case& c : cases) {
        // Block 1 is asked for only where the row holds it, because a numbered block without cells
        // is fatal.
        Build({{0, 0, 0, 0, 0, 0}, c.row}, c.row[4] == 1 ? 1 : 0);
        const DragLimits limits = board.ComputeDragLimits(board.GetBlocks()[0]);
        EXPECT_EQ(limits.left, c.left) << c.what;
        EXPECT_EQ(limits.right, c.right) << c.what;
    }
    // A block of three down a column keeps a whole cell from its ends.
    Build({{0, 1}, {0, 1}, {0, 1}, {0, 0}, {M, M}}, 1);
    // Rows 0 to 3 are open to the block, with end centres 83 and 233; one cell of 50 inward gives
    // 133 and 183.
    const DragLimits down = board.ComputeDragLimits(board.GetBlocks()[1]);
    EXPECT_EQ(down.top, 133.0f);
    EXPECT_EQ(down.bottom, 183.0f);
}

TEST_F(UnblockMeBoardTest, ABlockSnapsToTheNearestCellsAndAHalfCellTieGoesRightOrDown)
{
    Build(
        {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, {M, M, 0, 0, 0, 1}, {0, 2, 2, 2, 0, 0}, {0, 0, 0, 0, 0, 0}},
        2);
    struct Case
    {
        int block;
        TVec2 centre;
        std::vector<BlockCell> cells;
    };
    // For the main block, 252 is 124 from the board's left edge and stays in column 1, while 253
    // is 125 and moves to column 2. The three-cell blocks turn over at 158 down and 228 across,
    // both 100 from the edge.
    const Case cases[] = {
        {0, {228.0f, 183.0f}, {{1, 2}, {2, 2}}},         {0, {252.0f, 190.0f}, {{1, 2}, {2, 2}}},
        {0, {253.0f, 183.0f}, {{2, 2}, {3, 2}}},         {1, {403.0f, 132.0f}, {{5, 0}, {5, 1}, {5, 2}}},
        {1, {403.0f, 158.0f}, {{5, 1}, {5, 2}, {5, 3}}}, {2, {227.0f, 233.0f}, {{0, 3}, {1, 3}, {2, 3}}},
        {2, {228.0f, 233.0f}, {{1, 3}, {2, 3}, {3, 3}}},
    };
    for (const Case& c : cases) {
        board.GetBlocks()[size_t(c.block)].centre = c.centre;
        // Without occupying, the cases leave the grid alone, and each sets the centre it starts
        // from.
        board.SnapBlock(c.block, false);
        EXPECT_EQ(CellsOf(c.block), c.cells) << c.block << " at " << c.centre.x << ", " << c.centre.y;
    }
}

TEST_F(UnblockMeBoardTest, DraggingPastALimitStopsOnItWithTheCellsThereAndDraggingBackMovesAgain)
{
    Build({{0, 0, 0, 0, 0, 0}, {0, M, M, 0, 1, 1}}, 1);
    board.Pick(0);
    EXPECT_EQ(board.GetOccupant(1, 1), -1);
    // The point is first cut to 854 and then to the right limit: the last free column is 3,
    // centred at 303, less 25 gives 278.
    EXPECT_FALSE(board.DragHeld(TVec2(900.0f, 500.0f)));
    const SlidingBlock& main = board.GetBlocks()[0];
    EXPECT_EQ(main.centre.x, 278.0f);
    EXPECT_EQ(main.centre.y, 133.0f) << "held on its row";
    EXPECT_EQ(CellsOf(0), (std::vector<BlockCell>{{2, 1}, {3, 1}}));
    EXPECT_EQ(board.GetOccupant(3, 1), -1) << "a held block rests nowhere";
    EXPECT_TRUE(board.DragHeld(TVec2(240.0f, 133.0f)));
    EXPECT_EQ(main.centre.x, 240.0f);
    // The screen's range wins over the board's: nothing left of 170.
    EXPECT_FALSE(board.DragHeld(TVec2(0.0f, 133.0f)));
    // 0 is raised to 170, which is still below the left limit of 178, so the block stops there on
    // columns 0 and 1.
    EXPECT_EQ(main.centre.x, 178.0f);
    board.Drop();
    EXPECT_EQ(board.GetHeld(), -1);
    EXPECT_EQ(board.GetOccupant(0, 1), 0);
    // Pick left only block 1 in the list, so the dropped block now follows it.
    EXPECT_EQ(board.GetResting().back(), 0);
}

TEST_F(UnblockMeBoardTest, OnlyTheMainBlockOnAnExitSolves)
{
    Build({{M, M, 0, E}, {1, 1, 0, E}}, 1);
    EXPECT_FALSE(board.IsMainOnExit());
    // Block 1 ends on columns 2 and 3 of its row, over that row's exit.
    EXPECT_TRUE(board.Slide(1, 3, 2));
    EXPECT_FALSE(board.IsMainOnExit()) << "another block may cross an exit";
    EXPECT_TRUE(board.Slide(0, 3, 1));
    EXPECT_FALSE(board.IsMainOnExit());
    EXPECT_TRUE(board.Slide(0, 3, 1));
    EXPECT_TRUE(board.IsMainOnExit()) << "one cell on the exit is enough";
    EXPECT_FALSE(board.Slide(0, 3, 1)) << "the edge stops a slide";
}

TEST_F(UnblockMeBoardTest, BlocksOfOneCellOrOfMoreThanThreeAreFatal)
{
    EXPECT_EQ(test::FatalMessageOf([&] {
                  Build({{M, M, 0, 1}}, 1);
              }),
              "Unblock-me surface ub_test: block 1 has 1 cell(s) in \"layout\", two or three needed");
    EXPECT_EQ(test::FatalMessageOf([&] {
                  // Four cells pass the check for too few and fail when the centre is computed,
                  // hence the other message.
                  Build({{M, M, M, M}}, 0);
              }),
              "This branch should never be reached!");
}

} // namespace
} // namespace zandor_interactive
