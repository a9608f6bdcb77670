/*
 * Plays mouse sequences against the jigsaw model with made-up times and checks the release result,
 * the part positions and the lists. The fixture adds parts, scatters them with a fixed seed and
 * then puts chosen parts at known places, so the expected numbers can be worked out by hand. Drag
 * and DoubleClick share one clock and hand the model a hit test that reads the current positions.
 * Separate cases cover the scatter limits, the neighbour table and the in-place tolerance.
 */
#include "game/minigames_placement/jigsaw_model.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using QL50::TVec2;

using JigsawRelease = JigsawModel::Release;

constexpr float kPi = 3.14159265f;

float Degrees(float d)
{
    return d * kPi / 180.0f;
}

// Parts are 40-pixel squares around their display positions; slots sit 100
// pixels apart in a row from (200, 200), each slot's centre on its position.
class JigsawModelTest : public ::testing::Test
{
protected:
    // The index in the model is the part number less one: part 1 is index 0 with its slot at (200,
    // 200), part 2 is index 1 at (300, 200). The scatter is needed because it fills the free list
    // and the components.
    void AddParts(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const TVec2 slot(100.0f + 100.0f * float(i), 200.0f);
            model.AddPart(str("x_pr_part") + str(std::to_string(i).c_str()), slot, slot, slot, TVec2(0, 0));
        }
        random.Seed(7);
        model.Scatter(random);
    }

    // Writes the part directly and leaves the lists alone, so after AddParts the free list is
    // still in index order. Parts not put anywhere stay where the seed scattered them.
    void Put(size_t part, float x, float y, int turns = 0)
    {
        model.GetPart(part).position = TVec2(x, y);
        model.GetPart(part).quarterTurns = turns;
    }

    JigsawModel::HitTest Hit()
    {
        // The position is read when the model asks, so the same test stays right after parts have
        // moved.
        return [this](size_t part, const TPoint& p) {
            const TVec2 d = model.GetParts()[part].GetDisplayPosition();
            return std::fabs(float(p.x) - d.x) <= 20.0f && std::fabs(float(p.y) - d.y) <= 20.0f;
        };
    }

    // Press and release at once, after the double-click window.
    JigsawRelease Drag(TPoint from, TPoint to)
    {
        // The clock moves well past the 200 ms window, so that consecutive drags do not add up to
        // a double click.
        now += 1000;
        EXPECT_TRUE(model.Press(from, now, Hit()));
        model.Move(to);
        now += 50;
        return model.OnRelease(to, now);
    }

    JigsawRelease DoubleClick(TPoint at, uint32_t secondPressAfter, uint32_t releaseAfter, TPoint releaseAt)
    {
        // The clock stays at the first press from here on; both later delays are added to it. With
        // 150 and 100 the second press comes at 150 ms and its release at 250 ms, so a test that
        // continues must add more than that.
        now += 1000;
        model.Press(at, now, Hit());
        model.OnRelease(at, now + 20);
        model.Press(at, now + secondPressAfter, Hit());
        return model.OnRelease(releaseAt, now + secondPressAfter + releaseAfter);
    }

    JigsawModel model;
    QL50::MersenneTwister random;
    uint32_t now = 10000;
};

TEST_F(JigsawModelTest, ScatterKeepsEveryPartOffItsSlotOnBothAxes)
{
    AddParts(5);
    // Many seeds are tried because a draw too near a slot is rare enough to be missed by a few.
    for (uint32_t seed = 0; seed < 300; ++seed) {
        random.Seed(seed);
        model.Scatter(random);
        for (const JigsawModel::Part& part : model.GetParts()) {
            EXPECT_GE(std::fabs(part.position.x - part.slotDisplay.x), 15.0f);
            EXPECT_GE(std::fabs(part.position.y - part.slotDisplay.y), 15.0f);
            // The upper limits are the last values a draw can give: 100 + 825 - 1 = 924 across and
            // 100 + 415 - 1 = 514 down.
            EXPECT_TRUE(part.position.x >= 100 && part.position.x <= 924 && part.position.y >= 100 &&
                        part.position.y <= 514);
            EXPECT_TRUE(part.quarterTurns >= 0 && part.quarterTurns <= 3);
        }
        // The same model is scattered again for each seed, so a list that was not cleared would
        // grow beyond five.
        EXPECT_EQ(model.GetFreeParts().size(), 5u);
        EXPECT_EQ(model.GetComponents().size(), 5u);
    }
}

TEST_F(JigsawModelTest, OnlyTheLowerNumbersRowMakesNeighbours)
{
    // No scatter is needed, since neighbourhood is read from the part numbers alone. Indices 0 to
    // 4 follow the order of these calls.
    model.AddPart("a_pr_part2", {}, {}, {}, {});
    model.AddPart("a_pr_part5", {}, {}, {}, {});
    model.AddPart("b_pr_part5", {}, {}, {}, {});
    model.AddPart("a_pr_part21", {}, {}, {}, {});
    model.AddPart("a_pr_partx", {}, {}, {}, {});
    // Row 5, column 2 is stored but not looked up, because the model reads from the lower number's
    // row.
    model.SetNeighbours(5, 2, true);
    EXPECT_FALSE(model.AreNeighbours(0, 1));
    model.SetNeighbours(2, 5, true);
    EXPECT_TRUE(model.AreNeighbours(0, 1));
    EXPECT_TRUE(model.AreNeighbours(1, 0));
    // The same number, or none in 1..20, never borders anything.
    EXPECT_FALSE(model.AreNeighbours(1, 2));
    EXPECT_EQ(model.GetParts()[3].number, 0);
    EXPECT_EQ(model.GetParts()[4].number, 0);
    EXPECT_FALSE(model.AreNeighbours(0, 3));
}

TEST(JigsawInPlaceTest, TenPixelsAndLessThanThirtyDegrees)
{
    const TVec2 slot(300, 300);
    // The cases sit on both sides of each limit: 10 pixels passes and 11 fails, 29 degrees passes
    // and 31 fails. The 359 and 720 degree cases check that angles wrap round.
    struct Case
    {
        TVec2 part;
        float degrees;
        bool inPlace;
    } cases[] = {
        {{310, 310}, 29, true},  {{290, 290}, -29, true}, {{311, 300}, 0, false},
        {{300, 289}, 0, false},  {{310, 310}, 31, false}, {{300, 300}, 270, false},
        {{300, 300}, 359, true}, {{300, 300}, 720, true}, {{300, 300}, 90, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JigsawModel::IsInPlace(slot, c.part, Degrees(c.degrees)), c.inPlace)
            << c.part.x << "," << c.part.y << " " << c.degrees;
}

TEST_F(JigsawModelTest, DraggedPartFollowsThePointerAndGoesOnTop)
{
    AddParts(3);
    // The fractions show that the centre is cut to whole pixels on the press: 600 - 605 = -5, and
    // 635 - 5 = 630. Down the screen, 400 - 405 = -5 and 425 - 5 = 420.
    Put(0, 600.7f, 400.2f);
    Put(1, 800, 450);
    EXPECT_EQ(Drag(TPoint(605, 405), TPoint(635, 425)), JigsawRelease::Dropped);
    EXPECT_EQ(model.GetParts()[0].position.x, 630.0f);
    EXPECT_EQ(model.GetParts()[0].position.y, 420.0f);
    // The back of the free list is searched first on a press, so part 0 has moved from the bottom
    // to the top.
    EXPECT_EQ(model.GetFreeParts().back(), 0u);
    EXPECT_EQ(model.GetHeldComponent(), nullptr);
}

TEST_F(JigsawModelTest, DragStopsAtTheClampedCorners)
{
    AddParts(1);
    Put(0, 600, 400);
    now += 1000;
    ASSERT_TRUE(model.Press(TPoint(600, 400), now, Hit()));
    // The press hit the exact centre, so the drag offset is zero and the limits show up directly
    // as the part's position.
    model.Move(TPoint(-50, -80));
    EXPECT_EQ(model.GetParts()[0].position.x, 5.0f);
    EXPECT_EQ(model.GetParts()[0].position.y, 5.0f);
    model.Move(TPoint(2000, 900));
    EXPECT_EQ(model.GetParts()[0].position.x, 1019.0f);
    EXPECT_EQ(model.GetParts()[0].position.y, 585.0f);
}

TEST_F(JigsawModelTest, QuickDoubleClickTurnsAboutTheCentre)
{
    AddParts(1);
    Put(0, 600, 400, 1);
    // The second release is 100 ms after its press and 2 pixels away on each axis, near enough for
    // a turn.
    EXPECT_EQ(DoubleClick(TPoint(600, 400), 150, 100, TPoint(602, 402)), JigsawRelease::Turned);
    EXPECT_TRUE(model.IsTurnRunning());
    ASSERT_NE(model.GetTurningComponent(), nullptr);
    // Picking is refused until the turn's timer ends.
    EXPECT_FALSE(model.Press(TPoint(600, 400), now + 400, Hit()));
    model.FinishTurn();
    EXPECT_EQ(model.GetParts()[0].quarterTurns, 2);
    EXPECT_EQ(model.GetTurningComponent(), nullptr);
    // A single part is its own pivot, so turning does not shift it.
    EXPECT_EQ(model.GetParts()[0].position.x, 600.0f);
}

TEST_F(JigsawModelTest, SlowOrDistantSecondReleaseDoesNotTurn)
{
    AddParts(1);
    Put(0, 600, 400);
    // Here the second release comes 250 ms after its press, over the 200 ms limit, and counts as a
    // plain drop.
    EXPECT_EQ(DoubleClick(TPoint(600, 400), 150, 250, TPoint(600, 400)), JigsawRelease::Dropped);
    EXPECT_EQ(model.GetClicks().GetState(), 2);
    // The state lingers: the next quick click turns.
    now += 1000;
    model.Press(TPoint(600, 400), now, Hit());
    EXPECT_EQ(model.OnRelease(TPoint(600, 400), now + 50), JigsawRelease::Turned);
    model.FinishTurn();

    // Timing is right this time, but the release lies 6 pixels away. The state is back at 0
    // because the detector had taken the release before the distance was judged.
    EXPECT_EQ(DoubleClick(TPoint(600, 400), 150, 100, TPoint(606, 400)), JigsawRelease::Dropped);
    EXPECT_EQ(model.GetClicks().GetState(), 0);
    // The one quarter turn comes from the FinishTurn above; neither refused double click added
    // any.
    EXPECT_EQ(model.GetParts()[0].quarterTurns, 1);
}

TEST_F(JigsawModelTest, UprightPartNearItsSlotIsPlacedTurnedOneIsNot)
{
    AddParts(1);
    // Slot centre (200, 200).
    Put(0, 400, 400);
    // The part ends 50 and 60 pixels from its slot centre, both within the 70 that snap.
    EXPECT_EQ(Drag(TPoint(400, 400), TPoint(250, 260)), JigsawRelease::Placed);
    EXPECT_EQ(model.GetParts()[0].position.x, 200.0f);
    EXPECT_TRUE(model.GetParts()[0].placed);
    EXPECT_TRUE(model.GetFreeParts().empty());
    EXPECT_EQ(model.GetPlacedParts().size(), 1u);
    // The part's square covers this point, but placed parts are absent from the free list and
    // cannot be picked.
    EXPECT_FALSE(model.Press(TPoint(200, 200), now + 1000, Hit()));
    EXPECT_TRUE(model.IsSolved());

    // Scattered anew, a placed part is free and movable again.
    random.Seed(3);
    model.Scatter(random);
    EXPECT_TRUE(model.GetPlacedParts().empty());
    EXPECT_EQ(model.GetFreeParts().size(), 1u);
    EXPECT_FALSE(model.GetParts()[0].placed);
    // The same drag with a quarter turn shows that the turn alone prevents placing.
    Put(0, 400, 400, 1);
    EXPECT_EQ(Drag(TPoint(400, 400), TPoint(250, 260)), JigsawRelease::Dropped);
    EXPECT_FALSE(model.IsSolved());
}

TEST_F(JigsawModelTest, NeighboursJoinInTheirPictureOffset)
{
    struct Case
    {
        int turns;
        TVec2 four;
        TVec2 expectedThree;
    } cases[] = {
        // Part 4's slot lies 100 pixels right of part 3's.
        {0, {700, 410}, {600, 410}},
        // Turned a quarter counter-clockwise, 4 lies 100 pixels above 3.
        {1, {600, 300}, {600, 400}},
    };
    for (const Case& c : cases) {
        // A fresh model keeps the join and the neighbour entry of the previous case out of this
        // one.
        model = JigsawModel();
        AddParts(4);
        model.SetNeighbours(3, 4, true);
        Put(2, 500, 500, c.turns);
        Put(3, c.four.x, c.four.y, c.turns);
        // Part 3 is dropped slightly off its fitting place so that the snap has something to
        // correct. Upright it lands at (605, 420) instead of (600, 410), turned at (610, 395)
        // instead of (600, 400).
        const TPoint drop(int32_t(c.four.x - TurnQuarters(TVec2(95, -10), c.turns).x),
                          int32_t(c.four.y - TurnQuarters(TVec2(95, -10), c.turns).y));
        EXPECT_EQ(Drag(TPoint(500, 500), drop), JigsawRelease::Joined) << c.turns;
        EXPECT_EQ(model.GetParts()[2].position.x, c.expectedThree.x) << c.turns;
        EXPECT_EQ(model.GetParts()[2].position.y, c.expectedThree.y) << c.turns;
        EXPECT_EQ(model.GetComponents().size(), 3u);
        // Picking either lifts both.
        now += 1000;
        ASSERT_TRUE(model.Press(TPoint(int32_t(c.four.x), int32_t(c.four.y)), now, Hit()));
        EXPECT_EQ(model.GetHeldComponent()->size(), 2u);
        model.OnRelease(TPoint(int32_t(c.four.x), int32_t(c.four.y)), now + 50);
    }
}

TEST_F(JigsawModelTest, UnequalTurnsNeverJoin)
{
    AddParts(4);
    model.SetNeighbours(3, 4, true);
    Put(2, 500, 500, 0);
    Put(3, 700, 400, 1);
    // Part 3 lands exactly 100 pixels left of part 4, a perfect fit if both were upright, so the
    // unequal turns are what stops the join.
    EXPECT_EQ(Drag(TPoint(500, 500), TPoint(600, 400)), JigsawRelease::Dropped);
    EXPECT_EQ(model.GetComponents().size(), 4u);
}

TEST_F(JigsawModelTest, TwoPartComponentSnapsBothOntoTheirSlots)
{
    AddParts(2);
    model.SetNeighbours(1, 2, true);
    Put(0, 500, 500);
    Put(1, 600, 500);
    // The parts already have their slot spacing. The 5 pixel drag is undone by the join, which
    // leaves part 1 at x 500.
    ASSERT_EQ(Drag(TPoint(500, 500), TPoint(505, 500)), JigsawRelease::Joined);
    // The first part of the component is the one joined into: part 2.
    EXPECT_EQ(Drag(TPoint(600, 500), TPoint(330, 250)), JigsawRelease::Placed);
    // Part 2 was dropped at (330, 250), 30 and 50 pixels from its slot centre. Part 1 is not
    // tested itself but goes to its own slot along with it.
    EXPECT_EQ(model.GetParts()[0].position.x, 200.0f);
    EXPECT_EQ(model.GetParts()[1].position.x, 300.0f);
    EXPECT_TRUE(model.IsSolved());
}

TEST_F(JigsawModelTest, LeavingMidDragDropsWhereItIs)
{
    AddParts(1);
    Put(0, 600, 400);
    now += 1000;
    ASSERT_TRUE(model.Press(TPoint(600, 400), now, Hit()));
    model.Move(TPoint(650, 420));
    model.Leave();
    EXPECT_EQ(model.GetHeldComponent(), nullptr);
    EXPECT_EQ(model.GetParts()[0].position.x, 650.0f);
    // With an empty hand, later pointer moves leave the part alone.
    EXPECT_FALSE(model.Move(TPoint(700, 420)));
    EXPECT_EQ(model.GetFreeParts().size(), 1u);
}

TEST_F(JigsawModelTest, PressWhileHoldingDropsTheFirstComponent)
{
    AddParts(2);
    Put(0, 500, 500);
    Put(1, 700, 500);
    now += 1000;
    ASSERT_TRUE(model.Press(TPoint(500, 500), now, Hit()));
    // The release never came.
    ASSERT_TRUE(model.Press(TPoint(700, 500), now + 1000, Hit()));
    EXPECT_EQ(model.GetHeldComponent()->front(), 1u);
    // The held part is out of the free list, so the one entry left is the part that was let go.
    ASSERT_EQ(model.GetFreeParts().size(), 1u);
    EXPECT_EQ(model.GetFreeParts()[0], 0u);
}

TEST_F(JigsawModelTest, NothingJoinsAComponentOnItsSlots)
{
    // Part 2's slot region is centred far from its first picture, so the
    // part can lie beside placed part 1 without being near its slot centre.
    model.AddPart("x_pr_part1", {200, 200}, {200, 200}, {200, 200}, {});
    model.AddPart("x_pr_part2", {300, 200}, {300, 200}, {600, 600}, {});
    random.Seed(7);
    model.Scatter(random);
    model.SetNeighbours(1, 2, true);
    Put(0, 500, 500);
    Put(1, 700, 500);
    ASSERT_EQ(Drag(TPoint(500, 500), TPoint(200, 200)), JigsawRelease::Placed);
    // Part 2 dropped beside placed part 1, far from its own slot's centre.
    Put(1, 700, 500);
    // Part 1 would expect its neighbour at (300, 200), and this drop is 10 and 60 pixels off,
    // close enough to join. It is refused because part 1 is placed.
    EXPECT_EQ(Drag(TPoint(700, 500), TPoint(290, 140)), JigsawRelease::Dropped);
    EXPECT_EQ(model.GetComponents().size(), 2u);
    EXPECT_EQ(model.GetFreeParts().size(), 1u);
    EXPECT_EQ(model.GetPlacedParts().size(), 1u);
}

TEST_F(JigsawModelTest, ScatterEndsAHoldAndATurn)
{
    AddParts(2);
    Put(0, 500, 500);
    Put(1, 700, 500);
    ASSERT_EQ(DoubleClick(TPoint(700, 500), 100, 50, TPoint(700, 500)), JigsawRelease::Turned);
    now += 1000;
    model.Scatter(random);
    EXPECT_FALSE(model.IsTurnRunning());
    // A timer that runs out after the scatter must find nothing to turn.
    model.FinishTurn();
    Put(0, 500, 500);
    ASSERT_TRUE(model.Press(TPoint(500, 500), now, Hit()));
    model.Scatter(random);
    const TVec2 before = model.GetParts()[0].position;
    // The scatter emptied the hand in the middle of the hold, so this move must not drag the part
    // from its new place.
    EXPECT_FALSE(model.Move(TPoint(100, 100)));
    EXPECT_EQ(model.GetParts()[0].position.x, before.x);
    EXPECT_EQ(model.GetFreeParts().size(), 2u);
}

} // namespace
} // namespace zandor_interactive
