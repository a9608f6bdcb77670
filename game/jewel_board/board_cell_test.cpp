// The board's cell codes and the rules of one cell on a plain grid.
#include "game/jewel_board/board_cell.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

class BoardCellTest : public ::testing::Test
{
protected:
    // gtest calls SetUp and TearDown around each test, and TearDown still runs after a failed
    // expectation, so the mode chosen here lasts for one test.
    void SetUp() override { test::ThrowOnFatalErrors(); }
    void TearDown() override { test::EndOnFatalErrors(); }
};

TEST_F(BoardCellTest, CellCodesGiveTheKindAndCover)
{
    struct Case
    {
        uint32_t code, kind;
        bool iced, buried, clouded;
        uint32_t cloudValue, torch;
    } const cases[] = {
        {2, 2, false, false, false, 0, 0},   {12, 2, true, false, false, 0, 0},
        {22, 2, false, true, false, 0, 0},   {37, 2, false, false, true, 7, 0},
        {105, 5, false, false, false, 0, 5}, {139, 2, false, false, true, 9, 0},
        {0, 0, false, false, false, 0, 0},   {4, 4, false, false, false, 0, 0},
        {9, 9, false, false, false, 0, 9},
    };
    // Each case starts from a new cell, because decoding sets flags but clears none. Code 139
    // takes the second layer: 139 - 100 = 39, a cloud of value 9 over kind 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        BoardCell cell;
        EXPECT_EQ(DecodeCellCode(cell, c.code), c.kind);
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.iced, c.iced);
        EXPECT_EQ(cell.icedDefined, c.iced);
        EXPECT_EQ(cell.buried, c.buried);
        EXPECT_EQ(cell.buriedDefined, c.buried);
        EXPECT_EQ(cell.clouded, c.clouded);
        EXPECT_EQ(cell.cloudedDefined, c.clouded);
        EXPECT_EQ(cell.cloudValue, c.cloudValue);
        EXPECT_EQ(cell.torchNumber, c.torch);
    }
}

TEST_F(BoardCellTest, CodesOutsideTheTableAreFatal)
{
    // The values sit at the edges of the table: 40 is the first past the cloud codes, 99 the last
    // before the second layer and 140 the first after it.
    for (uint32_t code : {40u, 99u, 140u, 200u, 999999u}) {
        SCOPED_TRACE(code);
        BoardCell cell;
        EXPECT_EQ(test::FatalMessageOf([&] { DecodeCellCode(cell, code); }),
                  "Board piece value too high " + std::to_string(code) + " !");
    }
}

// A cell of the kind, with or without a jewel (a jewel without a set).
BoardCell Cell(uint32_t kind, bool jewel, uint32_t x = 0, uint32_t y = 0)
{
    BoardCell cell;
    // Decoding, rather than setting the kind directly, lets callers pass covered codes such as 12
    // and gives a torch its number, which the storm test depends on.
    DecodeCellCode(cell, kind);
    if (jewel)
        cell.jewel = std::make_unique<GameSet>(nullptr, 0, nullptr);
    cell.x = x;
    cell.y = y;
    return cell;
}

// Free and occupied are not opposites: holes, exits and blocked cells are neither, and a blocked
// cell stays so even with a jewel in it. A torch counts as occupied without one.
TEST_F(BoardCellTest, FreeAndOccupiedFollowTheKindAndTheJewel)
{
    struct Case
    {
        uint32_t kind;
        bool jewel, free, occupied;
    } const cases[] = {
        {0, false, false, false}, {1, false, false, false}, {2, false, true, false},  {2, true, false, true},
        {3, false, true, false},  {3, true, false, true},   {4, false, false, false}, {4, true, false, false},
        {5, false, false, true},  {9, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.jewel ? " with a jewel" : " empty"));
        const BoardCell cell = Cell(c.kind, c.jewel);
        EXPECT_EQ(cell.IsFreeForJewel(), c.free);
        EXPECT_EQ(cell.IsOccupied(), c.occupied);
    }
}

// One column, top first: kinds with '*' after a jewel's cell.
BoardGrid Column(const std::vector<std::pair<uint32_t, bool>>& cells)
{
    // Cells own their jewel through a unique_ptr and so can't be copied; the grid is built by
    // moving one-cell rows into it, each row being one step down the column.
    BoardGrid board;
    for (uint32_t x = 0; x < cells.size(); ++x) {
        BoardRow row;
        row.push_back(Cell(cells[x].first, cells[x].second, x, 0));
        board.push_back(std::move(row));
    }
    return board;
}

TEST_F(BoardCellTest, ANewJewelEntersAtTheLowestFreeCellOfTheTopRun)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint32_t, bool>> cells;
        bool flag;
        int32_t row;
    } const cases[] = {
        {"empty column", {{2, false}, {2, false}, {2, false}}, false, 2},
        {"jewel below", {{2, false}, {2, false}, {2, true}}, false, 1},
        {"full", {{2, true}, {2, false}}, false, -1},
        {"holes above are passed over", {{0, false}, {2, false}, {2, false}}, false, 2},
        {"a hole ends the run", {{2, false}, {0, false}, {2, false}}, false, 0},
        {"a torch ends the walk", {{2, false}, {5, false}, {2, false}}, false, 0},
        {"blocked then hole", {{4, false}, {0, false}, {2, false}}, false, -1},
        {"blocked passed with the flag", {{4, false}, {0, false}, {2, false}}, true, 2},
        {"blocked inside the run", {{2, false}, {4, true}, {2, false}}, false, 2},
        {"no cells", {{0, false}, {1, false}}, false, -1},
    };
    // In "blocked inside the run", row 0 is taken first, the blocked row 1 leaves that result
    // alone and row 2 replaces it, giving 2. In "blocked passed with the flag", the blocked cell
    // doesn't start a run, so the hole below is skipped and row 2 is found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellPos entry = FindEntryCell(Column(c.cells), 0, c.flag);
        EXPECT_EQ(entry.x, c.row);
        EXPECT_EQ(entry.y, 0);
    }
}

TEST_F(BoardCellTest, StormsChooseUncoveredJewelCellsRowByRow)
{
    BoardGrid board;
    BoardRow top;
    top.push_back(Cell(2, true, 0, 0));
    top.push_back(Cell(12, true, 0, 1)); // iced
    top.push_back(Cell(2, false, 0, 2)); // empty
    BoardRow bottom;
    bottom.push_back(Cell(5, false, 1, 0)); // torch: has a torch number
    bottom.push_back(Cell(4, true, 1, 1));  // blocked
    bottom.push_back(Cell(3, true, 1, 2));
    board.push_back(std::move(top));
    board.push_back(std::move(bottom));
    std::vector<std::pair<int, int>> cells;
    // Of six cells two remain: (0, 0) and (1, 2). The others fall out for ice, for having no
    // jewel, for a torch number and for being blocked. The comparison also fixes the order, row by
    // row.
    for (const CellPos& cell : FindStormCandidates(board))
        cells.emplace_back(cell.x, cell.y);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}}));
}

TEST_F(BoardCellTest, PositionsCompareFieldByField)
{
    // A default position equals (-1, -1), the value that stands for no cell; swapped coordinates
    // must differ.
    EXPECT_TRUE(IsSameCell(CellPos{}, CellPos{-1, -1}));
    EXPECT_FALSE(IsSameCell(CellPos{0, 1}, CellPos{1, 0}));
}

} // namespace
} // namespace zandor_interactive
