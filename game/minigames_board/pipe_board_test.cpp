/*
 * Exercises the pipe board without pictures: which kind a draw picks, how a path is searched and
 * taken back, how decoys fill the grid, how pieces turn and where the water runs. Tests either lay
 * pieces by hand with LayPiece, to get an exact layout, or generate boards over a range of seeds
 * and check properties that must hold whatever was drawn. The fixture's one board is reused within
 * a test, so the seeded loops reseed, clear and set the level before generating again. Passing
 * nullptr as the picture hook keeps surfaces and animations out of it.
 */
#include "game/minigames_board/pipe_board.h"

#include "game/core/fatal_test_support.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::MersenneTwister;

// The thresholds keep the defaults of PipeLevel unless a test overwrites them. The output may lie
// off the grid, and hand-laid boards use (5, 5) simply to keep it out of the way.
PipeLevel Level(int width, int height, PipeCell input, int side, PipeCell output, int difficulty = 0)
{
    PipeLevel level;
    level.gridWidth = width;
    level.gridHeight = height;
    level.startX = 100;
    level.startY = 80;
    level.input = input;
    level.inputSide = side;
    level.output = output;
    level.difficulty = difficulty;
    return level;
}

class PipeBoardTest : public ::testing::Test
{
protected:
    void SetUp() override { test::ThrowOnFatalErrors(); }
    void TearDown() override { test::EndOnFatalErrors(); }

    // Scrambles count up 0, 1, 2, 3, 0, ...
    MersenneTwister random;
    int scrambles = 0;
    // The board keeps a reference to the generator, so random has to be declared before it. The
    // counting source makes scrambles predictable and leaves the generator's sequence alone.
    PipeBoard board{random, [this] { return scrambles++ % 4; }};
};

TEST_F(PipeBoardTest, DrawsPickTheFirstKindWhoseBoundLiesAbove)
{
    // With the default bounds 0.1, 0.2, 0.3, 0.4, 0.6 and 0.8, a draw of 0.5 passes the fourth
    // bound and stops below the fifth, giving the small J corner. The last case sits exactly on a
    // bound: 0.8 is not below 0.8, so it falls through to the straight piece.
    const std::pair<float, int> cases[] = {
        {0.05f, PipeKind::BigJCorner}, {0.15f, PipeKind::BigLCorner},  {0.25f, PipeKind::ZCurve},
        {0.35f, PipeKind::SCurve},     {0.5f, PipeKind::SmallJCorner}, {0.7f, PipeKind::SmallLCorner},
        {0.9f, PipeKind::Straight},    {0.8f, PipeKind::Straight},
    };
    for (const auto& [draw, kind] : cases)
        EXPECT_EQ(board.KindForDraw(draw), kind) << draw;
}

TEST_F(PipeBoardTest, AKindThatDoesNotFitFallsBackToTheNextLowerWrappingToStraight)
{
    // Every draw asks for a big J corner, which a one-row board has no room
    // for: the step goes down past the first kind to the straight piece,
    // making no 2x2 piece on the way.
    PipeLevel level = Level(3, 1, {0, 0}, PipeSide::Left, {3, 0});
    // Draws are below 1, so the first bound already catches them and the big J corner is asked for
    // at each step.
    for (float& bound : level.thresholds)
        bound = 1.0f;
    board.SetLevel(level);
    ASSERT_TRUE(board.GenerateLevel());
    ASSERT_EQ(board.GetPath().size(), 3u);
    for (PipePiece* piece : board.GetPath()) {
        EXPECT_EQ(piece->kind, PipeKind::Straight);
        EXPECT_EQ(piece->size, 1);
    }
    // A kind skipped for lack of room is not a dead end; only a piece that was laid and taken back
    // counts.
    EXPECT_EQ(board.GetDeadEndCount(), 0u);
}

TEST_F(PipeBoardTest, AStepFailsAtACellOffTheGridOrTaken)
{
    // In turn: a free cell, the same cell now taken, a column past the right edge, and a 2x2 piece
    // that would stick out.
    board.SetLevel(Level(2, 2, {0, 0}, PipeSide::Top, {5, 5}));
    ASSERT_NE(board.LayPiece(PipeKind::Straight, 0, 0, PipeSide::Top), nullptr);
    EXPECT_EQ(board.LayPiece(PipeKind::Straight, 0, 0, PipeSide::Top), nullptr);
    EXPECT_EQ(board.LayPiece(PipeKind::Straight, 2, 0, PipeSide::Top), nullptr);
    // A 2x2 piece entered at the bottom-right cell from the top would need
    // the column to its right.
    EXPECT_EQ(board.LayPiece(PipeKind::BigLCorner, 1, 0, PipeSide::Top), nullptr);
    EXPECT_EQ(board.PlaceNextPiece(), nullptr);
}

TEST_F(PipeBoardTest, AnOutletJustOffTheGridIsReachedByTheLastPiece)
{
    // Column 5 is one past the last column, 4, so the last piece has to leave through the right
    // side of (4, 3).
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        random.Seed(seed);
        board.Clear();
        board.SetLevel(Level(5, 4, {0, 0}, PipeSide::Top, {5, 3}));
        ASSERT_TRUE(board.GenerateLevel()) << seed;
        const PipePiece* last = board.GetPath().back();
        EXPECT_EQ(NeighbourCell(last->exit.x, last->exit.y, last->exitSide), (PipeCell{5, 3})) << seed;
        EXPECT_FALSE(board.IsInsideGrid(5, 3));
    }
}

TEST_F(PipeBoardTest, AnOutletNoPathReachesEndsTheSearchWithAnEmptyPath)
{
    // Water entering the top of a 2x1 board never leaves through a cell
    // two rows down.
    board.SetLevel(Level(2, 1, {0, 0}, PipeSide::Top, {0, 3}));
    EXPECT_FALSE(board.GenerateLevel());
    EXPECT_TRUE(board.GetPath().empty());
    EXPECT_GT(board.GetDeadEndCount(), 0u);
}

TEST_F(PipeBoardTest, NoDeadEndIsLaidTwiceAndNoneStaysOnThePath)
{
    using Key = std::tuple<int, int, int, int>;
    // Two pieces count as the same when kind, entry side and pixel centre agree. The centre stands
    // in for the covered cells.
    const auto key = [](const PipePiece& p) { return Key(p.kind, p.entrySide, p.px, p.py); };
    size_t backtracks = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        random.Seed(seed);
        board.Clear();
        board.SetLevel(Level(6, 5, {0, 2}, PipeSide::Left, {6, 0}));
        ASSERT_TRUE(board.GenerateLevel()) << seed;
        std::set<Key> deadEnds;
        for (const auto& piece : board.GetDeadEnds())
            EXPECT_TRUE(deadEnds.insert(key(*piece)).second) << seed;
        for (const PipePiece* piece : board.GetPath())
            EXPECT_EQ(deadEnds.count(key(*piece)), 0u) << seed;
        // Summed over the seeds, because a single seed may find its path without taking anything
        // back. Without this check the loops above could pass on empty lists.
        backtracks += deadEnds.size();
    }
    EXPECT_GT(backtracks, 0u) << "the seeds should make the search take pieces back";
}

TEST_F(PipeBoardTest, DifficultyZeroLaysNoDecoyAndMoreThanTheFreeCellsFillsEveryOne)
{
    // The board has 24 cells, so 1000 exceeds whatever the path leaves free.
    for (int difficulty : {0, 1000}) {
        random.Seed(7);
        board.Clear();
        board.SetLevel(Level(6, 4, {0, 0}, PipeSide::Top, {6, 3}, difficulty));
        ASSERT_TRUE(board.GenerateLevel());
        board.CreatePathVisuals(nullptr);
        const size_t path = board.GetPieces().size();
        board.FillDecoys(nullptr);
        if (difficulty == 0) {
            EXPECT_EQ(board.GetPieces().size(), path);
            continue;
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_NE(board.At(x, y), nullptr) << x << ", " << y;
    }
}

TEST_F(PipeBoardTest, TurningAStraightMakesItHorizontal)
{
    board.SetLevel(Level(3, 3, {0, 0}, PipeSide::Top, {5, 5}));
    PipePiece* straight = board.LayPiece(PipeKind::Straight, 1, 1, PipeSide::Top);
    ASSERT_NE(straight, nullptr);
    // The shown rotation is the piece's base plus the entry side, modulo 4. Entered from the top
    // (0) it shows 1, so the base is 1, and entered from the right (1) it shows 2.
    EXPECT_EQ(straight->shownRotation, 1);
    straight->Rotate();
    EXPECT_EQ(straight->entrySide, PipeSide::Right);
    EXPECT_EQ(straight->exitSide, PipeSide::Left);
    EXPECT_EQ(straight->shownRotation, 2);
    // No animation runs here, so nothing sets the flag back after the turn.
    EXPECT_FALSE(straight->settled);
}

TEST_F(PipeBoardTest, A2x2PieceTurnsItsEntryClockwiseRoundItsSquaresAndBack)
{
    board.SetLevel(Level(4, 4, {0, 0}, PipeSide::Top, {5, 5}));
    // Entered at the top of its top-right square (2, 1).
    PipePiece* corner = board.LayPiece(PipeKind::BigJCorner, 2, 1, PipeSide::Top);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->exit, (PipeCell{1, 2}));
    EXPECT_EQ(corner->exitSide, PipeSide::Left);
    // The piece starts at square 3, top-right. A turn moves the entry to the next index, so it
    // visits squares 0, 1, 2 and 3 again, while the exit stays two indexes on: entry (2, 2) at
    // index 0 pairs with exit (1, 1) at index 2.
    const PipeCell entries[] = {{2, 2}, {1, 2}, {1, 1}, {2, 1}};
    const int sides[] = {PipeSide::Right, PipeSide::Bottom, PipeSide::Left, PipeSide::Top};
    for (int turn = 0; turn < 4; ++turn) {
        corner->Rotate();
        EXPECT_EQ(corner->entry, entries[turn]) << turn;
        EXPECT_EQ(corner->entrySide, sides[turn]) << turn;
        EXPECT_EQ(corner->exit,
                  corner->squares[(corner->SquareIndex(corner->entry.x, corner->entry.y) + 2) % 4]);
    }
    EXPECT_EQ(corner->shownRotation, corner->RotationFor(PipeSide::Top));
}

TEST_F(PipeBoardTest, AtTheSolutionRotationsTheWaterRunsThePathFromInletToOutlet)
{
    struct Case
    {
        int width, height;
        PipeCell input;
        int side;
        PipeCell output;
        int difficulty;
    };
    const Case cases[] = {
        {14, 10, {0, 0}, PipeSide::Top, {14, 9}, 140}, {14, 10, {13, 9}, PipeSide::Bottom, {-1, 0}, 30},
        {8, 6, {0, 3}, PipeSide::Left, {8, 2}, 10},    {5, 5, {2, 0}, PipeSide::Top, {2, 5}, 5},
        {3, 3, {0, 0}, PipeSide::Left, {2, 3}, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            random.Seed(seed);
            board.Clear();
            board.SetLevel(Level(c.width, c.height, c.input, c.side, c.output, c.difficulty));
            ASSERT_TRUE(board.GenerateLevel()) << c.width << "x" << c.height << " seed " << seed;
            board.CreatePathVisuals(nullptr);
            board.FillDecoys(nullptr);
            // Undoes the scramble that CreatePathVisuals applied. Decoys keep their rotation, as
            // the water must not touch them.
            for (PipePiece* piece : board.GetPath())
                piece->SetShownRotation(piece->solutionRotation);
            ASSERT_TRUE(board.TracePath()) << c.width << "x" << c.height << " seed " << seed;
            // Compares the pointers in order, so the water has to pass the very pieces of the path
            // and no others.
            EXPECT_EQ(board.GetFlow(), board.GetPath()) << c.width << "x" << c.height << " seed " << seed;
        }
    }
}

TEST_F(PipeBoardTest, WaterRunsThroughAPieceBackwards)
{
    // A straight laid from the right: water from the left enters its exit.
    board.SetLevel(Level(2, 1, {0, 0}, PipeSide::Left, {1, 0}));
    // Entry is right and exit is left. The water comes in by the exit and must leave by the entry
    // into (1, 0), which is the output and holds no piece.
    board.LayPiece(PipeKind::Straight, 0, 0, PipeSide::Right);
    EXPECT_TRUE(board.TracePath());
    EXPECT_EQ(board.GetFlow().size(), 1u);
}

TEST_F(PipeBoardTest, WaterStopsAtAnEmptyCellTheEdgeOrAPieceThatDoesNotFit)
{
    board.SetLevel(Level(3, 1, {0, 0}, PipeSide::Left, {3, 0}));
    board.LayPiece(PipeKind::Straight, 0, 0, PipeSide::Left);
    EXPECT_FALSE(board.TracePath()) << "an empty cell";
    EXPECT_EQ(board.GetFlow().size(), 1u);
    // Entered from the left, this corner leads down, and a one-row board has no cell there. It
    // still joins the flow, since the water did enter it.
    board.LayPiece(PipeKind::SmallJCorner, 1, 0, PipeSide::Left);
    EXPECT_FALSE(board.TracePath()) << "off the grid, downwards";
    EXPECT_EQ(board.GetFlow().size(), 2u);
    board.Clear();
    // Clear keeps the level, so the inlet is still the left side of (0, 0). This straight opens at
    // top and bottom only, so the flow stays empty.
    board.LayPiece(PipeKind::Straight, 0, 0, PipeSide::Top);
    EXPECT_FALSE(board.TracePath()) << "a piece that does not fit";
    EXPECT_TRUE(board.GetFlow().empty());
}

TEST_F(PipeBoardTest, ARingBackIntoTheInletEndsTheTraceUnsolved)
{
    // Six pieces round the inlet (1, 1), whose water comes from the left:
    // the last one feeds it from the left again.
    board.SetLevel(Level(3, 3, {1, 1}, PipeSide::Left, {3, 0}));
    board.LayPiece(PipeKind::Straight, 1, 1, PipeSide::Left);
    board.LayPiece(PipeKind::SmallJCorner, 2, 1, PipeSide::Left);
    board.LayPiece(PipeKind::SmallJCorner, 2, 2, PipeSide::Top);
    board.LayPiece(PipeKind::Straight, 1, 2, PipeSide::Right);
    board.LayPiece(PipeKind::SmallJCorner, 0, 2, PipeSide::Right);
    board.LayPiece(PipeKind::SmallJCorner, 0, 1, PipeSide::Bottom);
    EXPECT_FALSE(board.TracePath());
    // The inlet piece is met again but not listed a second time.
    EXPECT_EQ(board.GetFlow().size(), 6u);
}

TEST_F(PipeBoardTest, BadSidesAndSquaresAreFatal)
{
    EXPECT_EQ(test::FatalMessageOf([] { RotateOffset(4, 1, 1); }), "Unknown orientation");
    EXPECT_EQ(test::FatalMessageOf([] { NeighbourCell(0, 0, -1); }), "Unknown direction");
    board.SetLevel(Level(4, 4, {0, 0}, PipeSide::Top, {5, 5}));
    // The piece covers cells within the top-left corner of the board, so (3, 3) is on the grid but
    // not one of its squares.
    PipePiece* corner = board.LayPiece(PipeKind::SCurve, 0, 0, PipeSide::Top);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(test::FatalMessageOf([&] { corner->SquareIndex(3, 3); }), "Square not found");
}

} // namespace
} // namespace zandor_interactive
