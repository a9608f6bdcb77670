// How an item button answers the mouse, fades and reports clicks.
#include "game/surfaces/item_button.h"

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

// Writes down every click it hears and runs the test's action on it.
struct ClickRecorder
{
    // The name is copied into the record before the action runs, so the click stays on record
    // whatever the action does to the button, even removing it from its container.
    void OnClick(const std::shared_ptr<ItemButton>& button)
    {
        clicks.push_back(button->GetName().c_str());
        if (action)
            action(button);
    }
    // The handler points back at this recorder, so the recorder must outlive every button that can
    // still click.
    GeneralSubscriber* Handler()
    {
        return new ParametricHandler<ClickRecorder, const std::shared_ptr<ItemButton>&>(
            this, &ClickRecorder::OnClick);
    }

    std::vector<std::string> clicks;
    // Left empty, clicks are only recorded.
    std::function<void(const std::shared_ptr<ItemButton>&)> action;
};

class ItemButtonBehaviour : public test::ItemButtonTest
{
protected:
    // Pressed, hover, disabled and extra lists stay empty, so only the normal set is given. The
    // default sound name is a key of the action sounds in the test database. The set is added to
    // m_items under the fixed name "b_pr_ok", so a test that needs several buttons swaps in a new
    // manager between them.
    std::shared_ptr<ItemButton> MakeButton(const char* hoverSound = "hover")
    {
        VisualItemSet* normal = AddSet("b_pr_ok", TRect(100, 100, 200, 150));
        return ItemButton::CreateFromSets("ok", true, {normal}, {}, {}, {}, {}, nullptr, hoverSound,
                                          m_clicks.Handler());
    }

    ClickRecorder m_clicks;
};

// kOn and kOn2 both lie inside the rectangle MakeButton gives its set, and kOff lies outside it.
// Two inside points let a test move the mouse without leaving the button.
const TPoint kOn(150, 120);
const TPoint kOn2(160, 130);
const TPoint kOff(300, 300);

enum class Act
{
    kDown,
    kUp,
    kMove
};

struct Step
{
    Act act;
    TPoint point;
};

struct StateCase
{
    const char* name;
    std::vector<Step> steps;
    // The expected state as a plain number: in the table below a button ends at 1 when at rest, 2
    // while held and 3 while hovered.
    int state;
    int clicks;
    int clickSounds;
    int hoverSounds;
};

TEST_F(ItemButtonBehaviour, MouseSequencesEndInTheRightStateWithTheRightClicksAndSounds)
{
    // A click needs a press and a release on the button with no leaving in between. In "press,
    // leave, come back, release" the move to kOff drops the press, the return only hovers and
    // plays the one hover sound, and the release then finds no press: state 1, no click, no click
    // sound.
    const std::vector<StateCase> cases = {
        {"press, move off, release outside",
         {{Act::kDown, kOn}, {Act::kMove, kOff}, {Act::kUp, kOff}},
         1,
         0,
         0,
         0},
        {"press, release outside", {{Act::kDown, kOn}, {Act::kUp, kOff}}, 1, 0, 0, 0},
        {"press and release on it", {{Act::kDown, kOn}, {Act::kUp, kOn2}}, 1, 1, 1, 0},
        {"pressed stays pressed while moving on it", {{Act::kDown, kOn}, {Act::kMove, kOn2}}, 2, 0, 0, 0},
        {"press, move within, release", {{Act::kDown, kOn}, {Act::kMove, kOn2}, {Act::kUp, kOn}}, 1, 1, 1, 0},
        {"hover sound once over repeated moves",
         {{Act::kMove, kOn}, {Act::kMove, kOn2}, {Act::kMove, kOn}},
         3,
         0,
         0,
         1},
        {"release over a hovered, unpressed button", {{Act::kMove, kOn}, {Act::kUp, kOn}}, 1, 0, 0, 1},
        {"press, leave, come back, release",
         {{Act::kDown, kOn}, {Act::kMove, kOff}, {Act::kMove, kOn}, {Act::kUp, kOn}},
         1,
         0,
         0,
         1},
        {"hover, leave, hover again", {{Act::kMove, kOn}, {Act::kMove, kOff}, {Act::kMove, kOn}}, 3, 0, 0, 2},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sounds, clicks and sets would otherwise carry over and spoil the next case's counts. The
        // previous button is local to the loop body, so it is gone before its manager is replaced.
        engine->playbacks.clear();
        m_clicks.clicks.clear();
        m_items = std::make_unique<VisualItemManager>();
        std::shared_ptr<ItemButton> button = MakeButton();
        // The answers of the mouse calls are ignored here; the next test checks them.
        for (const Step& step : c.steps) {
            if (step.act == Act::kDown)
                button->OnMouseDown(step.point);
            else if (step.act == Act::kUp)
                button->OnMouseUp(step.point);
            else
                button->OnMouseMove(step.point);
        }
        EXPECT_EQ(button->GetState(), c.state);
        EXPECT_EQ(int(m_clicks.clicks.size()), c.clicks);
        EXPECT_EQ(PlayedCount("sounds/button_click.ogg"), c.clickSounds);
        EXPECT_EQ(PlayedCount("sounds/hover.ogg"), c.hoverSounds);
    }
}

TEST_F(ItemButtonBehaviour, AnswersTellWhetherThePressClickAndPointWereTaken)
{
    // One button goes through all the steps, so each answer also depends on the state the step
    // before left behind.
    std::shared_ptr<ItemButton> button = MakeButton();
    EXPECT_FALSE(button->OnMouseDown(kOff));
    EXPECT_TRUE(button->OnMouseDown(kOn));
    EXPECT_TRUE(button->OnMouseMove(kOn2));
    EXPECT_FALSE(button->OnMouseUp(kOff)) << "a release off the button clicks nothing";
    // The release off the button must have ended the first press, or this second one would not
    // start a new click.
    EXPECT_TRUE(button->OnMouseDown(kOn));
    EXPECT_TRUE(button->OnMouseUp(kOn));
    EXPECT_FALSE(button->OnMouseMove(kOff));
}

TEST_F(ItemButtonBehaviour, AnEmptyHoverSoundPlaysNothing)
{
    std::shared_ptr<ItemButton> button = MakeButton("");
    button->OnMouseMove(kOn);
    // The state still changes without a sound, so the silence below is not just a missed hover.
    EXPECT_EQ(button->GetState(), ItemButton::kHover);
    EXPECT_TRUE(engine->playbacks.empty());
}

// Covers a handler that removes the very button whose click is being delivered. The button has to
// survive until the click is over, and no longer than that.
TEST_F(ItemButtonBehaviour, TheClickComesBeforeItsSoundAndItsHandlerFindsTheButtonAliveAfterRemovingIt)
{
    std::weak_ptr<ItemButton> watched;
    // Starts at -1 so that the 0 expected later proves that the handler ran and heard no click
    // sound yet.
    int soundsDuringClick = -1;
    bool aliveAfterRemoval = false;
    // The action refers to locals of this test, so no click may come after the test body ends.
    m_clicks.action = [&](const std::shared_ptr<ItemButton>& button) {
        soundsDuringClick = PlayedCount("sounds/button_click.ogg");
        EXPECT_TRUE(m_container->RemoveButton("ok"));
        aliveAfterRemoval = !watched.expired() && button->GetName() == "ok";
    };
    VisualItemSet* normal = AddSet("b_pr_ok", TRect(100, 100, 200, 150));
    std::shared_ptr<ItemButton> added =
        m_container->AddButton("ok", true, {normal}, {}, {}, {}, {}, nullptr, "", m_clicks.Handler());
    // Only a weak reference is kept. With the strong one still held, the button would outlive its
    // removal in any case and the check inside the handler would prove nothing.
    watched = added;
    added.reset();

    m_container->OnMouseDown(kOn);
    // The returned pointer holds the button after the container has let it go, which is why it is
    // dropped before the last check.
    std::shared_ptr<ItemButton> clicked = m_container->OnMouseUp(kOn);
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->GetName(), "ok");
    EXPECT_EQ(soundsDuringClick, 0);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_EQ(PlayedCount("sounds/button_click.ogg"), 1);
    clicked.reset();
    EXPECT_TRUE(watched.expired()) << "the click released the button once it was over";
}

TEST_F(ItemButtonBehaviour, DisablingReturnsToNormalAndShutsOutTheMouseUntilEnabled)
{
    std::shared_ptr<ItemButton> button = MakeButton();
    // Hovering first gives disabling a state to undo.
    button->OnMouseMove(kOn);
    ASSERT_EQ(button->GetState(), ItemButton::kHover);
    button->SetEnabled(false);
    EXPECT_EQ(button->GetState(), ItemButton::kNormal);
    EXPECT_FALSE(button->OnMouseDown(kOn));
    EXPECT_FALSE(button->OnMouseMove(kOn));
    EXPECT_EQ(button->GetState(), ItemButton::kNormal);
    button->SetEnabled(true);
    // The earlier hover is not restored, although the mouse last stood on the button; the next
    // mouse call decides the state anew.
    EXPECT_EQ(button->GetState(), ItemButton::kNormal);
    EXPECT_TRUE(button->OnMouseDown(kOn));
}

TEST_F(ItemButtonBehaviour, AFadeOutStartedAtThirtyPercentOfAFadeInStartsThereAndEndsAfter150ms)
{
    std::shared_ptr<ItemButton> button = MakeButton();
    button->SetVisibilityImmediately(false);
    EXPECT_FLOAT_EQ(button->GetVisibilityAlpha(), 0.0f);
    button->SetVisibility(true);
    // Ten frames of 15 ms make 150 ms, and 150 / 500 = 0.3.
    RenderFrames(*button, 10); // 150 of 500 ms
    ASSERT_EQ(button->GetVisibility(), ItemButton::kAppearing);
    const float reached = button->GetVisibilityAlpha();
    // Timelines count whole milliseconds; a millisecond either way.
    EXPECT_NEAR(reached, 0.3f, 0.0025f);

    button->SetVisibility(false);
    EXPECT_EQ(button->GetVisibility(), ItemButton::kDisappearing);
    EXPECT_NEAR(button->GetVisibilityAlpha(), reached, 0.0025f) << "the fade turns back where it stood";
    // Nine frames take 135 ms off the 150 ms left, so the alpha falls by 135 / 500 = 0.27, from
    // 0.3 to 0.03.
    RenderFrames(*button, 9);
    EXPECT_NEAR(button->GetVisibilityAlpha(), 0.03f, 0.0025f);
    // One millisecond longer than the other frames: 135 + 16 = 151 ms, past the end at 150 even if
    // the timeline lost a millisecond to rounding.
    RenderFrames(*button, 1, 16);
    EXPECT_EQ(button->GetVisibility(), ItemButton::kHidden);
    EXPECT_FLOAT_EQ(button->GetVisibilityAlpha(), 0.0f);
}

TEST_F(ItemButtonBehaviour, OnlyAFullyVisibleButtonTakesTheMouse)
{
    std::shared_ptr<ItemButton> button = MakeButton();
    button->SetVisibilityImmediately(false);
    EXPECT_FALSE(button->OnMouseDown(kOn));
    button->SetVisibility(true);
    RenderFrames(*button, 10);
    EXPECT_FALSE(button->OnMouseDown(kOn)) << "appearing";
    EXPECT_FALSE(button->OnMouseMove(kOn));
    // Another 450 ms brings the total to 600, well past the 500 ms of the fade.
    RenderFrames(*button, 30);
    ASSERT_EQ(button->GetVisibility(), ItemButton::kVisible);
    EXPECT_TRUE(button->OnMouseDown(kOn));
    EXPECT_TRUE(button->OnMouseUp(kOn));
    EXPECT_EQ(m_clicks.clicks.size(), 1u);
}

TEST_F(ItemButtonBehaviour, ShowingAtOnceStopsAFadeWithoutItsEnd)
{
    std::shared_ptr<ItemButton> button = MakeButton();
    button->SetVisibility(false);
    // 75 ms in, the fade out is still under way when it is cut short.
    RenderFrames(*button, 5);
    button->SetVisibilityImmediately(true);
    EXPECT_EQ(button->GetVisibility(), ItemButton::kVisible);
    // 600 ms is longer than a whole fade, so one that was still running would have hidden the
    // button by now.
    RenderFrames(*button, 40);
    EXPECT_EQ(button->GetVisibility(), ItemButton::kVisible) << "the paused fade never finishes";
}

TEST_F(ItemButtonBehaviour, EmptyPressedHoverAndDisabledNamesUseTheNormalSetAndTheTextJoinsEveryLook)
{
    VisualItemSet* normal = AddSet("b_pr_ok", TRect(100, 100, 200, 150));
    VisualItemSet* text = AddSet("b_txt_ok", TRect(0, 0, 10, 10));
    VisualItemSet* effect = AddSet("b_ef_okbg", TRect(0, 0, 10, 10));
    std::shared_ptr<ItemButton> button = ItemButton::CreateFromSetNames(
        *m_items, "ok", true, "b_pr_ok", "", "", "", "b_ef_okbg", "", nullptr, "b_txt_ok");
    // The loop relies on the look constants from kLookNormal to kLookDisabled being consecutive.
    // The list comparison also fixes the order: the normal set first, then the text.
    for (int kind = ItemButton::kLookNormal; kind <= ItemButton::kLookDisabled; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(button->GetLook(kind), (VisualItemSetList{normal, text}));
    }
    // The extra look gets no text and its set stays enabled, unlike the sets of the other looks.
    EXPECT_EQ(button->GetLook(ItemButton::kLookExtra), VisualItemSetList{effect});
    EXPECT_TRUE(button->GetLook(ItemButton::kLookSpare).empty());
    EXPECT_EQ(button->GetHitTestSet(), normal);
    EXPECT_FALSE(normal->IsEnabled()) << "the button draws its looks, not the surface";
    EXPECT_FALSE(text->IsEnabled());
    EXPECT_TRUE(effect->IsEnabled());
}

// A name that matches no set is tolerated for the extra look only; for the normal, pressed and
// text sets the next test expects a fatal error.
TEST_F(ItemButtonBehaviour, AMissingExtraSetIsLeftOut)
{
    AddSet("b_pr_ok", TRect(100, 100, 200, 150));
    std::shared_ptr<ItemButton> button = ItemButton::CreateFromSetNames(
        *m_items, "ok", true, "b_pr_ok", "", "", "", "b_ef_nothing", "", nullptr, "");
    EXPECT_TRUE(button->GetLook(ItemButton::kLookExtra).empty());
}

TEST_F(ItemButtonBehaviour, BadNamesAndInternalMistakesAreFatalWithTheirMessages)
{
    // The one set that exists, so a case that names it fails on its other name and not on the
    // normal one.
    AddSet("b_pr_ok", TRect(100, 100, 200, 150));
    struct Case
    {
        const char* name;
        std::function<void()> run;
        std::string message;
    };
    // An empty pressed name falls back to the normal set, but a name that is given and not found
    // is fatal. The normal set has nothing to fall back to, so there even an empty name fails.
    const std::vector<Case> cases = {
        {"missing normal set",
         [&] {
             ItemButton::CreateFromSetNames(*m_items, "ok", true, "b_pr_no", "", "", "", "", "", nullptr, "");
         },
         "Set with name 'b_pr_no' not found"},
        {"empty normal name",
         [&] { ItemButton::CreateFromSetNames(*m_items, "ok", true, "", "", "", "", "", "", nullptr, ""); },
         "Set with name '' not found"},
        {"missing pressed set",
         [&] {
             ItemButton::CreateFromSetNames(*m_items, "ok", true, "b_pr_ok", "b_pr_okcl", "", "", "", "",
                                            nullptr, "");
         },
         "Set with name 'b_pr_okcl' not found"},
        {"missing text set",
         [&] {
             ItemButton::CreateFromSetNames(*m_items, "ok", true, "b_pr_ok", "", "", "", "", "", nullptr,
                                            "b_txt_no");
         },
         "Text set 'b_txt_no' used by button was not found"},
        {"unknown look",
         [&] {
             auto button = ItemButton::CreateFromSetNames(*m_items, "ok", true, "b_pr_ok", "", "", "", "", "",
                                                          nullptr, "");
             // Creating the button succeeds in this case; only asking for a look number that does
             // not exist fails.
             button->GetLook(7);
         },
         "Can not return state list for button because of unknown type identifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In these tests a fatal error arrives as an exception, so reaching the line after run
        // means that nothing fatal happened.
        try {
            c.run();
            ADD_FAILURE() << "not fatal";
        } catch (const test::FatalErrorRaised& raised) {
            EXPECT_EQ(raised.message, c.message);
        }
    }
}

TEST_F(ItemButtonBehaviour, AButtonThatDiesBeforeItsItemTakesItsHookAway)
{
    VisualItemSet* normal = AddSet("b_pr_ok", TRect(100, 100, 200, 150));
    VisualItem* item = normal->GetItem(0);
    auto button = ItemButton::CreateFromSets("ok", true, {normal}, {}, {}, {}, {}, nullptr, "", nullptr);
    // Creating the button subscribes it once to its item's render event, and its destruction must
    // undo exactly that.
    EXPECT_EQ(item->RenderEvent.size(), 1u);
    button.reset();
    EXPECT_TRUE(item->RenderEvent.empty());
    // A hook left behind would be called here, after its button has died.
    FireSimple(item->RenderEvent);
}

TEST_F(ItemButtonBehaviour, AButtonOutlivingItsItemsDiesCleanly)
{
    auto button = MakeButton();
    VisualItem* item = m_items->GetSet("b_pr_ok", false)->GetItem(0);
    ASSERT_EQ(item->RenderEvent.size(), 1u);
    // Both references are weak, so the test itself keeps neither the hook nor the button alive.
    const std::weak_ptr<GeneralSubscriber> hook = item->RenderEvent.front();
    const std::weak_ptr<ItemButton> alive = button;
    // Destroys the items too, so the raw item pointer must not be used from here on.
    m_items.reset();
    // The hook went with its item, so the button has nothing left to take
    // away, and nothing of the item's keeps the button alive.
    EXPECT_TRUE(hook.expired());
    button.reset();
    EXPECT_TRUE(alive.expired());
}

} // namespace
} // namespace zandor_interactive
