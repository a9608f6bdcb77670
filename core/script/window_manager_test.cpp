/*
 * Tests the window manager by pushing, popping, drawing and deleting windows and then checking
 * what the manager, the script and the windows themselves recorded. The fixture builds a fresh
 * frame, manager, script and root screen per test. Probe windows write what happens to them into a
 * shared journal, while the fake script keeps the parents, messages, classes and resumes it was
 * given. Popping and scheduling only mark a window for deletion, so several tests look at it again
 * before DestroyPendingWindows runs. The last two tests work without the fixture, on the engine's
 * service slots and on a bare screen.
 */
#include "core/script/window_manager.h"

#include "core/platform/timer.h"
#include "core/script/window_script.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

// The test owns the frame, the manager and the script. m_screen is a plain pointer for the tests
// to use, and TearDown does not delete it.
class WindowManagerTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_frame = std::make_unique<FrameScope>();
        m_manager = std::make_unique<TWindowManager>();
        m_script = std::make_unique<FakeWindowScript>();
        Install(m_script.get());
        // The script is already installed when the screen is set, and the first test relies on the
        // script then having the screen as its only parent.
        m_screen = new TScreen();
        m_manager->SetScreen(m_screen);
    }

    void TearDown() override
    {
        // The manager goes first, while the script and the platform it works with still exist; the
        // frame that holds the platform goes last.
        m_manager.reset();
        m_script.reset();
        m_frame.reset();
        ScriptTestBase::TearDown();
    }

    // The test keeps the script that the platform would own.
    void Install(TWindowScriptInterface* script)
    {
        m_manager->SetScript(script);
        // Null is a valid argument: it leaves the manager without a script, and there is then no
        // task to take off the platform.
        if (script != nullptr) {
            m_frame->platform->RemoveTask(script);
        }
    }

    // With the default rect the width is 0, so the window takes its parent's size. The pointer
    // returned is still usable after a pop, until the pending windows are destroyed.
    TModalWindow* Push(const char* name, TRect rect = TRect())
    {
        TModalWindow* modal = NewModal(name, rect);
        m_manager->PushModal(modal);
        return modal;
    }

    std::vector<std::string> StackNames() const
    {
        // The names run from the top of the stack down, so the screen comes last. A null entry
        // shows up as "null" instead of crashing the test.
        std::vector<std::string> names;
        for (TWindow* w : m_manager->GetModalStack()) {
            names.push_back(w != nullptr ? w->GetName().c_str() : "null");
        }
        return names;
    }

    // Probe windows hold a pointer to this journal, so it has to outlive them; members are
    // destroyed in reverse order, which makes the first one the last to go.
    Journal journal;
    std::unique_ptr<FrameScope> m_frame;
    std::unique_ptr<TWindowManager> m_manager;
    std::unique_ptr<FakeWindowScript> m_script;
    TScreen* m_screen = nullptr;
};

TEST_F(WindowManagerTest, PushPopAndDestroyKeepTheStackTheFocusAndTheScriptsParentsInStep)
{
    EXPECT_EQ(m_manager->GetRoot(), m_screen);
    EXPECT_EQ(m_screen->GetWidth(), 1024); // the renderer's viewport
    EXPECT_EQ(m_script->parents, std::vector<TWindow*>{m_screen});

    TModalWindow* first = Push("first");
    EXPECT_EQ(first->GetParent(), m_screen);
    EXPECT_EQ(first->GetWidth(), 1024); // a modal window of width 0 takes its parent's size
    EXPECT_EQ(first->GetHeight(), 768);
    EXPECT_EQ(m_manager->GetFocus(), first);
    EXPECT_EQ(m_script->parents, std::vector<TWindow*>{first});

    TModalWindow* second = Push("second", TRect(0, 0, 200, 100));
    EXPECT_EQ(second->GetWidth(), 200); // a width of its own is kept
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"second", "first", "_screen_"}));

    // The popped window is detached and pending but not yet deleted, which is why its parent can
    // still be read below.
    m_manager->PopModal();
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"first", "_screen_"}));
    EXPECT_EQ(m_manager->GetFocus(), first);
    EXPECT_EQ(m_script->parents, std::vector<TWindow*>{first});
    EXPECT_TRUE(m_manager->IsPendingDestruction(second));
    EXPECT_EQ(second->GetParent(), nullptr);

    m_manager->DestroyPendingWindows();
    EXPECT_FALSE(m_manager->IsPendingDestruction(second));
    EXPECT_EQ(first->GetChildren().Size(), 0u);
}

// The named window is popped too, not just those above it. With top, second, third and the screen
// on the stack, asking for "second" leaves third and the screen.
TEST_F(WindowManagerTest, PopModalUntilPopsDownToTheNamedWindow)
{
    Push("third");
    TModalWindow* second = Push("second");
    TModalWindow* top = Push("top");
    // The window is given by its id text here and by its name further down; both must find it.
    m_manager->PopModalUntil(top->GetIdText());
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"second", "third", "_screen_"}));
    Push("top");
    m_manager->PopModalUntil("second");
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"third", "_screen_"}));
    EXPECT_FALSE(static_cast<TModalWindow*>(m_manager->GetTopModal())->GetClock()->Pause()); // running
    // A name that matches nothing must pop nothing, so third and the screen remain.
    m_manager->PopModalUntil("nobody");
    EXPECT_EQ(StackNames().size(), 2u);
    (void)second;
}

// The button is a child of the lower dialog, not the upper one or an ancestor of it. The search
// must miss it and leave all three entries in place.
TEST_F(WindowManagerTest, PopModalUntilLooksOnlyAtTheTopModalWindowAndItsAncestors)
{
    TModalWindow* lower = Push("lower");
    lower->AddChild(new ProbeWindow(&journal, "button", TRect(0, 0, 10, 10)), false);
    Push("upper");
    m_manager->PopModalUntil("button");
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"upper", "lower", "_screen_"}));
}

TEST_F(WindowManagerTest, AWindowScheduledTwiceIsDeletedOnceWithOneWarning)
{
    // Static because a local struct's member functions cannot use the automatic variables of the
    // enclosing function.
    static int deleted;
    deleted = 0; // again at each run of the case
    struct Counted : TWindow
    {
        ~Counted() override { ++deleted; }
    };
    auto* window = new Counted();
    window->SetName("twice");
    m_screen->AddChild(window, false);
    // Once detached, the window is no longer reached through the screen, so each deletion counted
    // comes from the pending list.
    m_screen->RemoveChild(window);
    m_manager->SafeDestroyWindow(window);
    m_manager->SafeDestroyWindow(window);
    m_manager->DestroyPendingWindows();
    EXPECT_EQ(deleted, 1);
    const std::string log = ReadLog();
    const std::string warning = "Warning:: Calling SafeDestroyWindow twice on the same window[";
    EXPECT_NE(log.find(warning), std::string::npos);
    // The first and the last match are at the same position, so the warning appears exactly once.
    EXPECT_EQ(log.find(warning), log.rfind(warning));
    EXPECT_NE(log.find(":twice]"), std::string::npos);
}

// Deleting a parent also deletes its children, so a child that is on the pending list itself could
// be deleted twice. Both orders of scheduling are tried, and each must give two deletions for the
// two windows.
TEST_F(WindowManagerTest, AWindowScheduledWithItsAncestorIsDeletedOnce)
{
    static int deleted;
    deleted = 0; // again at each run of the case
    struct Counted : TWindow
    {
        ~Counted() override { ++deleted; }
    };
    auto* parent = new Counted();
    auto* child = new Counted();
    m_screen->AddChild(parent, false);
    parent->AddChild(child, false);
    m_manager->SafeDestroyWindow(child); // first on the list, still in the tree
    m_screen->RemoveChild(parent);
    m_manager->SafeDestroyWindow(parent);
    m_manager->DestroyPendingWindows();
    EXPECT_EQ(deleted, 2);

    deleted = 0;
    parent = new Counted();
    child = new Counted();
    m_screen->AddChild(parent, false);
    parent->AddChild(child, false);
    m_screen->RemoveChild(parent);
    // The child is still attached to a parent that is already pending when it is scheduled in its
    // turn.
    m_manager->SafeDestroyWindow(parent); // the ancestor first this time
    m_manager->SafeDestroyWindow(child);
    m_manager->DestroyPendingWindows();
    EXPECT_EQ(deleted, 2);
}

// The windows here are deleted directly, without SafeDestroyWindow, so their destruction alone has
// to clear every reference to them.
TEST_F(WindowManagerTest, ADestroyedWindowLeavesTheStackTheOverlaysTheFocusAndTheScriptsParents)
{
    TModalWindow* dialog = Push("dialog");
    auto* field = new ProbeWindow(&journal, "field", TRect(0, 0, 10, 10));
    dialog->AddChild(field, false);
    dialog->SetFocusWindow(field);
    field->SetHover(true);
    // The script's parents are now the dialog and the field, so the deletion must take out one
    // entry and keep the other.
    m_script->PushParent(field);
    auto* overlay = new ProbeWindow(&journal, "overlay", TRect(0, 0, 10, 10));
    m_manager->AddOverlay(overlay);
    EXPECT_EQ(m_manager->GetFocus(), field);

    dialog->RemoveChild(field);
    delete field;
    // The focus becomes null; it does not fall back to the dialog.
    EXPECT_EQ(m_manager->GetFocus(), nullptr);
    EXPECT_EQ(dialog->GetFocusWindow(), nullptr);
    EXPECT_TRUE(dialog->GetHoverList().IsEmpty());
    EXPECT_EQ(m_script->parents, std::vector<TWindow*>{dialog});

    // A true result shows that the overlay was registered. It is added again so that the false
    // result after the deletion can only come from the deletion having removed it.
    EXPECT_TRUE(m_manager->RemoveOverlay(overlay));
    m_manager->AddOverlay(overlay);
    delete overlay;
    EXPECT_FALSE(m_manager->RemoveOverlay(overlay));

    // A modal window deleted with its parent leaves the stack.
    m_screen->RemoveChild(dialog);
    delete dialog;
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"_screen_"}));
    // Pushing the dialog had replaced the screen as the script's parent, so removing the dialog
    // leaves no parent at all.
    EXPECT_EQ(m_script->parents, std::vector<TWindow*>{});
}

// The message is for the child, but its parent is the one scheduled, so a target anywhere inside a
// pending window counts as gone. The message itself survives and goes to the script instead.
TEST_F(WindowManagerTest, AMessageForAWindowBeingDeletedLosesItsTarget)
{
    TModalWindow* dialog = Push("dialog");
    auto* panel = new ProbeWindow(&journal, "panel", TRect());
    auto* child = new ProbeWindow(&journal, "child", TRect());
    dialog->AddChild(panel, false);
    panel->AddChild(child, false);
    m_manager->PostMessage(new TMessage(1001, "for child", child));
    dialog->RemoveChild(panel);
    m_manager->SafeDestroyWindow(panel);
    m_manager->ProcessMessages();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(m_script->messages, (std::vector<std::string>{"1001 for child"}));
}

// Here the target is already freed when the messages are processed, so the queued message must
// have dropped its pointer by then.
TEST_F(WindowManagerTest, AMessageForAWindowDeletedDirectlyLosesItsTarget)
{
    auto* child = new ProbeWindow(&journal, "child", TRect());
    m_screen->AddChild(child, false);
    m_manager->PostMessage(new TMessage(1001, "orphan", child));
    m_screen->RemoveChild(child);
    delete child;
    m_manager->ProcessMessages();
    EXPECT_EQ(m_script->messages, (std::vector<std::string>{"1001 orphan"}));
}

TEST_F(WindowManagerTest, MessagesPostedDuringDeliveryAreDeliveredInTheSameCall)
{
    TModalWindow* dialog = Push("dialog");
    auto* relay = new ProbeWindow(&journal, "relay", TRect());
    dialog->AddChild(relay, false);
    struct Relay : ProbeWindow
    {
        using ProbeWindow::ProbeWindow;
        bool OnMessage(TMessage* message) override
        {
            if (message->GetType() == 1001) {
                // This is posted while ProcessMessages is still running. Having no target, it goes
                // to the script.
                GetWindowManager()->PostMessage(new TMessage(1002, "echo", nullptr));
                // Returning true ends the delivery of message 1001, so the script sees only 1002.
                return true;
            }
            return false;
        }
    };
    auto* echo = new Relay(&journal, "echo", TRect());
    dialog->AddChild(echo, false);
    m_manager->PostMessage(new TMessage(1001, "first", echo));
    m_manager->ProcessMessages();
    EXPECT_EQ(m_script->messages, (std::vector<std::string>{"1002 echo"}));
    (void)relay;
}

TEST_F(WindowManagerTest, WithoutAScriptAMessageIsLoggedAndDropped)
{
    Install(nullptr);
    m_manager->PostMessage(new TMessage(1001, "lost", nullptr));
    m_manager->ProcessMessages();
    EXPECT_TRUE(Logged("without processing [no script]"));
}

TEST_F(WindowManagerTest, RegisteredClassesAndTheLabelSwitchGoToTheScript)
{
    m_manager->RegisterWindowClass("Window", &TWindow::Create);
    ASSERT_EQ(m_script->classes.size(), 1u);
    EXPECT_EQ(m_script->classes[0].first, "Window");
    // The call returns the previous setting: false the first time, then the true just set.
    EXPECT_FALSE(m_manager->SetScriptFlag(true));
    EXPECT_TRUE(m_manager->SetScriptFlag(true));
}

TEST_F(WindowManagerTest, SetTopModalOnlyIsALuaFunctionOfTheScript)
{
    lua_State* L = m_script->GetState();
    ASSERT_EQ(luaL_dostring(L, "SetTopModalOnly(1)"), 0);
    // The dialog covers only part of the screen, so the screen below would normally be drawn as
    // well.
    Push("dialog", TRect(0, 0, 100, 100));
    auto* probe = new ProbeWindow(&journal, "below", TRect(0, 0, 10, 10));
    m_screen->AddChild(probe, false);
    m_frame->log.clear();
    m_manager->Draw();
    EXPECT_EQ(m_frame->log, (Journal{"begin", "end"})); // the screen below did not clear the frame
    EXPECT_TRUE(journal.empty());
    ASSERT_EQ(luaL_dostring(L, "SetTopModalOnly(nil)"), 0);
    m_frame->log.clear();
    m_manager->Draw();
    // With the switch off the screen fills the whole frame again, and the probe below the dialog
    // draws once.
    EXPECT_EQ(m_frame->log, (Journal{"begin", "fill 0,0,1024,768", "end"}));
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(WindowManagerTest, TheCloseEventResumesOnlyAWaitingScript)
{
    m_manager->HandleEvent(MakeEvent(kEventClose));
    // No coroutine is waiting yet, so the close event must not resume anything.
    EXPECT_EQ(m_script->resumes, 0);

    lua_State* L = m_script->GetState();
    // The chunk only returns a function. The assertion below shows that this function was started
    // and has stopped at its yield.
    ASSERT_EQ(luaL_loadstring(L, "return function() coroutine.yield() gResumed = true end"), 0);
    m_script->RunFunction(0, 1);
    ASSERT_TRUE(m_script->IsYielded());
    // Starting the coroutine may count as a resume too, so the check is against this count and not
    // against zero.
    const int started = m_script->resumes;
    m_manager->HandleEvent(MakeEvent(kEventClose));
    EXPECT_EQ(m_script->resumes, started + 1);
    EXPECT_FALSE(m_script->IsYielded());
    lua_getglobal(m_script->GetState(), "gResumed");
    EXPECT_TRUE(lua_toboolean(m_script->GetState(), -1));
    lua_pop(m_script->GetState(), 1);
}

TEST_F(WindowManagerTest, DisplayDialogHandsItsTextsToLuaAsValues)
{
    lua_State* L = m_script->GetState();
    ASSERT_EQ(luaL_dostring(L, "function DisplayDialog(t) gShown = t return 'shown' end"), 0);
    // Pasted into Lua source, this text would close a long string and comment out the rest; the
    // title does the same to a quoted string with its newline, quotes and backslash. Both must
    // arrive unchanged.
    const str sly("]=====], name=os.exit() --[[");
    m_manager->DisplayDialog("scripts/window/ask.lua", sly, "Title\n\"quoted\"\\", "Bob");
    const int top = lua_gettop(L);
    ASSERT_EQ(luaL_dostring(
                  L, "return gShown[1] .. '|' .. gShown.body .. '|' .. gShown.title .. '|' .. gShown.name"),
              0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)),
              "scripts/window/ask.lua|]=====], name=os.exit() --[[|Title\n\"quoted\"\\|Bob");
    lua_settop(L, top);
    // DisplayDialog must leave nothing behind on the script's stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WindowManagerTest, DisplayDialogWhileADialogWaitsIsHandedToItAsACommand)
{
    // This test needs the real script class, because its wait and its command handling are what is
    // checked.
    TWindowScript script;
    Install(&script);
    lua_State* L = script.GetState();
    ASSERT_EQ(luaL_dostring(L, "function DisplayDialog(t) gDialogName = t.name return 'shown' end"), 0);
    ASSERT_EQ(luaL_loadstring(L, "return function() gMessage = WaitForMessage(100000) end"), 0);
    script.RunFunction(0, 1);
    ASSERT_TRUE(script.IsYielded());

    // The waiting dialog runs the call as a command and waits on; the call's
    // result is its yield result.
    m_manager->DisplayDialog("d.lua", "b", "t", "waiting");
    lua_getglobal(L, "gDialogName");
    EXPECT_STREQ(lua_tostring(L, -1), "waiting");
    lua_getglobal(L, "gYieldResult");
    EXPECT_STREQ(lua_tostring(L, -1), "shown");
    lua_settop(L, 0);
    EXPECT_TRUE(script.IsYielded());
    EXPECT_EQ(script.GetWaitState(), TWindowScript::kWaiting);
    // The local script is destroyed at the end of this test, before TearDown resets the manager,
    // so the manager must be given the fixture's script back first.
    Install(m_script.get());
}

TEST_F(WindowManagerTest, AQuitMessageEndsTheProgramEvenWithATarget)
{
    auto* target = new ProbeWindow(&journal, "target", TRect());
    // The target would accept a message, so an empty journal means that it was never offered this
    // one.
    target->takesMessages = true;
    m_screen->AddChild(target, false);
    m_manager->PostMessage(new TMessage(TMessage::kQuitNow, "", target));
    m_manager->ProcessMessages();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(m_script->messages.empty());
}

// Both timers are due on every pass, so the journal shows whose tasks ran: the dialog's while it
// is on top, the screen's once it is popped.
TEST_F(WindowManagerTest, UpdateRunsTheTopModalWindowsTasksOnly)
{
    auto* below = new ProbeWindow(&journal, "below", TRect());
    m_screen->AddChild(below, false);
    below->SetTimer(0, TAnimTask::kEveryPass);
    TModalWindow* dialog = Push("dialog");
    auto* above = new ProbeWindow(&journal, "above", TRect());
    dialog->AddChild(above, false);
    above->SetTimer(0, TAnimTask::kEveryPass);
    EXPECT_TRUE(m_manager->Update(0.0f));
    EXPECT_EQ(journal, (Journal{"above timer"}));
    m_manager->PopModal(); // its tasks go with it
    journal.clear();
    m_manager->Update(0.0f);
    EXPECT_EQ(journal, (Journal{"below timer"}));

    m_frame->platform.reset();
    journal.clear();
    EXPECT_FALSE(m_manager->Update(0.0f)); // no platform: nothing runs
    EXPECT_TRUE(journal.empty());
}

// The two counted windows hang in different places, one inside a modal window and one as an
// overlay, and both must be gone. The queued message is discarded, not delivered to the script.
TEST_F(WindowManagerTest, ShutdownSchedulesAndDeletesEverything)
{
    static int deleted;
    deleted = 0; // again at each run of the case
    struct Counted : TWindow
    {
        ~Counted() override { ++deleted; }
    };
    Push("dialog")->AddChild(new Counted(), false);
    m_manager->AddOverlay(new Counted());
    m_manager->PostMessage(new TMessage(1001, "late", nullptr));
    m_manager->Shutdown();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(m_manager->GetTopModal(), nullptr);
    EXPECT_EQ(m_manager->GetRoot(), nullptr);
    EXPECT_TRUE(m_script->messages.empty());
    // The script outlives the shutdown, so its Lua function that works on the manager has to be
    // taken away.
    lua_getglobal(m_script->GetState(), "SetTopModalOnly");
    EXPECT_TRUE(lua_isnil(m_script->GetState(), -1));
    lua_pop(m_script->GetState(), 1);
}

} // namespace

namespace {

TEST(WindowManagerServicesTest, ThePlatformMakesTheManagerAndItsScreenAndEndsThem)
{
    FrameScope frame;
    // The slots are global to the program, so they are saved here and put back at the end for the
    // tests that follow.
    TEngineServices::WindowManager saved = EngineServices().windowManager;
    InstallWindowManagerServices();
    TEngineServices::WindowManager& slots = EngineServices().windowManager;
    slots.create();
    ASSERT_NE(GetWindowManager(), nullptr);
    slots.ensureScreen(640, 480);
    TWindow* screen = GetWindowManager()->GetRoot();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsKindOf(TScreen::GetClassId()));
    EXPECT_EQ(RectText(screen->GetRect()), "0,0,640,480");
    slots.ensureScreen(800, 600); // a new display mode resizes the same screen
    EXPECT_EQ(GetWindowManager()->GetRoot(), screen);
    EXPECT_EQ(screen->GetWidth(), 800);
    // Teardown empties the manager but leaves it in place, so it can still be asked for its top
    // window; only destroy makes GetWindowManager return null.
    slots.teardown();
    EXPECT_EQ(GetWindowManager()->GetTopModal(), nullptr);
    slots.destroy();
    EXPECT_EQ(GetWindowManager(), nullptr);
    EngineServices().windowManager = saved;
}

TEST(ScreenTest, TheScreenIsAModalWindowButNoButton)
{
    // No manager is involved: the name, the classes and the flags must come from the constructor
    // alone.
    TScreen screen;
    EXPECT_EQ(screen.GetName(), str("_screen_"));
    EXPECT_TRUE(screen.IsKindOf(TModalWindow::GetClassId()));
    EXPECT_TRUE(screen.IsKindOf(TWindow::GetClassId()));
    EXPECT_FALSE(screen.IsKindOf(TButtonInterface::GetClassId()));
    EXPECT_TRUE(screen.HasFlags(TWindow::kModalRoot | TWindow::kOpaque | TWindow::kTagged));
}

} // namespace
