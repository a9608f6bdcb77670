/*
 * Plays the differences puzzle with presses on item sets that small Lua scripts declare, and
 * checks the counter, the markers, the reward and the queued completion message. Box and
 * TwoDifferences write the sets, Puzzle puts them and a configuration into script files, loads the
 * surface from them and gives it a status text to read. The scripts must be in place before the
 * load. Later tests bypass part of this to feed in broken content and compare the fatal message.
 */
#include "game/minigames_difference/differences_surface.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/animation/effect_list.h"
#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using Strings = std::vector<std::string>;

// Two pictures side by side on a full screen: difference 1 has regions at
// (150,200) and (662,200) and an object only on B; difference 2 has regions
// at (300,420) and (812,420) and an object only on A. Each part is a box of
// the given place and size (regions 80 x 80, objects 60 x 60).
std::string Box(const char* name, int x, int y, int size)
{
    // Yields one entry of a Lua list with its trailing comma, so that boxes can be joined by plain
    // concatenation and followed by the status item.
    return std::string("{name = '") + name + "', hit_test_region = {x = " + std::to_string(x) +
           ", y = " + std::to_string(y) + ", width = " + std::to_string(size) +
           ", height = " + std::to_string(size) + "}},\n";
}

std::string TwoDifferences()
{
    // Difference 1 has no A object and difference 2 no B object, which exercises the optional
    // parts of a record. Each object lies inside its region: 672 to 731 within 662 to 741 across.
    return Box("spot_pr_difference1aregion", 150, 200, 80) + Box("spot_pr_difference1bregion", 662, 200, 80) +
           Box("spot_pr_difference1atarget", 150, 200, 80) + Box("spot_pr_difference1btarget", 662, 200, 80) +
           Box("spot_pr_difference1bobject", 672, 210, 60) + Box("spot_pr_difference2aregion", 300, 420, 80) +
           Box("spot_pr_difference2bregion", 812, 420, 80) + Box("spot_pr_difference2atarget", 300, 420, 80) +
           Box("spot_pr_difference2btarget", 812, 420, 80) + Box("spot_pr_difference2aobject", 310, 430, 60);
}

class DifferencesSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        AddFile("sounds/puzzle_done.ogg", "");
    }

    // The puzzle over the sets, with the configuration's counts and clear
    // list, loaded, built and with a status text to read.
    std::shared_ptr<DifferencesSurface> Puzzle(const std::string& sets = TwoDifferences(), unsigned count = 2,
                                               unsigned final = 2, const char* clear = "")
    {
        // The end script leaves the mark "end", by which the tests see whether and how often the
        // puzzle's ending ran.
        AddFile("scripts/surfaces/differences_surface.lua",
                "surface = {configuration_table = {differences_count = " + std::to_string(count) +
                    ", final_diff_count = " + std::to_string(final) + ", clear_effect = {" + clear +
                    "}, visit1 = {lua_on_end = \"Mark('end')\"}}}");
        AddFile("scripts/surfaces/visual_item_surface.lua",
                "surface = {surface_items = {Items = {" + sets + "{name = 'txtStatus'}}}}");
        auto puzzle = std::make_shared<DifferencesSurface>("minigames/spotdiff/");
        puzzle->SetName("spot");
        puzzle->SetRect(QL50::TRect(0, 0, 1024, 768));
        puzzle->Load();
        VisualItem* status = puzzle->GetItemManager()->GetSet("txtStatus", false)->GetItem(0);
        status->SetTextGraphic(new ZdTextGraphic("", 100, 30, 0, "", 10, QL50::TColor(1, 1, 1, 1)),
                               QL50::TRect(462, 630, 562, 660));
        // Has to follow Load, because BuildVisuals seeds the generator from the platform while
        // loading and would overwrite a seed set earlier.
        puzzle->SeedRandom(5489);
        puzzle->ResetStart();
        Take();
        return puzzle;
    }

    static std::string Status(const DifferencesSurface& puzzle)
    {
        return puzzle.GetItemManager()->GetSet("txtStatus", false)->GetItem(0)->GetText().c_str();
    }
    static bool Shown(const DifferencesSurface& puzzle, const char* set)
    {
        return puzzle.GetItemManager()->GetSet(set, false)->IsEnabled();
    }
    // A press alone is enough, since the puzzle acts on the press. handledAbove plays a layer
    // above that has already taken it.
    static void Click(DifferencesSurface& puzzle, int x, int y, bool handledAbove = false)
    {
        bool handled = handledAbove;
        puzzle.OnMouseDown(TPoint(x, y), handled);
    }
    // OnSolved queues one delayed call per completion, the message, so the length of the list
    // counts completions.
    int Completions() { return int(m_logic->delayedCalls.size()); }
};

TEST_F(DifferencesSurfaceTest, TheDigitsOfASetNameMakeItsNumberAndTheFirstRoleWordItsPart)
{
    // Digits ahead of the tag count as well: the 2 of "x2" and the later 10 join to 210. A name
    // without digits gives 0, which no difference may have.
    struct Case
    {
        const char* name;
        int number;
    } const cases[] = {
        {"x2_pr_difference10aobject", 210},
        {"spot_pr_difference1atarget", 1},
        {"spot_pr_difference", 0},
        {"a1b2c3", 123},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DifferencesSurface::ParseSetNumber(c.name), c.number) << c.name;

    // A name that holds two role words takes the first of the order.
    auto puzzle =
        Puzzle(Box("spot_pr_difference1atarget", 0, 0, 10) + Box("spot_pr_difference1btarget", 0, 0, 10) +
                   Box("spot_pr_difference1bregionaobject", 20, 20, 10),
               1, 1);
    // "bregion" comes before "aobject" in the list of role words. One set fills one part only, so
    // the object stays null.
    const DifferenceRecord& record = puzzle->GetRecords().at(0);
    EXPECT_NE(record.bRegion, nullptr);
    EXPECT_EQ(record.aObject, nullptr);
    EXPECT_EQ(record.number, 1u);
}

TEST_F(DifferencesSurfaceTest, APressFindsAtMostOneDifferenceSideAFirstAndLowerNumbersFirst)
{
    // Difference 3's B region lies over difference 1's A region; difference
    // 2's region covers a spot that difference 3's A region also covers.
    const std::string sets = TwoDifferences() + Box("spot_pr_difference3atarget", 0, 0, 10) +
                             Box("spot_pr_difference3btarget", 0, 0, 10) +
                             Box("spot_pr_difference3aregion", 330, 450, 80) +
                             Box("spot_pr_difference3bregion", 150, 200, 80);
    // Regions are 80 wide and start at their own corner, so the one at (150, 200) ends at pixel
    // (229, 279) and (230, 280) misses. Point (350, 470) lies in the A regions of both 2 and 3,
    // while (400, 520) is past the end of 2's at (379, 499).
    struct Case
    {
        TPoint press;
        const char* marker; // the one marker shown, or none
    } const cases[] = {
        {{190, 240}, "spot_pr_difference1atarget"}, // 1's A before 3's B
        {{700, 240}, "spot_pr_difference1btarget"}, // the B region
        {{350, 470}, "spot_pr_difference2atarget"}, // 2 before 3
        {{400, 520}, "spot_pr_difference3atarget"}, // 3's corner alone
        {{229, 279}, "spot_pr_difference1atarget"}, // the region's last pixel
        {{230, 280}, nullptr},                      // just past it
        {{500, 100}, nullptr},                      // empty picture
    };
    const char* markers[] = {"spot_pr_difference1atarget", "spot_pr_difference1btarget",
                             "spot_pr_difference2atarget", "spot_pr_difference2btarget",
                             "spot_pr_difference3atarget", "spot_pr_difference3btarget"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.press.x) + "," + std::to_string(c.press.y));
        // Each case needs a new puzzle, because a difference found by one press would be skipped
        // by the next. The target of 3 keeps a single find from solving it.
        auto puzzle = Puzzle(sets, 3, 3);
        Click(*puzzle, c.press.x, c.press.y);
        EXPECT_EQ(puzzle->GetFoundCount(), c.marker != nullptr ? 1u : 0u);
        // Looks at all six markers, so an extra one shown by mistake fails as well as a missing
        // one.
        for (const char* marker : markers)
            EXPECT_EQ(Shown(*puzzle, marker), c.marker != nullptr && std::string(marker) == c.marker)
                << marker;
    }
}

TEST_F(DifferencesSurfaceTest, FoundDifferencesAndMarkersTakeNoMorePressesAndAHandledPressFindsNothing)
{
    // With two differences and a target of 5 the puzzle cannot be solved here, so presses are
    // refused because the difference is found and not because the puzzle is over.
    auto puzzle = Puzzle(TwoDifferences(), 2, 5);
    Click(*puzzle, 190, 240, true);
    EXPECT_EQ(puzzle->GetFoundCount(), 0u) << "a layer above took the press";
    Click(*puzzle, 190, 240);
    EXPECT_EQ(Status(*puzzle), "1/5");
    // The same difference on either side, and its marker, count no more.
    Click(*puzzle, 190, 240);
    // This point is in the B region of difference 1. The found flag covers both sides, so the
    // other side neither counts again nor shows its marker.
    Click(*puzzle, 700, 240);
    EXPECT_EQ(Status(*puzzle), "1/5");
    EXPECT_EQ(puzzle->GetFoundCount(), 1u);
    EXPECT_FALSE(Shown(*puzzle, "spot_pr_difference1btarget")) << "only the clicked side's marker";
    EXPECT_FALSE(puzzle->IsSolved());
}

TEST_F(DifferencesSurfaceTest, AMarkersOwnAnimationPlaysWhenItsDifferenceIsFound)
{
    auto puzzle = Puzzle(TwoDifferences(), 2, 5);
    // The animations are added after loading, which works because the puzzle looks them up by name
    // at the moment of the find.
    auto onA = Animation("TargetAnim1a", 1000);
    auto onB = Animation("TargetAnim1b", 1000);
    Click(*puzzle, 190, 240);
    EXPECT_FALSE(onA->GetSequencer()->IsStopped());
    EXPECT_TRUE(onB->GetSequencer()->IsStopped()) << "only the clicked side's";
    // This point is in difference 2's B region, for which no animation exists; the find must count
    // all the same.
    Click(*puzzle, 852, 460);
    EXPECT_EQ(Status(*puzzle), "2/5") << "difference 2 has none, and needs none";
}

TEST_F(DifferencesSurfaceTest, FindingTheTargetCountCompletesOncePayingWithOneDoneSound)
{
    Store().Jewels->Get() = 100;
    auto puzzle = Puzzle();
    Click(*puzzle, 190, 240);
    EXPECT_EQ(Status(*puzzle), "1/2") << "the differences shown of those to find";
    EXPECT_EQ(Completions(), 0);
    // Drops the sounds of the first find, so that the next take holds only what the solving press
    // played.
    TakeSounds();
    Click(*puzzle, 852, 460);
    EXPECT_EQ(Status(*puzzle), "2/2");
    EXPECT_TRUE(puzzle->IsSolved());
    // The starting 100 and a reward of 25.
    EXPECT_EQ(Store().Jewels->Get(), 125u);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"}) << "the done sound plays once";
    EXPECT_EQ(Marks(), "end");
    EXPECT_EQ(
        m_logic->delayedCalls,
        Strings{"1000 ms on '' mode 4 queue '': "
                "SpawnParticles(512.000000,307.000000,1,'particles/message_puzzlecompleted.lua',4500,4500)"});
    EXPECT_TRUE(Shown(*puzzle, "spot_pr_difference2btarget"));
    Click(*puzzle, 190, 240);
    EXPECT_EQ(Status(*puzzle), "2/2") << "a solved puzzle takes no presses";
}

TEST_F(DifferencesSurfaceTest, ARestartShowsNoCountsAndTheSurfaceCompletesOnlyOnce)
{
    Store().Jewels->Get() = 100;
    auto puzzle = Puzzle();
    Click(*puzzle, 190, 240);
    // The difference found before the restart must be open again, as the same press below finds it
    // a second time.
    puzzle->Restart();
    EXPECT_EQ(Status(*puzzle), "0/2") << "the markers went, so did their counts";
    EXPECT_EQ(puzzle->GetFoundCount(), 0u);
    EXPECT_FALSE(Shown(*puzzle, "spot_pr_difference1atarget"));
    Click(*puzzle, 190, 240);
    Click(*puzzle, 852, 460);
    ASSERT_TRUE(puzzle->IsCompleted());
    ASSERT_EQ(Store().Jewels->Get(), 125u);

    // Neither a skip nor another solve after a restart pays or ends again.
    puzzle->Skip();
    // The skip above returns at once because the completion has run. After this restart the two
    // finds set m_solved again, but OnSolved stops at the completed flag before it can pay or
    // queue anything.
    puzzle->Restart();
    Click(*puzzle, 190, 240);
    Click(*puzzle, 852, 460);
    EXPECT_TRUE(puzzle->IsSolved());
    EXPECT_EQ(Store().Jewels->Get(), 125u);
    EXPECT_EQ(Marks(), "end");
    EXPECT_EQ(Completions(), 1);
}

TEST_F(DifferencesSurfaceTest, ASkipShowsEveryDifferenceOnSideBAndEndsWithoutReward)
{
    Store().Jewels->Get() = 100;
    std::string sets;
    // Ten differences, each with its markers and a region on A.
    const char* numbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // The regions are 5 wide and 10 apart, so they do not overlap. "10" also checks that a number
    // of two digits reaches the last record.
    for (int i = 0; i < 10; ++i) {
        const std::string base = std::string("spot_pr_difference") + numbers[i];
        sets += Box((base + "atarget").c_str(), 10 * i, 0, 5) +
                Box((base + "btarget").c_str(), 10 * i, 600, 5) +
                Box((base + "aregion").c_str(), 10 * i, 0, 5);
    }
    // The target of 7 lies below the ten differences, which separates the two counts after a skip:
    // 7 shown on the counter, 10 found.
    auto puzzle = Puzzle(sets, 10, 7);
    Click(*puzzle, 2, 2);
    puzzle->Skip();
    EXPECT_EQ(Status(*puzzle), "7/7");
    EXPECT_EQ(puzzle->GetFoundCount(), 10u);
    // The press at (2, 2) had shown difference 1's A marker. The skip must hide it and show the B
    // marker like the others.
    for (int i = 0; i < 10; ++i) {
        const std::string base = std::string("spot_pr_difference") + numbers[i];
        EXPECT_FALSE(Shown(*puzzle, (base + "atarget").c_str()));
        EXPECT_TRUE(Shown(*puzzle, (base + "btarget").c_str()));
    }
    EXPECT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Store().Jewels->Get(), 100u);
    // A skip leaves the jewels at 100 but still runs the end script.
    EXPECT_EQ(Marks(), "end");
}

TEST_F(DifferencesSurfaceTest, TheClearEffectBurstsAFoundDifferenceAtTheListedCounts)
{
    // {1}: the first find goes at once, objects and markers with it.
    auto puzzle = Puzzle(TwoDifferences(), 2, 2, "1");
    // The find raises both counts to 1, which matches the list. Its own difference is the only
    // candidate, so it is cleared and the shown count returns to 0.
    Click(*puzzle, 700, 240);
    EXPECT_EQ(Status(*puzzle), "0/2");
    EXPECT_FALSE(Shown(*puzzle, "spot_pr_difference1btarget"));
    EXPECT_FALSE(Shown(*puzzle, "spot_pr_difference1bobject"));
    EXPECT_TRUE(puzzle->GetRecords()[0].cleared);
    EXPECT_EQ(puzzle->GetEffectList()->GetCount(), 1u) << "the burst on the marker";
    // The region would still catch this press, but the record remains found and is skipped.
    Click(*puzzle, 700, 240);
    EXPECT_EQ(Status(*puzzle), "0/2");
    EXPECT_EQ(puzzle->GetFoundCount(), 1u) << "a cleared difference stays found";

    // {2, 2}: the second find clears two of the found ones, by the seeded
    // generator's choice; "final_diff_count" 0 is then reached and solves.
    auto twice = Puzzle(TwoDifferences(), 2, 0, "2, 2");
    // The found count of 1 matches neither entry, and one difference shown is not the target of 0.
    Click(*twice, 190, 240);
    EXPECT_FALSE(twice->IsSolved());
    Click(*twice, 350, 470);
    // The second find shows two, then each entry clears one: 2, 1, 0. Both go, so the result does
    // not depend on the order in which the generator picks them.
    EXPECT_EQ(Status(*twice), "0/0");
    EXPECT_EQ(twice->GetFoundCount(), 2u);
    EXPECT_TRUE(twice->IsSolved());
}

TEST_F(DifferencesSurfaceTest, ATargetOutOfReachEndsOnlyBySkip)
{
    auto puzzle = Puzzle(TwoDifferences(), 2, 3);
    // Both differences together bring the shown count to 2, short of the target of 3, so no press
    // can end the puzzle. The skip sets the count to 3 itself.
    Click(*puzzle, 190, 240);
    Click(*puzzle, 852, 460);
    EXPECT_EQ(Status(*puzzle), "2/3");
    EXPECT_FALSE(puzzle->IsSolved());
    puzzle->Skip();
    EXPECT_EQ(Status(*puzzle), "3/3");
    EXPECT_TRUE(puzzle->IsCompleted());
}

TEST_F(DifferencesSurfaceTest, BadContentEndsTheGameNamingWhatIsWrong)
{
    // The clear list is checked before the counts are read, so the cases after the second give an
    // empty one to reach their own fault. The set named for the number above the count is the
    // first of difference 2's in name order, "aobject" before "aregion"; those of difference 1
    // pass before it.
    struct Case
    {
        const char* label;
        std::string sets;
        const char* configuration;
        const char* message;
    } const cases[] = {
        {"no configuration table", TwoDifferences(), "surface = {}",
         "Differences puzzle spot has no configuration_table"},
        {"no clear list", TwoDifferences(), "surface = {configuration_table = {differences_count = 2}}",
         "Differences puzzle spot has no clear_effect"},
        {"a negative count", TwoDifferences(),
         "surface = {configuration_table = {differences_count = -1, clear_effect = {}}}",
         "Table element 'differences_count' can not be negative number."},
        {"a number above the count", TwoDifferences(),
         "surface = {configuration_table = {differences_count = 1, clear_effect = {}}}",
         "Set spot_pr_difference2aobject of spot names no difference between 1 and 1"},
        {"a set numbered 0", TwoDifferences() + Box("spot_pr_differenceatarget", 0, 0, 5),
         "surface = {configuration_table = {differences_count = 2, clear_effect = {}}}",
         "Set spot_pr_differenceatarget of spot names no difference between 1 and 2"},
        {"a missing marker", Box("spot_pr_difference1atarget", 0, 0, 5),
         "surface = {configuration_table = {differences_count = 1, clear_effect = {}}}",
         "Difference 1 of spot needs both of its markers"},
    };
    // Puzzle cannot serve here: it writes a complete configuration and goes on to use the surface
    // after Load, which in these cases ends in a fatal error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AddFile("scripts/surfaces/differences_surface.lua", c.configuration);
        AddFile("scripts/surfaces/visual_item_surface.lua",
                "surface = {surface_items = {Items = {" + c.sets + "{name = 'txtStatus'}}}}");
        auto puzzle = std::make_shared<DifferencesSurface>("minigames/spotdiff/");
        puzzle->SetName("spot");
        EXPECT_EQ(test::FatalMessageOf([&] { puzzle->Load(); }), c.message);
    }
}

} // namespace
} // namespace zandor_interactive
