/*
 * Checks the rules of the electrical circuit by driving the model directly, with no pictures or
 * input devices. The fixture defines a small set of piece types and a level, and turns fatal
 * errors into messages that a test can compare. One group of tests seeds the random generator,
 * calls Generate and in places LayOut, and reads back the path, pieces and lists. The other puts
 * pieces on cells by hand, or feeds points and times to the hand and click methods, and then
 * checks the result. Types and level have to be set before Generate, and Generate has to run
 * before LayOut, because each works on what the one before left.
 */
#include "game/minigames_placement/electrical_circuit_model.h"

#include "game/core/fatal_test_support.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using CircuitModel = ElectricalCircuitModel;
using Wire = CircuitModel::Wire;

// The fixture's types: a straight and a corner with green wires, a piece with
// a green and a red wire both across, and fillers with red wires only, so
// that the straight and the corner carry every path cell.
void DefineTypes(CircuitModel& model)
{
    // At turn 0 this wire joins left (1) and right (3). A turn of 1 is added to both ends, giving
    // 2 and 4 & 3 = 0, so the same piece then joins down and up.
    model.DefineType("straight").green = {Wire{1, 3}};
    // Left to down at turn 0; turns 1, 2 and 3 give down-right, right-up and up-left, so one type
    // covers every bend.
    model.DefineType("corner").green = {Wire{1, 2}};
    CircuitModel::PieceType& both = model.DefineType("double");
    both.green = {Wire{1, 3}};
    both.red = {Wire{1, 3}};
    model.DefineType("tilee").red = {Wire{1, 3}};
    model.DefineType("tileh").red = {Wire{0, 1}};
    model.DefineType("tilei").red = {Wire{0, 2}};
}

// The level most tests start from, returned by value so that each test can change its own copy.
// The overall count keeps its default of 25, which covers path pieces, explicit pieces and fillers
// together.
CircuitModel::Level VisitLevel()
{
    CircuitModel::Level level;
    // The weights are cumulative, so a direction's chance is the gap to the one before: left 0.1,
    // right 0.7 - 0.1 = 0.6, up 0.85 - 0.7 = 0.15, and down the remaining 0.15.
    level.left = 0.1f;
    level.right = 0.7f;
    level.up = 0.85f;
    level.down = 1.0f;
    level.unplaced = {CircuitModel::UnplacedPiece{"wire_item", "wire_switch", "straight", 0}};
    // Both explicit pieces stand in column 2, at the top and bottom rows, so a path can cross that
    // column only through rows 1 to 3.
    level.explicitPieces = {CircuitModel::ExplicitPiece{2, 0, "corner", 1},
                            CircuitModel::ExplicitPiece{2, 4, "straight", 0}};
    return level;
}

// Gives each test a fresh model with the types and level already set. The members are public
// because the board-building lambdas in the outcome table receive the fixture and call its helpers
// from outside.
class ElectricalCircuitModelTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Switched on before SetLevel, which can itself raise a fatal error, and switched off
        // again in TearDown so that the setting does not outlast the test.
        test::ThrowOnFatalErrors();
        model.SetName("mg_circuit");
        DefineTypes(model);
        model.SetLevel(VisitLevel());
    }
    void TearDown() override { test::EndOnFatalErrors(); }

    // A piece of the type on the cell, board piece unless told otherwise.
    int Put(const char* type, int x, int y, int turn, bool board = true)
    {
        const int piece = model.AddPieceForTests(type, board);
        model.PutOnCell(piece, x, y, turn);
        return piece;
    }
    // Five pieces at turn 0, one per column. With the default type this carries green from the
    // left edge to the right edge along row y.
    void StraightRow(int y, const char* type = "straight")
    {
        for (int x = 0; x < CircuitModel::kSize; ++x)
            Put(type, x, y, 0);
    }

    CircuitModel model;
    QL50::MersenneTwister random;
};

TEST_F(ElectricalCircuitModelTest, EveryPathRunsFromTheLeftColumnToItsFirstRightColumnCell)
{
    // The path is random, so the rules are checked over many fixed seeds; the seed is streamed
    // into the checks so that a failing board can be generated again.
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        random.Seed(seed);
        model.Generate(random);
        const auto& path = model.GetPath();
        // A step moves to a neighbouring cell, so getting from column 0 to column 4 takes at least
        // five cells.
        ASSERT_GE(path.size(), 5u) << seed;
        EXPECT_EQ(path.front().column, 0) << seed;
        EXPECT_EQ(path.front().entry, CircuitModel::kLeft) << seed;
        EXPECT_EQ(path.back().exit, CircuitModel::kRight) << seed;
        std::set<std::pair<int, int>> seen;
        for (size_t i = 0; i < path.size(); ++i) {
            const auto& c = path[i];
            // The insert fails for a cell already in the set, which shows that a path never
            // crosses itself.
            EXPECT_TRUE(seen.insert({c.column, c.row}).second) << seed;
            EXPECT_FALSE(model.IsExplicitCell(c.column, c.row)) << seed;
            // Holds in both directions: the last cell lies in column 4, and no earlier cell does,
            // so a path stops as soon as it reaches the right column.
            EXPECT_EQ(c.column == 4, i + 1 == path.size()) << seed;
            EXPECT_NE(c.typeName, str()) << seed;
            if (i > 0) {
                int x = path[i - 1].column, y = path[i - 1].row;
                CircuitModel::GetNeighbourCell(path[i - 1].exit, x, y);
                EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.column, c.row)) << seed;
                // A cell is entered from the side opposite the previous exit. Leaving right (3)
                // gives (3 + 2) & 3 = 1, so the next cell is entered from the left.
                EXPECT_EQ(c.entry, (path[i - 1].exit + 2) & 3) << seed;
            }
        }
        // Path, explicit pieces and fillers make the overall count.
        EXPECT_EQ(model.GetPieces().size(), 25u) << seed;
    }
}

TEST_F(ElectricalCircuitModelTest, TheFirstDirectionOfAStepComesUpWithItsWeight)
{
    // The fixed seed makes the frequencies repeatable. With 20000 draws the standard deviation is
    // at most about 0.0035, so the tolerance of 0.015 is wide enough for chance yet far smaller
    // than the gaps between unequal weights.
    random.Seed(7);
    int first[4] = {};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
        ++first[model.DrawDirectionOrder(random)[0]];
    const double expected[4] = {0.15, 0.1, 0.15, 0.6}; // up, left, down, right
    for (int d = 0; d < 4; ++d)
        EXPECT_NEAR(double(first[d]) / draws, expected[d], 0.015) << d;
}

TEST_F(ElectricalCircuitModelTest, TheStraightUnplacedPieceTakesTheFirstStraightCell)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        random.Seed(seed);
        model.Generate(random);
        const auto& path = model.GetPath();
        size_t first = path.size();
        // Opposite sides have codes of equal parity, so a straight cell has an even XOR: left and
        // right give 1 ^ 3 = 2, while a bend such as left and down gives 1 ^ 2 = 3.
        for (size_t i = 0; i < path.size(); ++i)
            if (((path[i].entry ^ path[i].exit) & 1) == 0) {
                first = i;
                break;
            }
        // A straight cell must exist: the last cell is the only one in column 4, so it is entered
        // from column 3 on its left and left on its right.
        ASSERT_LT(first, path.size()) << seed; // the last cell runs straight at least once
        // The level has one unplaced piece, index 0, so exactly one cell refers to it and the
        // others keep -1.
        for (size_t i = 0; i < path.size(); ++i)
            EXPECT_EQ(path[i].unplaced, i == first ? 0 : -1) << seed;
        // An odd entry means left or right, which the straight's wire matches at turn 0. A
        // vertical run needs one quarter turn.
        const bool across = (path[first].entry & 1) == 1;
        EXPECT_EQ(path[first].solutionTurn, across ? 0 : 1) << seed;
        EXPECT_FALSE(model.GetPieces()[size_t(path[first].piece)].boardPiece);
    }
}

TEST_F(ElectricalCircuitModelTest, FillersMakeUpTheCountAndALongPathFailsTheAttempt)
{
    CircuitModel::Level level = VisitLevel();
    level.explicitPieces.push_back(CircuitModel::ExplicitPiece{3, 3, "corner", 0});
    model.SetLevel(level);
    auto& path = model.GetPathForTests();
    // Fills cells row by row, each running left to right. The result is no real path and even
    // covers explicit cells, which does not matter here because only the number of cells is under
    // test.
    auto makePath = [&](int cells) {
        path.clear();
        for (int i = 0; i < cells; ++i) {
            CircuitModel::PathCell cell;
            cell.column = i % 5;
            cell.row = i / 5;
            cell.entry = CircuitModel::kLeft;
            cell.exit = CircuitModel::kRight;
            path.push_back(cell);
        }
    };
    makePath(9);
    ASSERT_TRUE(model.AssignUnplacedPieces());
    ASSERT_TRUE(model.AssignPathPieceTypes());
    model.CreatePieces(random);
    // 25 overall - 9 path cells - 3 explicit pieces = 13 fillers. The unplaced piece is already
    // among the 9.
    EXPECT_EQ(model.GetFillers().size(), 13u);
    // 23 path cells and 3 explicit pieces make 26, one more than the overall count, so the attempt
    // fails before any types are assigned.
    makePath(23);
    EXPECT_FALSE(model.AssignUnplacedPieces());
}

TEST_F(ElectricalCircuitModelTest, BadLevelsEndTheGameInsteadOfSearchingForEver)
{
    struct Case
    {
        std::function<void(CircuitModel::Level&)> change;
        const char* message;
    } const cases[] = {
        {[](CircuitModel::Level& l) { l.left = l.right = l.up = 0.0f; },
         "Electrical circuit mg_circuit: left_direction 0, right_direction 0 and up_direction 0 must rise "
         "strictly "
         "between 0 and 1"},
        {[](CircuitModel::Level& l) { l.right = 0.05f; },
         "Electrical circuit mg_circuit: left_direction 0.1, "
         "right_direction 0.05 and up_direction 0.85 must rise "
         "strictly between 0 and 1"},
        {[](CircuitModel::Level& l) {
             // Builds a wall of five explicit pieces down column 1, which every path would have to
             // cross, then drops the level's two original pieces from the front of the list so
             // that only the wall is left.
             for (int y = 0; y < 5; ++y)
                 l.explicitPieces.push_back(CircuitModel::ExplicitPiece{1, y, "corner", 0});
             l.explicitPieces.erase(l.explicitPieces.begin(), l.explicitPieces.begin() + 2);
         },
         "Electrical circuit mg_circuit: no path leads from the left edge to the right edge past the "
         "explicit pieces"},
        {[](CircuitModel::Level& l) { l.unplaced[0].piece = "corner_without_wires"; },
         "Electrical circuit mg_circuit: no board fits the level in 1000 attempts"},
        {[](CircuitModel::Level& l) { l.overallCount = 6; },
         "Electrical circuit mg_circuit: no board fits the level in 1000 attempts"},
    };
    // The last two cases use up all attempts for different reasons: one names a piece type without
    // a green wire, so it fits no path cell; the other allows 6 pieces where the shortest path of
    // 5 and 2 explicit pieces already need 7.
    for (const Case& c : cases) {
        CircuitModel::Level level = VisitLevel();
        c.change(level);
        // Called outside FatalMessageOf because these levels must pass SetLevel; their error is
        // expected only from Generate.
        model.SetLevel(level);
        random.Seed(3);
        EXPECT_EQ(test::FatalMessageOf([&] { model.Generate(random); }), c.message);
    }
}

TEST_F(ElectricalCircuitModelTest, LevelsWhosePiecesCannotLieOnTheBoardAreRefused)
{
    // Here SetLevel itself refuses the level. The messages number explicit pieces from 1, so index
    // 1 in the list is reported as piece 2.
    struct Case
    {
        std::function<void(CircuitModel::Level&)> change;
        const char* message;
    } const cases[] = {
        {[](CircuitModel::Level& l) { l.overallCount = 27; },
         "Electrical circuit mg_circuit: overall_piece_count 27 is more than the 25 cells and the 1 unplaced "
         "pieces "
         "hold"},
        {[](CircuitModel::Level& l) { l.overallCount = 26, l.emptyFieldsForInventory = true; },
         "Electrical circuit mg_circuit: overall_piece_count 26 is more than the 25 cells hold with "
         "empty_fields_for_inventory_items"},
        {[](CircuitModel::Level& l) { l.explicitPieces[1].row = 5; },
         "Electrical circuit mg_circuit: explicitly placed piece 2 lies off the board at (2, 5)"},
        {[](CircuitModel::Level& l) { l.explicitPieces[0].column = -1; },
         "Electrical circuit mg_circuit: explicitly placed piece 1 lies off the board at (-1, 0)"},
        {[](CircuitModel::Level& l) { l.explicitPieces[1].row = 0; },
         "Electrical circuit mg_circuit: explicitly placed pieces 1 and 2 lie on one cell (2, 0)"},
    };
    for (const Case& c : cases) {
        CircuitModel::Level level = VisitLevel();
        c.change(level);
        EXPECT_EQ(test::FatalMessageOf([&] { model.SetLevel(level); }), c.message);
    }
    // The limit itself is accepted: 25 cells plus 1 unplaced piece hold 26. An empty message means
    // that no fatal error was raised. The same count is refused above once cells must stay free
    // for inventory pieces.
    CircuitModel::Level full = VisitLevel();
    full.overallCount = 26;
    EXPECT_EQ(test::FatalMessageOf([&] { model.SetLevel(full); }), "");
}

TEST_F(ElectricalCircuitModelTest, LayoutsFollowTheLevelFlags)
{
    CircuitModel::Level level = VisitLevel();
    level.pathOnPlace = true;
    level.pathRotated = false;
    level.emptyFieldsForInventory = true;
    model.SetLevel(level);
    random.Seed(5);
    model.Generate(random);
    // Repeated layouts reuse one generation, so piece numbers and path stay the same and anything
    // a layout changes by mistake shows up in the next round.
    for (int game = 0; game < 20; ++game) {
        model.LayOut(random, [](size_t) { return false; });
        for (const auto& cell : model.GetPath()) {
            const auto& piece = model.GetPieces()[size_t(cell.piece)];
            // The callback reports the unplaced piece as not brought, so it is hidden and off the
            // grid while its path cell stays empty for it.
            if (cell.unplaced >= 0) {
                EXPECT_FALSE(piece.visible);
                EXPECT_FALSE(piece.OnGrid());
                EXPECT_EQ(model.GetGridPiece(cell.column, cell.row), CircuitModel::kNoPiece); // kept free
                continue;
            }
            EXPECT_EQ(model.GetGridPiece(cell.column, cell.row), cell.piece);
            EXPECT_EQ(piece.turn, game == 0 ? 0 : 2); // never turned by a layout
        }
        // Gives the path pieces a turn that differs from the initial 0. If a later layout reset or
        // redrew turns, the check for 2 in the next round would fail.
        for (const auto& cell : model.GetPath())
            if (cell.unplaced < 0)
                model.GetPiece(cell.piece).turn = 2;
        for (const auto& e : model.GetLevel().explicitPieces)
            EXPECT_EQ(model.GetGridPiece(e.column, e.row), e.created);
    }
}

TEST_F(ElectricalCircuitModelTest, GreenCurrentLightsTheLeftBulbOfItsRowAndNeverARightOne)
{
    // The only piece on the board, so its number is 0. Green enters at row 2, lights the wire and
    // stops at the empty cell in column 1.
    Put("straight", 0, 2, 0);
    const CircuitModel::Evaluation e = model.Evaluate(true);
    EXPECT_FALSE(e.complete);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(model.GetBulbs().leftGreen[size_t(y)], y == 2) << y;
        EXPECT_FALSE(model.GetBulbs().rightGreen[size_t(y)]);
        EXPECT_FALSE(model.GetBulbs().rightRed[size_t(y)]);
    }
    EXPECT_TRUE(model.GetPieces()[0].green[0].lit);
}

TEST_F(ElectricalCircuitModelTest, OutcomesOfHandBuiltBoards)
{
    struct Case
    {
        const char* name;
        std::function<void(ElectricalCircuitModelTest&)> build;
        bool complete, shorted;
    } const cases[] = {
        {"row 4 green alone completes", [](ElectricalCircuitModelTest& t) { t.StraightRow(4); }, true, false},
        {"green and red both through short",
         [](ElectricalCircuitModelTest& t) {
             // The double replaces the straight at the start of row 1, so green still runs through
             // while its red ends at the next straight. In row 3 red runs through on the tiles and
             // green ends after the first cell. Red reaching the right edge outweighs the finished
             // green row.
             t.StraightRow(1);
             t.model.PutOnCell(t.model.AddPieceForTests("double", true), 0, 1, 0);
             t.Put("double", 0, 3, 0);
             t.Put("tilee", 1, 3, 0);
             t.Put("tilee", 2, 3, 0);
             t.Put("tilee", 3, 3, 0);
             t.Put("tilee", 4, 3, 0);
         },
         false, true},
        {"red leaving at the top and the bottom does nothing",
         [](ElectricalCircuitModelTest& t) {
             t.StraightRow(2);
             t.Put("tileh", 0, 0, 0); // left to top
             t.Put("tileh", 0, 4, 1); // left to bottom
         },
         true, false},
        {"red led back out at the left does nothing",
         [](ElectricalCircuitModelTest& t) {
             t.StraightRow(2);
             // Red goes right through (0, 3), down from (1, 3) into (1, 4), left into (0, 4) and
             // out at the left edge. Only the right edge causes a short, so the green row still
             // completes.
             t.Put("tilee", 0, 3, 0); // across
             t.Put("tileh", 1, 3, 1); // left to bottom
             t.Put("tileh", 1, 4, 0); // top to left
             t.Put("tilee", 0, 4, 0); // across, out at the left
         },
         true, false},
        {"a wiring loop ends",
         [](ElectricalCircuitModelTest& t) {
             // Joins every pair of sides in both colours, so a 2 x 2 block leads current round in
             // circles. The evaluation has to end by not tracing the same cell and entry twice,
             // and nothing reaches the right edge from columns 0 and 1.
             CircuitModel::PieceType& knot = t.model.DefineType("knot");
             knot.green = {Wire{1, 3}, Wire{0, 3}, Wire{2, 3}, Wire{0, 1}, Wire{1, 2}, Wire{0, 2}};
             knot.red = knot.green;
             for (int x = 0; x < 2; ++x)
                 for (int y = 0; y < 2; ++y)
                     t.Put("knot", x, y, 0);
         },
         false, false},
    };
    for (const Case& c : cases) {
        // Overwriting the model clears board, bulbs and status between cases. It also drops the
        // types, so they are defined again, and the status is set to running so that a change to
        // ended can be seen.
        CircuitModel fresh;
        model = fresh;
        DefineTypes(model);
        model.SetStatus(CircuitModel::Status::Running);
        c.build(*this);
        const CircuitModel::Evaluation e = model.Evaluate(true);
        EXPECT_EQ(e.complete, c.complete) << c.name;
        EXPECT_EQ(e.shortCircuit, c.shorted) << c.name;
        EXPECT_EQ(model.GetStatus(), c.shorted ? CircuitModel::Status::Ended : CircuitModel::Status::Running)
            << c.name;
        // The condition on shorted skips the loop for the other cases. A short lights all five
        // right red bulbs and darkens all left green ones, whichever rows carried current.
        for (int y = 0; c.shorted && y < 5; ++y)
            EXPECT_TRUE(model.GetBulbs().rightRed[size_t(y)] && !model.GetBulbs().leftGreen[size_t(y)]);
    }
}

TEST_F(ElectricalCircuitModelTest, AShortThatIsHeldBackOnlyLightsWires)
{
    Put("double", 0, 0, 0);
    for (int x = 1; x < 5; ++x)
        Put("tilee", x, 0, 0);
    // With shorts disallowed, red is still traced and reported as reaching the edge, but the
    // status and the right bulbs stay untouched.
    const CircuitModel::Evaluation e = model.Evaluate(false);
    EXPECT_TRUE(e.redReached);
    EXPECT_FALSE(e.shortCircuit);
    EXPECT_EQ(model.GetStatus(), CircuitModel::Status::NotStarted);
    EXPECT_TRUE(model.GetBulbs().leftRed[0]);
    EXPECT_FALSE(model.GetBulbs().rightRed[0]);
}

TEST_F(ElectricalCircuitModelTest, DropsFindTheirCellByTheSquareSize)
{
    // With size 69, column 0 spans x 272 to 340 and column 4 ends at 272 + 5 * 69 - 1 = 616. With
    // size 60 the rows follow a pitch of 60, so y = 108 + 60 = 168 is the border between rows 0
    // and 1.
    struct Case
    {
        int squareSize;
        TPoint point;
        bool found;
        int column, row;
    } const cases[] = {
        {69, {340, 142}, true, 0, 0},
        {69, {341, 142}, true, 1, 0},
        {69, {271, 142}, false, 0, 0},
        {69, {616, 452}, true, 4, 4},
        {69, {617, 452}, false, 0, 0},
        {60, {332, 130}, true, 0, 0},
        // The shared border of an even size belongs to the cell with the lower number.
        {60, {302, 168}, true, 0, 0},
        {60, {302, 169}, true, 0, 1},
    };
    for (const Case& c : cases) {
        model.SetGeometry(272, 108, c.squareSize);
        int column = -1, row = -1;
        EXPECT_EQ(model.FindCell(c.point, column, row), c.found) << c.point.x << "," << c.point.y;
        if (c.found) {
            EXPECT_EQ(std::make_pair(column, row), std::make_pair(c.column, c.row))
                << c.point.x << "," << c.point.y;
        }
    }
}

TEST_F(ElectricalCircuitModelTest, InventoryPiecesSwapAndBoardPiecesRefuse)
{
    const int board = Put("straight", 1, 1, 0);
    const int onCell = Put("straight", 2, 2, 0, false);
    const int loose = model.AddPieceForTests("corner", false);
    model.TakePiece(loose, TPoint(700, 300));
    // Points inside cells (1, 1) and (2, 2): board offset, plus 69 for each cell passed, plus 34
    // to reach the middle.
    const TPoint cell11(272 + 69 + 34, 108 + 69 + 34), cell22(272 + 138 + 34, 108 + 138 + 34);
    // A board piece keeps its cell, and the refused piece stays in the hand, which lets the next
    // call try another cell with it.
    EXPECT_EQ(model.PlacePiece(loose, cell11, true), CircuitModel::Placement::Refused);
    EXPECT_EQ(model.GetHeld(), loose);
    EXPECT_EQ(model.GetGridPiece(1, 1), board);
    EXPECT_EQ(model.PlacePiece(loose, cell22, true), CircuitModel::Placement::Swapped);
    EXPECT_EQ(model.GetGridPiece(2, 2), loose);
    EXPECT_EQ(model.GetHeld(), onCell);
    EXPECT_FALSE(model.GetPieces()[size_t(onCell)].OnGrid());
    // The point lies left of and above the board offset, so the drop leaves the piece loose: it
    // goes to the end of the free list and the hand empties.
    EXPECT_EQ(model.PlacePiece(onCell, TPoint(100, 100), true), CircuitModel::Placement::Outside);
    EXPECT_EQ(model.GetHeld(), CircuitModel::kNoPiece);
    EXPECT_EQ(model.GetFreeList().back(), onCell);
}

TEST_F(ElectricalCircuitModelTest, AHeldInventoryPieceStaysInThePlayArea)
{
    const int piece = model.AddPieceForTests("corner", false);
    model.TakePiece(piece, TPoint(0, 0));
    const TPoint points[] = {{-50, -50}, {2000, 2000}, {500, 300}};
    // The centre is clamped to 5 to 1019 across and 5 to 609 down; a point inside that area is
    // taken unchanged.
    const float expected[][2] = {{5, 5}, {1019, 609}, {500, 300}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(model.MoveHeld(points[i]));
        EXPECT_FLOAT_EQ(model.GetPieces()[size_t(piece)].centre.x, expected[i][0]);
        EXPECT_FLOAT_EQ(model.GetPieces()[size_t(piece)].centre.y, expected[i][1]);
    }
}

TEST_F(ElectricalCircuitModelTest, ClicksPairWithin400MsAndALingeringSecondPressStartsOver)
{
    model.Press(1000);
    // 399 ms after the first press, just inside the limit, so the two presses pair.
    model.Press(1399);
    EXPECT_EQ(model.GetClickState(), 2);
    // The release comes 1799 - 1399 = 400 ms after the second press, so exactly 400 no longer
    // counts.
    EXPECT_FALSE(model.IsDoubleClickRelease(1799)); // released too late
    model.Press(1800);                              // state 2 starts over at 1
    EXPECT_EQ(model.GetClickState(), 1);
    EXPECT_FALSE(model.IsDoubleClickRelease(1810));
    // 500 ms after the press at 1800, so this one becomes the new first press. That is why the
    // press at 2500, only 200 ms later, pairs with it.
    model.Press(2300);
    EXPECT_EQ(model.GetClickState(), 1); // too slow to pair
    model.Press(2500);
    EXPECT_TRUE(model.IsDoubleClickRelease(2600));
    EXPECT_EQ(model.GetClickState(), 0);
}

TEST_F(ElectricalCircuitModelTest, BringingAPieceWhileHoldingABoardPiecePutsThatOneBackFirst)
{
    random.Seed(9);
    model.Generate(random);
    model.SetStatus(CircuitModel::Status::Running);
    model.LayOut(random, [](size_t) { return false; });
    const int board = model.GetBoardList().front();
    // The cell is noted while the piece still lies on it, since taking a piece removes it from its
    // cell and lists.
    const auto cell =
        std::make_pair(model.GetPieces()[size_t(board)].column, model.GetPieces()[size_t(board)].row);
    model.TakePiece(board, TPoint(0, 0));
    ASSERT_EQ(model.BringUnplacedPiece("wire_item", TPoint(800, 300)), 0);
    EXPECT_EQ(model.GetGridPiece(cell.first, cell.second), board);
    // The piece must be back in the board list exactly once: zero would mean it was lost, two that
    // it was added without having been removed.
    EXPECT_EQ(std::count(model.GetBoardList().begin(), model.GetBoardList().end(), board), 1);
    EXPECT_EQ(model.GetHeld(), model.GetLevel().unplaced[0].created);
    // A name that matches no unplaced entry gives -1, which callers must tell apart from the valid
    // index 0.
    EXPECT_EQ(model.BringUnplacedPiece("something_else", TPoint(0, 0)), -1);
}

} // namespace
} // namespace zandor_interactive
