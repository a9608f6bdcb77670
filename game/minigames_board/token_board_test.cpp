/*
 * Checks the token board's rules without pictures: the random deal, the fan-out, the shape on the
 * tray, the pull back into an area and the verdict on a kind. Tests that need targets set a grid,
 * seed the random source and deal, with Centre giving each cell its point; the fan-out and the
 * clamping are static and are tested from tables alone.
 */
#include "game/minigames_board/token_board.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zandor_interactive {
namespace {

using QL50::TVec2;

// Gives each cell a point of its own, so a target tells which cell it came from: row 0, column 2
// lies at (200, 0). Cells are 100 pixels apart, well beyond the placing distance of 40.
TVec2 Centre(uint32_t row, uint32_t column)
{
    return TVec2(100.0f * float(column), 100.0f * float(row));
}

TEST(TokenBoardTest, EveryCellIsDealtAndNoKindGetsMoreThanItsShareAndOne)
{
    // Any code but 0 is a cell, so the second board has 3. Dealt to 5 kinds, its share is 3 / 5 =
    // 0 and no kind may get more than 1, which leaves at least two kinds with nothing.
    const struct
    {
        TokenBoard::Grid board;
        uint32_t kinds;
        uint32_t cells;
    } cases[] = {
        {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, 5, 12},
        {{{0, 1, 5, -1}}, 5, 3},
        {{{1, 0, 1}, {7, 1, 1}}, 2, 5},
    };
    // The deal is random, so one seed proves little; each board is dealt with 200 of them, and a
    // kind over its limit reports the seed that did it.
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            TokenBoard tokens;
            tokens.SetBoard(c.board);
            QL50::MersenneTwister random;
            random.Seed(seed);
            tokens.Deal(c.kinds, random, Centre);
            ASSERT_EQ(tokens.GetKindCount(), c.kinds);
            const uint32_t most = c.cells / c.kinds + 1;
            uint32_t dealt = 0;
            for (uint32_t k = 0; k < c.kinds; ++k) {
                ASSERT_LE(tokens.GetTargets(k).size(), most) << seed;
                dealt += uint32_t(tokens.GetTargets(k).size());
                EXPECT_FALSE(tokens.IsPlaced(k));
            }
            EXPECT_EQ(dealt, c.cells);
            // Each cell names its kind, and its centre is that kind's next
            // target.
            std::vector<size_t> next(c.kinds, 0);
            // Walks the cells in the same order as the deal, rows first, so the counter kept for
            // each kind points at the target that belongs to the current cell.
            for (uint32_t r = 0; r < tokens.GetRowCount(); ++r)
                for (uint32_t col = 0; col < tokens.GetColumnCount(); ++col) {
                    const int32_t code = tokens.GetCode(r, col);
                    if (c.board[r][col] == 0) {
                        EXPECT_EQ(code, 0);
                        continue;
                    }
                    // Must stop the test here: a smaller code would wrap round in the unsigned
                    // subtraction below and index far outside the targets.
                    ASSERT_GE(code, 2);
                    const uint32_t kind = uint32_t(code - 2);
                    const TVec2 target = tokens.GetTargets(kind)[next[kind]++];
                    EXPECT_EQ(target.x, Centre(r, col).x);
                    EXPECT_EQ(target.y, Centre(r, col).y);
                }
        }
}

TEST(TokenBoardTest, ADealtBoardIsUndealtAndDealtAgain)
{
    TokenBoard tokens;
    tokens.SetBoard({{0, 1, 5, -1}});
    QL50::MersenneTwister random;
    random.Seed(3);
    tokens.Deal(2, random, Centre);
    EXPECT_EQ(tokens.CountCells(), 3u);
    // The board now holds codes of 2 and 3 from the first deal. Unless they were turned back to 1,
    // this deal would pass over all three cells and the sum below would be 0.
    tokens.Deal(3, random, Centre);
    uint32_t dealt = 0;
    for (uint32_t k = 0; k < 3; ++k)
        dealt += uint32_t(tokens.GetTargets(k).size());
    EXPECT_EQ(dealt, 3u);
}

// A kind spread on the tray fans out from that spread, never less.
TEST(TokenBoardTest, AKindFansOutOverTheBoardAndShrinksTowardsTheTrayAndTheEdges)
{
    const TokenBoard::Margins margins;
    const TVec2 tray(80.0f, 80.0f);
    // The last number is the expected factor. At (600, 580) only the bottom counts: (614 - 580) /
    // (614 - 570) = 34 / 44. At (200, 300) with a spread of 0.5 it is 0.5 + 0.5 * 0.5 = 0.75. A
    // spread of 1 leaves nothing to fan out, so those rows stay at 1 everywhere.
    const struct
    {
        float x, y, spread, t;
    } cases[] = {
        {80, 300, 0, 0.0f},    {60, 300, 0, 0.0f},      {200, 300, 0, 0.5f},     {320, 300, 0, 1.0f},
        {924, 300, 0, 1.0f},   {974, 300, 0, 0.5f},     {1024, 300, 0, 0.0f},    {600, 580, 0, 34.0f / 44.0f},
        {600, 22, 0, 0.5f},    {600, 570, 0, 1.0f},     {200, 22, 0, 0.25f},     {600, 44, 0, 1.0f},
        {80, 300, 0.5f, 0.5f}, {200, 300, 0.5f, 0.75f}, {1024, 300, 0.5f, 0.5f}, {80, 300, 1, 1.0f},
        {1024, 300, 1, 1.0f},  {600, 22, 1, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TokenBoard::FanOutFactor(c.x, c.y, tray, margins, c.spread), c.t)
            << c.x << "," << c.y << " spread " << c.spread;
}

// On the tray a kind's tokens keep their cells' places from the top left of
// the kind's cells, times the spread.
TEST(TokenBoardTest, AKindOnTheTrayTakesTheShapeOfItsCellsFromTheirTopLeft)
{
    TokenBoard tokens;
    // Column 0 is empty, so the kind's corner, (100, 0), differs from the board's own. With a
    // single kind all three cells go to it whatever the seed; at a spread of 0.5 the cell at (200,
    // 0) lies (50, 0) from the corner.
    tokens.SetBoard({{0, 1, 1}, {0, 1, 0}});
    QL50::MersenneTwister random;
    random.Seed(2);
    tokens.Deal(1, random, Centre);
    ASSERT_EQ(tokens.GetTargets(0).size(), 3u);
    // The cells' top left: the column of (1, 1), the row of (0, 2).
    const TVec2 corner(Centre(1, 1).x, Centre(0, 2).y);
    for (const float spread : {0.0f, 0.5f, 1.0f})
        for (size_t i = 0; i < 3; ++i) {
            const TVec2 cell = tokens.GetTargets(0)[i];
            const TVec2 offset = tokens.TrayOffset(0, i, spread);
            EXPECT_FLOAT_EQ(offset.x, (cell.x - corner.x) * spread);
            EXPECT_FLOAT_EQ(offset.y, (cell.y - corner.y) * spread);
        }
}

TEST(TokenBoardTest, ATokenOutsideItsAreaIsPulledBackToItsEdge)
{
    // The first area keeps the default edges; the second starts away from 0, so its left and top
    // edges are tested with values of their own.
    const TokenBoard::Area screen, cloth{134.0f, 106.0f, 890.0f, 562.0f};
    // A point right on the edge, such as (1034, 624), counts as inside and is not reported as
    // moved. (80, 80) lies outside the cloth on both axes, and both are corrected in one call.
    const struct
    {
        TokenBoard::Area area;
        TVec2 in, out;
        bool clamped;
    } cases[] = {
        {screen, {500, 300}, {500, 300}, false},  {screen, {-3, 300}, {0, 300}, true},
        {screen, {1040, 300}, {1034, 300}, true}, {screen, {500, 700}, {500, 624}, true},
        {screen, {500, -1}, {500, 0}, true},      {screen, {1034, 624}, {1034, 624}, false},
        {cloth, {80, 80}, {134, 106}, true},      {cloth, {900, 600}, {890, 562}, true},
        {cloth, {500, 300}, {500, 300}, false},
    };
    for (const auto& c : cases) {
        // Clamp writes to its argument, so it works on a copy and the table stays as it is.
        TVec2 point = c.in;
        EXPECT_EQ(TokenBoard::Clamp(point, c.area), c.clamped);
        EXPECT_EQ(point.x, c.out.x);
        EXPECT_EQ(point.y, c.out.y);
    }
}

TEST(TokenBoardTest, AKindIsPlacedWhenEveryTokenLiesWithinFortyPixelsOfItsCell)
{
    TokenBoard tokens;
    tokens.SetBoard({{1, 1}});
    QL50::MersenneTwister random;
    random.Seed(1);
    tokens.Deal(1, random, Centre);
    const TVec2 a = tokens.GetTargets(0)[0];
    const TVec2 b = tokens.GetTargets(0)[1];
    // The limit of 40 is inclusive and holds for each axis by itself: (40, 40) passes although it
    // is about 57 pixels away in a straight line, while 40.5 along one axis fails.
    const struct
    {
        TVec2 offset;
        bool placed;
    } cases[] = {
        {{40.0f, 40.0f}, true},
        {{-40.0f, -40.0f}, true},
        {{40.5f, 0.0f}, false},
        {{0.0f, -40.5f}, false},
    };
    for (const auto& c : cases) {
        // One token off by the offset unplaces the whole kind.
        EXPECT_EQ(tokens.Judge(0, {a, TVec2(b.x + c.offset.x, b.y + c.offset.y)}), c.placed);
        EXPECT_EQ(tokens.IsPlaced(0), c.placed);
        // With only one kind on the board, the answer for all kinds must follow that kind's latest
        // verdict, also when it turns from placed to unplaced in the third case.
        EXPECT_EQ(tokens.AllPlaced(), c.placed);
    }
}

} // namespace
} // namespace zandor_interactive
