// The border over dialogs, loaded from the sample content: its layout on the
// framed rectangle, the title, the Close and Skip buttons and its events.
#include "game/surfaces/border_surface.h"

#include "game/surfaces/frame_surfaces_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// Keeps which surface each close event carried, so a test can check both the count and the
// identity. The raw pointers are only compared.
struct ClosedCounter
{
    void OnClosed(std::shared_ptr<BasicSurface> surface) { closedBy.push_back(surface.get()); }
    void OnSkip() { ++skips; }

    std::vector<BasicSurface*> closedBy;
    int skips = 0;
};

class BorderSurfaceTest : public test::FrameSurfaceTest
{
protected:
    // The helpers below use the result without a null check, so a name passed to them must exist
    // in the loaded content.
    static VisualItemSet* Set(BorderSurface& border, const char* name)
    {
        return border.GetItemManager()->GetSet(name, false);
    }
    // Reads the picture of the set's first item, the same one the border lays out, and works for
    // disabled sets too.
    static TRect PictureRect(BorderSurface& border, const char* name)
    {
        return Set(border, name)->GetItem(0)->GetImage()->GetScreenRect();
    }
    static TVec2 Centre(BorderSurface& border, const char* name)
    {
        return Set(border, name)->GetItem(0)->GetCenter();
    }
    static TRect TextRect(BorderSurface& border, const char* name)
    {
        return Set(border, name)->GetItem(0)->GetTextRect();
    }

    // What every layout on the frame gives.
    static void ExpectLaidOutOn(BorderSurface& border, const TRect& frame)
    {
        // Names the frame in each failure, as several tests call this with different rectangles.
        SCOPED_TRACE("frame " + test::RectText(frame));
        EXPECT_EQ(border.GetFrameRect(), frame);
        // Worked out from the frame alone, so the checks do not lean on positions read from the
        // border.
        const TVec2 close(float(frame.right - (frame.right - frame.left) / 2), float(frame.bottom + 3));
        for (const char* look :
             {"border_pr_buttonclose", "border_pr_buttonclosecl", "border_pr_buttonclosehover"}) {
            // Whole pixel values of this size are exact in a float, so plain equality is enough.
            EXPECT_EQ(Centre(border, look).x, close.x) << look;
            EXPECT_EQ(Centre(border, look).y, close.y) << look;
        }
        const TVec2 background = Centre(border, "border_ef_buttonbackground");
        EXPECT_EQ(background.x, close.x) << "the background keeps its designed offset";
        // The 2 pixels come from the sample content, not from the code, which only preserves the
        // distance between the two sets.
        EXPECT_EQ(background.y, close.y + 2.0f);
        EXPECT_EQ(TextRect(border, "txtClose"), PictureRect(border, "border_pr_buttonclose"));

        const TVec2 header = Centre(border, "border_pr_header");
        // The header's centre rounds down where Close's rounds up: a frame from 100 to 401 puts
        // the header at 250 and Close at 251.
        EXPECT_EQ(header.x, float(frame.left + frame.Width() / 2));
        EXPECT_EQ(header.y, float(frame.top + 17));
        const TRect h = PictureRect(border, "border_pr_header");
        // Also a matter of the sample content. With a header 48 pixels high, the title runs from
        // 48 / 2 - 15 = 9 to 48 - 15 = 33 below its top.
        EXPECT_EQ(TextRect(border, "txtTitle"),
                  TRect(h.left, h.top + h.Height() / 2 - 15, h.right, h.bottom - 15));

        for (const char* panel : {"border_pr_skippanel", "border_pr_statuspanel"}) {
            const TRect r = PictureRect(border, panel);
            // Close's centre lies 3 below the edge and the panel starts 6 above that centre, so
            // its height does not matter.
            EXPECT_EQ(r.top, frame.bottom - 3) << panel << " starts 3 pixels above the bottom edge";
            EXPECT_EQ(r.left + r.Width() / 2, int(close.x)) << panel;
            EXPECT_FALSE(Set(border, panel)->IsEnabled()) << panel;
        }
        EXPECT_EQ(TextRect(border, "txtSkip"), PictureRect(border, "border_pr_skippanel"));
        EXPECT_EQ(TextRect(border, "txtSkipMo"), PictureRect(border, "border_pr_skippanel"));
        // A layout ends in HideSkip, so Skip is expected hidden even if it was shown before.
        EXPECT_EQ(border.GetButtons().GetButton("Skip", true)->GetVisibility(), ItemButton::kHidden);
    }
};

TEST_F(BorderSurfaceTest, TheFrameLaysItsButtonsHeaderAndPanelsOutOnTheRectangle)
{
    // An odd width shows the rounding, and the 1 by 1 frame has a half width of 0: Close lands at
    // (1, 4) and the header at (0, 17).
    const TRect frames[] = {
        TRect(100, 200, 401, 400), // 301 wide: the Close centre is at 401 - 150 = 251
        test::DialogueRect(),
        TRect(0, 0, 1, 1),
    };
    auto border = MakeBorder(frames[0]);
    // Literal numbers, so that a mistake shared by LayOut and the formula in ExpectLaidOutOn would
    // still show.
    EXPECT_EQ(Centre(*border, "border_pr_buttonclose").x, 251.0f);
    EXPECT_EQ(Centre(*border, "border_pr_buttonclose").y, 403.0f);
    ExpectLaidOutOn(*border, frames[0]);
    // The framed surface moves: everything follows its rectangle.
    for (const TRect& frame : frames) {
        // Shown again before each move; otherwise the hidden state checked afterwards could be
        // left over from loading.
        border->GetButtons().GetButton("Skip", true)->SetVisibilityImmediately(true);
        Set(*border, "border_pr_skippanel")->SetEnabled(true);
        border->OnLinkedRectChanged(frame);
        ExpectLaidOutOn(*border, frame);
    }
}

TEST_F(BorderSurfaceTest, LoadingHidesTheFramesSetsAndShowsTheCloseButtonOverItsBackground)
{
    auto border = MakeBorder(test::DialogueRect());
    EXPECT_TRUE(border->IsOfKind(0));
    EXPECT_TRUE(border->IsOfKind(1));
    // The border's own kind, which a plain surface of visual items does not answer to; 0 and 1
    // come from its bases.
    EXPECT_TRUE(border->IsOfKind(5));
    EXPECT_FALSE(border->IsOfKind(7));
    EXPECT_TRUE(border->TakesInputEverywhere());
    // A disabled set does not mean an unseen picture: the frame pieces are drawn by
    // DrawFrameAround, and the Close button is visible below although the set of its normal look
    // is disabled.
    for (const char* set : {"border_pr_bordertopleft", "border_pr_bordertop", "border_pr_header",
                            "border_pr_buttonclose", "border_pr_skippanel"})
        EXPECT_FALSE(Set(*border, set)->IsEnabled()) << set;
    EXPECT_TRUE(Set(*border, "border_ef_buttonbackground")->IsEnabled());
    std::shared_ptr<ItemButton> close = border->GetButtons().GetButton("Close", true);
    EXPECT_EQ(close->GetVisibility(), ItemButton::kVisible);
    EXPECT_EQ(close->GetLook(ItemButton::kLookSpare),
              VisualItemSetList{Set(*border, "border_ef_buttonbackground")});

    border->SetCloseButtonVisible(false);
    EXPECT_EQ(close->GetVisibility(), ItemButton::kHidden) << "at once";
    EXPECT_FALSE(Set(*border, "border_ef_buttonbackground")->IsEnabled()) << "the background goes with it";
    // LayOut refreshes the background as well, so this would catch a layout that switched it on
    // without asking the button.
    border->OnLinkedRectChanged(TRect(10, 10, 200, 200));
    EXPECT_EQ(close->GetVisibility(), ItemButton::kHidden) << "a layout leaves Close as it was";
    EXPECT_FALSE(Set(*border, "border_ef_buttonbackground")->IsEnabled());
    border->SetCloseButtonVisible(true);
    EXPECT_EQ(close->GetVisibility(), ItemButton::kVisible);
    EXPECT_TRUE(Set(*border, "border_ef_buttonbackground")->IsEnabled());
}

TEST_F(BorderSurfaceTest, AnEmptyTitleHidesTheHeaderAndTheTitle)
{
    auto border = MakeBorder(test::DialogueRect());
    struct Case
    {
        const char* title;
        bool shown;
    };
    // The title after the empty one proves that header and text come back once hidden.
    for (const Case& c : {Case{"Options", true}, Case{"", false}, Case{"Credits", true}}) {
        border->SetTitle(c.title);
        EXPECT_EQ(Set(*border, "border_pr_header")->IsEnabled(), c.shown) << c.title;
        // Enabling the set has to reach the item it currently shows.
        EXPECT_EQ(Set(*border, "border_pr_header")->GetCurrentItem()->IsEnabled(), c.shown) << c.title;
        EXPECT_EQ(Set(*border, "txtTitle")->IsEnabled(), c.shown) << c.title;
        // The empty case also checks that the text itself is replaced, not just hidden.
        EXPECT_EQ(std::string(Set(*border, "txtTitle")->GetItem(0)->GetText().c_str()), c.title);
    }
}

// The title stands where its frame's content puts it on the header,
// wherever the frame is laid out: the common frame's 9 pixels down it, the
// code lock's 9 more, on the nameplate its door draws below the frame.
TEST_F(BorderSurfaceTest, TheTitleKeepsItsContentsPlaceOnTheHeader)
{
    struct Case
    {
        const char* root;
        int drop;
    };
    // The drop is the distance from the header's top to the title's top, and differs between the
    // two contents.
    for (const Case& c : {Case{"gui/border/", 9}, Case{"gui/border_codelock/", 18}}) {
        SCOPED_TRACE(c.root);
        auto border = MakeBorder(TRect(312, 134, 712, 594), c.root);
        // The first frame repeats the one loaded with; the second differs in place and size, which
        // must not change the title's place on the header.
        for (const TRect& frame : {TRect(312, 134, 712, 594), TRect(100, 200, 401, 400)}) {
            border->OnLinkedRectChanged(frame);
            const TRect h = PictureRect(*border, "border_pr_header");
            // The title is 24 pixels high in both contents and as wide as the header.
            EXPECT_EQ(TextRect(*border, "txtTitle"),
                      TRect(h.left, h.top + c.drop, h.right, h.top + c.drop + 24))
                << test::RectText(frame);
        }
    }
}

TEST_F(BorderSurfaceTest, RepeatedRectanglesMoveTheItemsOnlyByTheirChange)
{
    auto border = MakeBorder(TRect(100, 100, 300, 300));
    const TRect corner = PictureRect(*border, "border_pr_bordertopleft");
    EXPECT_EQ(corner, TRect(100, 100, 116, 116)) << "items stand at their table place on the surface";
    // The same rectangle three times: only the first call is a change. Adding the shift of (50,
    // 20) each time would bring the corner to (250, 160).
    for (int i = 0; i < 3; ++i)
        border->SetRect(TRect(150, 120, 350, 320));
    EXPECT_EQ(PictureRect(*border, "border_pr_bordertopleft"), TRect(150, 120, 166, 136));
    // SetRect moves the surface but not the frame rectangle, so the laid-out parts stand where
    // they were loaded.
    ExpectLaidOutOn(*border, TRect(100, 100, 300, 300));
}

TEST_F(BorderSurfaceTest, CloseAndSkipClicksCloseTheBorderOrFireItsSkipEvent)
{
    auto border = MakeBorder(test::DialogueRect());
    border->Activate();
    // The handlers below keep a pointer to this object, so it must outlive the events fired here.
    ClosedCounter counter;
    Subscribe(new ParametricHandler<ClosedCounter, std::shared_ptr<BasicSurface>>(&counter,
                                                                                  &ClosedCounter::OnClosed),
              border->ClosedEvent);
    Subscribe(new SimpleHandler<ClosedCounter>(&counter, &ClosedCounter::OnSkip), border->SkipEvent);

    // A click on Close, below the frame's bottom edge.
    bool handled = false;
    border->DispatchMouseDown(TPoint(512, 537), handled);
    EXPECT_TRUE(handled);
    // The press left the flag true, and buttons ignore a release that is already handled, so it is
    // cleared for the second half of the click.
    handled = false;
    border->DispatchMouseUp(TPoint(512, 537), handled);
    EXPECT_TRUE(handled);
    // Comparing the whole list checks that exactly one event came and that it carried this border.
    EXPECT_EQ(counter.closedBy, std::vector<BasicSurface*>{border.get()});
    // The sample content plays this file for the "dialog_out" sound.
    EXPECT_EQ(Played("sounds/out.ogg"), 1);
    EXPECT_EQ(counter.skips, 0);

    // Called directly, because loading leaves the button hidden and a click could not reach it.
    border->OnSkip();
    EXPECT_EQ(counter.skips, 1);
    EXPECT_EQ(counter.closedBy.size(), 1u);
    // Hidden, Skip takes no click.
    handled = false;
    // Skip's texts are fitted to this panel's rectangle, so a point just inside its corner would
    // hit the button if it were shown.
    const TRect skip = PictureRect(*border, "border_pr_skippanel");
    border->DispatchMouseDown(TPoint(skip.left + 4, skip.top + 4), handled);
    border->DispatchMouseUp(TPoint(skip.left + 4, skip.top + 4), handled);
    EXPECT_EQ(counter.skips, 1);
}

TEST_F(BorderSurfaceTest, AMissingSetEndsTheGame)
{
    // Each set renamed in the content, its picture kept.
    const std::pair<const char*, const char*> cases[] = {
        {"border_pr_borderleft", "Frame(\"left\", 112)"},
        {"border_pr_header", "\"border_pr_header\""},
        {"txtSkipMo", "\"txtSkipMo\""},
    };
    for (const auto& [missing, written] : cases) {
        // Read afresh for each case, so that one renamed set does not carry over into the next.
        std::string table = test::ContentFile("gui/border/visual_item_surface.lua");
        const size_t at = table.find(written);
        // An assertion rather than an expectation, since replacing at npos would throw.
        ASSERT_NE(at, std::string::npos) << written;
        // True when the text starts with "Frame(": rfind from position 0 can match only there.
        const bool frame = std::string(written).rfind("Frame(", 0) == 0;
        // A frame entry holds just "left", not the set's full name, so the whole call gives way to
        // one with an unused name. Other entries hold the name itself and need only that replaced.
        table.replace(at, std::string(written).size(),
                      frame ? "Piece(\"unused\", \"frame_left.png\", 112, 0, 16, 16)" : "\"unused\"");
        // Has to be in place before Load reads the table.
        AddFile("gui/border/visual_item_surface.lua", table);
        auto border = std::make_shared<BorderSurface>("gui/border/");
        const std::string message = test::FatalMessageOf([&] { border->Load(); });
        // The message must name the set that is gone, which is what a content author needs to find
        // it.
        EXPECT_NE(message.find(missing), std::string::npos) << message;
    }
}

} // namespace
} // namespace zandor_interactive
