// The scene functions that query areas, do sums, open dialogues with a
// callback, save motions and serve the developers' hooks.
#include "game/scene_logic/dialogue_content_interface.h"
#include "game/scene_logic/sequence_test_support.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/journal_interface.h"
#include "game/core/pausable_clock.h"
#include "game/core/session.h"
#include "game/core/window_classes.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/dialogue_surface_content.h"
#include "game/surfaces/surface_test_support.h"

#include "core/script/window.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;

// The least a dialogue surface can show: fixed bounds of 100 by 50, a position that is ignored and
// the text it was made from.
class PlainContent : public DialogueSurfaceContent
{
public:
    explicit PlainContent(std::string text) : text(std::move(text)) {}
    QL50::TRect GetBounds() const override { return QL50::TRect(0, 0, 100, 50); }
    void SetPosition(const QL50::TPoint&) override {}
    std::string text;
};

// Writes down each page it is asked for.
class RecordingContents : public DialogueContentInterface
{
public:
    std::shared_ptr<DialogueSurfaceContent> CreateInfoContent(const str& caption, const str& text,
                                                              const str& icon, const str& voiceOver) override
    {
        // The four arguments are joined with bars in the order they come. An empty one still keeps
        // its place, so a page without an icon reads "intro_title|intro_content||intro".
        pages.push_back(std::string(caption.c_str()) + "|" + text.c_str() + "|" + icon.c_str() + "|" +
                        voiceOver.c_str());
        return std::make_shared<PlainContent>(pages.back());
    }
    std::vector<std::string> pages;
};

class RecordingJournal : public JournalInterface
{
public:
    // The log belongs to the test and has to outlive the journal, so the journal is removed before
    // that test ends.
    explicit RecordingJournal(std::vector<std::string>* log) : m_log(log) {}
    void SetPagesCharacter(int character) override
    {
        m_log->push_back("character " + std::to_string(character));
    }

private:
    std::vector<std::string>* m_log;
};

// The pause window class, found by the identity its creator gives it.
class StandInPauseWindow : public QL50::TModalWindow
{
public:
    static QL50::TWindow* Create() { return new StandInPauseWindow(); }
    bool IsKindOf(QL50::TClassId id) const override
    {
        // The class id is the address of the creator function, the same one that is registered as
        // "PauseWindow" below. Searching for that class therefore finds this window, and the call
        // to the base keeps it recognisable as a modal window too.
        return id == reinterpret_cast<QL50::TClassId>(&Create) || QL50::TModalWindow::IsKindOf(id);
    }
};

class SceneDebugFunctionsTest : public test::SequenceTest
{
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        // Only a pointer to the fixture's member is installed, so TearDown takes it out again
        // before the fixture is destroyed.
        SetDialogueContentInterface(&contents);
    }

    void TearDown() override
    {
        SetDialogueContentInterface(nullptr);
        // Cleared for every test, although only one installs a journal, so that a test which stops
        // early leaves none behind.
        SetJournalInterface(nullptr);
        SequenceTest::TearDown();
    }

    // "lamp" has recorded states with a gap between 2001 and 2005, which the LevelItem test relies
    // on. No surface is shown here, so tests that need one add it themselves.
    void StartHall()
    {
        Load(R"(return {{LogicalItems = {
            {item = 'ui_menu', states = {{state = 3500}}},
            {item = 'hall', items = {'lamp'}, states = {{state = 3500}}},
            {item = 'lamp', states = {{state = 2000}, {state = 2001}, {state = 2005}}},
        }}})");
        sequence->Start();
        // The helper belongs to the sequence, so this pointer must not be used once the sequence
        // has been reset.
        helper = sequence->GetScriptHelper();
    }

    std::string Answer(const std::string& expression) { return LuaString(expression); }

    // The game window's dialogue surface, with a disappear transition the
    // test ends by hand.
    std::shared_ptr<DialogueSurface> AddDialogueSurface()
    {
        auto dialogue = std::make_shared<DialogueSurface>("dialog/");
        dialogue->SetName("dialogue");
        dialogue->SetContainerType(ContainerSlot::kDialogue);
        // The raw pointer is kept so that a test can end the transition by calling End, which
        // fires Finished, and can count the listeners on that event.
        disappear = new test::FakeTransition(&log, "out");
        dialogue->SetDisappearTransition(disappear, false);
        window->container.AddSurface(dialogue);
        return dialogue;
    }

    RecordingContents contents;
    ScriptHelper* helper = nullptr;
    test::FakeTransition* disappear = nullptr;
};

TEST_F(SceneDebugFunctionsTest, QueriesAndSumsAnswerAsTheScriptsExpect)
{
    StartHall();
    // Condition follows Lua's truth, where 0 and the empty string are true and only nil and false
    // are not. Modulo reads its arguments as unsigned 32-bit numbers: -1 becomes 4294967295, and
    // its remainder by 10 is 5. Unknown names and division by zero give plain answers, not Lua
    // errors.
    const struct
    {
        const char* expression;
        const char* answer;
    } cases[] = {
        {"Condition(0)", "1"},
        {"Condition(nil)", "0"},
        {"Condition(false)", "0"},
        {"Condition('')", "1"},
        {"Modulo(7, 3)", "1"},
        {"Modulo(-1, 10)", "5"},
        {"Modulo(7, 0)", "0"},
        {"IsHOScreenCompleted('hall')", "true"},
        {"IsHOScreenCompleted('lamp')", "false"},
        {"IsHOScreenCompleted('nobody')", "false"},
        {"HoSceneEmpty('')", "false"},
        {"HoSceneEmpty('nobody')", "false"},
        {"HoSceneEmpty('lamp')", "false"},
        {"IsAnythingAttachedOnMouse()", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.expression), c.answer) << c.expression;
    EXPECT_EQ(LogCount("WARNING (#SCRIPT): Modulo of 7 by zero answers 0"), 1);
    // Two of the queries ask about "lamp", which exists but is no area, and the warning comes once
    // between them. The unknown name "nobody" is answered without any line.
    EXPECT_EQ(LogCount("bad scene name lamp"), 1) << "only for an item of another kind";
    EXPECT_EQ(LogCount("Logical item"), 0) << "lookups are silent";

    // State 1 makes the lamp an object still to be found, so the hall that counted as completed
    // above no longer does.
    ASSERT_TRUE(Lua("SetLOState('lamp', 1)"));
    EXPECT_EQ(Answer("IsHOScreenCompleted('hall')"), "false") << "one object left to find";
}

TEST_F(SceneDebugFunctionsTest, ASceneParameterIsKeptOnlyByAreas)
{
    StartHall();
    // All three calls must run without a Lua error, though only the first names an area. The item
    // "lamp" and the unknown name have nowhere to keep the value.
    ASSERT_TRUE(Lua("SetSceneParameter('hall', 'night') SetSceneParameter('lamp', 'x') "
                    "SetSceneParameter('nobody', 'y')"));
    auto* hall = dynamic_cast<LogicalAreaItem*>(Item("hall"));
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetSceneParameter(), "night");
}

TEST_F(SceneDebugFunctionsTest, LevelItemStepsToTheNextRecordedStateAndStopsAtTheLast)
{
    StartHall();
    // The step goes to the next state the script records, so 2001 is followed by 2005, not by
    // 2002.
    ASSERT_TRUE(Lua("SetLOState('lamp', 2001) LevelItem('lamp')"));
    EXPECT_EQ(Item("lamp")->GetState(), 2005u);
    // There is no state after 2005, so the lamp stays where it is, and an unknown item is passed
    // over without an error.
    ASSERT_TRUE(Lua("LevelItem('lamp') LevelItem('nobody')"));
    EXPECT_EQ(Item("lamp")->GetState(), 2005u);
}

TEST_F(SceneDebugFunctionsTest, WithoutAJewelBoardTheShardCountsAreNoneAndTheCheatSaysWhy)
{
    StartHall();
    EXPECT_EQ(helper->GetJBShardCounts(), std::make_pair(0u, 0u));
    // With no board there is no controller name to look for, so the message quotes an empty one.
    // The call logs the error and returns instead of stopping the game.
    helper->MakeCurrentJBShardControllerEnabled();
    EXPECT_EQ(LogCount("ERROR (#LO): Can not find JB controller named '' which is required for cheat "
                       "MakeCurrentJBShardControllerEnabled"),
              1);
}

TEST_F(SceneDebugFunctionsTest, TwoCallbackDialoguesBeforeTheCloseRunTheSecondCodeOnceAndKeepOtherListeners)
{
    StartHall();
    AddDialogueSurface();
    int others = 0;
    struct Other
    {
        void OnFinished() { ++*count; }
        int* count;
    } other{&others};
    // A listener that has nothing to do with the helper, there to show that the helper removes
    // only its own subscription after it has fired.
    Subscribe(new SimpleHandler<Other>(&other, &Other::OnFinished), disappear->Finished);
    // The surface's own listener and the other one.
    const size_t listeners = disappear->Finished.size();

    // Both calls come before any close. The variable starts empty and each code appends to it, so
    // running both would leave "firstsecond" and running one twice would show as well.
    ASSERT_TRUE(Lua("ran = '' ShowDialogueWithCallback('intro', 'owl', \"ran = ran .. 'first'\") "
                    "ShowDialogueWithCallback('intro', '', \"ran = ran .. 'second'\")"));
    // The two pages are asked for at once, each with its own icon. Title, content and voice-over
    // are all derived from the name 'intro'.
    EXPECT_EQ(contents.pages, (std::vector<std::string>{"intro_title|intro_content|owl|intro",
                                                        "intro_title|intro_content||intro"}));
    EXPECT_EQ(disappear->Finished.size(), listeners + 1) << "one subscription of the helper's";

    disappear->End();
    EXPECT_EQ(Answer("ran"), "second");
    EXPECT_EQ(others, 1);
    EXPECT_EQ(disappear->Finished.size(), listeners) << "the other listeners stay";
    // A second close reaches the other listener again, whose count goes to 2, but the text must
    // not become "secondsecond".
    disappear->End();
    EXPECT_EQ(Answer("ran"), "second") << "the subscription ended with its firing";
    EXPECT_EQ(others, 2);
}

TEST_F(SceneDebugFunctionsTest, ACallbackDialogueDuringInitialisationSetsNothingUp)
{
    StartHall();
    AddDialogueSurface();
    const size_t listeners = disappear->Finished.size();
    // While the block is initialising the call must leave no trace: no page is made, nothing is
    // subscribed and no code is stored that a later close could run.
    sequence->GetCurrentBlock()->initialising = true;
    helper->ShowDialogueWithCallback("intro", "", "ran = true");
    EXPECT_TRUE(contents.pages.empty());
    EXPECT_EQ(disappear->Finished.size(), listeners);
    EXPECT_EQ(helper->dialogueCallback, "");
}

TEST_F(SceneDebugFunctionsTest, ACloseAfterTheHelperHasGoneCallsNothing)
{
    StartHall();
    std::shared_ptr<DialogueSurface> dialogue = AddDialogueSurface();
    helper->ShowDialogueWithCallback("intro", "", "ran = true");
    // Destroys the helper together with the sequence while its callback is still waiting and the
    // dialogue lives on. The close that follows must not reach the dead helper.
    sequence.reset();
    disappear->End();
    // The callback would have set this global, so nil shows that its code never ran.
    EXPECT_EQ(LuaString("ran"), "nil");
}

TEST_F(SceneDebugFunctionsTest, MotionsNeedAVisualItemSurfaceOnTop)
{
    StartHall();
    helper->SaveMotionsOnActivatedSurface();
    EXPECT_EQ(
        LogCount("WARNING (#GENERAL): Can not perform SaveMotionsOnActivatedSurface because there is no "
                 "active surface"),
        1);
    // A surface is now on top but of a kind that holds no visual items. Saving and loading motions
    // are each tried once, and each message names the function that was called.
    Show("plain", ContainerSlot::kMain, {});
    helper->LoadMotionsIntoActivatedSurface();
    EXPECT_EQ(LogCount("Can not perform LoadMotionsIntoActivatedSurface because surface named 'plain' is not "
                       "derived from VisualItemSurface"),
              1);
}

TEST_F(SceneDebugFunctionsTest, TheJournalHooksKeepToItsThreeCharactersAndSayWhenThereIsNoJournal)
{
    StartHall();
    std::vector<std::string> journal;
    // The journal is handed over and the test keeps only the log it writes to, which is how the
    // calls can be read afterwards.
    InstallFake(&SetJournalInterface, std::make_unique<RecordingJournal>(&journal));
    // The journal's screen is not switched to while the block sets itself
    // up; the character is set all the same.
    sequence->GetCurrentBlock()->initialising = true;
    helper->DebugSwitchToCharacterJournal(2);
    // Characters run from 0 to 2, so 3 is the first one without pages. It is reported and never
    // reaches the journal.
    helper->DebugSwitchToCharacterJournal(3);
    sequence->GetCurrentBlock()->initialising = false;
    EXPECT_EQ(journal, (std::vector<std::string>{"character 2"}));
    EXPECT_EQ(LogCount("WARNING (#SCRIPT): The journal has no pages for character 3"), 1);

    SetJournalInterface(nullptr);
    helper->DebugReloadJournal();
    EXPECT_EQ(LogCount("There is no journal surface; the journal is not reloaded"), 1);
    // The empty text matches every line, so this is the size of the whole log. Without a journal,
    // asking for the article's name must add nothing to it, unlike the reload above, which says
    // why it did nothing.
    const int lines = LogCount("");
    helper->DumpJournalCurrentArticleName();
    EXPECT_EQ(LogCount(""), lines);
}

TEST_F(SceneDebugFunctionsTest, TheDesktopHooksNameTheirAssetAndChangeNothing)
{
    StartHall();
    helper->SetTestingWallpaper();
    helper->SetTestingScreensaver();
    helper->PreviewTestingScreensaver();
    // Each hook only writes a line with the path of its asset, so the test can run without
    // touching the desktop it runs on.
    EXPECT_EQ(LogCount("public/wallpapers/wallpaper1280_5.bmp is not set"), 1);
    EXPECT_EQ(LogCount("public/screensavers/Velmor6Screensaver.scr is not set"), 1);
    EXPECT_EQ(LogCount("public/screensavers/Velmor6Screensaver.scr is not started"), 1);
}

TEST_F(SceneDebugFunctionsTest, TextureRegenerationIsRaisedOnTheSession)
{
    StartHall();
    // The event belongs to the session, so a session has to exist before the test can subscribe to
    // it.
    CreateSession();
    int fired = 0;
    struct Listener
    {
        void OnRestored() { ++*count; }
        int* count;
    } listener{&fired};
    Subscribe(new SimpleHandler<Listener>(&listener, &Listener::OnRestored),
              GetSession()->TexturesRestoredEvent);
    // The event is raised within the call itself, so the count can be checked right after it.
    helper->RaiseTextureRegenerate();
    EXPECT_EQ(fired, 1);
    // The listener is a local of this test, so it is taken off the session's event before it goes
    // out of scope.
    Unsubscribe(new SimpleHandler<Listener>(&listener, &Listener::OnRestored),
                GetSession()->TexturesRestoredEvent);
}

TEST_F(SceneDebugFunctionsTest, LeavingThePausedStateRunsTheGameClockOnlyWithoutAPauseWindow)
{
    StartHall();
    CreateClockManager();
    RegisterGameWindowClass("PauseWindow", &StandInPauseWindow::Create);
    ClockManager& clocks = *GetClockManager();
    // Holds a reference to the clock manager and so may be used only until the manager is
    // destroyed at the end of the test.
    auto paused = [&clocks](int id) { return clocks.FindClock(id)->IsPausedByManager(); };

    clocks.SetRunningState(3);
    helper->ExitNoSwitchToRunningState();
    EXPECT_FALSE(paused(kGameClock));
    EXPECT_FALSE(paused(kMusicClock));

    // The first call has left the paused state, so it is set again to give the second half the
    // same start.
    clocks.SetRunningState(3);
    // With the pause window open, only the music clock runs on; the game clock has to stay paused
    // until the window is gone.
    m_manager->PushModal(StandInPauseWindow::Create());
    helper->ExitNoSwitchToRunningState();
    EXPECT_TRUE(paused(kGameClock));
    EXPECT_FALSE(paused(kMusicClock));
    DestroyClockManager();
}

} // namespace
} // namespace zandor_interactive
