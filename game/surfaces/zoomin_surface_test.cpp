/*
 * Tests how a close-up works with the border surface that frames it: wiring on load, the Close
 * button on activation, repeated loading, and destruction while the frame lives on. It also covers
 * the input block of an appearing main surface. The fixture supplies the scripts the surfaces
 * load, and MakeCloseUp returns a loaded close-up whose CloseEvent feeds the shared counter.
 * Clicks go through the frame's mouse dispatch, so they exercise the real button.
 */
#include "game/surfaces/zoomin_surface.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_test_support.h"

#include "game/core/game_start.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Where the close-up lies, and the sample border's Close button below it.
const TRect kCloseUp(312, 234, 712, 534);
// Halfway between 312 and 712 across, and 3 below the bottom edge at 534.
const TPoint kClose(512, 537);

struct CloseCounter
{
    void OnClose() { ++closes; }
    int closes = 0;
};

class ZoominSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "gui/border/visual_item_surface.lua"})
            AddFile(file, test::ContentFile(file));
    }

    // A close-up under the over-surface (none: without one), loaded, with
    // its close event counted.
    std::shared_ptr<ZoominSurface> MakeCloseUp(std::shared_ptr<BasicSurface> over)
    {
        auto closeUp = std::make_shared<ZoominSurface>("scene/");
        closeUp->SetName("drawer_zoom");
        closeUp->SetRect(kCloseUp);
        // Linked before Load, because the close-up looks for its frame while loading its
        // configuration.
        if (over)
            closeUp->SetOverSurface(over);
        closeUp->Load();
        Subscribe(new SimpleHandler<CloseCounter>(&counter, &CloseCounter::OnClose), closeUp->CloseEvent);
        return closeUp;
    }

    std::shared_ptr<BorderSurface> Frame()
    {
        auto frame = std::make_shared<BorderSurface>("gui/border/");
        frame->SetRect(kCloseUp);
        return frame;
    }

    static bool CloseShown(BorderSurface& frame)
    {
        // The button is dereferenced unchecked, so the frame must already be loaded with one named
        // Close.
        return frame.GetButtons().GetButton("Close", false)->GetVisibility() != ItemButton::kHidden;
    }

    static void Click(BasicSurface& surface, const TPoint& point)
    {
        bool handled = false;
        surface.DispatchMouseDown(point, handled);
        // Cleared so that the release does not arrive marked as handled by the press.
        handled = false;
        surface.DispatchMouseUp(point, handled);
    }

    CloseCounter counter;
};

TEST_F(ZoominSurfaceTest, WithoutAFrameNothingIsWired)
{
    struct Case
    {
        const char* label;
        bool over;
    } const cases[] = {{"no over-surface", false}, {"an over-surface that is no border", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter belongs to the fixture and would otherwise carry the previous case's close
        // along.
        counter.closes = 0;
        std::shared_ptr<VisualItemSurface> over;
        if (c.over)
            over = std::make_shared<VisualItemSurface>("gui/border/");
        auto closeUp = MakeCloseUp(over);
        closeUp->Activate();
        // Fires the event a frame would fire; as this surface is no border, the close-up must not
        // have subscribed to it.
        if (over)
            FireParametric<std::shared_ptr<BasicSurface>>(over->ClosedEvent, over);
        EXPECT_EQ(counter.closes, 0);
        closeUp->FireCloseEvent();
        EXPECT_EQ(counter.closes, 1);
    }
}

TEST_F(ZoominSurfaceTest, EachPressOnTheFramesCloseFiresTheCloseEventOnce)
{
    auto frame = Frame();
    auto closeUp = MakeCloseUp(frame);
    EXPECT_TRUE(CloseShown(*frame));
    // Hidden by hand, so that only the activation can account for the button showing again.
    frame->SetCloseButtonVisible(false);
    closeUp->Activate();
    frame->Activate();
    EXPECT_TRUE(CloseShown(*frame)) << "shown again on every activation";
    // A second load replaces the subscription; if it added one, the click below would count 2
    // instead of 1.
    closeUp->LoadConfig(); // loaded again: still one handler
    Click(*frame, kClose);
    EXPECT_EQ(counter.closes, 1);
    // The frame is shown and activated again before the second press, which must raise the total
    // by exactly one.
    frame->SetVisible(true);
    frame->Activate();
    Click(*frame, kClose);
    EXPECT_EQ(counter.closes, 2);
}

TEST_F(ZoominSurfaceTest, AFrameThatOutlivesItsCloseUpNoLongerCallsIt)
{
    auto frame = Frame();
    auto closeUp = MakeCloseUp(frame);
    // Destroys the close-up while the test still holds the frame, so its destructor has to
    // unsubscribe.
    closeUp.reset();
    frame->OnClose();
    EXPECT_EQ(counter.closes, 0);
}

TEST_F(ZoominSurfaceTest, ActivatingLetsAnAppearingMainSurfaceTakeInput)
{
    struct Case
    {
        ElementVisibility::Visibility status;
        bool blockedAfter;
    } const cases[] = {
        {ElementVisibility::kAppearing, false},
        {ElementVisibility::kShown, true},
    };
    // No frame is needed, since lifting the input block does not depend on one.
    auto closeUp = MakeCloseUp(nullptr);
    auto main = std::make_shared<BasicSurface>("main/");
    main->SetContainerType(ContainerSlot::kMain);
    // Activate asks the game window for its main surface, so the surface has to be in the window's
    // container.
    m_window->container.AddSurface(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        main->SetVisibleStatus(c.status);
        // Blocked anew in each pass, so an unblocked result can only come from the activation.
        main->SetInputBlocked(true);
        closeUp->Activate();
        EXPECT_EQ(main->IsInputBlocked(), c.blockedAfter);
        // Ends the activation, so that the next case starts from an inactive close-up.
        closeUp->Deactivate();
    }
}

} // namespace
} // namespace zandor_interactive
