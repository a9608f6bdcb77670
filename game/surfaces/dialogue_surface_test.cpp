// The dialogue surface with contents that write what happens to them: the
// stack, placing, the border kept in step, input, activation and contents
// that replace or close themselves from their own handlers.
#include "game/surfaces/dialogue_surface.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface_content.h"
#include "game/surfaces/frame_surfaces_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Writes the calls it gets to a log shared with the test, as its name and a word, so one list
// shows the order across several contents. The getters write nothing. The log is a raw pointer and
// must outlive the content.
class FakeContent : public DialogueSurfaceContent
{
public:
    FakeContent(std::string name, std::vector<std::string>* log, int width, int height)
        : m_name(std::move(name)), m_log(log), m_bounds(0, 0, width, height)
    {
    }

    bool IsModal() const override { return modal; }
    QL50::str GetTitle() const override { return title.c_str(); }
    TRect GetBounds() const override { return m_bounds; }
    void SetPosition(const TPoint& topLeft) override
    {
        Write("at " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y));
        // The size is kept and just the corner moves, so placing the content again at the same
        // size gives the same centred rectangle.
        m_bounds = TRect(topLeft.x, topLeft.y, topLeft.x + m_bounds.Width(), topLeft.y + m_bounds.Height());
    }
    void Update() override { Write("update"); }
    void Draw() override { Write("draw"); }
    void OnMouseMove(const TPoint&) override { Write("move"); }
    void OnMouseDown(const TPoint&) override { Write("down"); }
    void OnMouseUp(const TPoint& point) override
    {
        // Written before the handler runs: anything the handler causes lands between "up" and "up
        // done" in the log.
        Write("up");
        if (onUp) {
            onUp(point);
            // Still ours after the handler, whoever let go of us meanwhile.
            Write("up done");
        }
    }
    void OnMouseLeave() override { Write("leave"); }
    void OnActivate() override { Write("activate"); }
    void OnDeactivate() override { Write("deactivate"); }
    bool ShowsCloseButton() const override { return closeButton; }
    void SetClock(int clockId) override { Write("clock " + std::to_string(clockId)); }

    bool modal = true;
    bool closeButton = true;
    std::string title;
    std::function<void(const TPoint&)> onUp;

private:
    void Write(const std::string& what) { m_log->push_back(m_name + " " + what); }

    std::string m_name;
    std::vector<std::string>* m_log;
    TRect m_bounds;
};

// Counts how often the surface's closed event fires. It is subscribed by raw pointer, so it has to
// stay alive while the dialogue can still fire.
struct DialogueClosedCounter
{
    void OnClosed(std::shared_ptr<BasicSurface>) { ++closed; }
    int closed = 0;
};

class DialogueSurfaceTest : public test::FrameSurfaceTest
{
protected:
    void SetUp() override
    {
        test::FrameSurfaceTest::SetUp();
        dialogue = MakeDialogue();
        // The cast is unchecked: it relies on MakeDialogue laying a BorderSurface over the
        // dialogue.
        border = std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface());
        Subscribe(new ParametricHandler<DialogueClosedCounter, std::shared_ptr<BasicSurface>>(
                      &closed, &DialogueClosedCounter::OnClosed),
                  dialogue->ClosedEvent);
        // Drops what setting up has logged, so a test sees its own entries alone.
        Take();
    }
    void TearDown() override
    {
        // Both surfaces go before the base fixture tears down what they were built on, and while
        // the log and the counter still exist.
        border.reset();
        dialogue.reset();
        test::FrameSurfaceTest::TearDown();
    }

    std::shared_ptr<FakeContent> Content(const std::string& name, int width = 400, int height = 300)
    {
        return std::make_shared<FakeContent>(name, &log, width, height);
    }

    bool CloseShown() const
    {
        return border->GetButtons().GetButton("Close", true)->GetVisibility() == ItemButton::kVisible;
    }
    bool HeaderShown() const
    {
        return border->GetItemManager()->GetSet("border_pr_header", false)->IsEnabled();
    }
    // The place of the background's first item, which shows whether the surface's items moved
    // along with its rectangle.
    TRect BackgroundRect() const
    {
        return dialogue->GetBackground()->GetItem(0)->GetImage()->GetScreenRect();
    }

    // A press and release at the point through the surface's input walk.
    void Click(const TPoint& point)
    {
        bool handled = false;
        dialogue->DispatchMouseDown(point, handled);
        // Cleared between the two halves: the surface's OnMouseUp does not hand the content a
        // release that arrives already handled.
        handled = false;
        dialogue->DispatchMouseUp(point, handled);
    }

    std::shared_ptr<DialogueSurface> dialogue;
    std::shared_ptr<BorderSurface> border;
    DialogueClosedCounter closed;
};

// The expected corners are the centre 512,384 less half the size. For 200 by 101 that is 512 - 100
// = 412 and 384 - 50 = 334, the odd pixel going to the bottom edge: 334 + 101 = 435.
TEST_F(DialogueSurfaceTest, AContentIsCentredOnTheScreenAndTheBorderFollows)
{
    struct Case
    {
        int width, height;
        TRect rect;
    };
    const Case cases[] = {
        {400, 300, TRect(312, 234, 712, 534)},
        {200, 101, TRect(412, 334, 612, 435)},
        {1024, 768, TRect(0, 0, 1024, 768)},
    };
    // Taken once, before the loop, with the surface's corner at 312,234; that is why the
    // expectation below subtracts those numbers. The second case shifts the items by 100,100 and
    // the third by -312,-234, both counted from this start and not from the case before.
    const TRect background = BackgroundRect();
    for (const Case& c : cases) {
        auto content = Content("a", c.width, c.height);
        dialogue->SetContent(content);
        EXPECT_EQ(dialogue->GetRect(), c.rect);
        EXPECT_EQ(content->GetBounds(), c.rect) << "placed on the surface's top-left";
        EXPECT_EQ(border->GetFrameRect(), c.rect);
        EXPECT_EQ(BackgroundRect(),
                  TRect(background.left + c.rect.left - 312, background.top + c.rect.top - 234,
                        background.right + c.rect.left - 312, background.bottom + c.rect.top - 234))
            << "the items move by the change of the top-left, never adding up";
    }
    // SetContent activates and places a content through PushContent and hands it the clock
    // afterwards, hence the order. The replaced contents log no "deactivate", because dropping a
    // content does not call OnDeactivate.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"a activate", "a at 312,234", "a clock 2", "a activate",
                                        "a at 412,334", "a clock 2", "a activate", "a at 0,0", "a clock 2"}));
    EXPECT_EQ(Played("sounds/in.ogg"), 3);
}

TEST_F(DialogueSurfaceTest, AnEmptyContentEmptiesTheStackSilently)
{
    dialogue->SetContent(Content("a"));
    // PushContent returns at once for an empty content, and the sound is played just for a real
    // one, so the count stays at 1.
    dialogue->SetContent(nullptr);
    EXPECT_TRUE(dialogue->GetContents().empty());
    EXPECT_EQ(Played("sounds/in.ogg"), 1);
    Take();
    dialogue->Update();
    bool handled = false;
    dialogue->OnMouseDown(TPoint(400, 400), handled);
    // With no content to take it, the press is left unhandled for whatever lies beneath.
    EXPECT_FALSE(handled);
    EXPECT_FALSE(dialogue->IsModalBlocking());
    EXPECT_TRUE(Take().empty());
    // Left open: activation without a content only skips the content.
    dialogue->Deactivate();
    dialogue->Activate();
    EXPECT_TRUE(Take().empty());
}

TEST_F(DialogueSurfaceTest, OnlyTheTopContentIsUpdatedDrawnAndGivenTheMouse)
{
    auto first = Content("a");
    auto second = Content("b", 200, 100);
    first->title = "First";
    second->closeButton = false;
    dialogue->SetContent(first);
    EXPECT_TRUE(HeaderShown());
    EXPECT_TRUE(CloseShown());
    // Goes through SubContentEvent to the surface's PushContent, the handler that Listen
    // subscribed when the first content was set. The second argument is left out, so the new
    // content does not close back.
    first->OpenSubContent(second);
    EXPECT_EQ(dialogue->GetContents().size(), 2u);
    EXPECT_EQ(dialogue->GetCurrentContent(), second);
    EXPECT_FALSE(HeaderShown()) << "the sub-content's empty title hides the header";
    EXPECT_FALSE(CloseShown()) << "and its choice hides Close";
    EXPECT_EQ(dialogue->GetRect(), TRect(412, 334, 612, 434));
    Take();

    dialogue->Update();
    bool handled = false;
    dialogue->OnMouseMove(TPoint(5, 5), handled);
    EXPECT_TRUE(handled) << "a move counts as handled";
    // The move has set the flag, and a press that comes in handled would skip the content. The
    // point 5,5 is well outside the surface's 412,334 to 612,434, yet the content still gets it.
    handled = false;
    dialogue->OnMouseDown(TPoint(5, 5), handled);
    EXPECT_TRUE(handled) << "anywhere on the screen";
    dialogue->OnMouseLeave();
    dialogue->Deactivate();
    dialogue->Activate();
    EXPECT_EQ(Take(), (std::vector<std::string>{"b update", "b move", "b down", "b leave", "b deactivate",
                                                "b activate"}));

    // Either content's request to close closes the whole surface.
    first->RequestClose();
    // The surface is not told which content asked. CloseBack looks at the front one, finds that it
    // does not close back and returns false, so the plain Close runs even though the request came
    // from beneath.
    EXPECT_EQ(closed.closed, 1);
    EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kDisappearing);
    EXPECT_EQ(dialogue->GetContents().size(), 2u) << "the stack stays until the next content is set";
}

// OnMouseDown stops when the items have handled the press, while OnMouseMove hands the move on
// without looking at the flag.
TEST_F(DialogueSurfaceTest, APressAnItemTookStaysFromTheContentButAMoveDoesNot)
{
    auto content = Content("a");
    dialogue->SetContent(content);
    Take();
    // The Close button below the frame takes the press through the walk.
    bool handled = false;
    // The content covers 312,234 to 712,534, so this point is at its middle, three pixels below
    // the bottom edge, where the border has its Close button.
    dialogue->DispatchMouseDown(TPoint(512, 537), handled);
    EXPECT_TRUE(handled);
    handled = false;
    dialogue->DispatchMouseMove(TPoint(512, 537), handled);
    // The log holds the move alone, which also proves that the press before it did not reach the
    // content.
    EXPECT_EQ(Take(), std::vector<std::string>{"a move"});
    handled = false;
    dialogue->DispatchMouseDown(TPoint(400, 300), handled);
    EXPECT_EQ(Take(), std::vector<std::string>{"a down"});
}

TEST_F(DialogueSurfaceTest, AModalContentIsDrawnOverTheBackgroundAndANonModalOneAlone)
{
    auto content = Content("a");
    dialogue->SetContent(content);
    EXPECT_TRUE(dialogue->IsModalBlocking());
    // The surface asks the top content on each call and keeps no copy of the answer, so changing
    // the field is enough.
    content->modal = false;
    EXPECT_FALSE(dialogue->IsModalBlocking());
    // LoadConfig disables the set; DrawContent takes its image and tiles it over the rectangle
    // itself.
    EXPECT_FALSE(dialogue->GetBackground()->IsEnabled()) << "the background is never drawn as an item";
    EXPECT_FALSE(dialogue->DrawsEffects()) << "the surface draws its effects after the content";
}

TEST_F(DialogueSurfaceTest, ClosingFromTheBordersCloseButtonClosesTheDialogue)
{
    dialogue->SetContent(Content("a"));
    // With a single content there is nothing to go back to: CloseBack returns false for a stack
    // smaller than two, and the close goes on to the surface.
    Click(TPoint(512, 537));
    EXPECT_EQ(closed.closed, 1);
    EXPECT_EQ(Played("sounds/out.ogg"), 1);
    EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kDisappearing);
}

// A message about what a dialog did, opened over it to close back: its
// Close and its own request to close show the dialog beneath again, where
// it stood with its title, and only that dialog's Close closes the surface.
TEST_F(DialogueSurfaceTest, AContentOpenedToCloseBackShowsTheOneBeneathAgainOnItsCloseOrRequest)
{
    auto menu = Content("menu", 600, 500);
    menu->title = "Menu";
    dialogue->SetContent(menu);
    // The button arrives as Close with the border as its source, the request as OnContentFinished;
    // both lead to CloseBack. Each round ends with the menu alone on the stack, so the second
    // starts like the first.
    for (const bool byButton : {true, false}) {
        auto message = Content("message", 200, 100);
        menu->OpenSubContent(message, true);
        ASSERT_EQ(dialogue->GetCurrentContent(), message);
        EXPECT_FALSE(HeaderShown());
        Take();
        // The message is 200 by 100 and centred, so it ends at 384 + 50 = 434, and the button is
        // again pressed three pixels below, at 437.
        if (byButton)
            Click(TPoint(512, 437));
        else
            message->RequestClose();
        EXPECT_EQ(closed.closed, 0) << (byButton ? "Close" : "the request");
        EXPECT_EQ(dialogue->GetCurrentContent(), menu);
        EXPECT_EQ(dialogue->GetContents().size(), 1u);
        EXPECT_TRUE(HeaderShown()) << "the menu's title again";
        EXPECT_TRUE(CloseShown());
        // The menu's own rectangle: 512 - 300 = 212 and 384 - 250 = 134, with 600 by 500 added for
        // the far corner.
        EXPECT_EQ(dialogue->GetRect(), TRect(212, 134, 812, 634));
        // Dropping the message clears its link to the surface, although the test still holds the
        // message itself.
        EXPECT_EQ(message->GetSurface(), nullptr);
        const std::vector<std::string> lines = Take();
        // CloseBack deactivates the closing content, then places the one beneath. It does not
        // activate the menu, which was never deactivated when the message covered it.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "message deactivate"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "menu at 212,134"), lines.end());
    }
    // A sub-content opened plainly closes the whole dialogue, as does the
    // menu's own Close.
    menu->OpenSubContent(Content("plain", 200, 100));
    Click(TPoint(512, 437));
    EXPECT_EQ(closed.closed, 1);
}

// SetContent empties the stack while the content's handler is still running. The local shared
// pointer in the surface's OnMouseUp is then the last owner, and without it the handler would
// return into a destroyed object.
TEST_F(DialogueSurfaceTest, AContentThatReplacesOrClosesItselfFromItsClickRunsClean)
{
    struct Case
    {
        const char* name;
        std::function<void(DialogueSurface&, std::vector<std::string>*)> onUp;
        int closes;
        const char* current;
    };
    const Case cases[] = {
        {"replaced by another",
         [](DialogueSurface& d, std::vector<std::string>* log) {
             // The new content logs to the same list, so its "activate", "at" and "clock" entries
             // come before "a up done".
             d.SetContent(std::make_shared<FakeContent>("next", log, 100, 100));
         },
         0, "next"},
        {"emptied", [](DialogueSurface& d, std::vector<std::string>*) { d.SetContent(nullptr); }, 0, nullptr},
        {"closed and emptied",
         [](DialogueSurface& d, std::vector<std::string>*) {
             // Close leaves the stack alone, so the call after it is the one that lets the content
             // go.
             d.Close();
             d.SetContent(nullptr);
         },
         1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closed.closed = 0;
        // The cases share one surface, so it is made active again before each.
        dialogue->Activate();
        dialogue->UpdateVisibility();
        {
            // Only the surface holds the content.
            auto content = Content("a");
            // A raw pointer on purpose of ownership: the surface holds the content and the content
            // holds this handler, so a shared pointer captured here would form a cycle that keeps
            // both alive.
            DialogueSurface* surface = dialogue.get();
            std::vector<std::string>* entries = &log;
            content->onUp = [surface, entries, &c](const TPoint&) { c.onUp(*surface, entries); };
            dialogue->SetContent(content);
        }
        Take();
        Click(TPoint(400, 300));
        std::vector<std::string> entries = Take();
        // The shortest run, the emptied one, logs "a down", "a up" and "a up done".
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(entries.back(), "a up done");
        EXPECT_EQ(closed.closed, c.closes);
        if (c.current == nullptr)
            EXPECT_FALSE(dialogue->GetCurrentContent());
        else
            EXPECT_TRUE(dialogue->GetCurrentContent());
    }
}

TEST_F(DialogueSurfaceTest, ContentsKeptElsewhereNoLongerReachADroppedOrDeadSurface)
{
    auto kept = Content("kept");
    auto sub = Content("sub");
    dialogue->SetContent(kept);
    // Setting another content drops the first: its two events lose the surface's handlers, so the
    // request and the sub-content below reach nobody and the stack keeps its single entry.
    dialogue->SetContent(Content("other"));
    kept->RequestClose();
    kept->OpenSubContent(sub);
    EXPECT_EQ(closed.closed, 0);
    EXPECT_EQ(dialogue->GetContents().size(), 1u);

    dialogue->SetContent(kept);
    // The same content is now on the stack twice. Listen removes the earlier handlers before it
    // subscribes, otherwise the request below would close the surface twice and count 2.
    dialogue->PushContent(kept);
    kept->RequestClose();
    EXPECT_EQ(closed.closed, 1) << "a content pushed twice is heard once";

    border.reset();
    // The destructor drops each content still on the stack. By then the content's weak link has
    // expired, a case Drop accepts as its own, and the second entry for the same content finds
    // nothing left to remove.
    dialogue.reset();
    EXPECT_TRUE(kept->SubContentEvent.empty());
    EXPECT_TRUE(kept->FinishedEvent.empty());
    // A handler left behind would be called on the destroyed surface here; with both events empty,
    // the calls do nothing.
    kept->RequestClose();
    kept->OpenSubContent(sub);
}

TEST_F(DialogueSurfaceTest, ThePushedContentsAndTheBordersAnimationsRunOnTheSurfacesClock)
{
    // Set before the content, since SetContent reads the surface's clock at that moment and passes
    // it on as its last call to the content.
    dialogue->SetClockId(7);
    auto content = Content("a");
    dialogue->SetContent(content);
    EXPECT_EQ(Take().back(), "a clock 7");
    dialogue->PushContent(Content("b"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"b activate", "b at 312,234"})) << "a push sets no clock";
}

TEST_F(DialogueSurfaceTest, ClearingTheEventsEmptiesTheStack)
{
    dialogue->SetContent(Content("a"));
    // Empties the surface's own events first, the fixture's counter among them, and then sets an
    // empty content, which drops the stack without a sound.
    dialogue->ClearEvents();
    EXPECT_TRUE(dialogue->GetContents().empty());
    EXPECT_TRUE(dialogue->ClosedEvent.empty());
    EXPECT_TRUE(dialogue->IsOfKind(7));
    EXPECT_TRUE(dialogue->IsOfKind(1));
    EXPECT_FALSE(dialogue->IsOfKind(5));
}

// The set is looked up by a part of its name while the config loads, and exactly one match is
// accepted. The first table has no match; in the second, both names contain "pr_background".
TEST_F(DialogueSurfaceTest, BackgroundSetsOtherThanExactlyOneEndTheGame)
{
    struct Case
    {
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {"surface = {surface_items = {Items = {{name = 'plain'}}}}",
         "Can not find set which contains name pr_background"},
        {"surface = {surface_items = {Items = {{name = 'a_pr_background'}, {name = 'b_pr_background'}}}}",
         "Multiple occurences of substring pr_background found. Please give better identifier"},
    };
    for (const Case& c : cases) {
        // Written before the load, which is when the surface looks for its set; a new surface is
        // made for each table.
        AddFile("scripts/surfaces/visual_item_surface.lua", c.table);
        auto surface = std::make_shared<DialogueSurface>("gui/other/");
        EXPECT_EQ(test::FatalMessageOf([&] { surface->Load(); }), c.message);
    }
}

TEST_F(DialogueSurfaceTest, TheContainersDialogueSlotGivesItsDialogueSurface)
{
    SurfaceContainer container;
    // An empty slot is fatal in the container's lookup, before the kind of the surface is asked.
    EXPECT_EQ(test::FatalMessageOf([&] { GetDialogueSurface(container); }), "Can not locate surface by type");
    auto other = std::make_shared<VisualItemSurface>("gui/other/");
    // A plain item surface can sit in the dialogue slot; the lookup finds it, its kind does not
    // match, and the answer is empty instead of fatal.
    other->SetContainerType(ContainerSlot::kDialogue);
    container.AddSurface(other);
    EXPECT_FALSE(GetDialogueSurface(container)) << "not a dialogue surface";
    // Takes the other surface out, so that the slot's one surface is the dialogue.
    container.Clear();
    dialogue->SetContainerType(ContainerSlot::kDialogue);
    container.AddSurface(dialogue);
    EXPECT_EQ(GetDialogueSurface(container), dialogue);
}

} // namespace
} // namespace zandor_interactive
