/*
 * Tests the rules of RotationalSet without a surface: how a build fills and scrambles the rings,
 * when a marker holds, and how a ring steps and swings over time. Rings() makes a set with the
 * full catalogue, to which a test adds markers before Build(); the tests of single rules fill the
 * slots by hand instead. Times are plain numbers passed to Rotate(), Update() and GetAngle(), so
 * no clock is involved. Marker states change only when the markers are checked, which matters
 * wherever a test writes offsets or slots directly.
 */
#include "game/minigames_board/rotational_set.h"

#include "game/core/fatal_test_support.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using Item = RotationalSet::Item;

// Every combination the builder draws, as the content's catalogue holds them.
RotationalSet Rings(int32_t slots, std::initializer_list<int32_t> directions)
{
    // A step lasts 300 ms here, which the times in the tests below count on. The loops add 3 * 3 *
    // 2 * 3 = 54 items, one for each combination, so no draw of the builder can miss.
    RotationalSet rings(slots, 300);
    for (int32_t shape = 1; shape <= 3; ++shape)
        for (int32_t color = 1; color <= 3; ++color)
            for (int32_t number = 1; number <= 2; ++number)
                for (int32_t pattern = 1; pattern <= 3; ++pattern)
                    rings.AddItem({shape, color, number, pattern});
    for (int32_t direction : directions)
        rings.AddRing(direction);
    return rings;
}

// The function keeps a reference, so the generator has to outlive each use of it, and each draw
// moves the caller's generator on.
RotationalSet::RandomRange Generator(QL50::MersenneTwister& random)
{
    return [&random](int lo, int hi) { return random.RandRange(lo, hi); };
}

TEST(RotationalSetTest, EveryBuildIsSolvedWithTheTurnableRingsBackAtOffsetZero)
{
    const struct
    {
        int32_t slots;
        std::initializer_list<int32_t> directions;
    } cases[] = {
        {6, {1, 2}},
        {8, {1, 2, 1}},
        {5, {2, 3, 1, 2}},
        {2, {1, 1, 1}},
    };
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            RotationalSet rings = Rings(c.slots, c.directions);
            // Markers on the even slots have ring 0 as their own range; the one on the last slot
            // has none. With 5 slots the last slot, 4, therefore carries two markers.
            for (int32_t p = 0; p < c.slots; p += 2)
                rings.AddMarker(p, {0});
            rings.AddMarker(c.slots - 1, {});
            QL50::MersenneTwister random;
            random.Seed(seed);
            rings.Build(Generator(random));
            // The first turnable ring never starts at 0; each differs from the
            // turnable ring before it; blocked rings stay at 0.
            int32_t previous = 0;
            for (const RotationalSet::Ring& ring : rings.GetRings()) {
                // Skipping a blocked ring leaves "previous" alone, so in {2, 3, 1, 2} the third
                // ring is compared with the first and not with the blocked one between them.
                if (ring.direction == RotationalSet::kBlocked) {
                    EXPECT_EQ(ring.offset, 0);
                    continue;
                }
                // "previous" begins at 0, so for the first turnable ring this same check says that
                // it does not start solved.
                EXPECT_NE(ring.offset, previous) << seed;
                previous = ring.offset;
                // An empty slot holds a negative number; a build has to leave none, since a marker
                // over an empty slot can never hold.
                for (int32_t slot : ring.slots)
                    EXPECT_GE(slot, 0);
            }
            for (size_t r = 0; r < rings.GetRings().size(); ++r)
                rings.GetRing(r).offset = 0;
            EXPECT_TRUE(rings.CheckAllMarkers()) << c.slots << " slots, seed " << seed;
            for (const RotationalSet::Marker& marker : rings.GetMarkers())
                EXPECT_EQ(marker.state, RotationalSet::kCorrect);
        }
}

// Whether clicking the rings, as a player does, holds every marker within
// that many clicks of the position given.
bool SolvedWithinClicks(const RotationalSet& rings, int clicks)
{
    // Tries each sequence of clicks by recursion, working on copies so that the set passed in
    // stays as it was. Two turnable rings and two clicks make 1 + 2 + 4 = 7 positions to check.
    RotationalSet now = rings;
    if (now.CheckAllMarkers())
        return true;
    if (clicks == 0)
        return false;
    for (size_t r = 0; r < rings.GetRings().size(); ++r) {
        RotationalSet next = rings;
        if (next.Rotate(r, 0) != RotationalSet::Turn::Started)
            continue;
        // Far past the end of the step, so the ring stands still and the next level can turn it
        // again; a busy ring would be passed over as if it could not turn.
        next.Update(10 * next.GetStepMs());
        if (SolvedWithinClicks(next, clicks - 1))
            return true;
    }
    return false;
}

// A scrambled start that already held every marker would end the puzzle
// at the first click anywhere; one a click or two from it is no puzzle
// either. The sample's dials (two rings of six, markers at 0, 3, 1 and 4)
// once dealt a solved start about one time in twenty, and one a click from
// a solution far more often. The markers show the start's colours from the
// first frame, after a Reset too.
TEST(RotationalSetTest, NoBuildStartsWithinTwoClicksOfASolutionAndTheMarkersShowTheStart)
{
    const std::vector<int32_t> layouts[] = {{0, 3, 1, 4}, {0, 2, 4, 1, 3, 5}};
    for (const std::vector<int32_t>& positions : layouts)
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            RotationalSet rings = Rings(6, {1, 2});
            for (int32_t p : positions)
                rings.AddMarker(p, {0, 1});
            QL50::MersenneTwister random;
            random.Seed(seed);
            // The second build repeats the first on the same set after ClearItems(), keeping its
            // rings and markers, as when a puzzle is dealt again.
            for (int build = 0; build < 2; ++build) {
                if (build == 1)
                    rings.ClearItems();
                rings.Build(Generator(random));
                // The states are copied before anything checks the markers again. Comparing them
                // with a fresh check below shows that Build() itself left them matching the
                // scrambled rings.
                std::vector<int32_t> shown;
                for (const RotationalSet::Marker& marker : rings.GetMarkers())
                    shown.push_back(marker.state);
                EXPECT_FALSE(SolvedWithinClicks(rings, 2))
                    << positions.size() << " markers, seed " << seed << ", build " << build;
                rings.CheckAllMarkers();
                std::vector<int32_t> start;
                for (const RotationalSet::Marker& marker : rings.GetMarkers())
                    start.push_back(marker.state);
                EXPECT_EQ(shown, start) << "seed " << seed << ", build " << build;
            }
        }
    // Two slots on three clockwise rings leave one start: it is kept.
    RotationalSet forced = Rings(2, {1, 1, 1});
    forced.AddMarker(0, {});
    QL50::MersenneTwister random;
    random.Seed(7);
    forced.Build(Generator(random));
    // The first offset may not be 0 and neighbours must differ, so with two slots only 1, 0, 1 is
    // left. That is two clicks from solved, so Build() has to accept it rather than look for a
    // better start for ever.
    EXPECT_EQ(forced.GetRings()[0].offset, 1);
}

TEST(RotationalSetTest, AMarkerHoldsWhileAtMostTwoAttributesDifferAcrossItsRings)
{
    RotationalSet rings(2, 100);
    const Item items[] = {
        {1, 1, 1, 1}, // 0
        {2, 1, 1, 1}, // 1: shape
        {3, 1, 1, 1}, // 2: shape again
        {1, 2, 1, 1}, // 3: colour
        {1, 1, 2, 2}, // 4: number and pattern
        {0, 0, 1, 1}, // 5: zeroed shape and colour
    };
    for (const Item& item : items)
        rings.AddItem(item);
    for (int i = 0; i < 5; ++i)
        rings.AddRing(RotationalSet::kClockwise);
    // "shown" gives the item that each ring shows at position 0, ring by ring, with -1 for an
    // empty slot. In {0, 1, 4} item 1 differs from item 0 in shape and item 4 in number and
    // pattern, which makes three attributes and fails; {0, 1, 3} differs in shape and colour only
    // and holds.
    const struct
    {
        const char* what;
        std::vector<int32_t> shown;
        bool holds;
    } cases[] = {
        {"all alike", {0, 0, 0}, true},
        {"one attribute over many rings", {0, 1, 2, 1, 0}, true},
        {"two attributes", {0, 1, 3}, true},
        {"three attributes", {0, 1, 4}, false},
        {"three attributes, one ring each", {0, 3, 1, 4}, false},
        {"zeroed attributes count as different", {0, 5}, true},
        {"zeroed against each other", {5, 5, 0}, true},
        {"an empty slot", {0, -1}, false},
        {"no rings", {}, true},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> list;
        for (size_t r = 0; r < c.shown.size(); ++r) {
            // Only slot 0 matters while the offsets are 0; the second entry just fills the ring's
            // two slots.
            rings.GetRing(r).slots = {c.shown[r], 0};
            list.push_back(int32_t(r));
        }
        EXPECT_EQ(rings.CheckMarker(list, 0), c.holds) << c.what;
    }
    // The ring's offset decides the slot shown at a position.
    rings.GetRing(0).slots = {0, 4};
    rings.GetRing(1).slots = {1, 1};
    // Ring 0 now shows item 4 against item 1, which differ in shape, number and pattern, so the
    // marker fails. Back at offset 0 it shows item 0, which differs from item 1 in shape alone.
    rings.GetRing(0).offset = 1;
    EXPECT_EQ(rings.ShownSlot(0, 0), 1);
    EXPECT_FALSE(rings.CheckMarker({0, 1}, 0));
    rings.GetRing(0).offset = 0;
    EXPECT_TRUE(rings.CheckMarker({0, 1}, 0));
}

TEST(RotationalSetTest, MarkersTurnBlueOnlyWhenTheirOwnRangeAgrees)
{
    RotationalSet rings(2, 100);
    rings.AddItem({1, 1, 1, 1});
    // The two items differ in shape, colour and number, one more than a marker allows, so ring 2
    // disagrees with the other two.
    rings.AddItem({2, 2, 2, 1});
    for (int i = 0; i < 3; ++i)
        rings.AddRing(RotationalSet::kClockwise);
    rings.GetRing(0).slots = {0, 0};
    rings.GetRing(1).slots = {0, 0};
    rings.GetRing(2).slots = {1, 1};
    rings.AddMarker(0, {0, 1});
    rings.AddMarker(1, {1, 2});
    rings.AddMarker(1, {});
    EXPECT_FALSE(rings.CheckAllMarkers());
    EXPECT_EQ(rings.GetMarkers()[0].state, RotationalSet::kPartial);
    EXPECT_EQ(rings.GetMarkers()[1].state, RotationalSet::kWrong);
    // An empty range has nothing to disagree about, so a marker without one turns blue, not wrong,
    // while the rings as a whole disagree.
    EXPECT_EQ(rings.GetMarkers()[2].state, RotationalSet::kPartial);
}

TEST(RotationalSetTest, ARingTurnsOneSlotAtATimeInItsOwnDirection)
{
    RotationalSet rings =
        Rings(4, {RotationalSet::kClockwise, RotationalSet::kCounterClockwise, RotationalSet::kBlocked});
    EXPECT_EQ(rings.Rotate(0, 1000), RotationalSet::Turn::Started);
    EXPECT_EQ(rings.GetRings()[0].offset, 1);
    // Still turning: taken, but no second step.
    EXPECT_EQ(rings.Rotate(0, 1100), RotationalSet::Turn::Busy);
    EXPECT_EQ(rings.GetRings()[0].offset, 1);
    // At exactly 1000 + 300 the step is still on; it ends only once more than 300 ms have passed,
    // at 1301.
    rings.Update(1300);
    EXPECT_EQ(rings.Rotate(0, 1300), RotationalSet::Turn::Busy);
    rings.Update(1301);
    EXPECT_EQ(rings.Rotate(0, 1301), RotationalSet::Turn::Started);
    EXPECT_EQ(rings.GetRings()[0].offset, 2);

    EXPECT_EQ(rings.Rotate(1, 0), RotationalSet::Turn::Started);
    // Counter-clockwise from 0 wraps to the last slot, 3, and not to -1.
    EXPECT_EQ(rings.GetRings()[1].offset, 3);
    EXPECT_EQ(rings.Rotate(2, 0), RotationalSet::Turn::Blocked);
    EXPECT_EQ(rings.GetRings()[2].offset, 0);

    // Four steps forward come back round.
    RotationalSet round = Rings(4, {RotationalSet::kClockwise});
    // Each update comes 499 ms after its turn, so the 300 ms step is over and no later turn is
    // refused as busy.
    for (uint32_t step = 0; step < 4; ++step) {
        round.Rotate(0, 1000 * step + 1);
        round.Update(1000 * step + 500);
    }
    EXPECT_EQ(round.GetRings()[0].offset, 0);
}

TEST(RotationalSetTest, ATurningRingsAngleMovesLinearlyFromTheOldOffsetToTheNew)
{
    const float step = RotationalSet::kTwoPi / 4.0f;
    RotationalSet rings = Rings(4, {RotationalSet::kClockwise, RotationalSet::kCounterClockwise});
    EXPECT_FLOAT_EQ(rings.GetAngle(0, 0), 0.0f);
    // From offset 3 the step leads to 0. The angle must run the short way, from one step before 0,
    // and not back through the three slots between. Halfway, at 1150, it is half a step short, and
    // after 1300 it stays at the end even without an Update().
    rings.GetRing(0).offset = 3;
    rings.Rotate(0, 1000);
    // Across the wrap: from -step to 0.
    const struct
    {
        uint32_t now;
        float angle;
    } cases[] = {{1000, -step}, {1150, -step / 2.0f}, {1300, 0.0f}, {1400, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(rings.GetAngle(0, c.now), c.angle, 1e-5f) << c.now;
    rings.Rotate(1, 2000);
    // Ring 1 goes from 0 to 3, so it starts at four steps, a full circle that looks the same as 0,
    // and falls to three.
    EXPECT_NEAR(rings.GetAngle(1, 2000), 3.0f * step + step, 1e-5f);
    EXPECT_NEAR(rings.GetAngle(1, 2150), 3.0f * step + step / 2.0f, 1e-5f);
    rings.Update(2301);
    EXPECT_NEAR(rings.GetAngle(1, 2400), 3.0f * step, 1e-5f);
}

TEST(RotationalSetTest, ACatalogueWithoutTheDrawnItemIsFatal)
{
    // Fatal errors are thrown for this test only; the last line puts the usual ending back for the
    // tests that follow.
    test::ThrowOnFatalErrors();
    RotationalSet rings(2, 100);
    rings.AddItem({1, 1, 1, 1});
    rings.AddRing(RotationalSet::kClockwise);
    EXPECT_EQ(
        test::FatalMessageOf([&] {
            // An attribute of 0 is drawn, the others are kept. Drawing the upper bound turns {0,
            // 2, 0, 1} into 3, 2, 2, 1, which the catalogue of one item lacks; drawing the lower
            // bound for an empty item gives 1, 1, 1, 1, its item 0.
            rings.FindItem([](int, int hi) { return hi; }, Item{0, 2, 0, 1});
        }),
        "Can not find CyrcleItemPrototype which fits parameters - shape: 3, color 2, number 2, pattern 1");
    EXPECT_EQ(rings.FindItem([](int lo, int) { return lo; }, Item()), 0);
    test::EndOnFatalErrors();
}

} // namespace
} // namespace zandor_interactive
