/*
 * Checks the transitions' formulas against fixed numbers, the effect of a focus point on the
 * zooms, and the factory's treatment of names. Many objects are made by name through
 * CreateTransition, so the tests of the formulas cover rows of its table too. The fixture replaces
 * the fatal exit by hooks that record the message and throw, which lets the tests expect fatal
 * errors and go on.
 */
#include "game/surfaces/transition_factory.h"
#include "game/surfaces/transition_kinds.h"

#include "game/core/game_test_support.h"

#include "core/platform/fatal_exit.h"

#include <gtest/gtest.h>

#include <memory>

namespace zandor_interactive {
namespace {

using QL50::TRect;

class TransitionKindsTest : public ::testing::Test
{
protected:
    // The hooks outlive the fixture, so TearDown must clear them or they would stay on for later
    // tests.
    void SetUp() override { QL50::SetFatalExitHooks(&test::RecordFatalBox, &test::ThrowFatalExit); }
    void TearDown() override { QL50::SetFatalExitHooks(nullptr, nullptr); }

    // The cast gives null for a transition that is not a SnapshotTransition, hence the check of
    // the result in the table test.
    static std::unique_ptr<SnapshotTransition> Create(const char* name)
    {
        return std::unique_ptr<SnapshotTransition>(dynamic_cast<SnapshotTransition*>(CreateTransition(name)));
    }
};

TEST_F(TransitionKindsTest, EachKindPlacesItsSnapshotByItsFormula)
{
    struct Case
    {
        const char* name;
        int type;
        uint32_t duration;
        float p;
        SnapshotPlacement expected;
    };
    // Each kind stands at its start, middle and end, which shows the pulse pairs as mirror images:
    // pulse_in at 0 equals pulse_out at 1. At 0.5 the pulse scale is 0.13333 * (10 * 0.47943 +
    // 0.58779), about 0.7176.
    const Case cases[] = {
        {"fade_in", 1, 800, 0.0f, {512, 384, 0, 1}},
        {"fade_in", 1, 800, 0.5f, {512, 384, 0.25f, 1}},
        {"fade_in", 1, 800, 1.0f, {512, 384, 1, 1}},
        {"fade_out", 5, 800, 0.0f, {512, 384, 1, 1}},
        {"fade_out", 5, 800, 0.5f, {512, 384, 0.5f, 1}},
        {"fade_out", 5, 800, 1.0f, {512, 384, 0, 1}},
        {"zoom_in", 6, 1500, 0.0f, {512, 384, 0, 4}},
        {"zoom_in", 6, 1500, 0.5f, {512, 384, 0.5f, 2.5f}},
        {"zoom_in", 6, 1500, 1.0f, {512, 384, 1, 1}},
        {"zoom_out", 2, 1500, 0.0f, {512, 384, 1, 1}},
        {"zoom_out", 2, 1500, 0.5f, {512, 384, 0.5f, 2.5f}},
        {"zoom_out", 2, 1500, 1.0f, {512, 384, 0, 4}},
        {"pulse_in", 11, 800, 0.0f, {512, 384, 0, 0}},
        {"pulse_in", 11, 800, 0.5f, {512, 384, 0.125f, 0.7176054f}},
        {"pulse_in", 11, 800, 1.0f, {512, 384, 1, 0.9951538f}},
        {"pulse_out", 12, 800, 0.0f, {512, 384, 1, 0.9951538f}},
        {"pulse_out", 12, 800, 0.5f, {512, 384, 0.125f, 0.7176054f}},
        {"pulse_out", 12, 800, 1.0f, {512, 384, 0, 0}},
        {"moving_pulse_in", 13, 800, 0.0f, {100, 600, 0, 0}},
        {"moving_pulse_in", 13, 800, 0.5f, {409, 431, 0.5f, 0.25f}},
        {"moving_pulse_in", 13, 800, 1.0f, {512, 384, 1, 1}},
        {"moving_pulse_out", 14, 800, 0.0f, {512, 384, 1, 1}},
        {"moving_pulse_out", 14, 800, 0.5f, {409, 431, 0.5f, 0.25f}},
        {"moving_pulse_out", 14, 800, 1.0f, {100, 600, 0, 0}},
        {"slide_left_in", 3, 500, 0.0f, {-512, 384, 1, 1}},
        {"slide_left_in", 3, 500, 0.5f, {0, 384, 1, 1}},
        {"slide_left_in", 3, 500, 1.0f, {512, 384, 1, 1}},
        {"slide_right_out", 4, 500, 0.0f, {512, 384, 1, 1}},
        {"slide_right_out", 4, 500, 0.5f, {1024, 384, 1, 1}},
        {"slide_right_out", 4, 500, 1.0f, {1536, 384, 1, 1}},
        {"slide_bottom_top_in", 9, 500, 0.0f, {512, 1152, 1, 1}},
        {"slide_bottom_top_in", 9, 500, 0.5f, {512, 768, 1, 1}},
        {"slide_bottom_top_in", 9, 500, 1.0f, {512, 384, 1, 1}},
        {"slide_top_bottom_out", 10, 500, 0.0f, {512, 384, 1, 1}},
        {"slide_top_bottom_out", 10, 500, 0.5f, {512, 768, 1, 1}},
        {"slide_top_bottom_out", 10, 500, 1.0f, {512, 1152, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.p));
        const std::unique_ptr<SnapshotTransition> transition = Create(c.name);
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->GetType(), c.type);
        EXPECT_EQ(transition->GetDuration(), c.duration);
        const SnapshotPlacement at = transition->GetPlacement(c.p);
        // Sines and float products round, so the values are compared with a margin: a thousandth
        // in position, a hundred-thousandth in alpha and scale.
        EXPECT_NEAR(at.x, c.expected.x, 1e-3);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3);
        EXPECT_NEAR(at.alpha, c.expected.alpha, 1e-5);
        EXPECT_NEAR(at.scale, c.expected.scale, 1e-5);
    }
}

TEST_F(TransitionKindsTest, ZoomsCentreOnTheFocusAndTheOtherKindsIgnoreIt)
{
    struct Case
    {
        TRect focus;
        float x, y;
    };
    // The first two rows run into the limits: (1000, 700) becomes (896, 641), so the offset is
    // (512 - 896, 384 - 641). The third has the same middle from a two-pixel rectangle. The last
    // two lie within the limits, where x is kept and y gains 52: (300, 500) gives (512 - 300, 384
    // - 552).
    const Case cases[] = {
        {TRect(0, 0, 1, 1), 384, 204},
        {TRect(1000, 700, 1001, 701), -384, -257},
        {TRect(999, 699, 1001, 701), -384, -257},
        {TRect(512, 384, 513, 385), 0, -52},
        {TRect(300, 500, 301, 501), 212, -168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.focus.left) + "," + std::to_string(c.focus.top));
        ZoomOutTransition zoom;
        zoom.SetFocusRect(c.focus);
        EXPECT_FLOAT_EQ(zoom.GetFocusOffset().x, c.x);
        EXPECT_FLOAT_EQ(zoom.GetFocusOffset().y, c.y);
        EXPECT_FLOAT_EQ(zoom.GetPlacement(1.0f).x, 512 + 4 * c.x) << "zoom_out ends at C + 4 offset";
    }
    ZoomInTransition zoomIn;
    zoomIn.SetFocusRect(TRect(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(zoomIn.GetPlacement(0.0f).x, 512 + 384) << "zoom_in starts at C + offset";
    // The scale at a third is 3, so p * s is 1 and the offset cancels out.
    EXPECT_NEAR(zoomIn.GetPlacement(1.0f / 3.0f).x, 512, 1e-3) << "and crosses the centre at a third";

    for (const char* name : {"fade_in", "pulse_out", "moving_pulse_in", "slide_right_out"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<SnapshotTransition> transition = Create(name);
        // A progress in mid-run, where a shift would show; the same formula run twice gives equal
        // floats, so no margin is needed.
        const SnapshotPlacement before = transition->GetPlacement(0.4f);
        transition->SetFocusRect(TRect(0, 0, 1, 1));
        const SnapshotPlacement after = transition->GetPlacement(0.4f);
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.y, after.y);
    }
}

TEST_F(TransitionKindsTest, TheFactoryIgnoresCaseAndRefusesUnknownNames)
{
    std::unique_ptr<TransitionBase> upper(CreateTransition("FADE_IN"));
    EXPECT_NE(dynamic_cast<FadeInTransition*>(upper.get()), nullptr);
    std::unique_ptr<TransitionBase> mixed(CreateTransition("Moving_Pulse_Out"));
    EXPECT_EQ(mixed->GetType(), 14);
    // These two are made by the factory but are not among the kinds in the table of the first
    // test, so their type numbers are checked here.
    std::unique_ptr<TransitionBase> slideIn(CreateTransition("slide_in"));
    EXPECT_EQ(slideIn->GetType(), 15);
    std::unique_ptr<TransitionBase> slideOut(CreateTransition("Slide_Out"));
    EXPECT_EQ(slideOut->GetType(), 16);

    // Parts of a name and a trailing space are refused, because the whole name is compared without
    // trimming.
    for (const char* name : {"fade", "", "fade_in ", "slide"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CreateTransition(name), test::FatalErrorRaised);
        EXPECT_EQ(test::LastFatalMessage(), std::string("Unknown transition ") + name);
    }
}

// A straight slide of a type none of the four has.
class StraySlide : public SlideTransition
{
public:
    // 7 has no case in the switch of SlideTransition, so GetPlacement ends in its default.
    int GetType() const override { return 7; }
};

TEST_F(TransitionKindsTest, AStraightSlideOfAnotherTypeIsFatal)
{
    StraySlide slide;
    EXPECT_THROW(slide.GetPlacement(0.5f), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown transition type");
}

} // namespace
} // namespace zandor_interactive
