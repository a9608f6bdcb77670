// What a check box covers, when it toggles and tells its owner, and what it
// draws.
#include "game/controls/check_box.h"

#include "game/controls/controls_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace zandor_interactive {

// The fixture's static members need exactly one definition in the test program.
host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

using QL50::TPoint;
using QL50::TRect;

class CheckBoxTest : public test::ControlsTest
{
public:
    // Stores the state as it is when the event fires, so the tests can check both the number of
    // events and the value each one saw.
    void OnChanged(CheckBox* box) { changes.push_back(box->checked); }

protected:
    void Listen(CheckBox& box)
    {
        Subscribe(new ParametricHandler<CheckBoxTest, CheckBox*>(this, &CheckBoxTest::OnChanged),
                  box.Changed);
    }

    std::vector<bool> changes;
};

TEST_F(CheckBoxTest, TheBoxIsAsLargeAsItsPictureAndOnlyItsInsideToggles)
{
    CheckBoxPictures(24);
    struct Case
    {
        TPoint offset;
        TPoint press;
        bool toggles;
    };
    // The 24-pixel box covers x 100 to 123 and y 200 to 223 before the offset. With offset 50,10
    // the press at 173,233 maps to 123,223, the last pixel inside, while 123,223 maps to 73,213
    // and misses on the left.
    const std::vector<Case> cases = {
        {{0, 0}, {100, 200}, true},    {{0, 0}, {123, 223}, true},   {{0, 0}, {124, 223}, false},
        {{0, 0}, {123, 224}, false},   {{0, 0}, {99, 210}, false},   {{50, 10}, {150, 210}, true},
        {{50, 10}, {123, 223}, false}, {{50, 10}, {173, 233}, true}, {{50, 10}, {174, 233}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y << " press "
                                        << c.press.x << "," << c.press.y);
        // A new box for each case keeps one toggle from carrying over into the next. The 999s show
        // that right and bottom are replaced: 100 + 24 gives 124.
        CheckBox box("mute_sounds", TRect(100, 200, 999, 999));
        EXPECT_EQ(box.rect, TRect(100, 200, 124, 224));
        EXPECT_EQ(box.width, 24);
        box.offset = c.offset;
        box.OnMouseDown(c.press);
        EXPECT_EQ(box.checked, c.toggles);
    }
}

TEST_F(CheckBoxTest, EveryToggleAndEverySetCheckedTellsTheOwner)
{
    CheckBoxPictures(24);
    CheckBox box("mute_sounds", TRect(100, 200, 0, 0));
    // Comes before Listen, so it adds nothing to the expected list.
    box.SetChecked(false);
    Listen(box);
    box.OnMouseDown(TPoint(110, 210));
    box.OnMouseDown(TPoint(110, 210));
    box.SetChecked(false);
    box.SetChecked(true);
    box.checked = false; // written directly: nobody hears
    // The two presses give true and false, the first SetChecked repeats false and still counts,
    // and the second gives true.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, false, true}));
}

TEST_F(CheckBoxTest, DisabledKeepsItsHoverAndTakesNoPressAndInvisibleTakesNoPress)
{
    CheckBoxPictures(24);
    CheckBox box("mute_sounds", TRect(100, 200, 0, 0));
    box.OnMouseMove(TPoint(110, 210));
    EXPECT_TRUE(box.hover);
    box.enabled = false;
    box.OnMouseMove(TPoint(10, 10));
    EXPECT_TRUE(box.hover) << "a disabled box does not follow the mouse";
    box.OnMouseDown(TPoint(110, 210));
    EXPECT_FALSE(box.checked);
    // Enabled again, so that only the invisibility can refuse the next press.
    box.enabled = true;
    box.visible = false;
    box.OnMouseDown(TPoint(110, 210));
    EXPECT_FALSE(box.checked);
    box.OnMouseMove(TPoint(10, 10));
    EXPECT_FALSE(box.hover) << "an invisible, enabled box still follows the mouse";
}

TEST_F(CheckBoxTest, AMissingPictureLeavesAnEmptyBoxThatTakesNoPress)
{
    // No pictures are written in this test, so the size is 0. Even the press on the top-left
    // corner misses, because x must be below a right edge that is also 100.
    CheckBox box("mute_sounds", TRect(100, 200, 999, 999));
    EXPECT_EQ(box.rect, TRect(100, 200, 100, 200));
    box.OnMouseDown(TPoint(100, 200));
    EXPECT_FALSE(box.checked);
    // No pixel is checked here; drawing the empty box just has to come through.
    Frame(0x000000, [&] { box.Draw(); });
}

TEST_F(CheckBoxTest, DrawsTheFaceOfItsStateAtItsPlace)
{
    CheckBoxPictures(24);
    CheckBox box("mute_sounds", TRect(100, 200, 0, 0));
    box.offset = TPoint(50, 10);
    struct Case
    {
        bool checked;
        bool hover;
        uint32_t face;
    };
    // The face values are the fixture's flat picture colours, not indices, so a pixel can be
    // compared with them directly.
    const std::vector<Case> cases = {{false, false, kUnchecked},
                                     {false, true, kUncheckedHover},
                                     {true, false, kChecked},
                                     {true, true, kCheckedHover}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "checked " << c.checked << " hover " << c.hover);
        box.checked = c.checked;
        box.hover = c.hover;
        Frame(0x000000, [&] { box.Draw(); });
        // Left 100 plus offset 50 and top 200 plus offset 10 put the first pixel at 150,210. With
        // 24 pixels a side the last is 173,233, and the two points after that lie just outside.
        EXPECT_EQ(Pixel(150, 210), c.face);
        EXPECT_EQ(Pixel(173, 233), c.face);
        EXPECT_EQ(Pixel(149, 210), 0x000000u);
        EXPECT_EQ(Pixel(174, 233), 0x000000u);
    }
    // The last case left the box checked and hovered, so only the visible flag can keep its middle
    // black.
    box.visible = false;
    Frame(0x000000, [&] { box.Draw(); });
    EXPECT_EQ(Pixel(160, 220), 0x000000u);
}

TEST_F(CheckBoxTest, PicturesLoadAgainAfterTheyWereReleased)
{
    CheckBoxPictures(24);
    CheckBox first("a", TRect(0, 0, 0, 0));
    // The files change on disk, but the second box finds the pictures the first one loaded and
    // stays at 24.
    CheckBoxPictures(30);
    CheckBox second("b", TRect(0, 0, 0, 0));
    EXPECT_EQ(second.width, 24) << "the pictures are shared";
    CheckBox::ReleaseSharedImages();
    DropFinishedLoads();
    CheckBox third("c", TRect(0, 0, 0, 0));
    EXPECT_EQ(third.width, 30);
    Frame(0x000000, [&] { third.Draw(); });
    // The last pixel of a 30-pixel box; a 24-pixel picture would not reach it.
    EXPECT_EQ(Pixel(29, 29), kUnchecked);
}

} // namespace
} // namespace zandor_interactive
