/*
 * Checks the tangram rules on a bare model, with made-up figures and no pictures. The fixture
 * registers one figure and scatters the pieces from a fixed seed, so its tests start from a
 * repeatable position. They then lay pieces by writing centres and turns directly, or drive the
 * hand, and read the outcome through Judge, Skip or FirstUnfilledSlot. A figure has to exist
 * before Restart, because the scatter gives piece p the kind of slot p in the first figure.
 * Judging a formed figure leaves the puzzle Done, so tests that go on playing restart it.
 */
#include "game/minigames_placement/tangram_model.h"

#include "game/core/fatal_test_support.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using QL50::TVec2;

using State = TangramModel::State;

// The seven tangram pieces in the classic count: two big triangles (kind 0),
// the medium one, the parallelogram, the square, two small triangles (kind
// 4); slots 100 pixels apart in a row, all upright.
TangramModel::Figure MakeFigure(const char* name, float y = 100.0f)
{
    static const int kinds[TangramModel::kPieces] = {0, 0, 1, 2, 3, 4, 4};
    TangramModel::Figure figure;
    figure.name = name;
    // Slot x runs 10, 70, up to 370. The step of 60 exceeds the fit tolerance of 40, so a piece
    // lying exactly on one slot does not also reach its neighbour.
    for (int j = 0; j < TangramModel::kPieces; ++j)
        figure.slots[size_t(j)] = {TVec2(10.0f + 60.0f * float(j), y), kinds[j], 0};
    return figure;
}

class TangramModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ThrowOnFatalErrors();
        // The figure goes in before Restart, which reads the kinds of the pieces from it.
        model.AddFigure(MakeFigure("ship"));
        random.Seed(11);
        model.Restart(random);
    }
    void TearDown() override { test::EndOnFatalErrors(); }

    // Lays piece p exactly on slot j of the named figure.
    void Lay(int p, const char* figure, int j)
    {
        // at() throws for a figure name that was not added, so a misspelt name fails the test at
        // once.
        const TangramModel::Slot& slot = model.GetFigures().at(str(figure)).slots[size_t(j)];
        TangramModel::Piece& piece = model.GetPiece(p);
        // A slot's position is not the centre of the piece on it; the offset is kSlotToCentreX and
        // kSlotToCentreY. Slot 0 of the ship at (10, 100) puts the centre at (271, 161).
        piece.centre = TVec2(slot.position.x + 261.0f, slot.position.y + 61.0f);
        piece.orientation = slot.orientation;
    }
    void LayAll(const char* figure)
    {
        // Piece p can go to slot p because both have the same kind after Restart.
        for (int p = 0; p < TangramModel::kPieces; ++p)
            Lay(p, figure, p);
    }

    TangramModel model;
    QL50::MersenneTwister random;
};

TEST(TangramOrientationTest, EachKindMatchesItsOwnTurns)
{
    struct Case
    {
        int kind, o, t;
        bool match;
    };
    // The triangles need the very same turn. The parallelogram looks alike again after 4 steps
    // (180 degrees), so 1 matches 5 but 3 does not match 1. The square repeats after 2 steps (90
    // degrees), so 7 matches 1 but 0 does not match 7.
    const Case cases[] = {
        {0, 3, 3, true}, {0, 7, 3, false}, {1, 2, 2, true},  {1, 6, 2, false}, {4, 5, 1, false},
        {2, 1, 5, true}, {2, 5, 1, true},  {2, 3, 1, false}, {2, 0, 4, true},  {3, 1, 3, true},
        {3, 5, 1, true}, {3, 7, 1, true},  {3, 0, 6, true},  {3, 2, 1, false}, {3, 0, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TangramModel::IsOrientationMatch(c.kind, c.o, c.t), c.match)
            << "kind " << c.kind << " o " << c.o << " t " << c.t;
}

TEST_F(TangramModelTest, AKindAboveFourEndsWhenThePlayTestsIt)
{
    model.GetPiece(2).kind = 5;
    // Judge and the direct call below end with different messages: in play the bad kind is stopped
    // by another check than the one in the turn comparison.
    EXPECT_EQ(test::FatalMessageOf([&] { model.Judge(); }), "Invalid value");
    EXPECT_EQ(test::FatalMessageOf([&] { TangramModel::IsOrientationMatch(5, 0, 0); }),
              "This branch should never be reached!");
}

TEST_F(TangramModelTest, RestartScattersInsideTheBoardAndTheSameSeedScattersAlike)
{
    // No reach is set in this fixture, so every piece has reach 0 and may land anywhere in the
    // scatter rectangle; the bounds below are those of the rectangle alone.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        random.Seed(seed);
        model.Restart(random);
        for (const TangramModel::Piece& piece : model.GetPieces()) {
            EXPECT_GE(piece.centre.x, 300.0f);
            // The largest x is kScatterLeft + kScatterWidth - 1 = 300 + 429 - 1 = 728, and
            // likewise the largest y is 125 + 431 - 1 = 555.
            EXPECT_LE(piece.centre.x, 728.0f);
            EXPECT_GE(piece.centre.y, 125.0f);
            EXPECT_LE(piece.centre.y, 555.0f);
            EXPECT_GE(piece.orientation, 0);
            EXPECT_LE(piece.orientation, 7);
        }
    }
    random.Seed(42);
    model.Restart(random);
    // auto drops the reference, so this is a copy that the second Restart cannot overwrite.
    const auto first = model.GetPieces();
    random.Seed(42);
    model.Restart(random);
    for (int p = 0; p < TangramModel::kPieces; ++p) {
        // Exact comparison is right for these floats: the same seed has to repeat the same draws
        // and the same arithmetic.
        EXPECT_EQ(model.GetPiece(p).centre.x, first[size_t(p)].centre.x);
        EXPECT_EQ(model.GetPiece(p).centre.y, first[size_t(p)].centre.y);
        EXPECT_EQ(model.GetPiece(p).orientation, first[size_t(p)].orientation);
        // The kinds come from the figure and not from the generator; the name given here plays no
        // part.
        EXPECT_EQ(model.GetPiece(p).kind, MakeFigure("x").slots[size_t(p)].kind);
    }
}

// With the reach of each piece's picture known, the scatter lays every
// piece clear of the figure's places and of the other pieces: the sample's
// house and boat, their slots and their pictures' half diagonals.
TEST(TangramScatterTest, EveryPieceStartsOffTheFigureAndApartFromTheOthers)
{
    const struct
    {
        const char* name;
        // One row per slot: kind, orientation, x and y.
        int slots[TangramModel::kPieces][4];
        float reach[TangramModel::kPieces];
    } cases[] = {
        {"house",
         {{0, 5, 227, 195},
          {0, 3, 275, 195},
          {1, 6, 227, 267},
          {2, 0, 251, 243},
          {3, 0, 275, 291},
          {4, 7, 287, 231},
          {4, 5, 239, 303}},
         {81.4f, 81.4f, 59.1f, 59.1f, 39.6f, 43.0f, 43.0f}},
        {"boat",
         {{0, 5, 231, 119},
          {0, 3, 271, 119},
          {1, 4, 231, 159},
          {2, 0, 191, 159},
          {3, 0, 291, 159},
          {4, 5, 261, 169},
          {4, 1, 321, 149}},
         {69.8f, 69.8f, 50.1f, 50.1f, 33.9f, 36.7f, 36.7f}},
    };
    for (const auto& c : cases) {
        TangramModel model;
        TangramModel::Figure figure;
        figure.name = c.name;
        for (int j = 0; j < TangramModel::kPieces; ++j) {
            const int* s = c.slots[j];
            // The 50 added to y is the same shift TangramSurface::ReadConfiguration applies to
            // slot_y, so the rows above hold plain configuration values.
            figure.slots[size_t(j)] = {TVec2(float(s[2]), float(s[3]) + 50.0f), s[0], s[1]};
        }
        model.AddFigure(figure);
        // The reaches must be known before Restart, which uses them to judge whether a drawn place
        // lies clear.
        for (int p = 0; p < TangramModel::kPieces; ++p)
            model.SetReach(p, c.reach[p]);
        QL50::MersenneTwister random;
        // After kScatterTries draws the scatter settles for the nearest miss, which may overlap.
        // The checks below therefore also show that these two layouts leave enough room for a
        // clear place with each of these seeds.
        for (uint32_t seed = 0; seed < 100; ++seed) {
            random.Seed(seed);
            model.Restart(random);
            for (int p = 0; p < TangramModel::kPieces; ++p) {
                const TVec2 at = model.GetPiece(p).centre;
                for (int j = 0; j < TangramModel::kPieces; ++j) {
                    const TangramModel::Slot& slot = figure.slots[size_t(j)];
                    // Two pictures cannot touch, however turned, when their centres are at least
                    // the sum of their reaches apart. For house piece 0 and slot 4 that is 81.4 +
                    // 39.6 = 121 pixels. Slot j may use the reach of piece j because they share a
                    // kind.
                    EXPECT_GE(std::hypot(at.x - slot.position.x - 261.0f, at.y - slot.position.y - 61.0f),
                              c.reach[p] + c.reach[j])
                        << c.name << " seed " << seed << ": piece " << p << " on the place of " << j;
                    const TVec2 other = model.GetPiece(j).centre;
                    // A piece is at distance 0 from itself and would fail the check.
                    if (j != p) {
                        EXPECT_GE(std::hypot(at.x - other.x, at.y - other.y), c.reach[p] + c.reach[j])
                            << c.name << " seed " << seed << ": piece " << p << " on piece " << j;
                    }
                }
            }
        }
    }
}

TEST_F(TangramModelTest, APieceFitsUpToFortyPixelsOnEachAxis)
{
    LayAll("ship");
    EXPECT_TRUE(model.Judge().figure);
    // The tolerance counts on each axis separately and includes 40 itself. (40, 40) still fits,
    // although its straight distance is about 56.6.
    for (const TVec2 shift : {TVec2(40, 0), TVec2(0, -40), TVec2(40, 40)}) {
        model.Restart(random);
        LayAll("ship");
        model.GetPiece(3).centre.x += shift.x, model.GetPiece(3).centre.y += shift.y;
        EXPECT_TRUE(model.Judge().figure) << shift.x << "," << shift.y;
    }
    for (const TVec2 shift : {TVec2(41, 0), TVec2(0, -41)}) {
        // The forms judged above left the state Done; without this restart the Active check below
        // would fail whatever the shift did.
        model.Restart(random);
        LayAll("ship");
        model.GetPiece(3).centre.x += shift.x, model.GetPiece(3).centre.y += shift.y;
        EXPECT_FALSE(model.Judge().figure) << shift.x << "," << shift.y;
        EXPECT_EQ(model.GetState(), State::Active);
    }
}

TEST_F(TangramModelTest, CommutativeTrianglesFillTheirSlotsInEitherOrder)
{
    for (const bool commutative : {true, false}) {
        // The flags survive the Restart that follows; it resets pieces and state, not the rules of
        // the figure.
        model.SetCommutative(commutative, commutative);
        model.Restart(random);
        LayAll("ship");
        // The swapped slots are 60 pixels apart, beyond the tolerance, so the exchanged triangles
        // can count only through the commutative flags.
        Lay(0, "ship", 1), Lay(1, "ship", 0);
        Lay(5, "ship", 6), Lay(6, "ship", 5);
        EXPECT_EQ(model.Judge().figure != nullptr, commutative);
    }
}

TEST_F(TangramModelTest, OnePieceNearTwoSlotsDoesNotFormTheFigure)
{
    // Both big-triangle slots on top of each other: one piece lies within reach
    // of both, the other big triangle lies anywhere.
    TangramModel::Figure figure = MakeFigure("ship");
    // 30 pixels is inside the tolerance of 40, so piece 0 on its own slot also fits slot 1. The
    // figure must still ask for two different pieces.
    figure.slots[1].position = TVec2(figure.slots[0].position.x + 30.0f, figure.slots[0].position.y);
    model.AddFigure(figure);
    model.Restart(random);
    LayAll("ship");
    model.GetPiece(1).centre = TVec2(700, 500);
    EXPECT_FALSE(model.Judge().figure);
    Lay(1, "ship", 1);
    EXPECT_TRUE(model.Judge().figure);
}

TEST_F(TangramModelTest, AnUnavailablePieceOnASlotDoesNotFillIt)
{
    LayAll("ship");
    model.GetPiece(4).available = false;
    EXPECT_FALSE(model.Judge().figure);
    model.GetPiece(4).available = true;
    // Completing here also shows that the failed judgement before it did not use up the single
    // completion.
    EXPECT_TRUE(model.Judge().completes);
}

TEST_F(TangramModelTest, TwoFiguresFormedAtOnceCompleteTheSmallerName)
{
    // "house" sorts before "ship" and has the same slots, so one laying forms both figures and the
    // name decides.
    model.AddFigure(MakeFigure("house"));
    model.Restart(random);
    LayAll("ship");
    const TangramModel::Judgement judgement = model.Judge();
    ASSERT_TRUE(judgement.figure);
    EXPECT_EQ(judgement.figure->name, str("house"));
    EXPECT_TRUE(judgement.completes);
    EXPECT_EQ(model.GetState(), State::Done);
}

TEST_F(TangramModelTest, ALaterFigureOfTheSameNameReplacesTheSlots)
{
    model.AddFigure(MakeFigure("ship", 300.0f));
    model.Restart(random);
    LayAll("ship");
    EXPECT_EQ(model.GetFigures().size(), 1u);
    // The new slot y of 300 plus the centre offset of 61 gives 361; the old slots would give 161.
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.y, 361.0f);
    EXPECT_TRUE(model.Judge().figure);
}

TEST_F(TangramModelTest, ThePuzzleCompletesOnceUntilARestart)
{
    LayAll("ship");
    EXPECT_TRUE(model.Judge().completes);
    // Enabled again after completion: the judge still answers, nothing completes again.
    model.SetState(State::Active);
    const TangramModel::Judgement again = model.Judge();
    EXPECT_TRUE(again.figure);
    EXPECT_FALSE(again.completes);
    // Skipping shares the completion flag with Judge, so it does not complete a second time
    // either.
    EXPECT_FALSE(model.Skip().completes);
    model.Restart(random);
    EXPECT_FALSE(model.HasCompleted());
    LayAll("ship");
    EXPECT_TRUE(model.Judge().completes);
}

TEST_F(TangramModelTest, SkipLaysTheFirstFigureWithPiecesOfEqualKind)
{
    // "zebra" sorts after "ship", so the ship stays the first figure and is the one Skip lays out.
    model.AddFigure(MakeFigure("zebra"));
    const TangramModel::Judgement judgement = model.Skip();
    EXPECT_TRUE(judgement.completes);
    EXPECT_EQ(judgement.figure->name, str("ship"));
    EXPECT_EQ(model.GetState(), State::Done);
    for (int p = 0; p < TangramModel::kPieces; ++p) {
        EXPECT_TRUE(model.GetPiece(p).placedBySkip);
        EXPECT_FLOAT_EQ(model.GetPiece(p).centre.x, 10.0f + 60.0f * float(p) + 261.0f);
        EXPECT_FLOAT_EQ(model.GetPiece(p).centre.y, 161.0f);
    }
}

TEST_F(TangramModelTest, SkipLeavesASlotWithNoUnlaidPieceOfItsKindEmpty)
{
    // The pieces keep the kinds of the scatter; the figure now wants two
    // squares and no parallelogram.
    TangramModel::Figure figure = MakeFigure("ship");
    // Slots 3 and 4 now both want a square, and piece 4 is the only one. It goes to slot 3, centre
    // x 10 + 180 + 261 = 451, slot 4 stays empty and the parallelogram is left where it was. There
    // is no Restart after AddFigure, since that would hand out new kinds.
    figure.slots[3].kind = 3;
    figure.slots[4].kind = 3;
    model.AddFigure(figure);
    const TVec2 parallelogram = model.GetPiece(3).centre;
    model.Skip();
    EXPECT_FLOAT_EQ(model.GetPiece(4).centre.x, 10.0f + 60.0f * 3.0f + 261.0f);
    EXPECT_TRUE(model.GetPiece(4).placedBySkip);
    EXPECT_FLOAT_EQ(model.GetPiece(3).centre.x, parallelogram.x);
    EXPECT_FALSE(model.GetPiece(3).placedBySkip);
}

TEST_F(TangramModelTest, TheFirstUnfilledSlotNeedsDifferentPieces)
{
    EXPECT_EQ(model.FirstUnfilledSlot(), std::optional<int>(0));
    Lay(0, "ship", 0);
    EXPECT_EQ(model.FirstUnfilledSlot(), std::optional<int>(1));
    // The second big triangle's slot sits on the first: one piece in reach of
    // both does not fill both.
    TangramModel::Figure figure = MakeFigure("ship");
    figure.slots[1].position = figure.slots[0].position;
    model.AddFigure(figure);
    Lay(0, "ship", 0);
    EXPECT_EQ(model.FirstUnfilledSlot(), std::optional<int>(1));
    // Piece 1 lands on the same spot as piece 0, which is allowed: what counts is that the slots
    // get different pieces.
    for (int j = 1; j < TangramModel::kPieces; ++j) {
        model.PlaceOnSlot(j);
    }
    EXPECT_EQ(model.FirstUnfilledSlot(), std::nullopt);
    EXPECT_TRUE(model.Judge().completes);
}

TEST_F(TangramModelTest, TheTopmostAvailablePieceUnderThePointIsTaken)
{
    auto everywhere = [](int, const TPoint&) { return true; };
    // The inner lambda copies the number, because the parameter is gone by the time the model
    // calls the hit test.
    auto noneBut = [](int only) { return [only](int p, const TPoint&) { return p == only; }; };
    // After Restart piece 6 is on top of the drawing order, so a hit test that accepts everything
    // has to pass over it and reach 5.
    model.GetPiece(6).available = false;
    EXPECT_EQ(model.TakeAt(TPoint(400, 300), everywhere), 5);
    EXPECT_EQ(model.GetHeld(), 5);
    EXPECT_EQ(model.GetDrawOrder().size(), 6u);
    EXPECT_EQ(model.TakeAt(TPoint(400, 300), everywhere), -1); // already holding
    EXPECT_TRUE(model.LetGo());
    EXPECT_EQ(model.GetDrawOrder().back(), 5);
    EXPECT_EQ(model.TakeAt(TPoint(400, 300), noneBut(2)), 2);
}

TEST_F(TangramModelTest, ADraggedCentreStaysInsideTheDragArea)
{
    // The grab offset comes out in whole pixels: 400 - 390 = 10 and 300 - 310 = -10, the fractions
    // dropped. A pointer at (500, 200) thus puts the centre at (510, 190).
    model.GetPiece(0).centre = TVec2(400.7f, 300.2f);
    model.TakeAt(TPoint(390, 310), [](int p, const TPoint&) { return p == 0; });
    model.MoveHeldTo(TPoint(500, 200));
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.x, 510.0f);
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.y, 190.0f);
    // The clamp applies to the centre, not the pointer: (10, -10) is pulled to the left and top
    // limits, and the far corner below to the right and bottom ones.
    model.MoveHeldTo(TPoint(0, 0));
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.x, 295.0f);
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.y, 120.0f);
    model.MoveHeldTo(TPoint(1000, 700));
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.x, 733.0f);
    EXPECT_FLOAT_EQ(model.GetPiece(0).centre.y, 560.0f);
}

TEST_F(TangramModelTest, RestartAndHoldingAnotherPieceLetGoFirst)
{
    model.Hold(3, TVec2(0, 0));
    model.Hold(4, TVec2(0, 0)); // a piece brought while another is held
    EXPECT_EQ(model.GetHeld(), 4);
    // Six remain because piece 3 went back into the order when piece 4 took the hand; losing it
    // would leave five.
    EXPECT_EQ(model.GetDrawOrder().size(), 6u);
    EXPECT_EQ(model.GetDrawOrder().back(), 3);
    model.Restart(random);
    EXPECT_EQ(model.GetHeld(), -1);
    EXPECT_EQ(model.GetDrawOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

} // namespace
} // namespace zandor_interactive
