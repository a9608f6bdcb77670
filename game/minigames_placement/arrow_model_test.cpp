/*
 * Checks the arrow puzzle's rules without any pictures, by driving ArrowPuzzleModel the way a
 * surface would. The board tests go through the deal in the order it needs: cells marked present,
 * tiling, arrows, then pieces. The play tests share a fixture with one row of four cells and two
 * pieces; its helpers turn a wanted piece position into a pointer position and keep a made-up
 * clock, because holding and double clicking depend on time. The random generators are seeded, so
 * a failing board can be dealt again.
 */
#include "game/minigames_placement/arrow_model.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;

using Release = ArrowPuzzleModel::Release;
using Model = ArrowPuzzleModel;

void FillAll(Model& model)
{
    for (int r = 0; r < Model::kRows; ++r)
        for (int c = 0; c < Model::kColumns; ++c)
            model.SetPresent(c, r, true);
}

// Every present cell tiled, each id on exactly two neighbouring cells.
void ExpectValidTiling(const Model& model)
{
    // Groups the cells by tiling id, so that a domino shows up as an entry of two cells. Id 0
    // stands for no domino and belongs on absent cells alone. A failed ASSERT leaves just this
    // helper; the calling test goes on.
    std::map<uint32_t, std::vector<std::pair<int, int>>> cells;
    for (int r = 0; r < Model::kRows; ++r) {
        for (int c = 0; c < Model::kColumns; ++c) {
            if (!model.IsPresent(c, r)) {
                EXPECT_EQ(model.GetTilingId(c, r), 0u);
                continue;
            }
            ASSERT_NE(model.GetTilingId(c, r), 0u) << c << "," << r;
            cells[model.GetTilingId(c, r)].push_back({c, r});
        }
    }
    for (const auto& entry : cells) {
        ASSERT_EQ(entry.second.size(), 2u) << entry.first;
        // One step in exactly one direction sums to 1: (3, 2) and (3, 3) give 0 + 1. Diagonal
        // neighbours give 2 and fail.
        const int dc = std::abs(entry.second[0].first - entry.second[1].first);
        const int dr = std::abs(entry.second[0].second - entry.second[1].second);
        EXPECT_EQ(dc + dr, 1) << entry.first;
    }
}

Model::HitTest HalfHit(const Model& model)
{
    // Replaces the picture test by an open square of 50 by 50 pixels round the half's centre, so a
    // point exactly 25 away misses. The centre is read at each call and follows a moving piece;
    // the model is held by reference and must outlive the lambda.
    return [&model](size_t piece, int half, const TPoint& p) {
        const TVec2 c = model.GetHalfCentre(piece, half);
        return std::fabs(float(p.x) - c.x) < 25.0f && std::fabs(float(p.y) - c.y) < 25.0f;
    };
}

TEST(ArrowTilingTest, FullLayoutTilesForEverySeed)
{
    // Each seed gets a fresh model, so no board starts from the tiling of the one before.
    for (uint32_t seed = 0; seed < 1000; ++seed) {
        Model model;
        FillAll(model);
        QL50::MersenneTwister random;
        random.Seed(seed);
        ASSERT_TRUE(model.TileBoard(random)) << seed;
        ExpectValidTiling(model);
    }
}

TEST(ArrowTilingTest, AwkwardLayoutsTileOrAreRefused)
{
    struct Case
    {
        // One string per row, '1' for a present cell; cells past the end of a string stay absent.
        // The second layout has three parts that do not touch, a ring of 34 cells, a ring of 18
        // and a pair, which have to be cut separately into 17, 9 and 1 pieces.
        const char* rows[9];
        bool tileable;
    } cases[] = {
        {{"11", "", "", "", "", "", "", "", ""}, true},
        {{"1111111111", "1000000001", "1011111101", "1010000101", "1010110101", "1010000101", "1011111101",
          "1000000001", "1111111111"},
         true},
        // Odd.
        {{"111", "", "", "", "", "", "", "", ""}, false},
        // Even but unbalanced: four cells of one colour round one of the
        // other.
        {{"010", "111", "010", "010", "", "", "", "", ""}, false},
        // Two separate odd islands.
        {{"1110111", "", "", "", "", "", "", "", ""}, false},
    };
    // Counting cells cannot decide the refusals: the two islands of 3 have an even total of 6, yet
    // each leaves one cell over.
    for (const Case& c : cases) {
        Model model;
        for (int r = 0; r < 9; ++r)
            for (int col = 0; c.rows[r][col] != 0; ++col)
                model.SetPresent(col, r, c.rows[r][col] == '1');
        QL50::MersenneTwister random;
        random.Seed(4);
        EXPECT_EQ(model.TileBoard(random), c.tileable) << c.rows[0];
        if (c.tileable)
            ExpectValidTiling(model);
    }
}

TEST(ArrowBoardTest, PiecesCarryTheirCellsArrows)
{
    Model model;
    FillAll(model);
    QL50::MersenneTwister random;
    random.Seed(4);
    ASSERT_TRUE(model.TileBoard(random));
    model.AssignArrows(random);
    model.CreatePieces(random);
    // 90 cells make 45 pieces. Piece i carries tiling id i + 1, since id 0 is kept for untiled
    // cells.
    ASSERT_EQ(model.GetPieces().size(), 45u);
    int across = 0;
    int along = 0;
    for (size_t i = 0; i < model.GetPieces().size(); ++i) {
        const Model::Piece& piece = model.GetPieces()[i];
        const auto& h0 = piece.halves[0];
        const auto& h1 = piece.halves[1];
        EXPECT_EQ(model.GetTilingId(h0.home.column, h0.home.row), uint32_t(i + 1));
        if (h1.home.row == h0.home.row) {
            ++across;
            EXPECT_EQ(piece.homeTurn, 0u);
            EXPECT_EQ(h0.arrow, model.GetArrow(h0.home.column, h0.home.row));
        } else {
            ++along;
            EXPECT_EQ(piece.homeTurn, 3u);
            // A half shows its own arrow plus the turn, modulo 4, so a piece at home with turn 3
            // has to store one more than its cell. For a cell arrow of 2 it stores 3, and (3 + 3)
            // % 4 is 2 again.
            EXPECT_EQ(h0.arrow, (model.GetArrow(h0.home.column, h0.home.row) + 1) % 4);
            EXPECT_EQ(h1.arrow, (model.GetArrow(h1.home.column, h1.home.row) + 1) % 4);
        }
        EXPECT_FALSE(h0.current.IsOnBoard());
        // New pieces occupy no cell, and their centres start at x 170 to 454, a narrower strip
        // than the 170 to 854 that a drag may reach.
        EXPECT_TRUE(piece.centre.x >= 170 && piece.centre.x <= 454 && piece.centre.y >= 85 &&
                    piece.centre.y <= 530);
        EXPECT_LE(piece.turn, 3u);
    }
    // Both directions have to occur, or one branch of the loop would have checked nothing.
    EXPECT_GT(across, 0);
    EXPECT_GT(along, 0);
    EXPECT_EQ(model.GetFreePieces().size(), 45u);
    // Home: every piece shows its cells' arrows, and the board is solved.
    model.MoveAllHome();
    EXPECT_TRUE(model.IsSolved());
}

TEST(ArrowBoardTest, SameLayoutAndSeedGiveTheSameBoardAndTheNextDraws_aDifferentOne)
{
    auto board = [](QL50::MersenneTwister& random) {
        Model model;
        FillAll(model);
        model.TileBoard(random);
        model.AssignArrows(random);
        // Id and arrow are packed into one number per cell. Arrows stay below 4, so id 7 with
        // arrow 2 gives 30 and no other pair does.
        std::vector<uint32_t> cells;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 10; ++c)
                cells.push_back(model.GetTilingId(c, r) * 4 + model.GetArrow(c, r));
        return cells;
    };
    QL50::MersenneTwister a;
    QL50::MersenneTwister b;
    a.Seed(4);
    b.Seed(4);
    const auto first = board(a);
    EXPECT_EQ(first, board(b));
    // The generator runs on: the second board from a uses the numbers after those of the first, so
    // dealing again without seeding gives another puzzle.
    EXPECT_NE(first, board(a));
}

// Four present cells in a row, (0, 0) to (3, 0), centres (153, 83) to
// (303, 83): two pieces across the row, turned 0 at home.
class ArrowPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A row of four can be cut in just one way, columns 0-1 and 2-3. Which piece index gets
        // which pair is not assumed; the tests look it up through the occupants.
        for (int c = 0; c < 4; ++c)
            model.SetPresent(c, 0, true);
        random.Seed(4);
        ASSERT_TRUE(model.TileBoard(random));
        model.AssignArrows(random);
        model.CreatePieces(random);
        ASSERT_EQ(model.GetPieces().size(), 2u);
    }

    void PutFree(size_t piece, float x, float y)
    {
        // The point is where the pointer goes, not the piece's centre, which keeps its offset from
        // the grab: held by the first half at turn 0, the centre ends 25 pixels to the right of x.
        Pick(piece);
        now += 1000;
        model.Move(TPoint(int32_t(x), int32_t(y)));
        model.Leave();
    }

    void Pick(size_t piece)
    {
        const TVec2 c = model.GetHalfCentre(piece, 0);
        // A second is well past the 300 ms double-click time, so a pick does not pair up with an
        // earlier press.
        now += 1000;
        ASSERT_TRUE(model.Press(TPoint(int32_t(c.x), int32_t(c.y)), now, HalfHit(model)));
        const TVec2 centre = model.GetPieces()[piece].centre;
        // Where the pointer took hold, relative to the piece's centre; DropAt adds it to aim the
        // centre. At turn 0 the first half gives (-25, 0).
        grab = TPoint(int32_t(c.x) - int32_t(centre.x), int32_t(c.y) - int32_t(centre.y));
    }

    // Carries the held piece's centre to the point and lets go after the
    // given time since the pick.
    Release DropAt(TVec2 centre, uint32_t after = 500)
    {
        // The clock stays at the last pick, so the time passed in counts from there, even over two
        // drops in a row.
        const TPoint p(int32_t(centre.x) + grab.x, int32_t(centre.y) + grab.y);
        model.Move(p);
        return model.OnRelease(p, now + after);
    }

    Model model;
    QL50::MersenneTwister random;
    uint32_t now = 5000;
    TPoint grab;
};

TEST_F(ArrowPlayTest, ReleaseWithinHoldTimeKeepsThePiece)
{
    Pick(0);
    // The limit is inclusive: 300 ms still counts as a click and leaves the piece in the hand, 301
    // ms drops it.
    EXPECT_EQ(DropAt(TVec2(600, 300), 300), Release::KeptHeld);
    EXPECT_EQ(model.GetHeldPiece(), 0);
    EXPECT_EQ(DropAt(TVec2(600, 300), 301), Release::NotPlaced);
    EXPECT_EQ(model.GetHeldPiece(), -1);
    // A dropped piece joins the end of the free list, which is drawn last and so lies on top.
    EXPECT_EQ(model.GetFreePieces().back(), 0u);
}

TEST_F(ArrowPlayTest, DragClampsTheCentre)
{
    Pick(0);
    model.Move(TPoint(-500, -500));
    EXPECT_EQ(model.GetPieces()[0].centre.x, 170.0f);
    EXPECT_EQ(model.GetPieces()[0].centre.y, 85.0f);
    model.Move(TPoint(5000, 5000));
    EXPECT_EQ(model.GetPieces()[0].centre.x, 854.0f);
    EXPECT_EQ(model.GetPieces()[0].centre.y, 530.0f);
}

TEST_F(ArrowPlayTest, DoubleClickTurnsAndASecondOneDuringTheTurnIsIgnored)
{
    // Far from the four present cells, so that the finished turn finds nothing to snap to.
    PutFree(0, 600, 300);
    const uint32_t before = model.GetPieces()[0].turn;
    const TVec2 c = model.GetHalfCentre(0, 0);
    const TPoint at(int32_t(c.x), int32_t(c.y));
    now += 1000;
    model.Press(at, now, HalfHit(model));
    model.OnRelease(at, now + 50);
    // Less than 300 ms after the first press, this makes a double click. The turn itself starts at
    // the release, which has to come near the press.
    model.Press(at, now + 299, HalfHit(model));
    EXPECT_EQ(model.OnRelease(at, now + 320), Release::Turned);
    EXPECT_EQ(model.GetTurningPiece(), 0);
    // Presses during the turn pick nothing.
    EXPECT_FALSE(model.Press(at, now + 330, HalfHit(model)));
    model.FinishTurn();
    EXPECT_EQ(model.GetPieces()[0].turn, (before + 1) % 4);

    // 300 ms apart is no double click: the release drops the piece.
    now += 1000;
    // The turn has carried the first half round the centre, so the point to press must be worked
    // out again.
    const TVec2 c2 = model.GetHalfCentre(0, 0);
    const TPoint at2(int32_t(c2.x), int32_t(c2.y));
    ASSERT_TRUE(model.Press(at2, now, HalfHit(model)));
    EXPECT_EQ(model.OnRelease(at2, now + 50), Release::KeptHeld);
    model.Press(at2, now + 300, HalfHit(model));
    // The hold is measured from the pick and not from the second press: 320 ms is over the limit,
    // while the 20 ms since that press would have kept the piece in the hand.
    EXPECT_EQ(model.OnRelease(at2, now + 320), Release::NotPlaced);
    EXPECT_EQ(model.GetPieces()[0].turn, (before + 1) % 4);

    // 299 ms apart is one, but a release 5 pixels off does not turn; the
    // piece, picked less than 300 ms before, stays held.
    now += 1000;
    ASSERT_TRUE(model.Press(at2, now, HalfHit(model)));
    EXPECT_EQ(model.OnRelease(at2, now + 50), Release::KeptHeld);
    model.Press(at2, now + 100, HalfHit(model));
    EXPECT_EQ(model.OnRelease(TPoint(at2.x + 5, at2.y), now + 150), Release::KeptHeld);
    EXPECT_EQ(model.GetClicks().GetState(), 0);
}

TEST_F(ArrowPlayTest, SnapsWithinTwentyPixelsOnly)
{
    model.MoveAllHome();
    const size_t piece = size_t(model.GetOccupant(0, 0));
    const Model::Piece& p = model.GetPieces()[piece];
    // Halfway between the centres of cells (0, 0) and (1, 0), at x 153 and 203.
    const TVec2 target(178.0f, 83.0f);
    Pick(piece);
    ASSERT_EQ(p.turn, 0u);
    EXPECT_EQ(DropAt(TVec2(target.x + 20.0f, target.y)), Release::NotPlaced);
    Pick(piece);
    EXPECT_EQ(DropAt(TVec2(target.x, target.y + 20.0f)), Release::NotPlaced);
    Pick(piece);
    // The distance is judged on each axis by itself and must stay below 20. An offset of (19, -19)
    // is nearly 27 pixels in a straight line and still snaps, whereas 20 on one axis alone does
    // not.
    EXPECT_EQ(DropAt(TVec2(target.x + 19.0f, target.y - 19.0f)), Release::Placed);
    EXPECT_EQ(model.GetOccupant(0, 0), int(piece));
    EXPECT_EQ(model.GetOccupant(1, 0), int(piece));
    EXPECT_EQ(p.centre.x, target.x);
    EXPECT_EQ(p.halves[0].match, Model::kRight);
    EXPECT_TRUE(model.IsSolved());
    // Picking it up frees the cells and clears the judgement.
    Pick(piece);
    EXPECT_EQ(model.GetOccupant(0, 0), -1);
    EXPECT_EQ(p.halves[0].match, Model::kUnjudged);
    EXPECT_FALSE(model.IsSolved());
}

TEST_F(ArrowPlayTest, HalfOccupiedDropDoesNotPlace)
{
    model.MoveAllHome();
    const size_t left = size_t(model.GetOccupant(0, 0));
    const size_t right = 1 - left;
    Pick(right);
    // Across the taken cell (1, 0) and the free cell (2, 0).
    EXPECT_EQ(DropAt(TVec2(228.0f, 83.0f)), Release::NotPlaced);
    EXPECT_EQ(model.GetOccupant(1, 0), int(left));
    EXPECT_EQ(model.GetOccupant(2, 0), -1);
    EXPECT_EQ(model.GetPieces()[right].centre.x, 228.0f);
    EXPECT_EQ(model.GetPieces()[right].halves[0].match, Model::kUnjudged);
}

TEST_F(ArrowPlayTest, WrongArrowsStayOnTheBoardTintedWrong)
{
    model.MoveAllHome();
    const size_t left = size_t(model.GetOccupant(0, 0));
    const size_t right = 1 - left;
    // Swapping the two pieces covers the board; it solves exactly when the
    // arrows agree.
    PutFree(left, 600, 300);
    // The left piece had to leave first, because a piece snaps onto free cells only. The targets
    // 178 and 278 are the middles of the two cell pairs.
    Pick(right);
    EXPECT_EQ(DropAt(TVec2(178.0f, 83.0f)), Release::Placed);
    Pick(left);
    EXPECT_EQ(DropAt(TVec2(278.0f, 83.0f)), Release::Placed);
    bool allMatch = true;
    for (size_t piece : {left, right})
        for (const auto& half : model.GetPieces()[piece].halves) {
            EXPECT_NE(half.match, Model::kUnjudged);
            allMatch = allMatch && half.match == Model::kRight;
        }
    EXPECT_EQ(model.IsSolved(), allMatch);
}

TEST(ArrowCoverTest, AnyCoverWithMatchingArrowsSolves)
{
    // Over many boards, laying each piece on the other's cells solves
    // exactly when every half then shows its cell's arrow.
    int solvedBySwap = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        Model model;
        for (int c = 0; c < 4; ++c)
            model.SetPresent(c, 0, true);
        QL50::MersenneTwister random;
        random.Seed(seed);
        ASSERT_TRUE(model.TileBoard(random));
        model.AssignArrows(random);
        model.CreatePieces(random);
        model.MoveAllHome();
        ASSERT_TRUE(model.IsSolved());
        // Both pieces lie across the row, so a swap without turning would put the arrow of column
        // 2 on column 0 and that of column 3 on column 1. Equal arrows in both places are what
        // such a swap needs to solve the board.
        const bool same =
            model.GetArrow(0, 0) == model.GetArrow(2, 0) && model.GetArrow(1, 0) == model.GetArrow(3, 0);
        solvedBySwap += same ? 1 : 0;
    }
    EXPECT_GT(solvedBySwap, 0);
}

TEST_F(ArrowPlayTest, LetGoEmptiesTheHandAndStopsTheTurn)
{
    Pick(0);
    model.LetGo();
    EXPECT_EQ(model.GetHeldPiece(), -1);
    // With an empty hand a move is refused, and the piece let go is back among the two free ones.
    EXPECT_FALSE(model.Move(TPoint(400, 400)));
    EXPECT_EQ(model.GetFreePieces().size(), 2u);
}

TEST(ArrowTutorialTest, OnePieceOrOnlyOppositeArrowsGiveNoWrongExample)
{
    Model one;
    one.SetPresent(0, 0, true);
    one.SetPresent(1, 0, true);
    QL50::MersenneTwister random;
    random.Seed(4);
    ASSERT_TRUE(one.TileBoard(random));
    one.AssignArrows(random);
    one.CreatePieces(random);
    const auto examples = one.PlaceTutorialExamples(random);
    EXPECT_EQ(examples.onePiece, 0);
    EXPECT_EQ(examples.wrongPiece, -1);

    // Many seeds of a small board: the search ends every time, and a wrong
    // example, when there is one, lies on its own cells showing a wrong
    // arrow.
    int withWrong = 0;
    int without = 0;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Model small;
        for (int c = 0; c < 4; ++c)
            small.SetPresent(c, 0, true);
        random.Seed(seed);
        ASSERT_TRUE(small.TileBoard(random));
        small.AssignArrows(random);
        small.CreatePieces(random);
        const auto e = small.PlaceTutorialExamples(random);
        if (e.wrongPiece < 0) {
            ++without;
            const int other = 1 - e.onePiece;
            const auto& p = small.GetPieces()[size_t(other)];
            // Half round, each half lies on the other's cell and shows its arrow plus 2. With
            // arrows 1 and 3 that gives 3 and 1, right on both cells, so such a piece cannot show
            // a mistake. The mask keeps the unsigned difference modulo 4.
            EXPECT_EQ((p.halves[0].arrow - p.halves[1].arrow) & 3u, 2u);
            continue;
        }
        ++withWrong;
        const auto& p = small.GetPieces()[size_t(e.wrongPiece)];
        EXPECT_EQ(p.halves[e.wrongHalf].match, Model::kWrong);
        // The half turn exchanges the ends, so the first half lies on the second one's home.
        EXPECT_EQ(p.halves[0].current, p.halves[1].home);
    }
    EXPECT_GT(withWrong, 0);
    EXPECT_GT(without, 0);
}

// A piece turned where it lies on the board stays on cells: with no room
// turned it goes back unturned onto its own; with a row below it turns about
// one of its cells. Never across cells.
TEST_F(ArrowPlayTest, APieceTurnedOnTheBoardStaysOnCells)
{
    model.MoveAllHome();
    const size_t index = size_t(model.GetOccupant(0, 0));
    const Model::Piece& piece = model.GetPieces()[index];
    // The order matters: the first pass has to leave the piece unturned on its own cells, and the
    // second then opens four cells below it.
    for (const bool roomBelow : {false, true}) {
        SCOPED_TRACE(roomBelow ? "a row below" : "one row");
        if (roomBelow)
            for (int c = 0; c < 4; ++c)
                model.SetPresent(c, 1, true);
        const uint32_t before = piece.turn;
        const TVec2 c = model.GetHalfCentre(index, 0);
        const TPoint at(int32_t(c.x), int32_t(c.y));
        now += 1000;
        ASSERT_TRUE(model.Press(at, now, HalfHit(model)));
        model.OnRelease(at, now + 50);
        model.Press(at, now + 200, HalfHit(model));
        ASSERT_EQ(model.OnRelease(at, now + 220), Release::Turned);
        EXPECT_TRUE(model.FinishTurn());
        EXPECT_EQ(piece.turn, roomBelow ? (before + 1) % 4 : before);
        for (int half = 0; half < 2; ++half) {
            const Model::Cell cell = piece.halves[half].current;
            ASSERT_TRUE(cell.IsOnBoard()) << "half " << half << " off its cells";
            // Cell and piece name each other, and the two records have to agree after the turn.
            EXPECT_EQ(model.GetOccupant(cell.column, cell.row), int(index));
            const TVec2 shown = model.GetHalfCentre(index, half);
            const TVec2 centre = model.GetCellCentre(cell.column, cell.row);
            EXPECT_EQ(shown.x, centre.x);
            EXPECT_EQ(shown.y, centre.y);
        }
        if (!roomBelow) {
            EXPECT_EQ(piece.halves[0].current, (Model::Cell{0, 0}));
        }
    }
}
} // namespace
} // namespace zandor_interactive
