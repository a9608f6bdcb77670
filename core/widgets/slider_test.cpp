/*
 * Drives sliders through their mouse handlers and checks value, thumb position, picture and the
 * messages the parent receives. Tests either build a slider by hand with Horizontal(), which skips
 * Init, or run a dialog script so that Init reads the style. Points passed to the handlers are
 * relative to the slider, not to the dialog. A probe window as parent writes each message it takes
 * into the journal, so a test clears the journal before the step it wants to observe.
 */
#include "core/widgets/slider.h"

#include "core/renderer/vertex_array.h"
#include "core/script/lua_table.h"
#include "core/script/modal_window.h"
#include "core/script/window_style.h"
#include "core/widgets/image.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class SliderTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        thumb = AddTexture("thumb.png", 20, 24);
        thumbOver = AddTexture("thumb_over.png", 20, 24);
        AddTexture("rail.png", 16, 8);
        modal = new TModalWindow();
        manager->PushModal(modal);
        parent = new window_test::ProbeWindow(&journal, "parent", TRect(0, 0, 600, 400));
        parent->takesMessages = true;
        modal->AddChild(parent, true);
    }

    // A horizontal slider 200 wide with a 20-wide thumb, in the probe.
    TSlider* Horizontal(int width = 200)
    {
        // Orientation, size and pictures are set before PositionThumb, because the thumb's place
        // follows from all three. With the default width the thumb can travel 200 - 20 = 180
        // pixels.
        auto* slider = new TSlider();
        slider->SetName(str("s"));
        parent->AddChild(slider, true);
        slider->SetHorizontal(true);
        slider->SetPosition(100, 100);
        slider->SetSize(width, 24);
        slider->SetThumbImages(thumb, thumbOver);
        slider->PositionThumb();
        return slider;
    }

    std::vector<std::string> journal;
    window_test::ProbeWindow* parent = nullptr;
    TModalWindow* modal = nullptr;
    std::shared_ptr<TestTexture> thumb;
    std::shared_ptr<TestTexture> thumbOver;
};

// Without an hslider key, a slider wider than tall is horizontal and a square one counts as
// vertical. An explicit false overrides the shape, while -1 acts as if the key were not given.
TEST_F(SliderTest, TheStyleDecidesTheOrientation)
{
    StartDialog("MakeDialog {\n"
                "  Slider { name = 'wide', x = 0, y = 0, w = 200, h = 20 },\n"
                "  Slider { name = 'tall', x = 0, y = 0, w = 20, h = 200 },\n"
                "  Slider { name = 'square', x = 0, y = 0, w = 30, h = 30 },\n"
                "  Slider { name = 'forced', x = 0, y = 0, w = 200, h = 20, hslider = false },\n"
                "  Slider { name = 'absent', x = 0, y = 0, w = 200, h = 20, hslider = -1 },\n"
                "}");
    struct Case
    {
        const char* name;
        bool horizontal;
    };
    const Case cases[] = {
        {"wide", true}, {"tall", false}, {"square", false}, {"forced", false}, {"absent", true}};
    for (const Case& c : cases) {
        auto* slider = static_cast<TSlider*>(Find(c.name));
        ASSERT_NE(slider, nullptr) << c.name;
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.name;
    }
}

TEST_F(SliderTest, ValuesAreClampedAndPlaceTheThumb)
{
    TSlider* slider = Horizontal();
    slider->SetValue(1.5f, true);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    slider->SetValue(-0.25f, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    // Half of the 180 pixels of travel puts the thumb's left edge at 90. All three calls are
    // silent, so the journal must stay empty.
    slider->SetValue(0.5f, true);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 90);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SliderTest, ADragHandsEveryValueToTheParentAtOnce)
{
    TSlider* slider = Horizontal();
    slider->SetValue(0.5f, true);
    // Grab the thumb 5 pixels in from its left edge.
    EXPECT_TRUE(slider->OnMouseDown(TPoint(95, 5)));
    struct Case
    {
        int x;
        float value;
    };
    // The grab offset of 5 is taken off each pointer position: 95 gives 90 / 180 = 0.5, 300 gives
    // 295 and is held to 1, and 0 gives -5 and is held to 0. Returning to 95 must restore 0.5, so
    // overshooting an end does not shift the grab. The first move leaves the value as it was and
    // is still reported.
    const Case cases[] = {{95, 0.5f}, {300, 1.0f}, {0, 0.0f}, {95, 0.5f}};
    for (const Case& c : cases) {
        journal.clear();
        EXPECT_TRUE(slider->OnMouseMove(TPoint(c.x, 5)));
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.x;
        // Delivered inside the move, not queued for later.
        EXPECT_EQ(journal, std::vector<std::string>{"parent message 9 s"}) << c.x;
    }
    journal.clear();
    EXPECT_TRUE(slider->OnMouseUp(TPoint(95, 5)));
    EXPECT_EQ(journal, std::vector<std::string>{"parent message 10 s"});
    journal.clear();
    // The drag ended with the first release, so a second one is not handled and sends nothing.
    EXPECT_FALSE(slider->OnMouseUp(TPoint(95, 5)));
    EXPECT_TRUE(journal.empty());
}

TEST_F(SliderTest, APressBesideTheThumbPagesWithoutChangingTheValue)
{
    TSlider* slider = Horizontal();
    slider->SetValue(0.5f, true);
    // The thumb covers 90 to 110. A press at 10 lies before it and sends message 11, one at 150
    // lies after it and sends 12; changing the value is left to the parent.
    slider->OnMouseDown(TPoint(10, 5));
    slider->OnMouseDown(TPoint(150, 5));
    EXPECT_EQ(journal, (std::vector<std::string>{"parent message 11 s", "parent message 12 s"}));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
}

TEST_F(SliderTest, AThumbAsLongAsTheSliderKeepsAValidValue)
{
    // Width 20 leaves no travel, and width 10 would make it -10. Dividing by such a travel could
    // give infinity or NaN; the range check below also fails for NaN, since comparisons with NaN
    // are false.
    for (int width : {20, 10}) {
        TSlider* slider = Horizontal(width);
        slider->SetValue(0.0f, true);
        ASSERT_TRUE(slider->OnMouseDown(TPoint(5, 5)));
        for (int x : {-50, 5, 50}) {
            slider->OnMouseMove(TPoint(x, 5));
            const float value = slider->GetValue();
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << width << " " << x << " " << value;
            EXPECT_EQ(slider->GetThumb()->GetRect().left, 0);
        }
        slider->OnMouseUp(TPoint(5, 5));
    }
}

TEST_F(SliderTest, TheThumbShowsItsRolloverPictureUnderThePointer)
{
    // At value 0 the thumb covers 0 to 20, so 5 is on it and 150 is off it. Once a drag has begun,
    // the rollover picture stays wherever the pointer goes.
    TSlider* slider = Horizontal();
    slider->OnMouseMove(TPoint(5, 5));
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumbOver);
    slider->OnMouseMove(TPoint(150, 5));
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumb);
    slider->OnMouseDown(TPoint(5, 5));
    slider->OnMouseMove(TPoint(150, 5));
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumbOver);
    slider->OnMouseLeave();
    EXPECT_EQ(slider->GetThumb()->GetTexture(), thumbOver); // still dragging
}

TEST_F(SliderTest, RailsAndThumbSetTheCrossSize)
{
    StartDialog(
        "MakeDialog { Slider { name = 's', x = 0, y = 0, w = 200, h = 20, yoffset = -2,\n"
        "  railtop = 'rail.png', railmid = 'rail.png', railbot = 'rail.png', sliderimage = 'thumb.png' } }");
    auto* slider = static_cast<TSlider*>(Find("s"));
    // The 24-high thumb and the offset of -2 make 26, replacing the height of 20 from the style.
    EXPECT_EQ(slider->GetHeight(), 26);
    T2dVertex vertices[6];
    // Each segment lies (26 - 16) / 2 below the top; caps are 8 long.
    EXPECT_EQ(slider->BuildRailQuad(TTexture::Get(str("rail.png")), 0, vertices, false), 8);
    EXPECT_FLOAT_EQ(vertices[0].y, 5.0f);
    EXPECT_FLOAT_EQ(vertices[4].x, 8.0f);
    EXPECT_FLOAT_EQ(vertices[4].y, 21.0f);
    // The middle segment fills what the two caps leave: 200 - 8 - 8 = 184, so it ends at 8 + 184 =
    // 192.
    EXPECT_EQ(slider->BuildRailQuad(TTexture::Get(str("rail.png")), 8, vertices, true), 184);
    EXPECT_FLOAT_EQ(vertices[4].x, 192.0f);
    EXPECT_EQ(slider->BuildRailQuad(nullptr, 0, vertices, false), 0);
}

TEST_F(SliderTest, ASecondInitOnlyRepeatsTheWindowsOwn)
{
    StartDialog("MakeDialog { Slider { name = 's', x = 0, y = 0, w = 200, h = 20, value = 0.25,\n"
                "  sliderimage = 'thumb.png' } }");
    auto* slider = static_cast<TSlider*>(Find("s"));
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    Run("gAgain = { name = 'renamed', x = 0, y = 0, w = 200, h = 20, value = 0.75, hslider = false }");
    std::unique_ptr<TLuaTable> again = script->GetGlobalTable(str("gAgain"));
    ASSERT_NE(again, nullptr);
    // Only the name is taken from the second style. Value and orientation keep their first
    // settings, and the single child shows that no second thumb was created.
    slider->Init(TWindowStyle(again.get()));
    EXPECT_EQ(std::string(slider->GetName().c_str()), "renamed");
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    EXPECT_TRUE(slider->IsHorizontal());
    EXPECT_EQ(slider->GetChildren().Size(), 1u);
}

} // namespace
