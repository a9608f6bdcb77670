/*
 * Runs the flow manager through a story of three episodes, with fakes in place of the scene logic,
 * the window and the journal. The fakes and a character listener write what happens into one
 * shared list, so a test can compare the calls and their order across all of them. Delayed Lua
 * calls are recorded but not run; the tests play the part of the script by calling
 * FinishCurrentEpisodeWithoutDelay themselves, and close the tally by hand. The fixture builds the
 * managers anew for each test.
 */
#include "game/core/game_flow_manager.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"

#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/journal_interface.h"
#include "game/core/persistence_test_support.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/service_slot.h"
#include "game/core/session.h"
#include "game/core/session_hooks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Points at the running fixture's list. Record does not check it, so the fakes may be called only
// between SetUp and TearDown.
std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& call)
{
    g_calls->push_back(call);
}

// Keeps item states in a map that tests fill directly. Setting an unknown item adds it, so an
// episode can apply its visit even when the map starts out empty.
class FlowSceneLogic : public SceneLogicInterface
{
public:
    bool Exists() const override { return true; }
    bool DuringInit() const override { return initialising; }
    bool HasItem(const QL50::str& name) const override { return states.count(name.c_str()) != 0; }
    int GetItemState(const QL50::str& name, bool) const override
    {
        const auto found = states.find(name.c_str());
        // An unknown item answers -1, which is neither of the two visit states the manager
        // accepts.
        return found != states.end() ? found->second : -1;
    }
    void SetItemState(const QL50::str& name, int state) override
    {
        states[name.c_str()] = state;
        Record("set " + std::string(name.c_str()) + " " + std::to_string(state));
    }
    void EnterArea(const QL50::str& scene) override { Record("enter " + std::string(scene.c_str())); }
    void PrecacheAndSwitchTo(const QL50::str& scene) override
    {
        Record("switch " + std::string(scene.c_str()));
    }
    void CloseZoomin() override { Record("close zoom-in"); }
    // Writes down the code, delay, surface and option, which lets a test check the 3000 ms first
    // wait against the 500 ms retry.
    void QueueDelayedLuaCall(const QL50::str& code, int delay, const QL50::str& surface, int option,
                             const QL50::str&) override
    {
        Record("queue " + std::string(code.c_str()) + " " + std::to_string(delay) + " " + surface.c_str() +
               " " + std::to_string(option));
    }

    bool initialising = false;
    std::map<std::string, int> states;
};

class FakeWindow : public GameWindowInterface
{
public:
    void SetInputLocked(bool locked) override { Record(locked ? "lock" : "unlock"); }
    // Keeps the callback instead of calling it, so the finish stands still until the test calls
    // tallyClosed.
    void ShowChapterTally(std::function<void()> closed) override
    {
        Record("tally");
        tallyClosed = std::move(closed);
    }
    std::function<void()> tallyClosed;
};

class FakeJournal : public JournalInterface
{
public:
    void SetBackButtonScene(const QL50::str& scene) override
    {
        Record("journal " + std::string(scene.c_str()));
    }
    void SetBackButtonToActHub() override { Record("journal back to hub"); }
    void SetPagesCharacter(int character) override { Record("journal pages " + std::to_string(character)); }
};

// Notes the stored episode index at the moment of the event, which shows whether it came before or
// after the store changed.
struct CharacterListener
{
    void OnLeaving(Character::Type c)
    {
        Record("leaving " + std::to_string(c) + " at " +
               std::to_string(GetGameStateStore()->CurrentEpisode->Peek()));
    }
    void OnEntering(Character::Type c)
    {
        Record("entering " + std::to_string(c) + " at " +
               std::to_string(GetGameStateStore()->CurrentEpisode->Peek()));
    }
};

// The step from the first to the second episode changes both character and act, the step to the
// third changes neither. Going by the expectations below, destination 2 leads on to the next
// episode, 3 to the journal and 1 to the act's hub. The tent is in episodes 0 and 2, the study is
// entered in 1 and 2, so each has a visit 1 and a visit 2.
const char* const kFlow = R"(return {
    {EpisodeName = "roland", Character = 0, Visit = 1, Act = 1, EnteringScene = "dig", Scenes = {"tent"},
     FinishJumpDestination = 2},
    {EpisodeName = "edith", Character = 1, Visit = 1, Act = 2, EnteringScene = "study", Scenes = {},
     FinishJumpDestination = 3, ShowStatistics = true},
    {EpisodeName = "edith again", Character = 1, Visit = 2, Act = 2, EnteringScene = "study", Scenes = {"tent"},
     FinishJumpDestination = 1},
})";

class GameFlowTest : public testing::PersistenceTest
{
protected:
    void SetUp() override
    {
        testing::PersistenceTest::SetUp();
        // Set before the fakes are installed, since they record from then on.
        g_calls = &m_calls;
        // The flow manager reads its episodes in its constructor, so the script must be in place
        // first.
        AddContentFile("scripts/flow.lua", kFlow);
        SetSceneLogicInterface(m_logic.get());
        SetGameWindowInterface(m_window.get());
        SetJournalInterface(&m_journal);
        ClearSessionHooks();
        CreateSession();
        m_session = GetSession();
        CreateGameFlowManager();
        CreateGameStateStore();
        Subscribe(new ParametricHandler<CharacterListener, Character::Type>(&m_listener,
                                                                            &CharacterListener::OnLeaving),
                  m_session->CharacterLeaving);
        Subscribe(new ParametricHandler<CharacterListener, Character::Type>(&m_listener,
                                                                            &CharacterListener::OnEntering),
                  m_session->CharacterEntering);
        m_flow = GetGameFlowManager();
        // Whatever the managers did while being built is forgotten, so each test starts with an
        // empty list.
        m_calls.clear();
    }
    void TearDown() override
    {
        // The managers go while the fakes are still installed and the list can still be written
        // to; the pointers to both are cleared afterwards.
        DestroyGameStateStore();
        DestroyGameFlowManager();
        DestroySession();
        SetSceneLogicInterface(nullptr);
        SetGameWindowInterface(nullptr);
        SetJournalInterface(nullptr);
        g_calls = nullptr;
        testing::PersistenceTest::TearDown();
    }

    unsigned Current() { return GetGameStateStore()->CurrentEpisode->Peek(); }

    std::vector<std::string> m_calls;
    // Held by the fixture while installed.
    std::unique_ptr<FlowSceneLogic> m_logic = std::make_unique<FlowSceneLogic>();
    std::unique_ptr<FakeWindow> m_window = std::make_unique<FakeWindow>();
    FakeJournal m_journal;
    Session* m_session = nullptr;
    CharacterListener m_listener;
    GameFlowManager* m_flow = nullptr;
};

TEST_F(GameFlowTest, AFinishWaitsThenMovesToTheNextEpisodeAsItsDestinationSays)
{
    m_flow->FinishCurrentEpisode();
    // Finds m_finishing already at 0 and returns before it closes, queues or locks anything.
    m_flow->FinishCurrentEpisode();
    EXPECT_EQ(m_calls, (std::vector<std::string>{
                           "close zoom-in", "queue FinishCurrentEpisodeWithoutDelay() 3000 hud 4", "lock"}))
        << "a repeated request changes nothing";
    m_calls.clear();

    // Uses up the one queued call. Character 0 is told to leave while the index is still 0,
    // character 1 to enter once it is 1, and destination 2 then enters the study.
    m_flow->FinishCurrentEpisodeWithoutDelay(); // the queued continuation
    EXPECT_EQ(m_calls, (std::vector<std::string>{"unlock", "leaving 0 at 0", "entering 1 at 1",
                                                 "set study_v1 5000", "enter study"}));
    EXPECT_EQ(Current(), 1u);
    // The act goes from 1 to 2, and Edith's first episode from index 1 on enters the study.
    EXPECT_EQ(GetGameStateStore()->LastScenes->Peek().at(Character::Edith), "study")
        << "a new act resets them";

    m_calls.clear();
    // Nothing is queued now, so the first call starts a finish of episode 1 and stops at its
    // tally; the second finds that finish under way and returns.
    m_flow->FinishCurrentEpisodeWithoutDelay(); // a repeat of the same request
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"unlock", "tally"})) << "one finish of the second episode";
    EXPECT_EQ(Current(), 1u) << "nothing moves while the tally shows";
    m_calls.clear();
    // Runs FinishNow. Visit 2 is applied to the study and the tent, then the journal is given
    // pages of character 1, who played the finished episode.
    m_window->tallyClosed();
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"set study_v2 5000", "set tent_v2 5000", "journal back to hub",
                                        "journal pages 1", "switch ui_journal"}))
        << "the same character: no character events";
    EXPECT_EQ(Current(), 2u);

    m_calls.clear();
    // The third episode names the act's hub, but with no episode after it the menu is entered and
    // the index stays at 2.
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"unlock", "enter ui_menu"})) << "after the last episode";
    EXPECT_EQ(Current(), 2u);
}

// What a finished episode leads to is known ahead (the tally before a movie
// loads that movie): only a direct step to the next episode names a scene.
TEST_F(GameFlowTest, TheNextEnteringSceneIsNamedOnlyForAStepToTheNextEpisode)
{
    const struct
    {
        unsigned current;
        const char* next;
    } cases[] = {
        {0, "study"}, // on to the next episode
        {1, ""},      // through the journal
        {2, ""},      // the last episode, through the act's hub
    };
    for (const auto& c : cases) {
        // Written straight into the store, without SetCurrentEpisode, so no events or visits add
        // to the list that must be empty at the end.
        GetGameStateStore()->CurrentEpisode->Get() = c.current;
        EXPECT_STREQ(m_flow->GetNextEnteringScene().c_str(), c.next) << "episode " << c.current;
    }
    EXPECT_TRUE(m_calls.empty()) << "asking moves nothing";
}

TEST_F(GameFlowTest, AFinishMeetingASceneSettingItselfUpComesBackLater)
{
    m_logic->initialising = true;
    m_flow->FinishCurrentEpisode();
    EXPECT_TRUE(m_calls.empty()) << "a request while the scene sets itself up is ignored";
    // A direct call is not dropped as the request was: it starts the finish, leaves the input
    // unlocked and asks to be called again in 500 ms.
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"unlock", "queue FinishCurrentEpisodeWithoutDelay() 500 hud 4"}));
    m_logic->initialising = false;
    m_calls.clear();
    // Stands for the queued call, which can now finish episode 0.
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(Current(), 1u);
}

TEST_F(GameFlowTest, AFinishPlaysTheCompletionSoundAndWaitsForTheVoiceOversToEnd)
{
    auto engine = std::make_shared<test::FakeEngineState>();
    test::FakeEngineSoundLayer layer(engine);
    ScopedService<EngineSoundLayer> installed(&SetEngineSoundLayer, layer);
    AddContentFile("scripts/common_sounds.lua", R"(return { music_lists = {},
        action_sounds = { episode_completed = { "sounds/chime.ogg" } },
        voiceovers = { line = { "sounds/line.ogg" } } })");
    CreateExtendedSoundManager();
    std::shared_ptr<ExtendedSoundInstance> voice = PlayVoiceover("line");

    m_flow->FinishCurrentEpisode();
    // The chime plays with the request itself, not with the continuation.
    ASSERT_EQ(engine->PlaybacksOf("sounds/chime.ogg?group=0").size(), 1u);
    m_calls.clear();
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"lock", "queue FinishCurrentEpisodeWithoutDelay() 500 hud 4"}))
        << "the voice-over speaks on, the scene stays locked";
    EXPECT_EQ(Current(), 0u);
    // With the voice-over ended the voice count is 0, so the next continuation goes through.
    engine->PlaybacksOf("sounds/line.ogg?group=6")[0]->End();
    m_flow->FinishCurrentEpisodeWithoutDelay();
    EXPECT_EQ(Current(), 1u);

    // Destroyed by hand while the fake engine layer is still installed; the layer leaves only at
    // the end of the scope.
    DestroyExtendedSoundManager();
}

TEST_F(GameFlowTest, TheCurrentVisitOfASceneIsTheLastOneReached)
{
    struct Case
    {
        int v1, v2;
        int expected; // episode index, -1 for none
    };
    // The tent belongs to episodes 0 and 2. Visit 1 reached and 2 ahead gives 0, both reached
    // gives 2, and both ahead falls back to the first, 0.
    const Case cases[] = {{5000, 4001, 0}, {5000, 5000, 2}, {4001, 4001, 0}};
    for (const Case& c : cases) {
        m_logic->states = {{"tent_v1", c.v1}, {"tent_v2", c.v2}};
        Episode* found = m_flow->FindCurrentVisitEpisode("tent");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetIndex(), c.expected) << c.v1 << " " << c.v2;
    }
    EXPECT_EQ(m_flow->FindCurrentVisitEpisode("nowhere"), nullptr);
    m_logic->states = {{"tent_v1", 5000}, {"tent_v2", 5000}};
    EXPECT_FALSE(m_flow->MoveToNextVisitOfScene("tent")) << "every visit reached and none after";
    m_logic->states = {{"tent_v1", 5000}, {"tent_v2", 4001}};
    // Visit 1 is the current one, in episode 0; the search passes over episode 1, which has no
    // tent, and stops at 2.
    EXPECT_TRUE(m_flow->MoveToNextVisitOfScene("tent"));
    EXPECT_EQ(Current(), 2u);
    // State 3 is neither ahead nor reached.
    m_logic->states = {{"tent_v1", 3}, {"tent_v2", 4001}};
    EXPECT_EQ(testing::FatalMessageOf([&] { m_flow->FindCurrentVisitEpisode("tent"); }),
              "Visit object 'tent_v1', shouldn't be in state 3");
    // Visit 1 is reached, so the walk goes on to visit 2 and finds no object for it.
    m_logic->states = {{"tent_v1", 5000}};
    EXPECT_EQ(testing::FatalMessageOf([&] { m_flow->FindCurrentVisitEpisode("tent"); }),
              "Visit object 'tent_v2' does not exist");
}

TEST_F(GameFlowTest, FollowingTheSceneVisitMovesTheEnteringSceneOn)
{
    // Switches the session to the type that follows a scene's visits. Under the story order this
    // finish would end with the switch to the journal.
    m_session->ToggleGameFlowDebugType();
    GetGameStateStore()->CurrentEpisode->Get() = 1;
    m_logic->states = {{"study_v1", 5000}, {"study_v2", 4001}};
    m_flow->FinishCurrentEpisodeWithoutDelay();
    // Episode 1 shows statistics, so the move happens only when the tally closes.
    m_window->tallyClosed();
    EXPECT_EQ(Current(), 2u);
    EXPECT_EQ(m_calls.back(), "enter study");
    // Episodes 0 to 2 have characters 0, 1 and 1, so character 2 has not appeared.
    EXPECT_TRUE(m_flow->WasCharacterReached(0));
    EXPECT_FALSE(m_flow->WasCharacterReached(2));
}

} // namespace
} // namespace zandor_interactive
