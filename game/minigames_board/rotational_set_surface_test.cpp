/*
 * Drives a RotationalSetSurface on a scene written as Lua text and checks what releases, restarts,
 * skips and bad configuration do to it. The fixture puts the scene's files in place, seeds a
 * random generator and registers the finish animation; a test can replace the files or the seed
 * before it builds the surface with Rings(). The tests then act through Released(), Skip() and
 * Restart() and read back the rings, markers, HUD messages and sounds. The finish animation is
 * shared by name: the surface starts it, and EndFinish() runs it to the end, when completion falls
 * due.
 */
#include "game/minigames_board/rotational_set_surface.h"

#include "game/minigames_board/board_test_support.h"

#include "game/core/fatal_test_support.h"
#include "game/core/sequencer.h"

#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using Strings = std::vector<std::string>;

const TRect kRingsScreen(0, 0, 1024, 768);

// Three rings round (512, 384), the inner one first so that it takes the
// clicks at the middle, the markers' centre and pictures, and the 54 items.
constexpr const char* kRingItems = R"(local K = SampleKit
local function Solid(box) box.image.alpha_treshold = 0 return box end
local items = {
  Solid(K.Box("rs_ring1", "red", 462, 334, 100, 100)),
  Solid(K.Box("rs_ring2", "blue", 412, 284, 200, 200)),
  Solid(K.Box("rs_ring3", "green", 372, 244, 280, 280)),
  K.Box("rs_centre", "dark", 508, 380, 8, 8),
  K.Box("rs_marker_in", "white", 0, 0, 10, 10),
  K.Box("rs_marker_out", "white", 0, 0, 10, 10),
}
for i = 0, 53 do items[#items + 1] = K.Box("rs_item" .. i, "yellow", 0, 0, 16, 16) end
return { surface_items = K.Items(items) })";

// The catalogue of every combination, by a loop as content writes it.
constexpr const char* kCatalogue = R"(local items = {}
for shape = 1, 3 do for color = 1, 3 do for number = 1, 2 do for pattern = 1, 3 do
  items[#items + 1] = { Set = "rs_item" .. #items, Shape = shape, Color = color, Number = number, Pattern = pattern }
end end end end
)";

// The pictures behind these rings span x 462 to 562, 412 to 612 and 372 to 652, all centred on
// 512. The third ring is the blocked one, so a test that needs a ring to turn uses the first two.
constexpr const char* kRings = "{ { GraphicsSet = 'rs_ring1', Rotation = 1, Radius = 40 }, "
                               "{ GraphicsSet = 'rs_ring2', Rotation = 2, Radius = 80 }, "
                               "{ GraphicsSet = 'rs_ring3', Rotation = 3, Radius = 120 } }";
// The three inner markers come first, so the outer one has index 3. Position 4 and ring 1 are also
// what the fatal-configuration test relies on: they go out of range once a case has four slots or
// a single ring.
constexpr const char* kMarkers =
    "InnerMarkers = { CenterSet = 'rs_centre', Radius = 30, MarkerSet = 'rs_marker_in', "
    "ParcialCheckingRange = { 0, 1 }, Positions = { 0, 2, 4 } }, "
    "OuterMarkers = { CenterSet = 'rs_centre', Radius = 170, MarkerSet = 'rs_marker_out', "
    "ParcialCheckingRange = {}, Positions = { 1 } }";

// At y 384 all three ring pictures cover x 512, and the inner one wins by coming first. 592 is
// past the inner ring's edge at 562 but within the middle one's at 612; 637 is past 612 but within
// the blocked ring's edge at 652.
const TPoint kInner(512, 384);
const TPoint kMiddle(592, 384);
const TPoint kBlocked(637, 384);
const TPoint kOutside(10, 10);

// Files, seed and configuration are ready after SetUp, but no surface exists until a test calls
// Rings(). That leaves room to change any of them first.
class RotationalSetSurfaceTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        BoardSurfaceTest::SetUp();
        AddFile("scene/images/palette.png", test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("scene/visual_item_surface.lua", kRingItems);
        AddFile("scripts/surfaces/rotational_set_surface.lua",
                "surface = { configuration_table = { visit1 = {} } }");
        // A fixed seed makes the scramble the same on each run. The function set next reads
        // m_random through the fixture, so a test can reseed the member later without setting the
        // function again.
        m_random.Seed(11);
        RotationalSetSurface::SetRandomRange([this](int lo, int hi) { return m_random.RandRange(lo, hi); });
        m_finish = RegisterAnimation(RotationalSetSurface::kFinishAnimation);
        Config(std::string("NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = ") + kRings + ", " +
               kMarkers + ", Items = items");
    }
    void TearDown() override
    {
        // The random function is static and holds a pointer to this fixture; left in place, it
        // would outlive the fixture and reach a destroyed generator.
        RotationalSetSurface::SetRandomRange(nullptr);
        BoardSurfaceTest::TearDown();
    }

    // Writes the scene's script again from the catalogue loop and the keys given. The loop defines
    // the local "items" ahead of the return, which is what "Items = items" in the keys refers to.
    void Config(const std::string& keys)
    {
        AddFile("scene/basic_surface.lua", std::string(kCatalogue) + "return { config = { " + keys + " } }");
    }

    std::shared_ptr<RotationalSetSurface> Rings()
    {
        // The messages and sounds recorded while the surface is built are taken and dropped below,
        // so a test's first Take() or Completions() shows only what the test itself caused.
        auto rings = Make<RotationalSetSurface>("rs1", kRingsScreen);
        rings->ResetStart();
        Take();
        TakeSounds();
        return rings;
    }

    // Whether the release was taken.
    static bool Released(RotationalSetSurface& rings, TPoint at)
    {
        bool handled = false;
        rings.OnMouseUp(at, handled);
        return handled;
    }
    // Offset 0 on each ring is the solved position. The offsets are written directly, so the
    // surface does not notice until its next release makes it check the markers.
    static void SolveBoard(RotationalSetSurface& rings)
    {
        for (size_t r = 0; r < rings.GetSet().GetRings().size(); ++r)
            rings.GetSetForTests().GetRing(r).offset = 0;
    }
    // Frame by frame until the finish's second has passed.
    void EndFinish()
    {
        for (int frame = 0; frame < 70; ++frame) {
            Step();
            m_finish->GetSequencer()->Update();
        }
    }
    // Counts completions by their sound. TakeSounds() also empties the record, so a second call
    // counts only what came after the first.
    int Completions()
    {
        const Strings sounds = TakeSounds();
        return int(std::count(sounds.begin(), sounds.end(), std::string("sounds/puzzle_done.ogg")));
    }

    QL50::MersenneTwister m_random;
    // Held here as well as registered, so the tests can run the animation even after the surface
    // that started it is gone.
    std::shared_ptr<KeyedAnimation> m_finish;
};

TEST_F(RotationalSetSurfaceTest, BuildingReadsTheRingsMarkersAndCatalogueAndScramblesTheRings)
{
    auto rings = Rings();
    const RotationalSet& set = rings->GetSet();
    ASSERT_EQ(set.GetRings().size(), 3u);
    EXPECT_EQ(set.GetMarkers().size(), 4u);
    EXPECT_EQ(set.GetCatalogue().size(), 54u);
    // The scramble gives the first turnable ring an offset other than 0 and the next one an offset
    // other than its neighbour's; the blocked ring has to stay at 0, since no player could turn it
    // back.
    EXPECT_NE(set.GetRings()[0].offset, 0);
    EXPECT_NE(set.GetRings()[1].offset, set.GetRings()[0].offset);
    EXPECT_EQ(set.GetRings()[2].offset, 0);
    // Position 1 of 6 lies 60 degrees clockwise from straight up.
    EXPECT_NEAR(rings->GetMarkerPosition(3).x, 512.0f + 170.0f * std::sin(RotationalSet::kTwoPi / 6.0f),
                0.01f);
    // Screen y grows downwards, so the cosine is subtracted: 384 - 170 * 0.5 = 299, with x at 512
    // + 170 * 0.866 = 659.2.
    EXPECT_NEAR(rings->GetMarkerPosition(3).y, 384.0f - 170.0f * std::cos(RotationalSet::kTwoPi / 6.0f),
                0.01f);
    // The ring, marker and item sets lend their pictures to the puzzle and are switched off as
    // scene items. The centre set stays on.
    for (const char* name : {"rs_ring1", "rs_marker_in", "rs_item7"})
        EXPECT_FALSE(rings->GetItemManager()->GetSet(name, false)->IsEnabled()) << name;
    EXPECT_TRUE(rings->GetItemManager()->GetSet("rs_centre", false)->IsEnabled());
}

TEST_F(RotationalSetSurfaceTest, AReleaseTurnsTheFirstRingHitOnceAndABlockedRingOnlySaysSo)
{
    auto rings = Rings();
    // The starting offsets depend on the seed, so they are read first and the expected ones are
    // worked out from them.
    const int32_t inner = rings->GetSet().GetRings()[0].offset;
    const int32_t middle = rings->GetSet().GetRings()[1].offset;
    EXPECT_TRUE(Released(*rings, kInner));
    EXPECT_EQ(rings->GetSet().GetRings()[0].offset, (inner + 1) % 6);
    EXPECT_EQ(rings->GetSet().GetRings()[1].offset, middle);
    // A turn sends an empty status, which takes away an earlier message such as the one for a
    // blocked ring.
    EXPECT_EQ(Take(), Strings{"hud status ''"});
    // A click during the step is taken but makes no second step.
    EXPECT_TRUE(Released(*rings, kInner));
    EXPECT_EQ(rings->GetSet().GetRings()[0].offset, (inner + 1) % 6);
    Take();
    EXPECT_TRUE(Released(*rings, kMiddle));
    // Adding 5 in a ring of 6 is one slot back without going negative: from 2 it gives 7 % 6 = 1,
    // from 0 it gives 5.
    EXPECT_EQ(rings->GetSet().GetRings()[1].offset, (middle + 5) % 6);
    Take();
    // A blocked ring still takes the release; only the status line tells the player why nothing
    // moved.
    EXPECT_TRUE(Released(*rings, kBlocked));
    EXPECT_EQ(rings->GetSet().GetRings()[2].offset, 0);
    EXPECT_EQ(Take(), Strings{"hud status 'rotational_set@tlp@cyrcle_blocked'"});
    EXPECT_FALSE(Released(*rings, kOutside));
    // The step ends with the game clock.
    Advance(320);
    // 320 ms is past the 300 ms step. The offset already changed at the release, so this update
    // only ends the turning and lets the ring accept another step.
    rings->Update();
    EXPECT_FALSE(rings->GetSet().GetRings()[0].turning);
    EXPECT_TRUE(Released(*rings, kInner));
    EXPECT_EQ(rings->GetSet().GetRings()[0].offset, (inner + 2) % 6);
}

TEST_F(RotationalSetSurfaceTest, TheReleaseThatSolvesStartsTheFinishAndItsEndCompletesWithTheReward)
{
    auto rings = Rings();
    SolveBoard(*rings);
    // The release hits no ring, yet the markers are checked and found right. This is how a board
    // solved through SolveBoard() gets finished.
    Released(*rings, kOutside);
    EXPECT_TRUE(rings->IsFinished());
    EXPECT_FALSE(m_finish->GetSequencer()->IsStopped());
    for (const RotationalSet::Marker& marker : rings->GetSet().GetMarkers())
        EXPECT_EQ(marker.state, RotationalSet::kCorrect);
    // Releases no longer turn anything.
    EXPECT_FALSE(Released(*rings, kInner));
    EXPECT_EQ(rings->GetSet().GetRings()[0].offset, 0);
    // Read after the finish has started: the reward is expected to arrive at the end of the
    // animation, not at the release that solved the board.
    const unsigned jewels = Store().Jewels->Get();
    EndFinish();
    EXPECT_EQ(Completions(), 1);
    EXPECT_EQ(Store().Jewels->Get(), jewels + MiniGameSurface::kPuzzleReward);
}

TEST_F(RotationalSetSurfaceTest, ASkipDuringOrAfterTheFinishCompletesNothingAgain)
{
    auto rings = Rings();
    SolveBoard(*rings);
    Released(*rings, kOutside);
    const unsigned jewels = Store().Jewels->Get();
    // The puzzle is already finished, so this skip must not mark it as skipped; that mark would
    // cost the player the reward.
    rings->Skip();
    EXPECT_FALSE(rings->IsSkipped());
    EndFinish();
    EXPECT_EQ(Completions(), 1);
    // The finish solved the puzzle: it keeps its reward.
    EXPECT_EQ(Store().Jewels->Get(), jewels + MiniGameSurface::kPuzzleReward);
    // After completion neither another skip nor a replay of the whole animation may complete the
    // puzzle a second time.
    rings->Skip();
    m_finish->GetSequencer()->Restart();
    EndFinish();
    EXPECT_EQ(Completions(), 0);
}

TEST_F(RotationalSetSurfaceTest, ASkipShowsTheRingsSolvedAndFinishesWithoutTheReward)
{
    auto rings = Rings();
    const unsigned jewels = Store().Jewels->Get();
    // A skip sets the rings to their solved offsets and plays the same finish. It completes the
    // puzzle once, as a solved one does, but the jewels stay as they were.
    rings->Skip();
    EXPECT_TRUE(rings->IsFinished() && rings->IsSkipped());
    for (const RotationalSet::Ring& ring : rings->GetSet().GetRings())
        EXPECT_EQ(ring.offset, 0);
    for (const RotationalSet::Marker& marker : rings->GetSet().GetMarkers())
        EXPECT_EQ(marker.state, RotationalSet::kCorrect);
    EndFinish();
    EXPECT_EQ(Completions(), 1);
    EXPECT_EQ(Store().Jewels->Get(), jewels);
}

TEST_F(RotationalSetSurfaceTest, RestartDealsNewItemsAndKeepsBlockedRingsStill)
{
    auto rings = Rings();
    // With the offsets at 0 beforehand, an offset other than 0 after the restart shows that the
    // rings were scrambled again and not merely left alone.
    SolveBoard(*rings);
    rings->Restart();
    EXPECT_NE(rings->GetSet().GetRings()[0].offset, 0);
    EXPECT_EQ(rings->GetSet().GetRings()[2].offset, 0);
    EXPECT_FALSE(rings->IsFinished());
}

TEST_F(RotationalSetSurfaceTest, AMarkerIsDrawnAsItIsWhenWrongBlueWhenItsRangeAgreesAndGreenWhenRight)
{
    // The tint's bright channel names the colour the marker shows.
    const auto name = [](const QL50::TColor& c) {
        // White leaves the picture's own colours. The two tests below accept a bright channel
        // above 1 as well, but want the other two at exactly 0.
        if (c.r == 1.0f && c.g == 1.0f && c.b == 1.0f)
            return "as drawn";
        if (c.g >= 1.0f && c.r == 0.0f && c.b == 0.0f)
            return "green";
        if (c.b >= 1.0f && c.r == 0.0f && c.g == 0.0f)
            return "blue";
        return "other";
    };
    EXPECT_STREQ(name(RotationalSetSurface::MarkerTint(RotationalSet::kWrong)), "as drawn");
    EXPECT_STREQ(name(RotationalSetSurface::MarkerTint(RotationalSet::kPartial)), "blue");
    EXPECT_STREQ(name(RotationalSetSurface::MarkerTint(RotationalSet::kCorrect)), "green");
    // 3 is none of the three states, so the tint has no colour to fall back on and the call ends
    // in a fatal error.
    EXPECT_EQ(test::FatalMessageOf([] { RotationalSetSurface::MarkerTint(3); }),
              "Unknown Correctness state!");
}

// The sample's dials have two rings: a marker's own range of one ring would
// always agree with itself, and every wrong marker would show blue.
TEST_F(RotationalSetSurfaceTest, TheSampleDialsShowEveryMarkerRightOrWrongNeverHalfRight)
{
    // The sample's own files replace the fixture's scene, so this test follows the shipped
    // configuration: a range added there that shows half-right markers makes it fail.
    AddFile("scripts/attic.lua", test::ContentFile("scripts/attic.lua"));
    AddFile("scene/visual_item_surface.lua", test::ContentFile("minigames/dials/visual_item_surface.lua"));
    AddFile("scene/basic_surface.lua", test::ContentFile("minigames/dials/basic_surface.lua"));
    for (const char* image : {"dials.png", "table.png"})
        AddFile(std::string("scene/images/") + image,
                test::ContentFile(std::string("minigames/dials/images/") + image));
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        m_random.Seed(seed);
        auto rings = Rings();
        RotationalSet& set = rings->GetSetForTests();
        ASSERT_EQ(set.GetRings().size(), 2u);
        // Without this a build whose markers were right at each position would pass the test while
        // proving nothing.
        bool wrongSeen = false;
        for (int32_t inner = 0; inner < 6; ++inner)
            for (int32_t outer = 0; outer < 6; ++outer) {
                set.GetRing(0).offset = inner;
                set.GetRing(1).offset = outer;
                // The offsets are written directly, so the marker states are stale until they are
                // checked again. The two loops cover all 6 * 6 = 36 positions of the two rings.
                set.CheckAllMarkers();
                for (const RotationalSet::Marker& marker : set.GetMarkers()) {
                    EXPECT_NE(marker.state, RotationalSet::kPartial) << "seed " << seed;
                    wrongSeen = wrongSeen || marker.state == RotationalSet::kWrong;
                }
            }
        EXPECT_TRUE(wrongSeen) << "seed " << seed;
    }
}

TEST_F(RotationalSetSurfaceTest, ADestroyedPuzzleLeavesNoHandlerOnTheFinish)
{
    {
        // The surface goes out of scope while the finish it started is still running. A handler
        // left on the sequencer would be called on a destroyed object when EndFinish() reaches the
        // end.
        auto rings = Rings();
        rings->Skip();
    }
    EndFinish();
    EXPECT_EQ(Completions(), 0);
}

TEST_F(RotationalSetSurfaceTest, ConfigurationThePuzzleCannotUseIsFatalNamingSurfaceKeyAndValue)
{
    const std::string rest = std::string(", Cyrcles = ") + kRings + ", " + kMarkers + ", Items = items";
    // Each case spoils one setting, but the single-ring cases for 'Rotation' and 'rs_nothing' also
    // leave the markers' range naming a ring that is not there. Their messages come first only
    // because the rings are read before the markers.
    const struct
    {
        std::string keys;
        const char* message;
    } cases[] = {
        {"NumOfItemsOnCyrcle = 1, RotationStepLen = 300" + rest,
         "Surface rs1: 'NumOfItemsOnCyrcle' is 1; a ring needs at least 2 slots"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 0" + rest,
         "Surface rs1: 'RotationStepLen' is 0; a step lasts at least 1 ms"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, " + std::string(kMarkers) + ", Items = items",
         "Surface rs1: 'Cyrcles' is missing"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = " + std::string(kRings) +
             ", Items = items",
         "Surface rs1: 'InnerMarkers' is missing"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = " + std::string(kRings) + ", " + kMarkers,
         "Surface rs1: 'Items' is missing"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = { { GraphicsSet = 'rs_ring1', Rotation = "
         "4 } }, " +
             std::string(kMarkers) + ", Items = items",
         "Unknown cyrcle direction: surface rs1, ring 1, 'Rotation' 4"},
        {"NumOfItemsOnCyrcle = 4, RotationStepLen = 300" + rest,
         "Surface rs1: 'Positions' holds 4; the slots are 0 to 3"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = { { GraphicsSet = 'rs_ring1', Rotation = "
         "1 } }, " +
             std::string(kMarkers) + ", Items = items",
         "Surface rs1: 'ParcialCheckingRange' names the ring 1; the rings are 0 to 0"},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = " + std::string(kRings) + ", " + kMarkers +
             ", Items = { { Set = 'rs_item0' } }",
         "Can not find CyrcleItemPrototype which fits parameters - shape: "},
        {"NumOfItemsOnCyrcle = 6, RotationStepLen = 300, Cyrcles = { { GraphicsSet = 'rs_nothing', Rotation "
         "= 1 } }, " +
             std::string(kMarkers) + ", Items = items",
         "Set with name 'rs_nothing' not found"},
    };
    for (const auto& c : cases) {
        Config(c.keys);
        const std::string message = test::FatalMessageOf([this] { Rings(); });
        // Only the beginning is compared, because the catalogue message goes on with the
        // attributes drawn at random.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.keys;
    }
    AddFile("scene/basic_surface.lua", "return {}");
    EXPECT_EQ(test::FatalMessageOf([this] { Rings(); }), "Surface rs1: 'config' is missing");
}

} // namespace
} // namespace zandor_interactive
