// The HUD controls' show-and-hide handshake: at once without an animation
// to wait for, else on the animation's keys "visible" and "hidden".
#include "game/hud/hud_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using test::HudRecorder;

// The least a concrete control needs. The test picks the animation's name, and type 7 lies outside
// IControl::Type, so what is tested is the base's handshake alone.
class TestControl : public IControl
{
public:
    explicit TestControl(const char* animation) : m_animation(animation) {}
    int GetType() const override { return 7; }
    void Draw() override {}
    QL50::str GetAnimationName() const override { return m_animation; }

private:
    QL50::str m_animation;
};

class ControlTest : public test::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        hud = AddAnimation(
            "TestHud", {test::Key(0, 0.0f), test::Key(50, 1.0f, "visible"), test::Key(100, 0.0f, "hidden")});
        control = std::make_shared<TestControl>("TestHud");
        recorder.Listen(*control);
    }
    // The control goes first, so its destructor runs before the base fixture is torn down. Left to
    // the member destructors, it would run after TearDown.
    void TearDown() override
    {
        control.reset();
        hud.reset();
        HudTest::TearDown();
    }

    std::shared_ptr<KeyedAnimation> hud;
    std::shared_ptr<TestControl> control;
    HudRecorder recorder;
};

// No animation "NoSuchHud" was added. The manager answers true for a name it does not know, so
// both calls fire without a subscription.
TEST_F(ControlTest, WithoutItsAnimationAControlShowsAndHidesAtOnce)
{
    auto lone = std::make_shared<TestControl>("NoSuchHud");
    recorder.Listen(*lone);
    lone->Show();
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"shown"}));
    lone->Hide();
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"hidden"}));
}

// The seek puts the animation where it counts as shown, so Show fires directly and leaves KeyEvent
// without a handler.
TEST_F(ControlTest, AnAnimationAlreadyShownAnswersAtOnce)
{
    hud->GetSequencer()->Seek(0.5f);
    control->Show();
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"shown"}));
    EXPECT_TRUE(hud->KeyEvent.empty()) << "nothing to wait for";
}

TEST_F(ControlTest, OnlyTheControlsOwnKeysVisibleOrHiddenEndTheWait)
{
    control->Show();
    EXPECT_TRUE(recorder.Take().empty());
    ASSERT_EQ(hud->KeyEvent.size(), 1u);

    struct Case
    {
        const char* animation;
        const char* key;
        bool ends;
    };
    // The first case fails on the animation's name and the second on the key; the third passes
    // because both comparisons ignore case. The ending case has to stay last, as it removes the
    // subscription the others are tried on.
    const Case cases[] = {
        {"OtherHud", "visible", false},
        {"TestHud", "middle", false},
        {"testhud", "VISIBLE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + ":" + c.key);
        FireParametric<const KeyedAnimationEventArg&>(hud->KeyEvent,
                                                      KeyedAnimationEventArg{c.animation, c.key});
        EXPECT_EQ(recorder.Take().size(), c.ends ? 1u : 0u);
        EXPECT_EQ(hud->KeyEvent.empty(), c.ends);
    }
    EnterKey(*hud, "visible");
    EXPECT_TRUE(recorder.Take().empty()) << "a later pass fires nothing";
}

TEST_F(ControlTest, TwoWaitsAreAnsweredOnceByTheFirstKey)
{
    control->Show();
    // Part of the way in, hiding has to wait as well.
    Wait(20);
    hud->Update(true);
    control->Hide();
    // Show and Hide each subscribed the same handler, hence two entries for one control.
    ASSERT_EQ(hud->KeyEvent.size(), 2u);
    EnterKey(*hud, "hidden");
    // The key "hidden" answers the earlier Show as well: unsubscribing takes out both entries, so
    // no "shown" follows when "visible" is entered later.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"hidden"}));
    EXPECT_TRUE(hud->KeyEvent.empty());
    EnterKey(*hud, "visible");
    EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(ControlTest, AHandlerOfHiddenMayShowTheControlAgain)
{
    struct Reshow
    {
        void OnHidden(const std::shared_ptr<IControl>& control) { control->Show(); }
    } reshow;
    Subscribe(new ParametricHandler<Reshow, const std::shared_ptr<IControl>&>(&reshow, &Reshow::OnHidden),
              control->Hidden);
    hud->GetSequencer()->Seek(0.5f);
    control->Hide();
    EnterKey(*hud, "hidden");
    // Show runs inside the firing of Hidden, when the old subscription is already gone. The one
    // entry counted here is therefore the new wait, which "visible" then answers.
    EXPECT_EQ(hud->KeyEvent.size(), 1u) << "the new wait stays";
    EnterKey(*hud, "visible");
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"hidden", "shown"}));
}

TEST_F(ControlTest, AControlDestroyedWhileWaitingLeavesItsAnimation)
{
    control->Show();
    ASSERT_EQ(hud->KeyEvent.size(), 1u);
    // Dropping the last reference runs the destructor, which finds the animation by m_awaited and
    // unsubscribes.
    control.reset();
    EXPECT_TRUE(hud->KeyEvent.empty());
}

TEST_F(ControlTest, AControlDestroyedAfterTheAnimationManagerTouchesNothing)
{
    control->Show();
    DestroyAnimationManager();
    control.reset();
    // The manager is gone, so the control could not find the animation.
    EXPECT_EQ(hud->KeyEvent.size(), 1u);
    // The handler left behind still points to the destroyed control, so it has to go before
    // anything fires this event again.
    hud->KeyEvent.clear();
    CreateAnimationManager();
}

TEST_F(ControlTest, TheAnimationGoneWhileWaitingIsFatalAtItsKey)
{
    control->Show();
    // The subscription outlives the animation that nobody holds any more.
    const Event subscribers = hud->KeyEvent;
    // The fixture's list and hud both hold the animation; the purge can drop it once both have let
    // go. The copied event still reaches the living control, whose lookup by name then fails.
    animations.clear();
    hud.reset();
    GetAnimationManager()->PurgeUnusedAnimations();
    EXPECT_EQ(test::FatalMessageOf([&] {
                  FireParametric<const KeyedAnimationEventArg&>(subscribers,
                                                                KeyedAnimationEventArg{"TestHud", "visible"});
              }),
              "Can not locate animation with name TestHud");
}

} // namespace
} // namespace zandor_interactive
