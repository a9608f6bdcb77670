/*
 * Checks the order, consumption, overriding, counting, muting and deletion rules of the game state
 * by watching what reaches its handlers. The recording handlers append to one trace owned by the
 * fixture, so the order across handlers shows as well as the content. The game state owns the
 * handlers once they are added, and the tests keep raw pointers only to change answers while the
 * handlers live. Since the game state and the volume access are process-wide, the fixture resets
 * them around each test.
 */
#include "core/platform/game_state.h"

#include "core/platform/game_state_handler.h"
#include "core/platform/master_volume.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace QL50 {
namespace {

// A handler that writes what it is told into a shared trace and answers from
// a table of its own.
class RecordingHandler : public TGameStateHandler
{
public:
    RecordingHandler(std::string name, std::vector<std::string>* trace)
        : m_name(std::move(name)), m_trace(trace)
    {
    }
    // Writes to the trace, so the trace must outlive the handler.
    ~RecordingHandler() override { m_trace->push_back(m_name + " deleted"); }

    bool HandleEvent(const char* key, const char* value) override
    {
        m_trace->push_back(m_name + " " + key + "=" + value);
        // Only the key's presence counts: an entry set to false would consume the pair too.
        return consumes.count(key) != 0;
    }
    const char* GetValue(const char* key, const char* defaultValue) override
    {
        auto found = answers.find(key);
        // The pointer leads into the answers table and stays valid until that entry is changed or
        // erased. Passing the default through untouched keeps an earlier handler's answer alive.
        return found == answers.end() ? defaultValue : found->second.c_str();
    }
    bool QueryRestartMode() override { return Take(restartPending, "restart"); }
    bool QueryJumpToMenu() override { return Take(menuPending, "menu"); }
    // Unlike the two requests above, this is a lasting state: it is neither cleared by asking nor
    // traced.
    bool QueryMuteGame() override { return muted; }
    void OnShutdown() override
    {
        m_trace->push_back(m_name + " shutdown");
        TGameStateHandler::OnShutdown();
    }

    std::map<std::string, bool> consumes;
    std::map<std::string, std::string> answers;
    bool restartPending = false;
    bool menuPending = false;
    bool muted = false;

private:
    // Answers a pending request once and clears it. The question is traced even when the answer is
    // false, which shows who was asked.
    bool Take(bool& pending, const char* what)
    {
        m_trace->push_back(m_name + " asked " + what);
        const bool answer = pending;
        pending = false;
        return answer;
    }

    std::string m_name;
    std::vector<std::string>* m_trace;
};

class GameStateTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMasterVolumeAccess(nullptr, nullptr); }
    void TearDown() override
    {
        // Runs while the fixture's trace still exists, because the dying handlers write to it.
        TGameState::DeleteInstance();
        // A test may have installed lambdas that refer to a local of its body; they must not stay
        // behind for the next test.
        SetMasterVolumeAccess(nullptr, nullptr);
    }

    // The returned pointer is good only until DeleteInstance.
    RecordingHandler* Add(const std::string& name)
    {
        auto* handler = new RecordingHandler(name, &trace);
        TGameState::AddHandler(handler);
        return handler;
    }

    static TGameState& State() { return *TGameState::GetInstance(); }

    std::vector<std::string> trace;
};

TEST_F(GameStateTest, KeysAreStoredAndOfferedToEveryHandlerInOrder)
{
    Add("first");
    Add("second");

    State().SetState("level", "3");

    EXPECT_EQ(trace, (std::vector<std::string>{"first level=3", "second level=3"}));
    EXPECT_EQ(State().GetState("level"), str("3"));
    EXPECT_EQ(State().GetState("never set"), str());
}

TEST_F(GameStateTest, AConsumedKeyIsHiddenFromLaterHandlersButStillStored)
{
    Add("first")->consumes["secret"] = true;
    Add("second");

    State().SetState("secret", "x");

    EXPECT_EQ(trace, (std::vector<std::string>{"first secret=x"}));
    EXPECT_EQ(State().GetState("secret"), str("x"));
}

TEST_F(GameStateTest, TheLastHandlerThatAnswersWins)
{
    Add("first")->answers["systemmode"] = "zylom";
    Add("second")->answers["systemmode"] = "msn";
    Add("third");
    State().SetState("systemmode", "stored");

    // The value passes down the list: "stored" becomes "zylom", then "msn", and the third handler
    // hands "msn" on unchanged.
    EXPECT_EQ(State().GetState("systemmode"), str("msn"));
}

TEST_F(GameStateTest, AKeyWithoutAnAnsweringHandlerReadsWhatWasStored)
{
    Add("only");
    EXPECT_EQ(State().GetState("systemmode"), str());
    State().SetState("systemmode", "mine");
    EXPECT_EQ(State().GetState("systemmode"), str("mine"));
}

TEST_F(GameStateTest, DoublePlusIncrementsTheCurrentValue)
{
    struct Case
    {
        // A null stored or answer means that the step is skipped for this case.
        const char* stored;
        const char* answer;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "1"}, // never set
        {"41", nullptr, "42"},   // stored value
        {"abc", nullptr, "1"},   // not a number
        {"41", "99", "100"},     // a handler's answer counts
    };
    for (const Case& c : cases) {
        // Drops the previous case's value and handler, so each case starts from an unset "count".
        TGameState::DeleteInstance();
        RecordingHandler* handler = Add("h");
        if (c.stored)
            State().SetState("count", c.stored);
        // Set after the store, so the two differ: "41" is stored while GetState reads "99", and
        // the increment gives 100.
        if (c.answer)
            handler->answers["count"] = c.answer;

        State().SetState("++count", "ignored");

        // With the answer still in place GetState would read "99" and hide the stored "100".
        handler->answers.clear();
        EXPECT_EQ(State().GetState("count"), str(c.expected)) << (c.stored ? c.stored : "unset");
        // Handlers are told the key without its "++" and the new number, not the "ignored" text.
        EXPECT_EQ(trace.back(), std::string("h count=") + c.expected);
    }
}

TEST_F(GameStateTest, SetStateIntFormatsTheNumber)
{
    Add("h");
    State().SetStateInt("score", -17);
    EXPECT_EQ(trace.back(), "h score=-17");
}

TEST_F(GameStateTest, MuteSilencesAndRestoresTheMasterVolume)
{
    SetMasterVolume(0.8f);

    State().SetState("mute", "1");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
    SetMasterVolume(0.0f);
    // Saving the volume again here would replace 0.8 with 0, and switching mute off would then
    // restore silence.
    State().SetState("mute", "1"); // still on: the first saved volume stays
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);

    State().SetState("mute", "0");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);
    SetMasterVolume(0.5f);
    // A second restore would jump from 0.5 back to the old 0.8.
    State().SetState("mute", "0"); // off already: nothing happens
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.5f);
}

TEST_F(GameStateTest, AConsumedMuteLeavesTheVolumeToTheHandler)
{
    Add("bridge")->consumes["mute"] = true;
    SetMasterVolume(0.8f);

    State().SetState("mute", "1");

    // The built-in muting runs only for an unconsumed key, so the volume is not touched.
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);
}

TEST_F(GameStateTest, MuteReachesTheSoundManagerThroughItsAccess)
{
    float volume = 0.6f;
    // The local variable plays the sound manager's part. Both lambdas hold it by reference, so the
    // test sees what the game state writes.
    SetMasterVolumeAccess([&volume] { return volume; }, [&volume](float v) { volume = v; });

    State().SetState("mute", "1");
    EXPECT_FLOAT_EQ(volume, 0.0f);
    State().SetState("mute", "0");
    EXPECT_FLOAT_EQ(volume, 0.6f);
}

TEST_F(GameStateTest, QueriesStopAtTheFirstHandlerThatAnswersTrue)
{
    RecordingHandler* first = Add("first");
    RecordingHandler* second = Add("second");
    first->restartPending = true;
    second->restartPending = true;

    EXPECT_TRUE(State().QueryRestartMode());
    // The first true ends the round, so the second handler is not asked and its request is not
    // used up.
    EXPECT_EQ(trace, (std::vector<std::string>{"first asked restart"}));
    // The second handler's request is still pending for the next query.
    EXPECT_TRUE(State().QueryRestartMode());
    // Both requests have been taken by now, one per query.
    EXPECT_FALSE(State().QueryRestartMode());

    EXPECT_FALSE(State().QueryJumpToMenu());
    second->menuPending = true;
    EXPECT_TRUE(State().QueryJumpToMenu());
}

TEST_F(GameStateTest, QueryMuteGameFallsBackToTheMuteKey)
{
    RecordingHandler* handler = Add("h");
    EXPECT_FALSE(State().QueryMuteGame());

    // A value other than "1" also counts as on.
    State().SetState("mute", "2");
    EXPECT_TRUE(State().QueryMuteGame());

    State().SetState("mute", "0");
    // The key is off again, so the true answer can only come from the handler.
    handler->muted = true;
    EXPECT_TRUE(State().QueryMuteGame());
}

TEST_F(GameStateTest, DeletingTellsEachHandlerThenDeletesItInOrder)
{
    Add("first");
    Add("second");
    TGameState::GetInstance();

    TGameState::DeleteInstance();

    // Each handler is shut down and deleted before the next one is told anything.
    EXPECT_EQ(trace, (std::vector<std::string>{"first shutdown", "first deleted", "second shutdown",
                                               "second deleted"}));
    trace.clear();
    // This makes a new game state. A handler left in the list from before would be called after
    // its deletion.
    State().SetState("after", "1");
    EXPECT_TRUE(trace.empty());
}

TEST_F(GameStateTest, HandlersAddedWithoutAGameStateAreStillReleased)
{
    // Only the handler list exists here; no game state has been made when DeleteInstance runs.
    Add("early");
    TGameState::DeleteInstance();
    EXPECT_EQ(trace, (std::vector<std::string>{"early shutdown", "early deleted"}));
}

} // namespace
} // namespace QL50
