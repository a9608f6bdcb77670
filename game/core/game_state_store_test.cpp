/*
 * Checks the progress store and the statistics manager by writing their files, loading them and
 * looking at values, log lines and saved bytes. The fixture creates the flow manager before any
 * store, since the store takes its default last scenes and its episode limit from there. Round
 * trips save, destroy and create again; damage tests patch bytes in a good file or build one from
 * raw integers. The statistics tests also need a state store, whose current episode decides which
 * act is being counted.
 */
#include "game/core/game_state_store.h"

#include "game/core/game_flow_manager.h"
#include "game/core/persistence_test_support.h"
#include "game/core/statistics_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace zandor_interactive {
namespace {

// Two episodes make 1 the highest valid index. Character 1 is Edith and 0 is Roland, so their
// entering scenes, "ho_study" and "dig", are the last scenes a new profile starts with.
const char* const kStoreFlow = R"(return {
    {EpisodeName = "one", Character = 1, Visit = 1, Act = 1, EnteringScene = "ho_study", Scenes = {}},
    {EpisodeName = "two", Character = 0, Visit = 1, Act = 2, EnteringScene = "dig", Scenes = {}},
})";

class GameStateStoreTest : public testing::PersistenceTest
{
protected:
    void SetUp() override
    {
        testing::PersistenceTest::SetUp();
        AddContentFile("scripts/flow.lua", kStoreFlow);
        CreateGameFlowManager();
    }
    void TearDown() override
    {
        DestroyStatisticsManager();
        DestroyGameStateStore();
        DestroyGameFlowManager();
        testing::PersistenceTest::TearDown();
    }

    // The store saved, deleted and made again from its file.
    GameStateStore& Reopen()
    {
        // Destroying the store makes earlier pointers and references to it invalid, so callers go
        // on with the one returned here.
        GetGameStateStore()->GetStore().SaveIfDirty();
        DestroyGameStateStore();
        CreateGameStateStore();
        return *GetGameStateStore();
    }
};

TEST_F(GameStateStoreTest, ANewProfileStartsWithItsDefaultsAndTheSamplesFileLayout)
{
    CreateGameStateStore();
    GameStateStore& store = *GetGameStateStore();
    EXPECT_EQ(store.JbBonusCounts->Peek(), std::vector<int>(4, 0));
    EXPECT_EQ(store.SpareSlots->Peek(), std::vector<unsigned>(20, 0));
    EXPECT_EQ(store.Hints->Peek(), 3);
    EXPECT_EQ(store.SpareIndex->Peek(), -1);
    EXPECT_EQ(store.LastScenes->Peek(), (std::map<Character::Type, QL50::str>{
                                            {Character::Roland, "dig"}, {Character::Edith, "ho_study"}}));
    EXPECT_TRUE(store.GetStore().IsDirty()) << "every load reads the tally flag through Get";

    // One scene is taken out so that the file has a known size: the remaining entry takes 17
    // bytes, and 160 + 17 = 177.
    store.LastScenes->Get().erase(Character::Roland);
    ASSERT_TRUE(store.GetStore().SaveIfDirty());
    const std::string bytes = ReadUserFile("default_2.dat");
    ASSERT_EQ(bytes.size(), 177u) << "160 bytes and one last scene (1, \"ho_study\")";
    // Four 4-byte numbers stand before the hints, hence offset 16. The length is given because the
    // text holds zero bytes, where a plain literal would end.
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x03\x00\x00\x00", 4)) << "three hints";
}

TEST_F(GameStateStoreTest, LoadsRepairWhatWouldBreakLaterAndMoveOnPastATally)
{
    CreateGameStateStore();
    GameStateStore* store = GetGameStateStore();
    store->EpisodeTallyPending->Get() = true;
    store = &Reopen();
    EXPECT_EQ(store->CurrentEpisode->Peek(), 1u) << "left during the tally: the next episode";
    EXPECT_FALSE(store->EpisodeTallyPending->Peek());

    // The episode is 1 by now, so this tally raises it to 2, past the two-episode story, and the
    // load brings it back to 1 with one warning. The first reopening went from 0 to 1 and needed
    // none.
    store->EpisodeTallyPending->Get() = true; // the tally of the last episode
    store->JbBonusCounts->Get() = {7, 8};
    store = &Reopen();
    EXPECT_EQ(store->CurrentEpisode->Peek(), 1u) << "clamped to the last episode";
    EXPECT_EQ(LogLinesWith("beyond the story's 2 episodes").size(), 1u);
    EXPECT_EQ(store->JbBonusCounts->Peek(), (std::vector<int>{7, 8, 0, 0}));
}

TEST_F(GameStateStoreTest, BonusesScenesListsAndTheCompletedFlag)
{
    CreateGameStateStore();
    GameStateStore& store = *GetGameStateStore();
    store.JbBonusCounts->Get()[1] = 2;
    store.ChangeBonusCount(1, -5);
    EXPECT_EQ(store.JbBonusCounts->Peek()[1], 0);
    store.ChangeBonusCount(1, 3);
    EXPECT_EQ(store.JbBonusCounts->Peek()[1], 3);
    // Indices 0 to 3 are valid, so 4 is the first that must be refused.
    EXPECT_EQ(testing::FatalMessageOf([&] { store.ChangeBonusCount(4, 1); }),
              "There is no jewel board bonus 4");

    for (const char* screen : {"ui_menu", "ui_journal", "ui_scene_list", "hub_act1", "hub_act3"}) {
        store.RememberLastScene(Character::Edith, screen);
        EXPECT_EQ(store.LastScenes->Peek().at(Character::Edith), "ho_study") << screen;
    }
    store.RememberLastScene(Character::Edith, "hub_act4");
    EXPECT_EQ(store.LastScenes->Peek().at(Character::Edith), "hub_act4");

    EXPECT_FALSE(store.HasAreaItemList("ho_study"));
    store.SetAreaItemList("ho_study", {"list_cup", "list_quill"});
    EXPECT_EQ(store.GetAreaItemList("ho_study"), (std::vector<QL50::str>{"list_cup", "list_quill"}));
    store.RemoveAreaItemList("ho_study");
    // The second removal finds no list and must pass quietly.
    store.RemoveAreaItemList("ho_study");
    EXPECT_FALSE(store.HasAreaItemList("ho_study"));

    Script().DoLuaString("SetGameCompleted(0) gDone = IsGameComplete()");
    EXPECT_TRUE(store.GameCompleted->Peek()) << "0 is true in Lua";
    DestroyGameStateStore();
    EXPECT_EQ(Script().GetGlobalString("IsGameComplete"), "");
    EXPECT_FALSE(IsRegisteredLuaFunction("SetGameCompleted"));
}

// Values a file of store 2 cannot hold: each damages the file with one
// warning, the value takes its default and nothing that adds to it wraps.
TEST_F(GameStateStoreTest, CountsAndModesOutsideTheirBoundsDamageTheFile)
{
    CreateGameStateStore();
    GetGameStateStore()->GetStore().SaveIfDirty();
    DestroyGameStateStore();
    const std::string sound = ReadUserFile("default_2.dat");
    ASSERT_GE(sound.size(), 160u);
    struct Case
    {
        const char* field;
        size_t offset;
        uint32_t value;
    };
    // The offsets follow the layout: four numbers at 0 to 12, hints at 16, the bonus list's length
    // at 20 and its counts at 24 to 36, the selected bonus at 40, two empty maps at 44 and 48,
    // timers at 52 and 56, the mode at 60, the slot list's length at 64 and twenty slots from 68,
    // two one-byte flags at 148 and 149, the spare index at 150, the scene map's length at 154 and
    // its first character at 158.
    const Case cases[] = {
        {"episode", 0, 0x7FFFFFFF},
        {"coins", 12, 0xFFFFFFFF},
        {"hints", 16, 0x7FFFFFFF},
        {"hints", 16, uint32_t(-5)},
        {"bonus 1", 24, 0x7FFFFFFF},
        {"bonus 4", 36, uint32_t(-1)},
        {"selected bonus", 40, 5},
        {"board timer", 52, 0xFFFFFFFF},
        {"timer mode", 60, 4},
        {"timer mode", 60, uint32_t(-1)},
        {"spare slot", 68, 1000001},
        {"spare index", 150, uint32_t(-2)},
        {"last scene's character", 158, 9},
    };
    for (const Case& c : cases) {
        // A new copy for each row, so one damaged field is tested at a time.
        std::string bytes = sound;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        WriteUserFile("default_2.dat", bytes);
        // Warnings from earlier rows are still in the log, so the rise is compared and not the
        // total.
        const size_t before = LogLinesWith("WARNING (#STORAGE)").size();
        CreateGameStateStore();
        GameStateStore& store = *GetGameStateStore();
        EXPECT_EQ(LogLinesWith("WARNING (#STORAGE)").size(), before + 1) << c.field;
        EXPECT_LE(store.Hints->Peek(), 3) << c.field;
        EXPECT_LE(int(store.TimerMode->Peek()), int(kTimerScrolling)) << c.field;
        EXPECT_EQ(store.JbBonusCounts->Peek().size(), 4u) << c.field;
        for (int count : store.JbBonusCounts->Peek())
            EXPECT_EQ(count, 0) << c.field;
        DestroyGameStateStore();
    }

    // What the game adds to a count stops at the top of int.
    WriteUserFile("default_2.dat", sound);
    CreateGameStateStore();
    GameStateStore& store = *GetGameStateStore();
    // From 0 the first call reaches 2147483647, and the second would make 4294967294 but stays
    // there. Taking off 2147483648 then gives -1, stored as 0, and the last call starts from 0 and
    // ends there too.
    store.ChangeBonusCount(2, 0x7FFFFFFF);
    store.ChangeBonusCount(2, 0x7FFFFFFF);
    EXPECT_EQ(store.JbBonusCounts->Peek()[2], 0x7FFFFFFF);
    store.ChangeBonusCount(2, -0x7FFFFFFF - 1);
    store.ChangeBonusCount(2, -0x7FFFFFFF - 1);
    EXPECT_EQ(store.JbBonusCounts->Peek()[2], 0);
}

class StatisticsTest : public GameStateStoreTest
{
protected:
    void SetUp() override
    {
        GameStateStoreTest::SetUp();
        CreateGameStateStore();
    }
    // The four bytes of the number as they lie in memory, for building files by hand.
    static std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
};

TEST_F(StatisticsTest, ScoresAddTheFinishedActsAndTheCurrentActsScenes)
{
    CreateStatisticsManager();
    StatisticsManager& stats = *GetStatisticsManager();
    EXPECT_EQ(stats.Acts->Peek().size(), 3u);
    EXPECT_EQ(stats.GetTotalScore(), 0);

    StatisticsEntry& act1 = stats.GetCurrentActStatistics();
    act1.AddItemCount(7);
    EXPECT_EQ(act1.GetSearchScreenPoints(), 1000);
    EXPECT_EQ(stats.GetTotalScore(), 1000);
    act1.SetItemCount(1, 1);
    act1.SetItemCount(4, 2);
    act1.SetItemCount(5, 1);
    act1.AddJewelboardScore(300);
    // 300 - 1000 is held at 0, so the 40 added next counts in full; a kept debt would leave -660.
    act1.AddJewelboardScore(-1000);
    EXPECT_EQ(act1.GetJewelboardScore(), 0) << "never below 0";
    act1.AddJewelboardScore(40);

    // In act 2 the first act counts whole.
    GetGameStateStore()->CurrentEpisode->Get() = 1;
    stats.GetCurrentActStatistics().AddItemCount(2);
    stats.GetCurrentActStatistics().AddItemCount(4);
    EXPECT_EQ(stats.GetTotalScore(), (1000 + 500 + 200 + 250 + 40) + 100)
        << "act 1's chapter score, act 2's scene points only";

    EXPECT_EQ(testing::FatalMessageOf([] { StatisticsEntry::GetPointsForItemType(8); }),
              "Trying to get num of points for item with type 8, byt this item is not in points table");
}

TEST_F(StatisticsTest, FilesKeepCountsAndBoardScoresAndAreRepairedOnlyWhenNeeded)
{
    const std::string act = Int(0) + Int(0); // no counts, in progress
    struct Case
    {
        std::string file;
        bool dirtyAfterLoad;
    };
    // A file holds the number of acts, then for each act its number, the number of item pairs, the
    // pairs and a state. Three acts without pairs take 4 + 3 * 12 = 40 bytes.
    const Case cases[] = {
        {Int(3) + Int(1) + act + Int(2) + act + Int(3) + act, false}, // the 40 bytes of a new profile
        {Int(2) + Int(1) + act + Int(2) + act, true},                 // act 3 missing
        {Int(3) + Int(1) + Int(0) + Int(1) + Int(2) + act + Int(3) + act, true}, // act 1 finished
    };
    for (const Case& c : cases) {
        WriteUserFile("default_7.dat", c.file);
        CreateStatisticsManager();
        StatisticsManager& stats = *GetStatisticsManager();
        EXPECT_EQ(stats.GetStore().IsDirty(), c.dirtyAfterLoad);
        EXPECT_EQ(LogLinesWith("WARNING (#STATISTICS)").size(), c.dirtyAfterLoad ? 1u : 0u);
        stats.GetCurrentActStatistics().AddItemCount(3);
        stats.GetCurrentActStatistics().AddJewelboardScore(10);
        // Nothing is saved by hand: destroying the manager writes the file read next.
        DestroyStatisticsManager();
        const std::string saved = ReadUserFile("default_7.dat");
        // Two pairs of 8 bytes on top of the 40: one for item type 3 and one for the board score,
        // which is kept as a pair of type 0.
        EXPECT_EQ(saved.size(), 56u) << "three acts, one count and the board score";
        CreateStatisticsManager();
        EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(3), 1);
        EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetJewelboardScore(), 10)
            << "the act's tally shows the board after a restart";
        EXPECT_EQ(GetStatisticsManager()->GetCurrentActStatistics().GetChapterScore(), 100 + 10);
        DestroyStatisticsManager();
        std::filesystem::remove(UserPath("default_7.dat"));
    }
}

TEST_F(StatisticsTest, HostileCountsDamageTheFileAndScoresSaturate)
{
    const std::string act = Int(0) + Int(0);
    const std::string rest = Int(2) + act + Int(3) + act;
    // The first four files give act 1 a single pair, with the bad number as its count; type 0
    // there is the board score. The last two have no pairs and a bad state, where 0 is in progress
    // and 1 finished.
    const std::string cases[] = {
        Int(3) + Int(1) + Int(1) + Int(7) + Int(0x7FFFFFFF) + Int(0) + rest, // 2^31 - 1 relics
        Int(3) + Int(1) + Int(1) + Int(2) + Int(-1) + Int(0) + rest,         // a negative count
        Int(3) + Int(1) + Int(1) + Int(4) + Int(1000001) + Int(0) + rest,    // one above the bound
        Int(3) + Int(1) + Int(1) + Int(0) + Int(-5) + Int(0) + rest,         // a board score below 0
        Int(3) + Int(1) + Int(0) + Int(2) + rest,                            // no such state
        Int(3) + Int(1) + Int(0) + Int(-7) + rest,
    };
    for (const std::string& file : cases) {
        WriteUserFile("default_7.dat", file);
        const size_t before = LogLinesWith("WARNING (#STORAGE)").size();
        CreateStatisticsManager();
        StatisticsManager& stats = *GetStatisticsManager();
        EXPECT_EQ(LogLinesWith("WARNING (#STORAGE)").size(), before + 1);
        EXPECT_EQ(stats.GetTotalScore(), 0);
        EXPECT_EQ(stats.Acts->Peek().size(), 3u) << "the defaults stand in";
        DestroyStatisticsManager();
    }

    // Counts the game itself sets may be large: the sums stop at 2^31 - 1.
    std::filesystem::remove(UserPath("default_7.dat"));
    CreateStatisticsManager();
    StatisticsManager& stats = *GetStatisticsManager();
    StatisticsEntry& act1 = stats.GetCurrentActStatistics();
    // Set from code, a count may pass the 1000000 that a file is held to. One more item must then
    // leave it at 2147483647 and not wrap to a negative number.
    act1.SetItemCount(7, 0x7FFFFFFF);
    act1.AddItemCount(7);
    EXPECT_EQ(act1.GetItemCount(7), 0x7FFFFFFF);
    // With several counts at the top, the points overflow within one item type and again when
    // types and board score are added, so each sum has to stop at the limit.
    act1.SetItemCount(1, 0x7FFFFFFF);
    act1.SetItemCount(5, 0x7FFFFFFF);
    act1.AddJewelboardScore(0x7FFFFFFF);
    act1.AddJewelboardScore(0x7FFFFFFF);
    EXPECT_EQ(act1.GetJewelboardScore(), 0x7FFFFFFF);
    EXPECT_EQ(act1.GetSearchScreenPoints(), 0x7FFFFFFF);
    EXPECT_EQ(act1.GetChapterScore(), 0x7FFFFFFF);
    // Moving to act 2 makes the total take in act 1's chapter score, which already stands at the
    // limit.
    GetGameStateStore()->CurrentEpisode->Get() = 1;
    EXPECT_EQ(stats.GetTotalScore(), 0x7FFFFFFF);
}

} // namespace
} // namespace zandor_interactive
