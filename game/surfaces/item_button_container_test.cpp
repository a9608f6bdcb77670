// How a button container finds its buttons and routes the mouse to them, and
// that a click's handler may tear down the container and everything around it.
#include "game/surfaces/item_button_container.h"

#include "game/surfaces/item_button_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Records clicks by button name and can run a test's own action from inside the Clicked event,
// which is where tearing things down is hardest on the code.
class ItemButtonContainerBehaviour : public test::ItemButtonTest
{
public:
    void OnClick(const std::shared_ptr<ItemButton>& button)
    {
        // The name is copied before the action runs, so the click stays on record whatever the
        // action destroys.
        clicks.push_back(button->GetName().c_str());
        if (action)
            action();
    }

protected:
    // A button hit inside the rectangle, clicks reported to the fixture.
    std::shared_ptr<ItemButton> Add(const char* name, const TRect& hit)
    {
        VisualItemSet* set = AddSet((std::string("b_pr_") + name).c_str(), hit);
        // The empty lists make every look fall back to the one set, and the null hit-test set
        // makes that same set the area that takes the mouse.
        return m_container->AddButton(
            name, true, {set}, {}, {}, {}, {}, nullptr, "",
            new ParametricHandler<ItemButtonContainerBehaviour, const std::shared_ptr<ItemButton>&>(
                this, &ItemButtonContainerBehaviour::OnClick));
    }

    std::vector<std::string> clicks;
    std::function<void()> action;
};

TEST_F(ItemButtonContainerBehaviour, NamesMatchWhateverTheirLetterCase)
{
    auto ok = Add("ok", TRect(0, 0, 10, 10));
    EXPECT_EQ(m_container->GetButton("OK", false), ok);
    EXPECT_EQ(m_container->GetButton("Ok", true), ok);
    EXPECT_EQ(m_container->GetButton("cancel", false), nullptr);
    // A fatal error arrives as an exception in these tests, so its message can be compared;
    // reaching ADD_FAILURE means that nothing was raised.
    try {
        Add("OK", TRect(0, 0, 10, 10));
        ADD_FAILURE() << "a second OK was taken";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Button with name OK already exists");
    }
    // Still one: the refused button was built but never pushed.
    EXPECT_EQ(m_container->GetButtons().size(), 1u);
    try {
        m_container->GetButton("cancel", true);
        ADD_FAILURE() << "a missing button was not fatal";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Unable to find button with name 'cancel'");
    }
}

TEST_F(ItemButtonContainerBehaviour, RemovingAnUnknownNameChangesNothing)
{
    Add("ok", TRect(0, 0, 10, 10));
    EXPECT_FALSE(m_container->RemoveButton("cancel"));
    EXPECT_EQ(m_container->GetButtons().size(), 1u);
    // Removal ignores letter case too: the button was added as "ok".
    EXPECT_TRUE(m_container->RemoveButton("OK"));
    EXPECT_TRUE(m_container->GetButtons().empty());
}

TEST_F(ItemButtonContainerBehaviour, OverlappingButtonsTakePressesFirstAddedAndReportMovesLastAdded)
{
    auto first = Add("first", TRect(0, 0, 100, 100));
    auto second = Add("second", TRect(50, 50, 150, 150));
    // The rectangles share the square from 50 to 100 on both axes, so this point lies in both.
    const TPoint both(75, 75);
    EXPECT_EQ(m_container->OnMouseMove(both), second);
    EXPECT_EQ(first->GetState(), ItemButton::kHover) << "every button hears the move";
    EXPECT_EQ(second->GetState(), ItemButton::kHover);
    EXPECT_EQ(m_container->OnMouseDown(both), first);
    EXPECT_EQ(first->GetState(), ItemButton::kPressed);
    EXPECT_EQ(second->GetState(), ItemButton::kHover) << "the later button was not asked";
    // Outside both rectangles, so no button is reported.
    EXPECT_EQ(m_container->OnMouseMove(TPoint(500, 500)), nullptr);
}

TEST_F(ItemButtonContainerBehaviour, AClickLeavesLaterButtonsAsTheyWere)
{
    auto first = Add("first", TRect(0, 0, 100, 100));
    auto second = Add("second", TRect(50, 50, 150, 150));
    m_container->OnMouseMove(TPoint(75, 75));
    m_container->OnMouseDown(TPoint(75, 75));
    EXPECT_EQ(m_container->OnMouseUp(TPoint(75, 75)), first);
    EXPECT_EQ(clicks, std::vector<std::string>{"first"});
    EXPECT_EQ(first->GetState(), ItemButton::kNormal);
    // The walk ended at the first button's click, so the second never heard the release and keeps
    // its hover.
    EXPECT_EQ(second->GetState(), ItemButton::kHover);
}

TEST_F(ItemButtonContainerBehaviour, ALockedContainerAnswersNothingAndChangesNoButton)
{
    auto ok = Add("ok", TRect(0, 0, 100, 100));
    m_container->locked = true;
    EXPECT_EQ(m_container->OnMouseMove(TPoint(5, 5)), nullptr);
    EXPECT_EQ(m_container->OnMouseDown(TPoint(5, 5)), nullptr);
    EXPECT_EQ(ok->GetState(), ItemButton::kNormal);
    m_container->locked = false;
    // The press gets through while unlocked and the lock falls before the release, so the button
    // must stay pressed without a click.
    m_container->OnMouseDown(TPoint(5, 5));
    m_container->locked = true;
    EXPECT_EQ(m_container->OnMouseUp(TPoint(5, 5)), nullptr);
    EXPECT_EQ(ok->GetState(), ItemButton::kPressed);
    EXPECT_TRUE(clicks.empty());
}

// A click's handler that pulls the ground from under the click: the walk
// and the button must touch nothing that went away (the sanitizers watch).
TEST_F(ItemButtonContainerBehaviour, AClickHandlerMayTearDownTheButtonTheContainerAndTheItems)
{
    struct Case
    {
        const char* name;
        std::function<void()> tearDown;
    };
    // The first two cases leave the items alive, so the dying button has to take its hook out of a
    // living event. In the last two the items go while the walk still holds the buttons, so the
    // destructor must find the hook expired and leave the event alone.
    const std::vector<Case> cases = {
        {"removes its button", [this] { m_container->RemoveButton("ok"); }},
        {"clears the container", [this] { m_container->Clear(); }},
        {"destroys the container and the items",
         [this] {
             m_container.reset();
             m_items.reset();
         }},
        {"destroys the items, then the container",
         [this] {
             m_items.reset();
             m_container.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new pair, since the one before may have destroyed its own. The
        // container is replaced first, so buttons left in the old one are destroyed while their
        // items still exist.
        m_container = std::make_unique<ItemButtonContainer>();
        m_items = std::make_unique<VisualItemManager>();
        clicks.clear();
        Add("ok", TRect(0, 0, 100, 100));
        // Covers the same point as "ok", so the walk has another button left in its list when the
        // handler strikes.
        Add("later", TRect(0, 0, 100, 100));
        action = c.tearDown;
        // Not used again after OnMouseUp, since the container may be destroyed during that call.
        ItemButtonContainer* container = m_container.get();
        container->OnMouseDown(TPoint(5, 5));
        std::shared_ptr<ItemButton> clicked = container->OnMouseUp(TPoint(5, 5));
        ASSERT_NE(clicked, nullptr);
        EXPECT_EQ(clicked->GetName(), "ok");
        // The state was kPressed while the handler ran, so kNormal shows that the button outlived
        // the teardown and finished its release.
        EXPECT_EQ(clicked->GetState(), ItemButton::kNormal);
        EXPECT_EQ(clicks, std::vector<std::string>{"ok"});
        action = nullptr;
        // Drops the last reference, so the button's destructor runs here, inside the case, with
        // the items either alive or gone.
        clicked.reset();
    }
}

} // namespace
} // namespace zandor_interactive
