#include "game/surfaces/mini_game_surface.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_container.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using Strings = std::vector<std::string>;

// Two visits, each ending with its own mark.
constexpr const char* kPuzzleScript = R"lua(surface = {
    pieces = 4,
    configuration_table = {
        visit1 = {lua_on_end = "Mark('end1')", level = "easy"},
        visit2 = {lua_on_end = "Mark('end2')", level = "hard"},
    },
})lua";

// Writes down what the base calls of it.
class TestPuzzle : public MiniGameSurface
{
public:
    // The log is borrowed and must outlive the puzzle. The type name is set here because Load
    // already needs it to find the script.
    TestPuzzle(const QL50::str& root, std::vector<std::string>* log, const char* type = "test_puzzle")
        : MiniGameSurface(root), m_log(log)
    {
        SetTypeName(type);
    }

    // The flag is read at each call, so a test can turn a finished puzzle into a jewel board just
    // before Complete asks for its kind.
    bool IsOfKind(int kind) const override
    {
        return (jewelBoard && kind == kJewelBoardKind) || MiniGameSurface::IsOfKind(kind);
    }
    void OnShown() override { Write("shown"); }
    void OnHidden() override { Write("hidden"); }
    void Restart() override { Write("restart"); }
    void ReadConfiguration() override
    {
        // Writes -1 when there is no script table, which tells that apart from a script without
        // "pieces", written as 0.
        Write("read configuration " +
              std::to_string(GetTypeScriptTable() ? int(GetTypeScriptTable()->GetNumber("pieces", 0)) : -1));
    }
    void ReadLevel() override
    {
        // The table is used without a check, because the base calls ReadLevel only when the visit
        // has one.
        Write(std::string("read level ") + GetVisitConfiguration()->GetString("level", "").c_str());
    }
    void BuildVisuals() override
    {
        Write("build");
        // Marks the puzzle configured; without it a second ResetStart would build again.
        LoadConfigurationTable();
    }
    void OnExtraHook() override { Write("extra hook"); }

    bool jewelBoard = false;

private:
    // The prefix tells the puzzle's own entries from those of the HUD and the scene in the same
    // log.
    void Write(const std::string& what) { m_log->push_back("puzzle " + what); }

    std::vector<std::string>* m_log;
};

class MiniGameSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        // Registered before any puzzle is made, since MakePuzzle already runs the script.
        AddFile("scripts/surfaces/test_puzzle.lua", kPuzzleScript);
    }

    std::shared_ptr<TestPuzzle> MakePuzzle(const char* type = "test_puzzle")
    {
        // The name given below shows up again in the log when Complete resets the governing item.
        auto puzzle = std::make_shared<TestPuzzle>("puzzle/", &log, type);
        puzzle->SetName("pipes_puzzle");
        puzzle->SetRect(QL50::TRect(0, 0, 1024, 768));
        puzzle->Load();
        return puzzle;
    }

    // A puzzle built for the episode (index), with the log cleared.
    std::shared_ptr<TestPuzzle> Built(unsigned episode = 0)
    {
        // Set before ResetStart, because the visit is looked up while the puzzle builds. Index 0
        // is visit 1.
        Store().CurrentEpisode->Get() = episode;
        auto puzzle = MakePuzzle();
        puzzle->ResetStart();
        Take();
        return puzzle;
    }
};

TEST_F(MiniGameSurfaceTest, ThePuzzleBuildsOnceFromTheTableOfTheCurrentVisit)
{
    // The episode is an index from 0 while visits count from 1, so episode 1 reads "visit2" and
    // its level "hard".
    struct Case
    {
        unsigned episode;
        Strings build;
        const char* endCallback;
    } const cases[] = {
        {0, {"puzzle build", "puzzle read configuration 4", "puzzle read level easy"}, "Mark('end1')"},
        {1, {"puzzle build", "puzzle read configuration 4", "puzzle read level hard"}, "Mark('end2')"},
        // Visit 3 has no table: built without a level or an end.
        {2, {"puzzle build", "puzzle read configuration 4"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.episode);
        Store().CurrentEpisode->Get() = c.episode;
        auto puzzle = MakePuzzle();
        EXPECT_FALSE(puzzle->IsConfigured());
        EXPECT_TRUE(puzzle->IsInputLocked());
        EXPECT_EQ(puzzle->GetDragStep(), 52);
        Take();
        puzzle->ResetStart();
        EXPECT_EQ(Take(), c.build);
        EXPECT_TRUE(puzzle->IsConfigured());
        EXPECT_EQ(puzzle->GetEndCallback(), c.endCallback);
        // The flag set by the first build must hold back this one.
        puzzle->ResetStart();
        EXPECT_EQ(Take(), Strings{}) << "a second entry builds nothing";
    }
}

TEST_F(MiniGameSurfaceTest, AScriptWithoutVisitsOrNoScriptBuildsWithoutALevel)
{
    // Has a surface table but no configuration_table, the one case here that should log a warning.
    // An empty type name loads nothing and so has nothing to warn about.
    AddFile("scripts/surfaces/no_visits.lua", "surface = {pieces = 2}");
    struct Case
    {
        const char* type;
        Strings build;
        int warnings;
    } const cases[] = {
        {"no_visits", {"puzzle build", "puzzle read configuration 2"}, 1},
        {"", {"puzzle build", "puzzle read configuration -1"}, 0}, // no script is run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The log keeps growing from case to case, so only the difference counts.
        const int before = LogCount("has no configuration_table");
        auto puzzle = MakePuzzle(c.type);
        Take();
        puzzle->ResetStart();
        EXPECT_EQ(Take(), c.build);
        EXPECT_TRUE(puzzle->IsConfigured());
        EXPECT_EQ(puzzle->GetEndCallback(), "");
        EXPECT_EQ(LogCount("has no configuration_table") - before, c.warnings);
    }
}

TEST_F(MiniGameSurfaceTest, ATypeScriptThatCannotRunEndsTheGame)
{
    // The table is never closed, so Lua cannot even parse the file.
    AddFile("scripts/surfaces/broken_puzzle.lua", "surface = {");
    EXPECT_EQ(test::FatalMessageOf([&] { MakePuzzle("broken_puzzle"); }),
              "Can not initialize surface with scripts/surfaces/broken_puzzle.lua");
}

// Back shows for a puzzle on a screen of its own; a close-up is left by its
// frame's Close.
TEST_F(MiniGameSurfaceTest, ActivatingSetsUpTheHudForThePuzzle)
{
    // The first three entries come from the base activation, which has to be over before the
    // puzzle sets its own counter and buttons.
    const Strings common = {"hud shown",         "puzzle shown",    "hud base state",
                            "hud score counter", "hud reset shown", "hud skip shown"};
    struct Case
    {
        int32_t slot;
        Strings more;
    } const cases[] = {
        {ContainerSlot::kMain, {"hud back shown"}},
        {ContainerSlot::kZoomin, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        auto counter = Animation("ScoreCounterVisibility", 1000);
        auto puzzle = Built();
        // Must come before Activate, which reads the slot to decide whether Back is shown.
        puzzle->SetContainerType(c.slot);
        // Only a counter that stands still now can prove that Activate started it.
        ASSERT_TRUE(counter->GetSequencer()->IsStopped());
        Take();
        puzzle->Activate();
        Strings expected = common;
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(Take(), expected);
        EXPECT_FALSE(counter->GetSequencer()->IsStopped()) << "the counter runs to its shown half";
    }
}

TEST_F(MiniGameSurfaceTest, AnEndedPuzzlePaysItsRewardUpTo999PlaysItsSoundAndRunsItsEnd)
{
    // Nothing is left to skip, reset or leave unfinished, whether solved or
    // skipped.
    const Strings unpaid = {"hud buttons reset", "hud skip hidden", "hud reset hidden", "hud back hidden",
                            "governing item of pipes_puzzle to 0"};
    // The HUD first shows the count from before the reward.
    auto paid = [&](unsigned shown) {
        // Builds on the unpaid log, because the payment comes after the steps that every ending
        // shares.
        Strings log = unpaid;
        log.insert(log.end(), {"hud jewels text " + std::to_string(shown), "puzzle extra hook"});
        return log;
    };
    // Near the cap the sum is cut: 990 + 25 would be 1015 and 970 + 30 would be 1000, and both end
    // at 999. Completing the game stops the payment for the jewel board only; an ordinary puzzle
    // still goes from 100 to 125.
    struct Case
    {
        const char* label;
        bool jewelBoard;
        unsigned before;
        bool gameCompleted;
        bool skipped;
        unsigned after;
        bool rewarded;
    } const cases[] = {
        {"solved", false, 100, false, false, 125, true},
        {"solved near the cap", false, 990, false, false, 999, true},
        {"jewel board", true, 100, false, false, 130, true},
        {"jewel board near the cap", true, 970, false, false, 999, true},
        {"jewel board after the game", true, 100, true, false, 100, false},
        {"puzzle after the game", false, 100, true, false, 125, true},
        {"skipped", false, 100, false, true, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto reward = Animation("JewelRewardEffect", 1000);
        ASSERT_TRUE(reward->GetSequencer()->IsStopped());
        auto puzzle = Built();
        puzzle->jewelBoard = c.jewelBoard;
        Store().Jewels->Get() = c.before;
        Store().SetGameCompleted(c.gameCompleted);
        // Emptied so that the mark found later can only come from this case's end text, which runs
        // for a skipped puzzle too.
        ASSERT_TRUE(Lua("marks = ''"));
        TakeSounds();
        puzzle->Complete(c.skipped);
        EXPECT_EQ(Take(), c.rewarded ? paid(c.before) : unpaid);
        EXPECT_EQ(Store().Jewels->Peek(), c.after);
        EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
        // Built uses episode 0 by default, so the text of the first visit is the one that runs.
        EXPECT_EQ(Marks(), "end1");
        EXPECT_EQ(!reward->GetSequencer()->IsStopped(), c.rewarded) << "the reward effect starts again";
    }
}

TEST_F(MiniGameSurfaceTest, AFailingEndTextIsLoggedAndPlayGoesOn)
{
    // Takes the place of the fixture's script, so it has to come before Built loads it.
    AddFile("scripts/surfaces/test_puzzle.lua",
            "surface = {configuration_table = {visit1 = {lua_on_end = \"error('end went wrong')\"}}}");
    auto puzzle = Built();
    Store().Jewels->Get() = 0;
    puzzle->Complete(false);
    // The reward is added before the end text runs, so its failure takes nothing back: 0 + 25 =
    // 25.
    EXPECT_EQ(Store().Jewels->Peek(), 25u);
    EXPECT_GE(LogCount("end went wrong"), 1);
    EXPECT_TRUE(Lua("x = 1")) << "the script still runs";
}

TEST_F(MiniGameSurfaceTest, SkippingAndEndingWithoutAHudLeaveOutTheHudSteps)
{
    struct Case
    {
        const char* label;
        bool open;
    } const cases[] = {{"no game window", false}, {"a game window without a HUD", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto puzzle = Built();
        // Done after Built, so the puzzle is already built when its HUD becomes unreachable.
        m_window->open = c.open;
        m_window->container.Clear();
        Store().Jewels->Get() = 10;
        puzzle->Skip();
        // The guide entries finish even without a HUD to reset.
        EXPECT_EQ(Take(), Strings{"guides finished 0"});
        puzzle->Complete(false);
        EXPECT_EQ(Take(), (Strings{"governing item of pipes_puzzle to 0", "puzzle extra hook"}));
        // Skip paid nothing and Complete paid as usual: 10 + 25 = 35.
        EXPECT_EQ(Store().Jewels->Peek(), 35u);
        EXPECT_EQ(TakeSounds().back(), "sounds/puzzle_done.ogg");
    }
}

TEST_F(MiniGameSurfaceTest, InDeveloperModeRRestartsAndSSkips)
{
    struct Case
    {
        int key;
        bool developer;
        bool handled;
        Strings log;
    } const cases[] = {
        {82, true, true, {"puzzle restart"}},
        {83, true, true, {"hud buttons reset", "guides finished 0"}},
        {114, true, false, {}}, // lower-case r
        {115, true, false, {}},
        {82, false, false, {}},
        {83, false, false, {}},
    };
    auto puzzle = Built();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.developer ? " developer" : ""));
        GetSession()->SetCheatMode(c.developer);
        // Starts out false, so a key that is not the puzzle's must leave it that way.
        bool handled = false;
        puzzle->OnKeyDown(c.key, 0, handled);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(Take(), c.log);
    }
}

TEST_F(MiniGameSurfaceTest, TimeRunningOutRestartsAndVisibilityIsReported)
{
    auto puzzle = Built();
    puzzle->OnTimeUp();
    EXPECT_EQ(Take(), Strings{"puzzle restart"});
    // Hides first, so that the two entries also show each call reporting its own direction.
    puzzle->SetVisible(false);
    puzzle->SetVisible(true);
    EXPECT_EQ(Take(), (Strings{"puzzle hidden", "puzzle shown"}));
    EXPECT_TRUE(puzzle->IsOfKind(21));
    EXPECT_TRUE(puzzle->IsOfKind(2));
    // Kind 20 is the jewel board's, and this puzzle has its jewelBoard flag off.
    EXPECT_FALSE(puzzle->IsOfKind(20));
}

} // namespace
} // namespace zandor_interactive
