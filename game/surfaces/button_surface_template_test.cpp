// A surface with buttons: its buttons take presses before its own items and
// share mouse moves with them.
#include "game/surfaces/button_surface_template.h"

#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// A button picture "ok" lies over the hoverable, clickable box "box"; "far"
// is a box of its own.
constexpr const char* kScript = R"lua(surface = {
    surface_items = {Items = {
        {name = "box", selectable = true, hit_test_region = {x = 0, y = 0, width = 40, height = 40}},
        {name = "far", selectable = true, hit_test_region = {x = 60, y = 0, width = 20, height = 20}},
        {name = "ok", hit_test_region = {x = 10, y = 10, width = 20, height = 20}},
    }},
    activity_stack = {{item = "box", activityType = 3}, {item = "far", activityType = 3}},
})lua";

// Notes how the surface's own handlers are called.
class NotingSurface : public VisualItemSurface
{
public:
    explicit NotingSurface(const QL50::str& root) : VisualItemSurface(root) {}
    void OnMouseDown(const TPoint& point, bool& handled) override
    {
        // Noted on entry, before the base runs, so the flag shows what the buttons or an earlier
        // taker did and the set calls follow in order.
        calls.push_back(std::string("down") + (handled ? " handled" : ""));
        VisualItemSurface::OnMouseDown(point, handled);
    }
    void OnMouseUp(const TPoint& point, bool& handled) override
    {
        calls.push_back(std::string("up") + (handled ? " handled" : ""));
        VisualItemSurface::OnMouseUp(point, handled);
    }
    void OnMouseMove(const TPoint& point, bool& handled) override
    {
        calls.push_back(std::string("move") + (handled ? " handled" : ""));
        VisualItemSurface::OnMouseMove(point, handled);
    }
    void OnSetPressed(VisualItemSet* set) override
    {
        // The hook only takes notes and does not call the base.
        calls.push_back(std::string("press ") + set->GetName().c_str());
    }
    void OnSetReleased(VisualItemSet* set) override
    {
        calls.push_back(std::string("release ") + set->GetName().c_str());
    }
    void OnSetEntered(VisualItemSet* set) override
    {
        calls.push_back(std::string("enter ") + set->GetName().c_str());
    }

    // Public so that the fixture's click handler writes into the same list, which gives one order
    // across button and surface.
    std::vector<std::string> calls;
};

using ButtonSurface = ButtonSurfaceTemplate<NotingSurface>;

class ButtonSurfaceTest : public test::SurfaceTest
{
protected:
    void SetUp() override
    {
        test::SurfaceTest::SetUp();
        // The script must be there before Load below reads it.
        AddFile("scripts/surfaces/visual_item_surface.lua", kScript);
        surface = std::make_shared<ButtonSurface>("dev/buttons/");
        // With its corner at (0, 0), the regions in the script are screen coordinates as they
        // stand.
        surface->SetRect(QL50::TRect(0, 0, 200, 200));
        surface->Load();
        surface->Activate();
        // Added after Load, because the button is built from the sets in the loaded item manager.
        button = surface->GetButtons().AddTextButton(
            "ok", true, *surface->GetItemManager(), "ok", "", "", "", "", "",
            new ParametricHandler<ButtonSurfaceTest, const std::shared_ptr<ItemButton>&>(
                this, &ButtonSurfaceTest::OnClicked),
            "");
    }
    void TearDown() override
    {
        // Button and surface go before the base takes down what they were set up on.
        button.reset();
        surface.reset();
        test::SurfaceTest::TearDown();
    }

    void OnClicked(const std::shared_ptr<ItemButton>&) { surface->calls.push_back("clicked"); }

    std::vector<std::string> Calls()
    {
        // Swapping empties the surface's list, so each case compares only its own calls.
        std::vector<std::string> taken;
        taken.swap(surface->calls);
        return taken;
    }

    std::shared_ptr<ButtonSurface> surface;
    std::shared_ptr<ItemButton> button;
};

TEST_F(ButtonSurfaceTest, ButtonsTakePressesBeforeTheSurfacesItems)
{
    struct Case
    {
        const char* name;
        TPoint point;
        bool handledBefore;
        bool locked;
        bool handledAfter;
        std::vector<std::string> calls;
    };
    // The point (20, 20) lies in both "ok" and "box". Unlocked, the button takes the press, so the
    // surface sees it handled and "box" stays silent; the click is noted before "up handled", as
    // buttons go first. Locked, the press falls through to "box", which takes it, so the flag
    // still ends true.
    const Case cases[] = {
        {"a press on the button",
         TPoint(20, 20),
         false,
         false,
         true,
         {"down handled", "clicked", "up handled"}},
        {"a press taken before", TPoint(20, 20), true, false, true, {"down handled", "up handled"}},
        {"a locked container", TPoint(20, 20), false, true, true, {"down", "press box", "up", "release box"}},
        {"a press beside the button",
         TPoint(70, 10),
         false,
         false,
         true,
         {"down", "press far", "up", "release far"}},
        {"a press on nothing", TPoint(150, 150), false, false, false, {"down", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, so the locked one does not affect those after it.
        surface->GetButtons().locked = c.locked;
        bool down = c.handledBefore;
        surface->OnMouseDown(c.point, down);
        EXPECT_EQ(down, c.handledAfter);
        // Starts from the case's own flag, not from the press's result, which would keep the
        // button from seeing the release.
        bool up = c.handledBefore;
        surface->OnMouseUp(c.point, up);
        EXPECT_EQ(up, c.handledAfter);
        EXPECT_EQ(Calls(), c.calls);
        // No move is sent, so the button must end neither pressed nor hovered.
        EXPECT_EQ(button->GetState(), ItemButton::kNormal);
    }
}

TEST_F(ButtonSurfaceTest, AMoveOverAButtonLightsTheButtonAndTheSetBeneathAlike)
{
    bool handled = false;
    surface->OnMouseMove(TPoint(20, 20), handled);
    EXPECT_FALSE(handled) << "hovering a button hides the move from nobody";
    EXPECT_EQ(button->GetState(), ItemButton::kHover);
    // The surface gets the move unhandled, and so "box" beneath the button is entered too.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"move", "enter box"}));

    handled = true;
    surface->OnMouseMove(TPoint(150, 150), handled);
    // The point is off the button, yet its hover stays: the template passes a handled move to the
    // surface only.
    EXPECT_EQ(button->GetState(), ItemButton::kHover) << "a move taken before reaches no button";
    EXPECT_EQ(Calls(), std::vector<std::string>{"move handled"});
}

TEST_F(ButtonSurfaceTest, TheTemplateKeepsTheSurfacesKind)
{
    // The template adds no kind of its own, so the answer comes from VisualItemSurface; 5 is the
    // border's.
    EXPECT_TRUE(surface->IsOfKind(1));
    EXPECT_FALSE(surface->IsOfKind(5));
}

} // namespace
} // namespace zandor_interactive
