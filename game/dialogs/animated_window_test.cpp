// The animated window: its slide-in on the music clock, the cursor class it
// switches and restores, RestoreCursor's binding to the newest window, and
// closing on the session's exit event.
#include "game/dialogs/animated_window.h"
#include "game/dialogs/dialogs_test_support.h"

#include "game/core/events.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TWindow;

// Opens animated windows in the nesting that Close relies on and gives positions as "left,top"
// text, so that one comparison covers both coordinates.
class AnimatedWindowTest : public test::WindowTest
{
protected:
    // An animated window two levels below a new modal window of that name,
    // as window scripts place it.
    AnimatedWindow* Open(const char* modal, const std::string& style = "{x = 100, y = 50, w = 200, h = 100}")
    {
        // The holder is the level in between, which makes the modal window the grandparent that
        // Close pops.
        TWindow* holder = Make(PushModal(modal), new TWindow(), "{name = 'holder'}");
        return Make(holder, static_cast<AnimatedWindow*>(AnimatedWindow::Create()), style);
    }

    std::string Place(const TWindow& window) const
    {
        return std::to_string(window.GetRect().left) + "," + std::to_string(window.GetRect().top);
    }

    static void Delete(AnimatedWindow* window)
    {
        // Detached first, so the parent is not left holding a deleted child.
        window->GetParent()->RemoveChild(window);
        delete window;
    }
};

TEST_F(AnimatedWindowTest, SlidesDownOntoItsPlaceInThreeHundredMillisecondsOfMusicTime)
{
    // The game clock stands still: only the music clock times the slide.
    GetClockManager()->FindClock(kGameClock)->Pause();
    AnimatedWindow* window = Open("dlg");
    EXPECT_TRUE(window->IsRolling());
    // The place 100,50 plus the parking offset of 1024 both ways.
    EXPECT_EQ(Place(*window), "1124,1074") << "out of sight until the first step";
    struct Case
    {
        unsigned at; // milliseconds after Init
        const char* place;
    };
    // The top is 50 plus the offset: 50 - 768 = -718 at the start, 50 - 384 = -334 halfway, and 50
    // - 2 = 48 at 299 ms, where -2.56 is cut to -2. 300 is the first time without an offset, and
    // 1000 shows that later ticks leave the window there.
    const Case cases[] = {
        {0, "100,-718"}, {150, "100,-334"}, {299, "100,48"}, {300, "100,50"}, {1000, "100,50"},
    };
    const unsigned start = test::FakeNow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Set from the common start, not added to the last case, so each row is its own time after
        // Init.
        test::FakeNow() = start + c.at;
        EXPECT_TRUE(window->OnTimer());
        EXPECT_EQ(Place(*window), c.place);
    }
    EXPECT_EQ(window->GetStartTime(), 0u) << "idle once it has arrived";
}

TEST_F(AnimatedWindowTest, AClockBelowTheStartPutsTheWindowOnItsPlaceAtOnce)
{
    // Moves time on before the window opens, so that the reset below can put the clock under the
    // recorded start. With a start of 1000 and a reading of 0, the unsigned difference is
    // 4294966296, far above 300.
    test::FakeNow() += 1000;
    AnimatedWindow* window = Open("dlg");
    // The music clock is reset under the window.
    GetClockManager()->FindClock(kMusicClock)->Reset();
    window->OnTimer();
    EXPECT_EQ(Place(*window), "100,50");
}

TEST_F(AnimatedWindowTest, AStillWindowNeverMovesButSwitchesTheCursorAndClosesOnExit)
{
    CreateSession();
    // A class other than "default", so that both the switch and the way back can be seen.
    MakeCursor("corner");
    AnimatedWindow* window = Open("dlg", "{x = 100, y = 50, w = 200, h = 100, rolling = false}");
    EXPECT_FALSE(window->IsRolling());
    // Without rolling, Init does not park the window at 1124,1074.
    EXPECT_EQ(Place(*window), "100,50");
    window->OnTimer();
    EXPECT_EQ(Place(*window), "100,50");
    // Halfway through the slide, where a rolling window would stand at 100,-334.
    test::FakeNow() += 150;
    window->OnTimer();
    EXPECT_EQ(Place(*window), "100,50");
    EXPECT_EQ(CursorClass(), "default");
    EXPECT_EQ(std::string(window->GetSavedCursorClass().c_str()), "corner");
    EXPECT_TRUE(IsRegisteredLuaFunction("RestoreCursor"));
    ASSERT_TRUE(Lua("RestoreCursor()"));
    EXPECT_EQ(CursorClass(), "corner");

    // Taken while the dialog is open. Erasing just "dlg" from the copy shows that the exit event
    // closes that modal window and no other.
    const std::vector<std::string> before = ModalNames();
    FireSimple(GetSession()->ExitEvent);
    std::vector<std::string> after = before;
    after.erase(std::find(after.begin(), after.end(), "dlg"));
    EXPECT_EQ(ModalNames(), after);
}

TEST_F(AnimatedWindowTest, RestoreCursorActsForTheNewestWindowAndExitClosesBoth)
{
    CreateSession();
    MakeCursor("corner");
    // Taken before either window opens, so an equal list at the end means that both were closed.
    const std::vector<std::string> before = ModalNames();
    AnimatedWindow* first = Open("first");
    // Keeps the function bound to the first window before the second window replaces the global
    // one.
    ASSERT_TRUE(Lua("gFirst = RestoreCursor"));
    // Opening the first window set "default"; without this change the second would save that
    // class, and the two saved classes would not show whose binding ran.
    ASSERT_TRUE(Cursor::SetCursorClass("centred"));
    AnimatedWindow* second = Open("second");
    EXPECT_EQ(std::string(first->GetSavedCursorClass().c_str()), "corner");
    EXPECT_EQ(std::string(second->GetSavedCursorClass().c_str()), "centred");
    ASSERT_TRUE(Lua("RestoreCursor()"));
    EXPECT_EQ(CursorClass(), "centred");
    ASSERT_TRUE(Lua("gFirst()"));
    EXPECT_EQ(CursorClass(), "centred") << "the kept first binding does nothing";

    FireSimple(GetSession()->ExitEvent);
    EXPECT_EQ(ModalNames(), before);
    // The binding is released in the destructor, so the Lua name can be checked only after the
    // popped windows are destroyed.
    m_manager->DestroyPendingWindows();
    EXPECT_FALSE(IsRegisteredLuaFunction("RestoreCursor"));
}

TEST_F(AnimatedWindowTest, TheOlderWindowGoingLeavesTheNewerWindowsRestoreCursor)
{
    MakeCursor("corner");
    AnimatedWindow* first = Open("first");
    ASSERT_TRUE(Cursor::SetCursorClass("centred"));
    AnimatedWindow* second = Open("second");
    // The first window releases a binding that the second has already replaced, so the global
    // function must stay.
    Delete(first);
    EXPECT_TRUE(IsRegisteredLuaFunction("RestoreCursor"));
    ASSERT_TRUE(Lua("RestoreCursor()"));
    EXPECT_EQ(CursorClass(), "centred");
    Delete(second);
    EXPECT_FALSE(IsRegisteredLuaFunction("RestoreCursor"));
    EXPECT_EQ(LuaString("RestoreCursor"), "nil");
}

TEST_F(AnimatedWindowTest, AWindowOutlivingTheSessionLeavesItAlone)
{
    CreateSession();
    AnimatedWindow* window = Open("dlg");
    TearDownSession();
    DestroySession();
    // The window had subscribed to the session's exit event; its destructor must find no session
    // and skip the unsubscribing.
    Delete(window);
    EXPECT_FALSE(IsRegisteredLuaFunction("RestoreCursor"));
    // Without a session the window opens and never subscribes.
    test::FakeNow() += 40;
    // Read just before opening, with the fake time left alone in between, so the recorded start
    // must match exactly.
    const uint32_t music = GetClockManager()->FindClock(kMusicClock)->GetTime();
    AnimatedWindow* alone = Open("alone");
    EXPECT_EQ(alone->GetStartTime(), music);
    // Covers the destructor of a window that never subscribed.
    Delete(alone);
}

} // namespace
} // namespace zandor_interactive
