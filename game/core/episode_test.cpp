/*
 * Tests how a Lua flow table becomes a list of episodes, and what an episode then does to the
 * scene logic and the journal. A test writes its flow file through LoadFlow, which hands back
 * either the loaded episodes or the fatal message. Two recording doubles take the places of scene
 * logic and journal and append one line per call to the same vector, so the order of calls can be
 * compared across both interfaces. Lua globals serve as a second record, for the scripts that an
 * episode runs.
 */
#include "game/core/episode.h"

#include "game/core/character.h"
#include "game/core/game_test_support.h"
#include "game/core/journal_interface.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// A scene logic that knows some items and records what is done to them.
class RecordingSceneLogic : public SceneLogicInterface
{
public:
    explicit RecordingSceneLogic(std::vector<std::string>* calls) : m_calls(calls) {}
    bool Exists() const override { return exists; }
    // The key alone decides, so an item listed with state 0 still exists.
    bool HasItem(const QL50::str& name) const override { return items.count(name.c_str()) != 0; }
    // The change is recorded but not applied to items, so later queries in a test still see what
    // the test set up. The suffix appears only when notify is set, so an expected line without it
    // also checks that notify was false.
    void ChangeItemState(const QL50::str& name, int state, bool notify) override
    {
        m_calls->push_back("change " + std::string(name.c_str()) + " " + std::to_string(state) +
                           (notify ? " notify" : ""));
    }
    void SetItemState(const QL50::str& name, int state) override
    {
        m_calls->push_back("set " + std::string(name.c_str()) + " " + std::to_string(state));
    }
    void ScatterCollectibles(const QL50::str& scene) override
    {
        m_calls->push_back("scatter " + std::string(scene.c_str()));
    }
    void EnterArea(const QL50::str& scene) override
    {
        m_calls->push_back("enter " + std::string(scene.c_str()));
    }
    void PrecacheAndSwitchTo(const QL50::str& scene) override
    {
        m_calls->push_back("switch " + std::string(scene.c_str()));
    }

    std::map<std::string, int> items;
    // Set to false to act out a closed game window.
    bool exists = true;

private:
    // Not owned: it points to the fixture's vector, shared with the journal double.
    std::vector<std::string>* m_calls;
};

class RecordingJournal : public JournalInterface
{
public:
    explicit RecordingJournal(std::vector<std::string>* calls) : m_calls(calls) {}
    void SetBackButtonScene(const QL50::str& scene) override
    {
        m_calls->push_back("journal article " + std::string(scene.c_str()));
    }

private:
    std::vector<std::string>* m_calls;
};

class EpisodeTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        SetSceneLogicInterface(m_logic.get());
        SetJournalInterface(&m_journal);
    }
    void TearDown() override
    {
        // The journal double is a member of the fixture, so the global pointer to it must be
        // cleared before the fixture goes away.
        SetJournalInterface(nullptr);
        test::GameCoreTest::TearDown();
    }

    // Loads a flow file of the entries; the fatal message, or "".
    std::string LoadFlow(const std::string& body, std::vector<std::unique_ptr<Episode>>* out = nullptr)
    {
        // Each call writes the same path, so tests that loop over cases rely on the newest body
        // replacing the one before.
        AddFile("scripts/flow.lua", body);
        try {
            // A fatal error leaves this line as an exception, so out keeps its former content and
            // only the message comes back.
            std::vector<std::unique_ptr<Episode>> flow = LoadGameFlow();
            if (out != nullptr)
                *out = std::move(flow);
            return "";
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
    }

    // Declared before both doubles, which hold its address: members are destroyed in reverse
    // order, so the vector outlives them.
    std::vector<std::string> m_calls;
    // Held by the fixture while installed.
    std::unique_ptr<RecordingSceneLogic> m_logic = std::make_unique<RecordingSceneLogic>(&m_calls);
    RecordingJournal m_journal{&m_calls};
};

TEST_F(EpisodeTest, TheFlowFileIsCheckedEpisodeByEpisode)
{
    const std::string good = "EpisodeName='E', Character=1, Visit=1, Act=1, EnteringScene='s', Scenes={}";
    struct Case
    {
        std::string file;
        std::string fatal;
    };
    // A faulty row spoils one thing at a time. Character=7 and Act=4 are out of range, while
    // Character=0 gets past the character check, so zero must not be taken for a missing value. An
    // empty list is refused like a broken script, and a file that only sets a global counts as no
    // flow because nothing is returned.
    const Case cases[] = {
        {"return {{" + good + "}}", ""},
        {"return {{EpisodeName='E', Visit=1, Act=1, EnteringScene='s', Scenes={}}}",
         "Can not load character for episode with name E"},
        {"return {{EpisodeName='E', Character=7, Visit=1, Act=1, EnteringScene='s', Scenes={}}}",
         "Can not load character for episode with name E"},
        {"return {{EpisodeName='E', Character=0, Act=1, EnteringScene='s', Scenes={}}}",
         "Can not load visit for episode with name E"},
        {"return {{EpisodeName='E', Character=0, Visit=1, Act=4, EnteringScene='s', Scenes={}}}",
         "Can not load act for episode with name E"},
        {"return {{EpisodeName='E', Character=0, Visit=1, Act=1, Scenes={}}}",
         "Can not load entering scene for episode with name E"},
        {"return {{EpisodeName='E', Character=0, Visit=1, Act=1, EnteringScene='s'}}",
         "Can not load scenes for episode with name E"},
        {"return {}", "Can not load game flow from scripts/flow.lua"},
        {"gameFlow = {{" + good + "}}", "Can not load game flow from scripts/flow.lua"},
        {"error('broken')", "Can not load game flow from scripts/flow.lua"},
        {"return {{" + good + "}, 'text'}",
         "Can not load episode from scripts/flow.lua: an entry is no table"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFlow(c.file), c.fatal) << c.file;
}

TEST_F(EpisodeTest, ScenesAreOneSetWithTheEnteringSceneAndFoundInAnyCase)
{
    std::vector<std::unique_ptr<Episode>> flow;
    ASSERT_EQ(
        LoadFlow("return {"
                 "{EpisodeName='one', Character=0, Visit=1, Act=1, EnteringScene='ho', Scenes={}},"
                 "{EpisodeName='two', Character=2.9, Visit=2, Act=1, EnteringScene='ho',"
                 " Scenes={'ho', 'zoom', 'Zoom', 'zoom'}, ShowStatistics=true, FinishJumpDestination=3}}",
                 &flow),
        "");
    ASSERT_EQ(flow.size(), 2u);
    // Scenes is empty in the file; the entering scene joins the set by itself.
    EXPECT_EQ(flow[0]->GetScenes(), (std::set<QL50::str>{"ho"}));
    EXPECT_EQ(flow[0]->GetCharacterName(), "roland");
    // The second 'zoom' and the repeated 'ho' collapse, but 'Zoom' stays apart: the set tells case
    // apart, while ContainsScene below does not.
    EXPECT_EQ(flow[1]->GetScenes(), (std::set<QL50::str>{"Zoom", "ho", "zoom"}));
    EXPECT_EQ(flow[1]->GetCharacter(), 2) << "numbers are truncated";
    // The index is the position in the flow file, counted from zero.
    EXPECT_EQ(flow[1]->GetIndex(), 1);
    EXPECT_TRUE(flow[1]->ShowsStatistics());
    EXPECT_EQ(flow[1]->GetFinishJumpDestination(), 3);
    EXPECT_TRUE(flow[0]->ContainsScene("HO"));
    EXPECT_FALSE(flow[0]->ContainsScene("zoom"));
}

TEST_F(EpisodeTest, ApplyingAVisitSetsTimekeepersScattersAndThenMarksTheVisits)
{
    std::vector<std::unique_ptr<Episode>> flow;
    ASSERT_EQ(LoadFlow("return {{Character=1, Visit=2, Act=1, EnteringScene='ho', Scenes={'box'}}}", &flow),
              "");
    // Only ho has a timekeeper here, so box must be scattered without a change call before it.
    m_logic->items = {{"ho_timekeeper", 4001}, {"ho", 0}, {"box", 0}};
    flow[0]->ApplyVisit();
    // The scenes come as box, then ho, although ho is the entering scene. For each one the
    // timekeeper is changed before the scatter, and the visit marks follow only when both scenes
    // are scattered. With Visit=2 the timekeeper goes to 4002 and the marks are box_v2 and ho_v2,
    // which are set even though items does not hold them.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"scatter box", "change ho_timekeeper 4002", "scatter ho",
                                                 "set box_v2 5000", "set ho_v2 5000"}));
}

TEST_F(EpisodeTest, TheFirstSceneIsTheJournalOnlyWhenTheConditionGivesAPositiveNumber)
{
    // This Condition notes its argument, turns true into 1 and gives everything else back
    // unchanged. A row can thus choose the result through its condition text: '0' gives the number
    // 0 and 'false' gives no number at all.
    ASSERT_TRUE(Lua("function Condition(value) gAsked = tostring(value) if value == true then return 1 end "
                    "return value end"));
    struct Case
    {
        const char* extra;
        std::vector<std::string> calls;
        const char* asked;
    };
    // With the journal flag and no condition text, Condition is asked about true, answers 1, and
    // the journal is opened with ho as its back button scene. The results 0 and false both fall
    // back to entering ho directly.
    const Case cases[] = {
        {"", {"enter ho"}, "nil"},
        {", UseJournalAsEnteringScene=true", {"journal article ho", "switch ui_journal"}, "true"},
        {", UseJournalAsEnteringScene=true, UseJournalAsEnteringSceneCondition='0'", {"enter ho"}, "0"},
        {", UseJournalAsEnteringScene=true, UseJournalAsEnteringSceneCondition='false'",
         {"enter ho"},
         "false"},
        {", OnSwitchToFirstSceneCallback='gCalled = true'", {"enter ho"}, "nil"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Episode>> flow;
        ASSERT_EQ(
            LoadFlow(std::string("return {{Character=1, Visit=1, Act=1, EnteringScene='ho', Scenes={}") +
                         c.extra + "}}",
                     &flow),
            "");
        // Whatever loading recorded is dropped, so the comparison covers the switch alone.
        m_calls.clear();
        // The globals outlive a row, so an answer from the row before must not be read as this
        // row's.
        ASSERT_TRUE(Lua("gAsked = nil gCalled = nil"));
        flow[0]->SwitchToFirstScene();
        EXPECT_EQ(m_calls, c.calls) << c.extra;
        EXPECT_EQ(LuaString("gAsked"), c.asked) << c.extra;
    }
    // Reads what the last row left behind, since gCalled is cleared at the start of each row. The
    // row with the callback must therefore stay last.
    EXPECT_EQ(LuaString("gCalled"), "true");
}

// The story can move on while no game window is open (its scene functions
// are gone then): the switch runs none of the episode's scene Lua.
TEST_F(EpisodeTest, WithoutAGameWindowTheFirstSceneSwitchRunsNoSceneScript)
{
    std::vector<std::unique_ptr<Episode>> flow;
    ASSERT_EQ(
        LoadFlow("return {{EpisodeName='E', Character=1, Visit=2, Act=1, EnteringScene='ho', Scenes={}, "
                 "UseJournalAsEnteringScene=true, OnSwitchToFirstSceneCallback='gCalled = true'}}",
                 &flow),
        "");
    // This Condition would choose the journal if it were asked, and both globals start as nil, so
    // finding them still nil shows that neither the condition nor the callback ran.
    ASSERT_TRUE(Lua("function Condition(value) gAsked = true return 1 end gAsked = nil gCalled = nil"));
    m_logic->exists = false;
    flow[0]->SwitchToFirstScene();
    EXPECT_EQ(m_calls, std::vector<std::string>());
    EXPECT_EQ(LuaString("gAsked"), "nil");
    EXPECT_EQ(LuaString("gCalled"), "nil");
}

TEST_F(EpisodeTest, NamesAndActs)
{
    EXPECT_EQ(MakeVisitObjectName("ho_study", 2), "ho_study_v2");
    EXPECT_EQ(MakeTimekeeperName("ho_study"), "ho_study_timekeeper");
    EXPECT_EQ(GetActTextKey(3), "hub@msg@tibet");
    // Act 0 lies below the range; the flow test above covers the upper side, where 4 is refused.
    EXPECT_THROW(GetActTextKey(0), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Invalid act");
    // Characters 0, 1 and 2 load in the tests above, so 3 is the first number past the end.
    EXPECT_THROW(GetCharacterName(3), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Invalid character");
}

} // namespace
} // namespace zandor_interactive
