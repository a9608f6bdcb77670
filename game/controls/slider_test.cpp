// Where a slider's knob travels, how a drag sets its value, and what it draws.
#include "game/controls/slider.h"

#include "game/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Keeps a list of the values a slider reported, so that a test can check both what was sent and
// how often.
class SliderTest : public test::ControlsTest
{
public:
    void OnChanged(Slider* slider) { changes.push_back(slider->value); }

protected:
    void SetUp() override
    {
        test::ControlsTest::SetUp();
        // These sizes carry the numbers in the tests: half of a 10-pixel cap starts the travel 5
        // pixels inside the rectangle, and the height of 16 puts the bottom of a slider at 300 on
        // 316.
        SliderPictures(10, 10, 16);
    }
    void Listen(Slider& slider)
    {
        Subscribe(new ParametricHandler<SliderTest, Slider*>(this, &SliderTest::OnChanged), slider.Changed);
    }

    std::vector<float> changes;
};

// The 999 passed as the bottom must give way to the rail's height. The travel of 190 pixels loses
// 2, and the knob's centre stays one pixel inside either end.
TEST_F(SliderTest, TheKnobTravelsBetweenTheCapsCentres)
{
    Slider slider("music_volume", TRect(100, 300, 300, 999));
    EXPECT_EQ(slider.rect, TRect(100, 300, 300, 316));
    EXPECT_FLOAT_EQ(slider.travelStart, 105.0f);
    EXPECT_FLOAT_EQ(slider.travelEnd, 295.0f);
    EXPECT_FLOAT_EQ(slider.travelLength, 188.0f);
    slider.SetValue(0.0f);
    EXPECT_FLOAT_EQ(slider.KnobX(), 106.0f);
    slider.SetValue(1.0f);
    EXPECT_FLOAT_EQ(slider.KnobX(), 294.0f);
}

TEST_F(SliderTest, DraggingSetsTheValueUnderTheMouseAndExactlyTheEndsBeyondTheTravel)
{
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    Listen(slider);
    // At value 0 the knob's centre is at 106, so this press lands on it.
    slider.OnMouseDown(TPoint(106, 308));
    ASSERT_TRUE(slider.dragging);
    struct Case
    {
        int x;
        float value;
    };
    // Both ends of the travel count as beyond it, so 105 and 295 give the exact minimum and
    // maximum. Between them the distance from 105 is divided by 188: 200 gives 95 / 188 and 106
    // gives 1 / 188. The expected values use the same float division, which lets the test compare
    // exactly.
    const std::vector<Case> cases = {
        {200, 95.0f / 188.0f}, {295, 1.0f}, {400, 1.0f}, {105, 0.0f}, {20, 0.0f}, {106, 1.0f / 188.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        changes.clear();
        slider.OnMouseMove(TPoint(c.x, 308));
        EXPECT_EQ(slider.value, c.value);
        EXPECT_EQ(changes, std::vector<float>{c.value}) << "every move of a drag tells the owner";
    }
}

TEST_F(SliderTest, APressOnTheRailBesideTheKnobStartsNothing)
{
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    Listen(slider);
    // The knob's box covers x 101 to 110 and y 300 to 315. The presses are one far along the rail,
    // then the first column past the box, the last column before it and the first row below it.
    for (const TPoint& press : {TPoint(200, 308), TPoint(111, 308), TPoint(100, 308), TPoint(106, 316)}) {
        SCOPED_TRACE(testing::Message() << press.x << "," << press.y);
        slider.OnMouseDown(press);
        EXPECT_FALSE(slider.dragging);
        slider.OnMouseMove(TPoint(250, 308));
        EXPECT_EQ(slider.value, 0.0f);
    }
    EXPECT_TRUE(changes.empty());
    slider.OnMouseDown(TPoint(101, 300));
    EXPECT_TRUE(slider.dragging) << "the knob box's first column and row";
}

// Moving the offset alone leaves the travel stale. The press at 156 is taken back to 106, while
// the old knob centre of 106 is taken back to 56, so they miss each other; after UpdateTravel the
// centre is 156 and they meet.
TEST_F(SliderTest, AMovedOffsetWaitsForUpdateTravel)
{
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    slider.offset = TPoint(50, 20);
    EXPECT_FLOAT_EQ(slider.travelStart, 105.0f);
    slider.OnMouseDown(TPoint(156, 328));
    EXPECT_FALSE(slider.dragging) << "the knob is still where the old travel put it";
    slider.UpdateTravel();
    EXPECT_FLOAT_EQ(slider.travelStart, 155.0f);
    EXPECT_FLOAT_EQ(slider.travelEnd, 345.0f);
    slider.OnMouseDown(TPoint(156, 328));
    EXPECT_TRUE(slider.dragging);
    // 345 is the moved end of the travel, 295 + 50, so the drag gives the maximum.
    slider.OnMouseMove(TPoint(345, 328));
    EXPECT_EQ(slider.value, 1.0f);
}

// A rectangle no wider than its caps leaves no travel: nothing to drag, and
// nothing divides by the missing length.
TEST_F(SliderTest, ASliderWithoutTravelTakesNoDragAndNeverGoesNaN)
{
    // With 10-pixel caps these widths leave lengths of 0, -1 and -8. At width 12 the travel runs
    // from 105 to 107, so x = 106 lies between the ends and reaches the check for a positive
    // length, which leaves the value alone.
    for (int width : {12, 11, 4}) {
        SCOPED_TRACE(width);
        Slider slider("music_volume", TRect(100, 300, 100 + width, 0));
        EXPECT_LE(slider.travelLength, 0.0f);
        Listen(slider);
        changes.clear();
        slider.OnMouseDown(TPoint(106, 308));
        EXPECT_FALSE(slider.dragging);
        // OnMouseDown has just refused the drag, so the flag is forced to send the moves below
        // through the value code.
        slider.dragging = true; // even when the owner insists
        for (int x = 95; x <= 115; ++x)
            slider.OnMouseMove(TPoint(x, 308));
        EXPECT_FALSE(std::isnan(slider.value));
        for (float change : changes)
            EXPECT_FALSE(std::isnan(change));
        EXPECT_TRUE(std::isfinite(slider.KnobX()));
        EXPECT_FLOAT_EQ(slider.KnobX(), slider.travelStart + 1.0f);
        // Draws without checking pixels: the caps overlap here, so the middle band's right edge
        // falls left of its left edge, 102 against 110 at width 12.
        Frame(0x000000, [&] { slider.Draw(); });
    }
}

TEST_F(SliderTest, SetValueClampsIntoTheRangeAndTakesNaNAsTheMinimum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float minimum, maximum, given, value;
    };
    // The last two cases are a reversed range, where 0.5 is cut to 0 and then raised to the
    // minimum of 1, and an empty range, where its single value is the only result.
    const std::vector<Case> cases = {
        {0.0f, 1.0f, 0.25f, 0.25f}, {0.0f, 1.0f, 5.0f, 1.0f}, {0.0f, 1.0f, -1.0f, 0.0f},
        {0.2f, 1.0f, nan, 0.2f},    {1.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.7f, 0.5f},
    };
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    Listen(slider);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        changes.clear();
        // Writing the limits does not clamp the value held from the case before; the SetValue that
        // follows does, against the new limits.
        slider.minimum = c.minimum;
        slider.maximum = c.maximum;
        slider.SetValue(c.given);
        EXPECT_EQ(slider.value, c.value);
        EXPECT_EQ(changes.size(), 1u) << "every SetValue tells the owner";
    }
}

// The same point, on the knob and inside the rectangle, is used throughout, so only the range and
// the enabled flag can change the outcome.
TEST_F(SliderTest, AnEmptyRangeOrADisabledSliderIgnoresTheMouse)
{
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    slider.minimum = slider.maximum = 0.0f;
    slider.OnMouseDown(TPoint(106, 308));
    EXPECT_FALSE(slider.dragging);
    slider.minimum = 0.0f;
    slider.maximum = 1.0f;
    slider.enabled = false;
    slider.OnMouseDown(TPoint(106, 308));
    EXPECT_FALSE(slider.dragging);
    // A disabled slider returns before hover is updated, so the flag keeps its initial false; once
    // enabled, the same move sets it.
    slider.OnMouseMove(TPoint(106, 308));
    EXPECT_FALSE(slider.hover);
    slider.enabled = true;
    slider.OnMouseMove(TPoint(106, 308));
    EXPECT_TRUE(slider.hover);
}

TEST_F(SliderTest, DrawsTheRailAndTheKnobOfItsState)
{
    Slider slider("music_volume", TRect(100, 300, 300, 0));
    // 105 + 0.5 * 188 + 1 = 200.
    slider.SetValue(0.5f); // the knob's centre at 200
    Frame(0x000000, [&] { slider.Draw(); });
    // The rail fills x 100 to 299 and y 300 to 315: the left cap up to 109, the middle from 110 to
    // 289, the right cap from 290. The pixels just outside stay black.
    EXPECT_EQ(Pixel(99, 308), 0x000000u);
    EXPECT_EQ(Pixel(100, 308), kLeftCap);
    EXPECT_EQ(Pixel(109, 308), kLeftCap);
    EXPECT_EQ(Pixel(110, 308), kMiddle);
    EXPECT_EQ(Pixel(150, 300), kMiddle);
    EXPECT_EQ(Pixel(150, 315), kMiddle);
    EXPECT_EQ(Pixel(150, 316), 0x000000u);
    EXPECT_EQ(Pixel(290, 308), kRightCap);
    EXPECT_EQ(Pixel(299, 308), kRightCap);
    EXPECT_EQ(Pixel(300, 308), 0x000000u);
    // The knob is centred on the rail's middle row, 308, and is taller than the rail, so it shows
    // at rows 296 and 319. Its first column is 192, which leaves the rail visible at 191.
    EXPECT_EQ(Pixel(200, 296), kKnob);
    EXPECT_EQ(Pixel(192, 319), kKnob);
    EXPECT_EQ(Pixel(191, 308), kMiddle);
    slider.hover = true;
    Frame(0x000000, [&] { slider.Draw(); });
    EXPECT_EQ(Pixel(200, 296), kKnobHover);
    slider.visible = false;
    Frame(0x000000, [&] { slider.Draw(); });
    EXPECT_EQ(Pixel(150, 308), 0x000000u);
}

TEST_F(SliderTest, PicturesAndRailSizesLoadAgainAfterTheyWereReleased)
{
    Slider first("a", TRect(100, 300, 300, 0));
    // New sizes alone change nothing while the shared table is filled: the second slider still
    // gets half of a 10-pixel cap, not of a 20-pixel one.
    SliderPictures(20, 10, 30);
    Slider second("b", TRect(100, 300, 300, 0));
    EXPECT_FLOAT_EQ(second.travelStart, 105.0f) << "the pictures are shared";
    // A load the loader finished before the slider asked for it stays on the
    // finished list; here every rail picture is left there.
    for (const char* piece : {"railleft", "railmiddle", "railright"}) {
        const std::string name = std::string("gui/controls/slider/images/slider_pr_") + piece + ".png";
        // Looked up before the release below, while the shared images are still there.
        std::shared_ptr<QL50::TTexture> held = QL50::TTexture::FindLoaded(name.c_str());
        ASSERT_TRUE(held) << piece;
        m_manager->DeferRelease(std::move(held));
    }
    Slider::ReleaseSharedImages();
    DropFinishedLoads();
    Slider third("c", TRect(100, 300, 300, 0));
    // Half of the new 20-pixel cap gives 110, and the new height of 30 gives a bottom of 330, so
    // both pictures and sizes were read afresh.
    EXPECT_FLOAT_EQ(third.travelStart, 110.0f);
    EXPECT_EQ(third.rect.bottom, 330);
}

} // namespace
} // namespace zandor_interactive
