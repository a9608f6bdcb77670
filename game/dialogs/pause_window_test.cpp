// The pause, really-exit and wrapper windows: the clocks the pause window
// stops and sets running again, the window dialogues open in, its appear
// transition, Escape; ExitGame's order and its binding; the clocks a
// question the player answers "No" gives back; the game window's script
// opened from the wrapper.
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/pause_window.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TWindow;

// The two names are those the fixture describes: the menu with type 1, which starts active, and a
// dialogue with type 10.
constexpr const char* kPauseStyle = "{name = 'pause', x = 0, y = 0, w = 1024, h = 768, surface_list = "
                                    "{Surfaces = {'menu', 'dlg'}, ActiveSurface = 1}}";

// Opens the windows over plain surfaces and writes down each session event together with the state
// of the clocks at that moment. One string in the list thus checks both that an event came and
// what had been done before it.
class PauseWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        test::WindowTest::SetUp();
        Describe({{"menu", 1}, {"dlg", 10}});
        SetGameScriptForTests(m_script.get());
        // This DisplayDialog opens nothing and only notes "name:script;", so a test can read what
        // was asked for and then make the window itself.
        ASSERT_TRUE(
            Lua("shown = '' function DisplayDialog(t) shown = shown .. t.name .. ':' .. t[1] .. ';' end"));
        ResetRunFlags();
        CreateSession();
        Subscribe(new SimpleHandler<PauseWindowTest>(this, &PauseWindowTest::OnResume),
                  GetSession()->ResumeEvent);
        Subscribe(new SimpleHandler<PauseWindowTest>(this, &PauseWindowTest::OnExit),
                  GetSession()->ExitEvent);
    }

    void TearDown() override
    {
        while (m_manager->GetModalStack().size() > 1)
            m_manager->PopModal();
        m_manager->DestroyPendingWindows();
        ResetRunFlags();
        SetGameScriptForTests(nullptr);
        test::WindowTest::TearDown();
    }

    PauseWindow* OpenPause(const char* style = kPauseStyle)
    {
        return Make(PushModal("scripts/window/pause_window.lua"),
                    static_cast<PauseWindow*>(PauseWindow::Create()), style);
    }
    ReallyExitWindow* OpenReallyExit()
    {
        // The question is a panel inside a plain modal window, so CloseTop pops the holder and the
        // panel goes with it.
        TWindow* holder = Make(PushModal("really_exit"), new TWindow(), "{name = 'really_exit'}");
        return Make(holder, static_cast<ReallyExitWindow*>(ReallyExitWindow::Create()),
                    "{name = 'panel', x = 362, y = 284, w = 300, h = 200}");
    }
    void CloseTop()
    {
        m_manager->PopModal();
        m_manager->DestroyPendingWindows();
    }

    // Whether the clock moves while the hand-moved time goes on.
    static bool Runs(int id)
    {
        // Moves the shared test time on by 10 and looks whether the clock followed. Each call
        // moves the time, so Clocks advances it by 20 in all.
        const std::shared_ptr<PausableClock> clock = GetClockManager()->FindClock(id);
        const uint32_t before = clock->GetTime();
        test::FakeNow() += 10;
        return clock->GetTime() != before;
    }
    static std::string Clocks()
    {
        return std::string("music ") + (Runs(kMusicClock) ? "runs" : "stands") + ", game " +
               (Runs(kGameClock) ? "runs" : "stands");
    }

    void OnResume() { events.push_back("resume: " + Clocks()); }
    void OnExit()
    {
        // Written inside the event: the text shows whether the flag was up and the clocks ran
        // before the listeners were called, not merely afterwards.
        events.push_back(std::string("exit: ") + (ExitRequested() ? "requested" : "not requested") + ", " +
                         Clocks());
    }

    std::vector<std::string> events;
};

TEST_F(PauseWindowTest, WhileItLivesOnlyMusicRunsAndDialoguesOpenInIt)
{
    PauseWindow* pause = OpenPause();
    EXPECT_EQ(PauseWindow::Instance, pause);
    EXPECT_EQ(&GetCurrentWindow(), pause);
    EXPECT_EQ(Clocks(), "music runs, game stands");
    EXPECT_EQ(GetClockManager()->GetStackDepth(), 1u) << "the music clock scope is closed again";
    // Opening the pause fires no session event; the single resume comes from the destructor, after
    // the clocks were set running.
    EXPECT_TRUE(events.empty());

    CloseTop();
    EXPECT_EQ(PauseWindow::Instance, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"resume: music runs, game runs"}));
}

TEST_F(PauseWindowTest, FocusLossOpensTheMenuWithTheAlternativeTransition)
{
    for (bool normally : {true, false}) {
        SCOPED_TRACE(normally);
        // This call only asks the script for the window and records how the pause came about.
        // OpenPause then makes the window, which reads that record for its transition.
        OpenPauseWindow(normally);
        EXPECT_EQ(LuaString("shown"), "pause:scripts/window/pause_window.lua;");
        ASSERT_TRUE(Lua("shown = ''"));
        PauseWindow* pause = OpenPause();
        EXPECT_EQ(pause->UsesNormalAppearTransition(), normally);
        CloseTop();
    }
}

// Escape is always taken: a dialogue over the menu is answered, and the
// menu here, no pause menu, hides nothing.
TEST_F(PauseWindowTest, EscapeIsTakenWhetherADialogueLiesOverTheMenuOrNot)
{
    // Type 1 leaves the menu on top and type 10 puts the dialogue over it. Both times the menu has
    // to be shown afterwards, since it is not a PauseSurface and the cast in OnKeyUp finds nothing
    // to hide.
    for (const int active : {1, 10}) {
        SCOPED_TRACE(active);
        PauseWindow* pause = OpenPause();
        if (active == 10)
            pause->GetSurfaceContainer().ActivateSurfaceByType(10);
        // Any key but Escape is left to others.
        EXPECT_FALSE(pause->OnKeyUp(32));
        pause->OnKeyDown(27, 0);
        EXPECT_TRUE(pause->OnKeyUp(27));
        EXPECT_EQ(pause->GetSurfaceContainer().GetSurfaceByType(1, false)->GetVisibleStatus(),
                  ElementVisibility::kShown);
        CloseTop();
    }
}

TEST_F(PauseWindowTest, ExitGameRaisesTheFlagTakesTheCursorAndSetsTheClocksRunningBeforeTheExitEvent)
{
    MakeCursor("corner");
    // The close request stopped every clock but the music's.
    GetClockManager()->SetRunningState(2);
    ReallyExitWindow* window = OpenReallyExit();
    ASSERT_TRUE(IsRegisteredLuaFunction("ExitGame"));
    ASSERT_TRUE(Lua("ExitGame()"));
    EXPECT_EQ(events, (std::vector<std::string>{"exit: requested, music runs, game runs"}));
    EXPECT_TRUE(ExitRequested());
    (void)window;
    // The exit closed the question (an animated window); no resume follows.
    m_manager->DestroyPendingWindows();
    // The question window was destroyed with the exit flag up, so its destructor gave back the Lua
    // binding but added no resume event to the list.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(IsRegisteredLuaFunction("ExitGame"));
}

TEST_F(PauseWindowTest, AQuestionAnsweredNoGivesTheGameItsClocksBackUnlessThePauseHoldsThem)
{
    struct Case
    {
        bool underPause;
        const char* clocksAfter;
        size_t resumes;
    };
    // Without a pause window the destructor of the question restarts the clocks and fires one
    // resume. With one open, Instance is set, so the game clock stays stopped and no event comes.
    for (const Case c : {Case{false, "music runs, game runs", 1}, Case{true, "music runs, game stands", 0}}) {
        SCOPED_TRACE(c.underPause);
        events.clear();
        if (c.underPause)
            OpenPause();
        // Stops the clocks as a close request does before its question is shown; a game clock
        // still running would give the destructor nothing to restart.
        GetClockManager()->SetRunningState(2);
        OpenReallyExit();
        CloseTop();
        EXPECT_EQ(Clocks(), c.clocksAfter);
        ASSERT_EQ(events.size(), c.resumes);
        if (c.resumes == 1) {
            EXPECT_EQ(events[0], "resume: music runs, game runs");
        }
        // The pause window is closed only after the checks, because its own destructor fires a
        // resume event that must not be counted here.
        if (c.underPause)
            CloseTop();
    }
}

TEST_F(PauseWindowTest, ExitGameActsForTheNewestQuestionAndAKeptCopyDoesNothing)
{
    OpenReallyExit();
    // Keeps the function under another name. Closing the window clears the global ExitGame, but
    // this copy can still be called and has to be stopped by the owner check.
    ASSERT_TRUE(Lua("gFirst = ExitGame"));
    CloseTop();
    EXPECT_FALSE(IsRegisteredLuaFunction("ExitGame"));
    EXPECT_EQ(LuaString("ExitGame"), "nil");
    ASSERT_TRUE(Lua("gFirst()"));
    EXPECT_FALSE(ExitRequested());
    EXPECT_TRUE(events.empty());
}

TEST_F(PauseWindowTest, TheWrapperOpensTheGameWindowsScriptAsADialogue)
{
    Make(PushModal("wrapper"), WrapperWindow::Create(),
         "{name = 'wrapper', x = 0, y = 0, w = 1024, h = 768}");
    // The wrapper passes no dialogue name, so nothing stands before the colon.
    EXPECT_EQ(LuaString("shown"), ":scripts/window/game_window.lua;");
}

} // namespace
} // namespace zandor_interactive
