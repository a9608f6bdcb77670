/*
 * Checks the session's life from set-up to tear-down through hooks that log their calls, along
 * with its texture listener, debug Lua functions, pause flag and inventory dump. CreateSession
 * makes the registered steps in rising order, and TearDownSession undoes them backwards. The
 * session object can still be reached after tear-down, until DestroySession. Hooks, releasers and
 * the containers creator are therefore registered before CreateSession in each test that uses
 * them.
 */
#include "game/core/session.h"

#include "game/core/character.h"

#include "game/core/game_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Containers with fixed entries that record clearing.
class FakeContainers : public InventoryContainers
{
public:
    // Static because the creator hands its object over to the session, so a test counts clears
    // without holding the instance.
    static int clears;
    std::vector<InventoryEntryView> GetEntries(int character) const override
    {
        // One entry has a non-null pointer and the other a null one. The dump test expects NULL
        // for both, so the pointer alone must not decide what is printed.
        if (character == Character::Edith)
            return {{"inv_key", this}, {"gem", nullptr}};
        return {};
    }
    void Clear() override { ++clears; }
};
int FakeContainers::clears = 0;

std::unique_ptr<InventoryContainers> MakeFakeContainers()
{
    return std::make_unique<FakeContainers>();
}

struct Recorder
{
    std::vector<std::string> calls;
    void OnTexturesRestored() { calls.push_back("restored"); }
};

class SessionTest : public test::GameCoreTest
{
protected:
    // A hook on every step that records its creation and destruction.
    void RegisterRecordingHooks(int failingStep = 0)
    {
        // Steps count from 1, so the default failingStep of 0 matches none and every hook
        // succeeds.
        for (int step = 1; step <= kLastSessionStep; ++step) {
            // This step gets no recording hook, which is why the expected lists in the tests skip
            // it too.
            if (step == kStepSessionTask)
                continue;
            RegisterSessionHook(step,
                                {QL50::Format("step %d", step),
                                 [this, step, failingStep] {
                                     // Recorded before the failure below, so the failing step has
                                     // its "make" entry as well.
                                     m_calls.push_back("make " + std::to_string(step));
                                     if (step == failingStep)
                                         FatalError("set-up failed");
                                 },
                                 [this, step] { m_calls.push_back("delete " + std::to_string(step)); }});
        }
    }

    std::vector<std::string> m_calls;
};

TEST_F(SessionTest, SetUpRunsTheStepsInOrderAndTearDownUndoesThemInReverse)
{
    RegisterRecordingHooks();
    // Registered with 2 before 1 on purpose: tear-down must run the releasers by their number, not
    // by the order of registration.
    RegisterSharedImageReleaser(2, "sliders", [this] { m_calls.push_back("release sliders"); });
    RegisterSharedImageReleaser(1, "check boxes", [this] { m_calls.push_back("release check boxes"); });
    CreateSession();
    std::vector<std::string> expected;
    for (int step = 1; step <= kLastSessionStep; ++step)
        if (step != kStepSessionTask)
            expected.push_back("make " + std::to_string(step));
    EXPECT_EQ(m_calls, expected);

    m_calls.clear();
    TearDownSession();
    // Shared images have to go before any step is undone, so both releases come ahead of the first
    // "delete".
    expected = {"release check boxes", "release sliders"};
    for (int step = kLastSessionStep; step >= 1; --step)
        if (step != kStepSessionTask)
            expected.push_back("delete " + std::to_string(step));
    EXPECT_EQ(m_calls, expected);

    m_calls.clear();
    TearDownSession();
    // Two calls are accepted because the two releasers may run again; a repeat of all the
    // deletions would give more than two.
    EXPECT_TRUE(m_calls.empty() || m_calls.size() == 2u) << "nothing is deleted twice";
}

TEST_F(SessionTest, TearDownAfterAFailedSetUpUndoesOnlyWhatWasMade)
{
    RegisterRecordingHooks(5);
    // In the tests a fatal error arrives as an exception, so the half-made session can still be
    // torn down afterwards.
    EXPECT_THROW(CreateSession(), test::FatalErrorRaised);
    m_calls.clear();
    TearDownSession();
    // Step 5 is undone although its own set-up failed, so a step's delete hook must cope with a
    // half-made step. Steps from 6 on were never made and must not appear.
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"delete 5", "delete 4", "delete 3", "delete 2", "delete 1"}));
}

TEST_F(SessionTest, RegisteringAStepTwiceIsFatalAndNamesBoth)
{
    RegisterSessionHook(kStepCursor, {"cursor", [] {}, nullptr});
    EXPECT_THROW(RegisterSessionHook(kStepCursor, {"other cursor", [] {}, nullptr}), test::FatalErrorRaised);
    // The text fixes the order of the names: the hook already in place comes first, the rejected
    // one second.
    EXPECT_EQ(test::LastFatalMessage(), "Session step 13 is registered twice: cursor and other cursor");
}

TEST_F(SessionTest, TheTextureListenerRunsAfterResetsAndLeavesTheListAtTearDown)
{
    CreateSession();
    Recorder recorder;
    Subscribe(new SimpleHandler<Recorder>(&recorder, &Recorder::OnTexturesRestored),
              GetSession()->TexturesRestoredEvent);
    QL50::TaskList* resets = m_frame->platform->GetResetTaskList();
    // Two resets show that the listener is no one-time task: each run must fire the event once
    // more.
    resets->Run(0);
    resets->Run(0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"restored", "restored"})) << "it stays listed";

    TearDownSession();
    // RemoveTask tells whether the task was listed, so false proves that tear-down had already
    // taken the listener off. This has to be asked before DestroySession, while the listener still
    // exists.
    EXPECT_FALSE(resets->RemoveTask(&GetSession()->GetTextureListener())) << "off the list";
    // A reset after tear-down must not reach the recorder, so its count stays at 2.
    resets->Run(0);
    EXPECT_EQ(recorder.calls.size(), 2u);
    DestroySession();
    // The list deletes what is left in it; the session's listener is not.
    resets->DeleteAll();
}

TEST_F(SessionTest, TheDebugGlobalsWorkWhileTheSessionLivesAndAreNilAfter)
{
    CreateSession();
    Session* session = GetSession();
    EXPECT_STREQ(GetGameFlowDebugTypeName(*session), "Follow Story");
    ASSERT_TRUE(Lua("ToogleGameFlowDebugType()"));
    EXPECT_STREQ(GetGameFlowDebugTypeName(*session), "Follow Scene Visit");
    ASSERT_TRUE(Lua("ToogleGameFlowDebugType()"));
    EXPECT_EQ(session->GetGameFlowDebugType(), 1);

    TearDownSession();
    DestroySession();
    // A global that is gone reads as "nil". The registration is checked separately below, since
    // removing the global alone would not show that it was dropped.
    EXPECT_EQ(LuaString("ToogleGameFlowDebugType"), "nil");
    EXPECT_EQ(LuaString("DebugDumpInventoryContainers"), "nil");
    EXPECT_FALSE(IsRegisteredLuaFunction("ToogleGameFlowDebugType"));
}

TEST_F(SessionTest, PauseOnFocusLossIsSuppressedOnlyInDeveloperMode)
{
    CreateSession();
    Session& session = *GetSession();
    session.ToggleIgnorePauseWindow();
    EXPECT_FALSE(session.IsPauseOnFocusLossSuppressed()) << "without cheat mode the flag does not count";
    // The toggle made before cheat mode is kept and counts as soon as the mode is on, without a
    // second toggle.
    session.SetCheatMode(true);
    EXPECT_TRUE(session.IsPauseOnFocusLossSuppressed());
    EXPECT_TRUE(IsDeveloperMode());
    session.ToggleIgnorePauseWindow();
    EXPECT_FALSE(session.IsPauseOnFocusLossSuppressed()) << "in cheat mode the toggle flips";
}

TEST_F(SessionTest, TheDumpListsEveryContainerWithoutAGameWindowAsNull)
{
    // Set before CreateSession, so that the session's containers come from the fake.
    SetInventoryContainersCreator(&MakeFakeContainers);
    CreateSession();
    ASSERT_TRUE(Lua("DebugDumpInventoryContainers()"));
    const std::string log = ReadLog();
    const std::string rule(50, '=');
    const size_t start = log.find(rule);
    ASSERT_NE(start, std::string::npos) << log;
    const char* lines[] = {"Dumping inventory container of 'roland' (suspended)",
                           "Dumping inventory container of 'edith' (suspended)", " * inv_key (NULL)",
                           " * gem (NULL)", "Dumping inventory container of 'silas' (suspended)"};
    // Each search starts at the previous match, so a line that is present but out of order fails
    // as well.
    size_t at = start;
    for (const char* line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in\n" << log;
    }
    // The same rule of 50 signs must also close the dump, after the last character's heading.
    EXPECT_NE(log.find(rule, at), std::string::npos);

    // The counter is shared by all the fakes, so it starts from 0 here to leave out any earlier
    // clears.
    FakeContainers::clears = 0;
    GetSession()->ClearInventoryContainers();
    EXPECT_EQ(FakeContainers::clears, 1);
}

} // namespace
} // namespace zandor_interactive
