/*
 * Exercises filing children under layers and switching between them on a window with three layers,
 * then on a button built by a script. Each test starts with layer 0 current. The layer selected
 * when a child is made decides where it is filed, so the order of SetLayer and Child calls is what
 * the tests vary.
 */
#include "core/widgets/layered_window.h"

#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class LayeredWindowTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        layered = new TLayeredWindow(3);
        screen->AddChild(layered, true);
    }

    // Files the new window under whichever layer is current at the time of the call.
    TWindow* Child(const char* name)
    {
        auto* child = new TWindow();
        child->SetName(str(name));
        layered->AddChild(child, true);
        return child;
    }

    static bool Visible(const TWindow* w) { return w->HasFlags(TWindow::kVisible); }

    TLayeredWindow* layered = nullptr;
};

TEST_F(LayeredWindowTest, SelectingALayerShowsOnlyItsChildren)
{
    TWindow* a = Child("a");
    layered->SetLayer(1);
    TWindow* b = Child("b");
    // While -1 is selected, the next child joins all three layers, which is why it shows under
    // both 1 and 0 below.
    layered->SetLayer(-1);
    TWindow* all = Child("all");
    layered->SetLayer(1);
    EXPECT_FALSE(Visible(a));
    EXPECT_TRUE(Visible(b));
    EXPECT_TRUE(Visible(all));
    layered->SetLayer(0);
    EXPECT_TRUE(Visible(a));
    EXPECT_FALSE(Visible(b));
    EXPECT_TRUE(Visible(all));
    EXPECT_TRUE(layered->IsInLayer(all, 2));
}

TEST_F(LayeredWindowTest, FilingAChildChangesNoFlagUntilTheLayerChanges)
{
    // Going to 0 and back leaves layer 1 current, so the next child is filed there and the switch
    // to 0 hides it.
    layered->SetLayer(1);
    layered->SetLayer(0);
    layered->SetLayer(1);
    TWindow* late = Child("late");
    layered->SetLayer(0);
    EXPECT_FALSE(Visible(late));
    // Filed under layer 2 while layer 0 is shown: visible until the change.
    layered->SetLayer(2);
    TWindow* shown = Child("shown");
    // Layer 2 is current already, so this call returns at once and the child keeps the visible
    // flag it was created with.
    layered->SetLayer(2);
    EXPECT_TRUE(Visible(shown));
}

TEST_F(LayeredWindowTest, SelectingTheCurrentLayerChangesNothing)
{
    // Clears the redraw pending from setup, so that a later request could come just from SetLayer.
    manager->Draw();
    ASSERT_FALSE(manager->NeedsRedraw());
    layered->SetLayer(0);
    EXPECT_FALSE(manager->NeedsRedraw());
}

TEST_F(LayeredWindowTest, RemovingAChildTakesItOutOfEveryLayer)
{
    layered->SetLayer(-1);
    TWindow* child = Child("c");
    EXPECT_TRUE(layered->RemoveChild(child));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FALSE(layered->IsInLayer(child, i));
    }
    // After removal the window no longer belongs to the parent, so the test deletes it.
    delete child;
    auto* stranger = new TWindow();
    EXPECT_FALSE(layered->RemoveChild(stranger));
    delete stranger;
}

TEST_F(LayeredWindowTest, ALayerItDoesNotHaveIsRefused)
{
    TWindow* a = Child("a");
    // With layers 0 to 2, 3 is the first number past the end, and -2 lies just below the -1 that
    // selects every layer.
    for (int layer : {3, 100, -2}) {
        layered->SetLayer(layer);
        EXPECT_EQ(layered->GetLayer(), 0) << layer;
    }
    EXPECT_TRUE(Visible(a));
    EXPECT_TRUE(Logged("has no layer 3"));
}

TEST_F(LayeredWindowTest, ScriptsSelectLayersOfTheWindowTheyDescribe)
{
    AddTexture("a.png", 10, 10);
    AddTexture("b.png", 10, 10);
    StartDialog("MakeDialog { Button { name = 'b', x = 0, y = 0,\n"
                "  SelectLayer(1), Bitmap { name = 'extra', image = 'b.png' } } }");
    TLayerSelector* button = AsLayered(Find("b"));
    ASSERT_NE(button, nullptr);
    // IsInLayer is not part of TLayerSelector, so the test needs the concrete template type.
    auto* layers = dynamic_cast<TLayered<TButtonInterface>*>(Find("b"));
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->IsInLayer(Find("extra"), 1));
    EXPECT_FALSE(layers->IsInLayer(Find("extra"), 0));
}

} // namespace
