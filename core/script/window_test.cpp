/*
 * Exercises windows inside a real window manager: flags, layout from Lua tables, the child list,
 * event and message routing, drawing, timers, covering and hovering. The fixture pushes a modal
 * screen of 300 by 200, and tests hang probe windows below it. A probe writes a line to the shared
 * journal for what reaches it, so comparing the journal checks both who was called and in which
 * order. Tests clear the journal when set-up or an earlier step may have written to it.
 */
#include "core/script/window.h"

#include "core/script/window_spider.h"
#include "core/script/window_style.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace QL50::window_test;

namespace {

using Journal = std::vector<std::string>;

class WindowTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_manager = std::make_unique<TWindowManager>();
        m_screen = NewModal("screen", TRect(0, 0, 300, 200));
        m_manager->PushModal(m_screen);
    }

    void TearDown() override
    {
        // The manager goes while the journal, to which the probe windows hold a pointer, still
        // exists.
        m_manager.reset();
        ScriptTestBase::TearDown();
    }

    // The new window lands in front of the siblings added earlier, so tests list overlapping
    // windows from back to front. The position is relative to the parent.
    ProbeWindow* Add(TWindow* parent, const char* name, TRect rect)
    {
        auto* window = new ProbeWindow(&journal, name, rect);
        parent->AddChild(window, true);
        return window;
    }

    Journal journal;
    std::unique_ptr<TWindowManager> m_manager;
    TModalWindow* m_screen = nullptr;
};

TEST_F(WindowTest, SerialsAndFlagsCountUpFromConstruction)
{
    TWindow first;
    TWindow second;
    EXPECT_EQ(second.GetSerial(), first.GetSerial() + 1);
    // The serial's low eight bits fill the top byte of the flags: serial 5 gives 0x05000300.
    // Serials 256 apart therefore share that byte.
    EXPECT_EQ(first.GetFlags(), 0x300u | (static_cast<uint32_t>(first.GetSerial()) << 24));
    EXPECT_EQ(second.GetFlags(), 0x300u | (static_cast<uint32_t>(second.GetSerial()) << 24));
    // The hexadecimal text is padded on the left with spaces to eight characters, so serial 26
    // reads as six spaces and 1a.
    EXPECT_EQ(first.GetIdText(), Format("%8x", static_cast<unsigned>(first.GetSerial())));
    EXPECT_EQ(first.GetIdText().ByteLength(), 8);
}

TEST_F(WindowTest, FixedFlagsCannotBeChanged)
{
    TWindow window;
    window.SetName("plain");
    const uint32_t before = window.GetFlags();
    // The whole request differs from the present flags in the fixed bit alone, so nothing may
    // change, and the log names just that bit.
    window.SetFlags(before | TWindow::kModalRoot);
    EXPECT_EQ(window.GetFlags(), before);
    EXPECT_TRUE(Logged("will ignore your attempt to change these unchangeable flags: 00000001"));
    window.SetFlags(before | TWindow::kOpaque);
    EXPECT_TRUE(window.HasFlags(TWindow::kOpaque));
}

// The layout of a window table in a parent 300 wide and 200 high.
TEST_F(WindowTest, WindowTablesArePlacedWithTheCoordinateEncoding)
{
    struct Case
    {
        const char* table;
        TRect expected;
    };
    // Around 80000 a position is an offset from the centred place: y = 80000 - 5 with h = 50 gives
    // (200 - 50) / 2 - 5 = 70. Around 160000 it is an offset from the far edge: x = 159990 gives
    // 300 - 10 = 290. A size near 160000 reaches to that far edge: x = 10 and w = 160000 - 20 end
    // at 280, so the width is 270. With align 1 the point x is the horizontal centre, with 2 the
    // right edge; 5 centres both ways, and 10 gives the right and bottom edges.
    const Case cases[] = {
        {"{ x = 80000, w = 100, h = 10 }", TRect(100, 0, 200, 10)},
        {"{ x = 159990, w = 100, h = 10 }", TRect(290, 0, 390, 10)},
        {"{ x = 10, w = 160000 - 20, h = 10 }", TRect(10, 0, 280, 10)},
        {"{ align = 1, x = 150, w = 100, h = 10 }", TRect(100, 0, 200, 10)},
        {"{ align = 2, x = 150, w = 100, h = 10 }", TRect(50, 0, 150, 10)},
        {"{ x = 20, y = 130, w = 30, h = 160000 }", TRect(20, 130, 50, 200)},
        {"{ x = 0, y = 160000 - 10, w = 30, h = 20 }", TRect(0, 190, 30, 210)},
        {"{ x = 80000, y = 80000 - 5, w = 100, h = 50 }", TRect(100, 70, 200, 120)},
        {"{ x = 160000, w = -40, h = 10 }", TRect(260, 0, 300, 10)},
        {"{ x = 80000, w = 160000 - 40, h = 10 }", TRect(20, 0, 280, 10)},
        {"{ align = 5, x = 150, y = 100, w = 60, h = 40 }", TRect(120, 80, 180, 120)},
        {"{ align = 10, x = 300, y = 200, w = 60, h = 40 }", TRect(240, 160, 300, 200)},
        {"{ x = 5, y = 6, w = 7, h = 8 }", TRect(5, 6, 12, 14)},
    };
    FakeWindowScript script;
    lua_State* L = script.GetState();
    for (const Case& c : cases) {
        ASSERT_EQ(luaL_dostring(L, (std::string("w = ") + c.table).c_str()), 0);
        lua_getglobal(L, "w");
        TLuaObjectWrapper definition(L);
        TWindowStyle style(&definition);
        auto* window = new TWindow();
        // The window is attached before Init because its place is worked out from the parent's
        // size.
        m_screen->AddChild(window, true);
        window->Init(style);
        window->PostChildrenInit(style);
        EXPECT_EQ(RectText(window->GetRect()), RectText(c.expected)) << c.table;
        // Taken off the screen before the delete, so the next case starts with the same empty
        // parent.
        m_screen->RemoveChild(window);
        delete window;
    }
}

TEST_F(WindowTest, CentredWindowsWithoutSizeWaitForTheSecondPass)
{
    FakeWindowScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(luaL_dostring(L, "w = { x = 80000, y = 80000, fit = true, name = 'box' }"), 0);
    lua_getglobal(L, "w");
    TLuaObjectWrapper definition(L);
    TWindowStyle style(&definition);
    auto* window = new TWindow();
    m_screen->AddChild(window, true);
    // Centring needs a size, and the table gives none, so the first pass leaves the rectangle
    // empty.
    window->Init(style);
    EXPECT_EQ(window->GetName(), str("box"));
    EXPECT_EQ(RectText(window->GetRect()), "0,0,0,0");
    Add(window, "child", TRect(0, 0, 100, 40)); // its children size it
    // Fitting to the child gives 100 by 40, and only then can the window be centred: (300 - 100) /
    // 2 = 100 and (200 - 40) / 2 = 80.
    window->PostChildrenInit(style);
    EXPECT_EQ(RectText(window->GetRect()), "100,80,200,120");
}

TEST_F(WindowTest, AWindowThatHasAPlaceKeepsIt)
{
    FakeWindowScript script;
    lua_State* L = script.GetState();
    ASSERT_EQ(luaL_dostring(L, "w = { x = 80000, w = 100 }"), 0);
    lua_getglobal(L, "w");
    TLuaObjectWrapper definition(L);
    TWindowStyle style(&definition);
    // The probe already has a left edge of 5 and a width of 40. Laying it out from the table alone
    // would give 100 and 100, so the values checked below show which of the two wins.
    ProbeWindow* window = Add(m_screen, "placed", TRect(5, 0, 45, 0));
    window->Layout(style, true);
    EXPECT_EQ(window->GetRect().left, 5);
    EXPECT_EQ(window->GetWidth(), 40);
}

TEST_F(WindowTest, PostChildrenInitTwiceIsReported)
{
    FakeWindowScript script;
    lua_State* L = script.GetState();
    lua_newtable(L);
    TLuaObjectWrapper definition(L);
    TWindowStyle style(&definition);
    ProbeWindow* window = Add(m_screen, "twice", TRect(0, 0, 10, 10));
    // One call is enough: a probe is made in code with no initialisation pending, so this call
    // already counts as the repeated one.
    window->PostChildrenInit(style);
    EXPECT_TRUE(Logged("::PostChildrenInit()"));
}

TEST_F(WindowTest, UseBeforeInitIsReportedOnce)
{
    auto* window = new TWindow();
    window->SetName("early");
    // The flag is set by hand to put the window in the state of one whose Init has not run yet.
    window->SetFlags(window->GetFlags() | TWindow::kInitPending);
    m_screen->AddChild(window, true);
    window->FindWindowAt(TPoint(1, 1), -1);
    window->FindWindowAt(TPoint(1, 1), -1);
    const std::string log = ReadLog();
    const std::string line = "TWindow[early]";
    EXPECT_NE(log.find(line + "["), std::string::npos);
    // The first and the last occurrence are at the same place, so two uses wrote a single line.
    EXPECT_EQ(log.find(line), log.rfind(line));
}

TEST_F(WindowTest, FindChildSearchesDepthFirstToTheGivenDepth)
{
    ProbeWindow* a = Add(m_screen, "a", TRect(0, 0, 10, 10));
    ProbeWindow* b = Add(a, "b", TRect(0, 0, 10, 10));
    Add(b, "target", TRect(0, 0, 10, 10));
    // Depth 0 looks at the window itself only. With a one level down, b two and target three, a
    // depth of 2 finds b but not target, and -1 sets no limit.
    EXPECT_EQ(m_screen->FindChild("screen", 0), m_screen);
    EXPECT_EQ(m_screen->FindChild("a", 0), nullptr);
    EXPECT_EQ(m_screen->FindChild("b", 2), b);
    EXPECT_EQ(m_screen->FindChild("target", 2), nullptr);
    EXPECT_EQ(m_screen->FindChild("target", -1)->GetParent(), b);
}

TEST_F(WindowTest, SetDepthReordersTheSiblings)
{
    ProbeWindow* a = Add(m_screen, "a", TRect());
    ProbeWindow* b = Add(m_screen, "b", TRect());
    ProbeWindow* c = Add(m_screen, "c", TRect()); // front to back: c b a
    // Joins the names from front to back, so the first letter is the frontmost window.
    auto order = [this] {
        std::string out;
        for (auto it = m_screen->GetChildren().Begin(); it != m_screen->GetChildren().End(); ++it) {
            out += (*it)->GetName().c_str();
        }
        return out;
    };
    EXPECT_EQ(order(), "cba");
    // c is already in front and a already at the back, so these two moves change nothing. Later
    // single steps swap a window with one neighbour: moving a forward turns cba into cab.
    c->SetDepth(TWindow::kForward);
    EXPECT_EQ(order(), "cba");
    a->SetDepth(TWindow::kBackward);
    EXPECT_EQ(order(), "cba");
    a->SetDepth(TWindow::kForward);
    EXPECT_EQ(order(), "cab");
    c->SetDepth(TWindow::kBackward);
    EXPECT_EQ(order(), "acb");
    b->SetDepth(TWindow::kToFront);
    EXPECT_EQ(order(), "bac");
    b->SetDepth(TWindow::kToBack);
    EXPECT_EQ(order(), "acb");
    b->SetDepth(TWindow::kInFrontOf, a);
    EXPECT_EQ(order(), "bac");
    // Without a window to stand in front of, b goes to the back.
    b->SetDepth(TWindow::kInFrontOf, nullptr);
    EXPECT_EQ(order(), "acb");
}

TEST_F(WindowTest, DeletingAWindowDeletesItsSubtree)
{
    // Static because a local struct cannot use an ordinary local variable of the function around
    // it.
    static int alive = 0;
    struct Counted : TWindow
    {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    auto* root = new Counted();
    root->AddChild(new Counted(), false);
    // The root has just one child at this point, so Front is that child whichever end it was added
    // to. The tree then has four windows on three levels.
    root->GetChildren().Front()->AddChild(new Counted(), false);
    root->AddChild(new Counted(), false);
    EXPECT_EQ(alive, 4);
    delete root;
    EXPECT_EQ(alive, 0);
}

TEST_F(WindowTest, DeleteChildrenEmptiesTheListAndSchedulesEveryChild)
{
    ProbeWindow* a = Add(m_screen, "a", TRect());
    ProbeWindow* b = Add(m_screen, "b", TRect());
    m_screen->DeleteChildren();
    EXPECT_TRUE(m_screen->GetChildren().IsEmpty());
    EXPECT_TRUE(m_manager->IsPendingDestruction(a));
    EXPECT_TRUE(m_manager->IsPendingDestruction(b));
    // The child can still be asked for its parent, because its deletion is only scheduled and not
    // yet carried out.
    EXPECT_EQ(a->GetParent(), nullptr);
}

TEST_F(WindowTest, ARefusedAttachmentSchedulesTheChild)
{
    struct Refusing : TWindow
    {
        bool OnAttach() override { return false; }
    };
    auto* child = new Refusing();
    // After a refusal the manager has the child on its list for destruction, so the test does not
    // delete it.
    EXPECT_FALSE(m_screen->AddChild(child, true));
    EXPECT_FALSE(m_screen->HasChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(m_manager->IsPendingDestruction(child));
}

TEST_F(WindowTest, ActiveMeansEnabledAndVisibleUpToTheModalRoot)
{
    ProbeWindow* a = Add(m_screen, "a", TRect());
    ProbeWindow* b = Add(a, "b", TRect());
    // A window with no modal root above it is not active, although its own flags are those of any
    // new window.
    TWindow loose;
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(loose.IsActive());
    // The flags of b stay untouched throughout; what changes its answer is an ancestor, first its
    // parent and then the screen itself.
    a->SetFlags(a->GetFlags() & ~TWindow::kEnabled);
    EXPECT_FALSE(b->IsActive());
    a->SetFlags(a->GetFlags() | TWindow::kEnabled);
    m_screen->SetFlags(m_screen->GetFlags() & ~TWindow::kVisible);
    EXPECT_FALSE(b->IsActive());
}

TEST_F(WindowTest, APressOnADisabledChildFallsThroughToTheSiblingBehindThenTheParent)
{
    ProbeWindow* back = Add(m_screen, "back", TRect(0, 0, 100, 100));
    ProbeWindow* parent = Add(m_screen, "parent", TRect(10, 10, 110, 110));
    ProbeWindow* front = Add(parent, "front", TRect(0, 0, 50, 50));
    ProbeWindow* disabled = Add(parent, "disabled", TRect(0, 0, 50, 50));
    disabled->SetFlags(disabled->GetFlags() & ~TWindow::kEnabled);
    // The sibling at the back takes the press, which ends its journey there.
    back->takesMouse = true;

    // The manager finds the deepest active window: the disabled one is skipped.
    m_manager->HandleEvent(MakeEvent(kEventLeftDown, 20, 20));
    // Each window gets the point in its own coordinates: 20,20 on the screen is 10,10 in the
    // parent, which starts at 10,10, and 20,20 again in the sibling behind it.
    EXPECT_EQ(journal, (Journal{"front down 10,10", "parent down 10,10", "back down 20,20"}));

    // An unhandled press on the disabled window itself goes behind it.
    journal.clear();
    // This point is already relative to the disabled window. Leaving the parent adds the parent's
    // offset, so 5,5 reaches the window behind as 15,15.
    disabled->HandleEvent(MakeEvent(kEventLeftDown, 5, 5), false);
    EXPECT_EQ(journal,
              (Journal{"disabled down 5,5", "front down 5,5", "parent down 5,5", "back down 15,15"}));
    (void)front;
}

TEST_F(WindowTest, KeysGoToTheParentNotTheSiblings)
{
    ProbeWindow* sibling = Add(m_screen, "sibling", TRect(0, 0, 100, 100));
    ProbeWindow* parent = Add(m_screen, "parent", TRect(0, 0, 100, 100));
    ProbeWindow* child = Add(parent, "child", TRect(0, 0, 100, 100));
    // The sibling covers the same area and would be next in line for an unhandled mouse press. A
    // key skips it and goes from the child straight to the parent; 113 is the code of q.
    child->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 'q'), false);
    EXPECT_EQ(journal, (Journal{"child key 113", "parent key 113"}));
    (void)sibling;
}

TEST_F(WindowTest, APressOnAFocusableWindowFocusesItAndIsTaken)
{
    struct Field : ProbeWindow
    {
        using ProbeWindow::ProbeWindow;
        void MakeFocusable() { AddConstructionFlags(kFocusable); }
    };
    auto* field = new Field(&journal, "field", TRect(0, 0, 50, 50));
    field->MakeFocusable();
    m_screen->AddChild(field, true);
    ProbeWindow* inner = Add(field, "inner", TRect(0, 0, 10, 10));
    journal.clear();
    // The inner window does not take the press, so it passes to the field. The field takes it by
    // gaining the focus, and its own mouse handler is not called, which is why no "field down" is
    // in the journal.
    EXPECT_TRUE(inner->HandleEvent(MakeEvent(kEventLeftDown, 1, 1), false));
    EXPECT_EQ(m_manager->GetFocus(), field);
    EXPECT_EQ(journal, (Journal{"inner down 1,1", "field focus"}));
    journal.clear();
    EXPECT_FALSE(inner->HandleEvent(MakeEvent(kEventLeftDown, 1, 1), false)); // already focused: passes on
    EXPECT_EQ(journal.front(), "inner down 1,1");
}

TEST_F(WindowTest, MessagesTravelUpToTheModalRootThenItsFocusWindowThenTheScript)
{
    FakeWindowScript script;
    m_manager->SetScript(&script);
    ProbeWindow* editor = Add(m_screen, "editor", TRect());
    ProbeWindow* parent = Add(m_screen, "parent", TRect());
    ProbeWindow* child = Add(parent, "child", TRect());
    m_screen->SetFocusWindow(editor); // the screen has the focus: it passes on at once
    EXPECT_EQ(m_manager->GetFocus(), editor);
    journal.clear();

    // The message is not deleted here: when no window takes it, the script at the end of the way
    // deletes it.
    child->SendMessage(new TMessage(3, "b", nullptr));
    EXPECT_EQ(journal, (Journal{"child message 3 b", "parent message 3 b", "editor message 3 b"}));
    EXPECT_EQ(script.messages, std::vector<std::string>{"3 b"});

    journal.clear();
    editor->takesMessages = true;
    child->SendMessage(new TMessage(3, "c", nullptr));
    EXPECT_EQ(journal.back(), "editor message 3 c");
    // The count stays at one from the first message, so a message taken by the focus window does
    // not reach the script.
    EXPECT_EQ(script.messages.size(), 1u);
    // The script is a local that ends before the fixture's manager, so the manager must let go of
    // it first.
    m_manager->SetScript(nullptr);
}

TEST_F(WindowTest, TheTreeIsDrawnBackToFrontInsideViewportsAndClipRectangles)
{
    // Drawing needs a renderer and its base rectangles, which this scope sets up for the length of
    // the test.
    FrameScope frame;
    ProbeWindow* back = Add(m_screen, "back", TRect(0, 0, 300, 200));
    ProbeWindow* panel = Add(m_screen, "panel", TRect(250, 150, 400, 300));
    Add(panel, "inner", TRect(10, 10, 30, 30));
    ProbeWindow* hidden = Add(panel, "hidden", TRect(0, 0, 5, 5));
    hidden->SetFlags(hidden->GetFlags() & ~TWindow::kVisible);
    Add(panel, "outside", TRect(100, 100, 120, 120)); // beyond the screen's clip
    TModalWindow* nested = NewModal("nested", TRect(0, 0, 10, 10));
    panel->AddChild(nested, false); // modal roots are drawn by the manager

    EXPECT_TRUE(m_screen->DrawTree(0));
    // The clip rectangle is cut to the parent's while the viewport keeps the window's full size:
    // the panel's viewport runs to 400,300 but its clip ends at 300,200. The inner window starts
    // at 250 + 10 = 260 and 150 + 10 = 160. The hidden, outside and nested windows leave no line.
    EXPECT_EQ(journal, (Journal{
                           "back draw clip 0,0,300,200 viewport 0,0,300,200",
                           "panel draw clip 250,150,300,200 viewport 250,150,400,300",
                           "inner draw clip 260,160,280,180 viewport 260,160,280,180",
                       }));
    TRenderer* renderer = TRenderer::GetInstance();
    // The base rectangles are back, so the drawing took off every viewport and clip rectangle it
    // had pushed.
    EXPECT_EQ(RectText(renderer->GetClipRect()), "0,0,1024,768");
    EXPECT_EQ(RectText(renderer->GetViewport()), "0,0,1024,768");
    (void)back;
}

TEST_F(WindowTest, ATimerRunsInTheModalWindowsTaskListOnItsClock)
{
    ProbeWindow* window = Add(m_screen, "ticking", TRect());
    window->SetTimer(0, TAnimTask::kEveryPass);
    m_screen->RunTasks(0);
    m_screen->RunTasks(0);
    EXPECT_EQ(journal, (Journal{"ticking timer", "ticking timer"}));
    // The third pass still calls the timer, and its false answer ends the task. The fourth pass
    // therefore adds nothing, which leaves three lines.
    window->keepsTimer = false; // an unhandled timer ends its task
    m_screen->RunTasks(0);
    m_screen->RunTasks(0);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(WindowTest, ATimerWhoseWindowIsGoneEndsQuietly)
{
    ProbeWindow* window = Add(m_screen, "gone", TRect());
    window->SetTimer(0, TAnimTask::kEveryPass);
    // The task is already in the screen's list when its window is removed and deleted, so the next
    // pass has to notice that the window is gone.
    m_screen->RemoveChild(window);
    delete window;
    m_screen->RunTasks(0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(WindowTest, ATimerThatNoModalWindowTookGoesWithItsWindow)
{
    TWindow loose; // the leak checker sees a timer left behind
    // No modal window is above this one to run the timer, so the task stays with the window
    // itself.
    loose.SetTimer(100, TAnimTask::kFixed);
    EXPECT_NE(loose.GetAnim(), nullptr);
}

TEST_F(WindowTest, CoveringOpaqueWindowsMakeTheirModalWindowOpaque)
{
    TModalWindow* dialog = NewModal("dialog", TRect(10, 10, 60, 60));
    m_manager->PushModal(dialog);
    ProbeWindow* cover = Add(dialog, "cover", TRect(0, 0, 50, 50));
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaque));
    cover->SetFlags(cover->GetFlags() | TWindow::kOpaque);
    EXPECT_TRUE(dialog->IsCoveredBy(cover));
    EXPECT_TRUE(dialog->HasFlags(TWindow::kOpaque));
    // The dialog is 50 by 50, so a cover 40 wide leaves a strip of 10 free. The dialog's flag has
    // to follow each change of the cover's size and parent without being set by hand.
    cover->SetSize(40, 50); // no longer covers it all
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaque));
    cover->SetSize(50, 50);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kOpaque));
    dialog->RemoveChild(cover);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaque));
    dialog->AddChild(cover, false);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kOpaque));
    // Scheduled without being detached: its destructor unregisters it and
    // takes it off its parent's list.
    m_manager->SafeDestroyWindow(cover);
    m_manager->DestroyPendingWindows();
    // The cover is deleted by now, so only the dialog may be asked.
    EXPECT_FALSE(dialog->HasFlags(TWindow::kOpaque));
    EXPECT_TRUE(dialog->GetChildren().IsEmpty());
}

TEST_F(WindowTest, HidingAnActiveWindowMakesItsHoveredWindowsLeave)
{
    ProbeWindow* panel = Add(m_screen, "panel", TRect(0, 0, 100, 100));
    ProbeWindow* button = Add(panel, "button", TRect(0, 0, 10, 10));
    button->SetHover(true);
    panel->SetHover(true);
    journal.clear();
    // Hiding the panel also ends the hover of the button inside it. Each probe drops its own hover
    // when it is told to leave, and so the list ends up empty.
    panel->SetFlags(panel->GetFlags() & ~TWindow::kVisible);
    EXPECT_EQ(journal, (Journal{"button leave", "panel leave"}));
    EXPECT_TRUE(m_screen->GetHoverList().IsEmpty());
}

TEST_F(WindowTest, FitGrowsToTheChildrenAndNeverShrinks)
{
    ProbeWindow* box = Add(m_screen, "box", TRect(0, 0, 100, 50));
    Add(box, "a", TRect(0, 0, 80, 70));
    Add(box, "b", TRect(0, 0, 120, 30));
    // Width and height grow separately: 120 comes from b and 70 from a. The height of 30 and the
    // width of 80 are smaller than the box and do not shrink it.
    box->Fit();
    EXPECT_EQ(box->GetWidth(), 120);
    EXPECT_EQ(box->GetHeight(), 70);
}

} // namespace
