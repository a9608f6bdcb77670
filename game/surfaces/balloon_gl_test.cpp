// The hint balloon: its layout toward the screen's middle, its hit test, its
// fades and clicks, and what it draws, read back from the offscreen frame.
#include "game/surfaces/balloon_gl_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using namespace test;
using QL50::TPoint;
using QL50::TRect;

// The anchor's side of the screen's middle picks the mirror flags. Up to 512 across and 384 down
// the body goes right and down and the arrow is mirrored; from 513 and 385 on it goes left and up.
// The third and fourth rows stand on either side of that border, so a changed comparison shows
// there first.
TEST_F(BalloonGlTest, TheBodyLiesTowardTheMiddleAndTheArrowPointsBackAtTheAnchor)
{
    struct Case
    {
        TPoint anchor;
        // The arrow's centre stands 48 across and 40 up or down from the anchor, toward the
        // middle: 600 - 48 = 552 and 500 - 40 = 460.
        TPoint arrowCentre;
        int mirror;
        // The body's centre from the anchor, before the half text height.
        int bodyX;
        int bodyY;
    };
    // A body 200 wide sits 155 to the side; above the anchor it clears the
    // arrow (40) and the bottom border (24), below it the arrow and the top
    // border (20).
    const Case cases[] = {
        {{600, 500}, {552, 460}, 0, 445, 500 - 40 - 24},
        {{100, 100}, {148, 140}, Balloon::kMirrorHorizontal | Balloon::kMirrorVertical, 255, 100 + 40 + 20},
        {{512, 384}, {560, 424}, Balloon::kMirrorHorizontal | Balloon::kMirrorVertical, 667, 384 + 40 + 20},
        {{513, 385}, {465, 345}, 0, 358, 385 - 40 - 24},
        {{900, 200}, {852, 240}, Balloon::kMirrorVertical, 745, 200 + 40 + 20},
        {{50, 700}, {98, 660}, Balloon::kMirrorHorizontal, 205, 700 - 40 - 24},
    };
    for (const char* key : {"HINT", "A LONGER HINT THAT TAKES SEVERAL LINES OF TEXT IN THE BOX"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key) + " at " + std::to_string(c.anchor.x) + "," +
                         std::to_string(c.anchor.y));
            const std::shared_ptr<Balloon> balloon = Make(c.anchor, key);
            // The half is rounded down and used on both sides, so a text 41 high gets a content 40
            // high.
            const int hh = balloon->GetTextSize().y / 2;
            // The body grows away from the anchor. For the anchor at 600, 500 the content's bottom
            // is therefore 436 whatever the text's height, and the border under it ends at 460.
            const int centreY = c.bodyY + (c.mirror & Balloon::kMirrorVertical ? hh : -hh);
            const Layout l = LayoutOf(*balloon);
            EXPECT_EQ(l.mirror, c.mirror);
            EXPECT_EQ(test::RectText(l.arrow),
                      test::RectText(TRect(c.arrowCentre.x - 15, c.arrowCentre.y - 20, c.arrowCentre.x + 15,
                                           c.arrowCentre.y + 20)));
            EXPECT_EQ(test::RectText(l.content),
                      test::RectText(TRect(c.bodyX - 100, centreY - hh, c.bodyX + 100, centreY + hh)));
            EXPECT_EQ(test::RectText(l.top), test::RectText(TRect(l.content.left, l.content.top - 20,
                                                                  l.content.right, l.content.top)));
            EXPECT_EQ(test::RectText(l.bottom),
                      test::RectText(
                          TRect(l.content.left, l.content.bottom, l.content.right, l.content.bottom + 24)));
            // 12 is half the bottom border's height of 24, as the button's offset counts from the
            // border's centre.
            const TPoint close = GetRectPivot(l.close, 0);
            EXPECT_EQ(close.x, c.bodyX + kCloseOffset.x);
            EXPECT_EQ(close.y, l.content.bottom + 12 + kCloseOffset.y);
            EXPECT_EQ(l.close.Width(), 16);
        }
    }
    // The text is measured with the balloon's font in a box 36 narrower than
    // the content: the long one wraps.
    const std::shared_ptr<Balloon> shortOne = Make({600, 500}, "HINT");
    const std::shared_ptr<Balloon> longOne =
        Make({600, 500}, "A LONGER HINT THAT TAKES SEVERAL LINES OF TEXT IN THE BOX");
    EXPECT_GT(shortOne->GetTextSize().y, 0);
    EXPECT_GT(longOne->GetTextSize().y, 2 * shortOne->GetTextSize().y);
    // 200 - 36 = 164 is the widest the wrapped text may be.
    EXPECT_LE(longOne->GetTextSize().x, 164);
    EXPECT_EQ(std::string(longOne->GetTextKey().c_str()),
              "A LONGER HINT THAT TAKES SEVERAL LINES OF TEXT IN THE BOX");
}

// Left and top edges belong to a part, right and bottom ones are the first pixels outside it. Two
// opposite corners of each part are tried, and the first three misses sit exactly on excluded
// edges.
TEST_F(BalloonGlTest, EveryPartIsHitWithItsLeftAndTopEdgesShownOrNot)
{
    const std::shared_ptr<Balloon> balloon = Make({600, 500});
    // The button has to be off, or the loop would not show that a part counts while it is not
    // drawn.
    ASSERT_FALSE(balloon->ShowsCloseButton());
    const Layout l = LayoutOf(*balloon);
    for (const TRect& part : {l.top, l.bottom, l.content, l.arrow, l.close}) {
        SCOPED_TRACE(test::RectText(part));
        EXPECT_TRUE(balloon->HitTest({part.left, part.top}));
        // For the close button this is 522, 460: one row below the border's last and left of the
        // arrow, so only the button's own rectangle can answer for it.
        EXPECT_TRUE(balloon->HitTest({part.right - 1, part.bottom - 1}));
    }
    // Right of the body, right of the arrow, below the arrow, the anchor.
    for (const TPoint& miss : {TPoint(l.content.right, l.content.top), TPoint(l.arrow.right, l.arrow.top),
                               TPoint(l.arrow.left, l.arrow.bottom), TPoint(600, 500)}) {
        SCOPED_TRACE(std::to_string(miss.x) + "," + std::to_string(miss.y));
        EXPECT_FALSE(balloon->HitTest(miss));
    }
    balloon->SetShowsArrow(false);
    EXPECT_TRUE(balloon->HitTest({l.arrow.left, l.arrow.top}));
}

// Each step lets its time pass, hides if asked and then checks, so the row with the hide sees the
// first moment of the fade-out, still at opacity 1. From there 100 of 500 ms leave 0.8 and the
// other 400 end it.
TEST_F(BalloonGlTest, ItFadesInOverHalfASecondAndOutWhenHidden)
{
    const std::shared_ptr<Balloon> balloon = Make({600, 500});
    struct Step
    {
        int ms;
        bool hide;
        ElementVisibility::Visibility visibility;
        float opacity;
    };
    // The extra second while shown proves that a finished timeline stays finished, and that the
    // fade-out counts from the hide and not from the balloon's making.
    const Step steps[] = {
        {0, false, ElementVisibility::kAppearing, 0.0f},
        {250, false, ElementVisibility::kAppearing, 0.5f},
        {250, false, ElementVisibility::kShown, 1.0f},
        {1000, false, ElementVisibility::kShown, 1.0f},
        {0, true, ElementVisibility::kDisappearing, 1.0f},
        {100, false, ElementVisibility::kDisappearing, 0.8f},
        {400, false, ElementVisibility::kHidden, 0.0f},
    };
    int at = 0;
    for (const Step& step : steps) {
        Run(*balloon, step.ms);
        at += step.ms;
        if (step.hide)
            balloon->Hide();
        SCOPED_TRACE(std::to_string(at) + " ms" + (step.hide ? " hidden" : ""));
        EXPECT_EQ(balloon->GetVisibility(), step.visibility);
        EXPECT_NEAR(balloon->GetOpacity(), step.opacity, 0.001);
    }
}

// Turning back mid-fade keeps the opacity steady by turning the progress over: 150 of 500 ms is
// 0.3, so the fade-out starts at 0.7, where one minus progress is 0.3 again. It then needs only
// another 150 ms to end.
TEST_F(BalloonGlTest, HiddenDuringItsAppearItFadesOutFromTheOpacityReached)
{
    const std::shared_ptr<Balloon> balloon = Make({600, 500});
    Run(*balloon, 150);
    ASSERT_NEAR(balloon->GetOpacity(), 0.3, 0.001);
    balloon->Hide();
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kDisappearing);
    EXPECT_NEAR(balloon->GetOpacity(), 0.3, 0.001);
    EXPECT_NEAR(balloon->GetSequencer()->GetProgress(), 0.7, 0.001);
    // 140 ms add 0.28 to the 0.7, which leaves 1 - 0.98 = 0.02; one more frame of 10 ms completes
    // the fade.
    Run(*balloon, 140);
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kDisappearing);
    EXPECT_NEAR(balloon->GetOpacity(), 0.02, 0.001);
    Run(*balloon, 10);
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kHidden);
}

// Hide has to ignore a balloon on its way out. Turned over a second time, a progress of 0.4 would
// become 0.6 and the opacity would jump from 0.6 to 0.4; for a hidden balloon 1 would become 0 and
// show it again in full.
TEST_F(BalloonGlTest, HidingAClosingOrClosedBalloonDoesNotBringItBack)
{
    const std::shared_ptr<Balloon> balloon = Make({600, 500});
    Run(*balloon, 500);
    balloon->Hide();
    Run(*balloon, 200);
    ASSERT_NEAR(balloon->GetOpacity(), 0.6, 0.001);
    balloon->Hide();
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kDisappearing);
    EXPECT_NEAR(balloon->GetOpacity(), 0.6, 0.001);
    Run(*balloon, 300);
    ASSERT_EQ(balloon->GetVisibility(), ElementVisibility::kHidden);
    balloon->Hide();
    // One more frame, so that a timeline set going again would show.
    Run(*balloon, 10);
    EXPECT_EQ(balloon->GetVisibility(), ElementVisibility::kHidden);
    EXPECT_EQ(balloon->GetOpacity(), 0.0f);
}

// The click is only taken and reported through the game window; hiding is left to the listener.
// The kept-open rule needs both the flag and a scene item in state 1, so each is also tried
// without the other.
TEST_F(BalloonGlTest, AShownBalloonTakesAClickOnItAndClosesUnlessItsSceneItemKeepsItOpen)
{
    struct Case
    {
        const char* name;
        // 490 is one 10 ms frame short of the fade, which leaves the balloon still appearing.
        int ms;       // since it was made
        bool handled; // before it
        bool onBalloon;
        bool keptOpen;
        const char* item; // the scene item, in state 1 when "held"
        // The handled flag afterwards; it stays true in the "taken above" row although the balloon
        // did nothing there.
        bool takes;
        bool closes;
    };
    const Case cases[] = {
        {"shown", 500, false, true, false, "", true, true},
        {"still appearing", 490, false, true, false, "", false, false},
        {"taken above", 500, true, true, false, "", true, false},
        {"beside it", 500, false, false, false, "", false, false},
        {"kept open by its item in state 1", 500, false, true, true, "held", true, false},
        {"kept open, its item in another state", 500, false, true, true, "other", true, true},
        {"kept open without an item", 500, false, true, true, "", true, true},
        {"not kept open, its item in state 1", 500, false, true, false, "held", true, true},
    };
    m_logic->states = {{"held", 1}, {"other", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window lives as long as the fixture, so the reports of earlier rows must go before
        // this one is counted.
        m_window.closedBalloons.clear();
        const std::shared_ptr<Balloon> balloon = Make({600, 500});
        balloon->SetKeptOpenBySceneItem(c.keptOpen);
        balloon->SetSceneItemName(c.item);
        Run(*balloon, c.ms);
        const Layout l = LayoutOf(*balloon);
        bool handled = c.handled;
        balloon->OnMouseUp(c.onBalloon ? TPoint(l.content.left + 5, l.content.top + 1) : TPoint(10, 10),
                           handled);
        EXPECT_EQ(handled, c.takes);
        // This must stop the test on a mismatch, because front() below may not run on an empty
        // list.
        ASSERT_EQ(m_window.closedBalloons.size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_EQ(m_window.closedBalloons.front(), balloon);
        }
        // The guides hide it; the click alone leaves it as it was.
        EXPECT_NE(balloon->GetVisibility(), ElementVisibility::kDisappearing);
    }
}

// RemoveSet only takes a set out of the manager and AddSet puts the same object back, so each part
// is missing alone and the message has to name it.
TEST_F(BalloonGlTest, ABalloonWithoutOneOfItsFivePartsEndsTheGame)
{
    for (const char* part : {"balloons_pr_topborder", "balloons_pr_bottomborder", "balloons_pr_middlecontent",
                             "balloons_pr_arrow", "balloons_pr_closebutton"}) {
        SCOPED_TRACE(part);
        VisualItemSet* set = m_items->GetSet(part, false);
        m_items->RemoveSet(set);
        EXPECT_EQ(test::FatalMessageOf([&] { Balloon balloon(*m_items); }),
                  std::string("Set with name '") + part + "' not found");
        // Left out, this would have the next round run with two sets missing, and the message
        // could name the earlier one.
        m_items->AddSet(set, nullptr);
    }
    // A part without a picture cannot be measured or drawn.
    VisualItemSet* arrow = m_items->GetSet("balloons_pr_arrow", false);
    m_items->RemoveSet(arrow);
    m_items->AddItem(new VisualItem("balloons_pr_arrow"));
    EXPECT_EQ(test::FatalMessageOf([&] { Balloon balloon(*m_items); }),
              "Balloon set 'balloons_pr_arrow' has no picture");
    // The set without a picture is deleted before the real one returns, so the two do not share
    // the name.
    m_items->DeleteSet(m_items->GetSet("balloons_pr_arrow", false));
    m_items->AddSet(arrow, nullptr);
}

// Each balloon in the loop runs its full 500 ms before it is drawn, so its colours come out
// unblended and can be compared exactly. The masks drop the alpha byte, which the pixels read back
// do not carry.
TEST_F(BalloonGlTest, ItDrawsItsFrameTheArrowMirroredTowardTheAnchorAndTheCloseButtonWhenAsked)
{
    struct Case
    {
        TPoint anchor;
        bool close;
        bool arrow;
    };
    const Case cases[] = {
        {{600, 500}, false, true},
        {{100, 100}, true, true},
        {{100, 100}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor.x) + (c.close ? " close" : "") + (c.arrow ? " arrow" : ""));
        const std::shared_ptr<Balloon> balloon = Make(c.anchor, "");
        balloon->SetShowsCloseButton(c.close);
        balloon->SetShowsArrow(c.arrow);
        Run(*balloon, 500);
        const Layout l = LayoutOf(*balloon);
        Frame(0x000000, [&] { balloon->Draw(); });
        const TPoint top = GetRectPivot(l.top, 0);
        const TPoint bottom = GetRectPivot(l.bottom, 0);
        const TPoint close = GetRectPivot(l.close, 0);
        EXPECT_EQ(Pixel(top.x, top.y), kTop & 0xFFFFFFu);
        // 30 left of the centre keeps clear of the close button, which starts 62 right of it.
        EXPECT_EQ(Pixel(bottom.x - 30, bottom.y), kBottom & 0xFFFFFFu);
        // The button's centre is 17 below the border's top and so inside its 24 rows; without the
        // button the border's own colour shows there.
        EXPECT_EQ(Pixel(close.x, close.y), c.close ? kClose & 0xFFFFFFu : kBottom & 0xFFFFFFu);
        // The arrow's left half is red, its right half blue: mirrored, the
        // blue half faces left.
        const bool mirrored = (l.mirror & Balloon::kMirrorHorizontal) != 0;
        const uint32_t left = Pixel(l.arrow.left + 5, l.arrow.top + 20);
        const uint32_t right = Pixel(l.arrow.right - 5, l.arrow.top + 20);
        // With the anchor at 100, 100 this point is at x 138 while the body starts at 155, so
        // without the arrow only the black background is left.
        EXPECT_EQ(left, !c.arrow ? 0u : mirrored ? 0x0000FFu : 0xFF0000u);
        // Without the arrow the body's border shows there.
        if (c.arrow) {
            EXPECT_EQ(right, mirrored ? 0xFF0000u : 0x0000FFu);
        }
    }
    // Half way in, a content tile over black is half its colour.
    const std::shared_ptr<Balloon> balloon = Make({600, 500}, "A LONGER HINT THAT TAKES LINES");
    Run(*balloon, 250);
    const Layout l = LayoutOf(*balloon);
    Frame(0x000000, [&] { balloon->Draw(); });
    const uint32_t tile = Pixel(l.content.right - 3, l.content.bottom - 3);
    // Yellow at opacity 0.5 over black gives about 128 in red and green and leaves blue at 0; the
    // tolerance allows for rounding in the blend.
    EXPECT_NEAR(int(tile >> 16), 128, 3);
    EXPECT_NEAR(int(tile >> 8 & 0xFF), 128, 3);
    EXPECT_EQ(tile & 0xFF, 0u);
}

} // namespace
} // namespace zandor_interactive
