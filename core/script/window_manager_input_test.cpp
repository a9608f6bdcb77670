/*
 * Sends made-up events through HandleEvent and checks who received them. Probe windows write each
 * call, with local coordinates, into the journal, while the fake script records the messages that
 * no window took as type and text. The screen itself writes no journal entries, so an empty
 * journal means that no probe window was reached.
 */
#include "core/script/window_manager.h"

#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

// A window that joins the hover list when the mouse moves over it, as
// buttons do.
class HoverWindow : public ProbeWindow
{
public:
    using ProbeWindow::ProbeWindow;
    bool OnMouseMove(const TPoint& p) override
    {
        // Joins the hover list first, then lets the probe note the move and decide whether to take
        // it.
        SetHover(true);
        return ProbeWindow::OnMouseMove(p);
    }
};

class InputRoutingTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_manager = std::make_unique<TWindowManager>();
        // The script is installed before the screen is pushed, so it is there for whatever the
        // push sets off.
        m_manager->SetScript(&m_script);
        m_screen = NewModal("screen", TRect(0, 0, 1024, 768));
        m_manager->PushModal(m_screen);
    }

    void TearDown() override
    {
        // The manager goes first, while the journal and the fake script that its windows report to
        // still exist.
        m_manager.reset();
        ScriptTestBase::TearDown();
    }

    template <class W = ProbeWindow> W* Add(TWindow* parent, const char* name, TRect rect)
    {
        W* window = new W(&journal, name, rect);
        // The rectangle is in the parent's coordinates. Of two siblings with the same rectangle,
        // the one added later is found first by the mouse.
        parent->AddChild(window, true);
        return window;
    }

    void Send(int type, int x = 0, int y = 0, int data = 0, int modifiers = 0)
    {
        // Runs the whole routing before returning, including the delivery of messages posted for
        // an untaken key or button, so tests can check right after it.
        m_manager->HandleEvent(MakeEvent(type, x, y, data, modifiers));
    }

    Journal journal;
    FakeWindowScript m_script;
    std::unique_ptr<TWindowManager> m_manager;
    TModalWindow* m_screen = nullptr;
};

TEST_F(InputRoutingTest, AnUntakenLeftButtonUpPostsOneMouseUpMessageBeforeTheNextEvent)
{
    Add(m_screen, "panel", TRect(100, 100, 200, 200));
    // Outside the panel, so only the screen is asked and the journal gains nothing.
    Send(kEventLeftUp, 10, 10);
    EXPECT_EQ(m_script.messages, (std::vector<std::string>{"4 mouse:up"}));
    Send(kEventLeftUp, 150, 150); // reaches the panel, which does not take it either
    EXPECT_EQ(m_script.messages, (std::vector<std::string>{"4 mouse:up", "4 mouse:up"}));
    // The panel starts at 100,100, so the screen point 150,150 arrives as 50,50.
    EXPECT_EQ(journal, (Journal{"panel up 50,50"}));
}

TEST_F(InputRoutingTest, UntakenKeysBecomeKeyAndRawMessages)
{
    Send(kEventKeyDown, 0, 0, 27);
    Send(kEventKeyDown, 0, 0, 'q');
    Send(kEventKeyDown, 0, 0, kKeyF1 + 4);
    Send(kEventKeyDown, 0, 0, kKeyUp);
    Send(kEventKeyUp, 0, 0, 'q');
    // Five events give four messages, because releasing a key posts none. The codes with names of
    // their own become "key:" messages, and the plain letter becomes "raw:".
    EXPECT_EQ(m_script.messages,
              (std::vector<std::string>{"4 key:Escape", "4 raw:q", "4 key:F5", "4 key:Up"}));

    ProbeWindow* field = Add(m_screen, "field", TRect(0, 0, 10, 10));
    m_manager->SetFocus(field);
    field->takesKeys = true;
    Send(kEventKeyDown, 0, 0, 'q');
    EXPECT_EQ(m_script.messages.size(), 4u);
    // 113 is the character code of 'q'. The field took the key, so the message count stays at
    // four.
    EXPECT_EQ(journal.back(), "field key 113");

    m_manager->SetFocus(nullptr);
    Send(kEventKeyDown, 0, 0, kKeyDelete);
    EXPECT_EQ(m_script.messages.size(), 4u); // without a focus window nothing is posted
}

TEST_F(InputRoutingTest, AHoveredWindowThatTheMouseLeftGetsOnMouseLeaveAndNothingMore)
{
    auto* button = Add<HoverWindow>(m_screen, "button", TRect(10, 10, 50, 50));
    Send(kEventMouseMove, 20, 20);
    EXPECT_TRUE(m_screen->IsHovered(button));
    journal.clear();
    Send(kEventMouseMove, 500, 500);
    // The point lies outside the button, which leaves the hover list on being told; RouteMouse
    // then skips it, so no move follows the leave.
    EXPECT_EQ(journal, (Journal{"button leave"}));
    EXPECT_FALSE(m_screen->IsHovered(button));
}

TEST_F(InputRoutingTest, HoveredWindowsGetTheEventFirstInTheirOwnCoordinates)
{
    auto* button = Add<HoverWindow>(m_screen, "button", TRect(10, 10, 50, 50));
    Send(kEventMouseMove, 20, 20);
    journal.clear();
    // Set only after the move that made the button hovered. The press is then taken in the hover
    // pass and does not reach the button a second time through the screen's tree.
    button->takesMouse = true;
    Send(kEventLeftDown, 30, 40);
    EXPECT_EQ(journal, (Journal{"button down 20,30"}));
}

TEST_F(InputRoutingTest, AWindowThatStopsBeingHoveredDuringThePassIsNotVisited)
{
    auto* first = Add<HoverWindow>(m_screen, "first", TRect(0, 0, 100, 100));
    auto* second = Add<HoverWindow>(m_screen, "second", TRect(0, 0, 100, 100));
    first->SetHover(true);
    second->SetHover(true); // hover order: first, second
    // Handling the move, the first hovered window drops the second.
    first->mouseHook = [this, second] { m_screen->HoverRemove(second); };
    journal.clear();
    Send(kEventMouseMove, 10, 10);
    // The second window is skipped by the hover pass; the top modal pass
    // finds it on top, and the move falls through to the first behind it.
    EXPECT_EQ(journal, (Journal{"first move 10,10", "second move 10,10", "first move 10,10"}));
}

TEST_F(InputRoutingTest, TheHoverPassStopsWhenTheTopModalWindowChanges)
{
    auto* first = Add<HoverWindow>(m_screen, "first", TRect(0, 0, 100, 100));
    auto* second = Add<HoverWindow>(m_screen, "second", TRect(0, 0, 100, 100));
    first->SetHover(true);
    second->SetHover(true);
    first->leaveHook = [this, first] {
        // The window must leave the hover list itself: RouteMouse compares the top windows at that
        // point only for a window no longer hovered, and would otherwise send it the press.
        m_screen->HoverRemove(first);
        m_manager->PushModal(NewModal("popup", TRect(0, 0, 1024, 768)));
    };
    journal.clear();
    // Outside both windows, so the later pass over the screen finds no probe window to note the
    // press.
    Send(kEventLeftDown, 500, 500);
    // The push made the second window leave; the pass stopped, and the top
    // modal pass still went to the screen that was on top at the start.
    EXPECT_EQ(journal, (Journal{"first leave", "second leave"}));
    EXPECT_EQ(m_manager->GetTopModal()->GetName(), str("popup"));
}

TEST_F(InputRoutingTest, OverlaysAreOfferedMouseEventsBeforeTheTopModalWindow)
{
    auto* overlay = new ProbeWindow(&journal, "cursor", TRect(0, 0, 1024, 768));
    m_manager->AddOverlay(overlay);
    Add(m_screen, "panel", TRect(0, 0, 100, 100));
    Send(kEventLeftDown, 10, 10);
    // The overlay covers the whole screen but does not take the press, so the same event goes on
    // to the panel.
    EXPECT_EQ(journal, (Journal{"cursor down 10,10", "panel down 10,10"}));
    overlay->takesMouse = true;
    journal.clear();
    Send(kEventLeftDown, 10, 10);
    EXPECT_EQ(journal, (Journal{"cursor down 10,10"}));
    overlay->SetFlags(overlay->GetFlags() & ~TWindow::kEnabled);
    journal.clear();
    Send(kEventLeftDown, 10, 10);
    EXPECT_EQ(journal, (Journal{"panel down 10,10"}));
}

TEST_F(InputRoutingTest, AnActivationChangeReachesNoWindow)
{
    // The field covers the screen and holds the focus, so it would note the event by either route
    // if activation were dispatched.
    ProbeWindow* field = Add(m_screen, "field", TRect(0, 0, 1024, 768));
    m_manager->SetFocus(field);
    journal.clear();
    Send(kEventActivate, 5, 5, 1);
    EXPECT_TRUE(journal.empty());
}

TEST_F(InputRoutingTest, TheMouseLeavingTheGameMakesEveryHoveredWindowLeave)
{
    auto* a = Add<HoverWindow>(m_screen, "a", TRect(0, 0, 100, 100));
    auto* b = Add<HoverWindow>(m_screen, "b", TRect(0, 0, 100, 100));
    a->SetHover(true);
    b->SetHover(true);
    journal.clear();
    Send(kEventMouseLeave);
    // The order is that in which the windows joined the hover list.
    EXPECT_EQ(journal, (Journal{"a leave", "b leave"}));
    EXPECT_TRUE(m_screen->GetHoverList().IsEmpty());
}

TEST_F(InputRoutingTest, EventsDeliverQueuedMessagesAndDeletePendingWindowsFirst)
{
    ProbeWindow* doomed = Add(m_screen, "doomed", TRect(0, 0, 10, 10));
    // Detached from its parent first, so the window is held only by the pending list when the
    // event arrives.
    m_screen->RemoveChild(doomed);
    m_manager->SafeDestroyWindow(doomed);
    m_manager->PostMessage(new TMessage(1001, "queued", nullptr));
    // An activation reaches no window, so both effects checked below come from the work
    // HandleEvent does before routing.
    Send(kEventActivate);
    EXPECT_EQ(m_script.messages, (std::vector<std::string>{"1001 queued"}));
    // The window has been deleted by now, so the test may use the pointer only as a value to look
    // up.
    EXPECT_FALSE(m_manager->IsPendingDestruction(doomed));
}

} // namespace
