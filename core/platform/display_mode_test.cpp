/*
 * Checks the size arithmetic of display modes with desktop sizes passed in as arguments, so no
 * window, device or real desktop is involved.
 */
#include "core/platform/display_mode.h"

#include <gtest/gtest.h>

using namespace QL50;

TEST(DisplayMode, KeepingTheDesktopAspectWidensOrHeightensTheBackBuffer)
{
    struct Case
    {
        host::window::Size desktop;
        int width, height;
        int backWidth, backHeight;
        int offsetX, offsetY;
    } cases[] = {
        {{1920, 1080}, 1024, 768, 1365, 768, 170, 0},
        {{1024, 768}, 1024, 768, 1024, 768, 0, 0},
        {{1280, 1024}, 1024, 768, 1024, 819, 0, 25},
        // Within 0.05 of the game's shape nothing changes.
        {{1300, 1000}, 1024, 768, 1024, 768, 0, 0},
    };
    for (const Case& c : cases) {
        host::window::Size back = KeepAspectBackBuffer(c.width, c.height, c.desktop);
        EXPECT_EQ(back.width, c.backWidth) << c.desktop.width << "x" << c.desktop.height;
        EXPECT_EQ(back.height, c.backHeight) << c.desktop.width << "x" << c.desktop.height;
        TPoint offset = DrawOffset(back.width, back.height, c.width, c.height);
        EXPECT_EQ(offset, TPoint(c.offsetX, c.offsetY));
    }
}

// The height has 132 lines to spare, but the width is short, and one short side zeroes both
// offsets.
TEST(DisplayMode, ADrawOffsetNeedsABackBufferAtLeastAsLargeAsTheGame)
{
    EXPECT_EQ(DrawOffset(800, 900, 1024, 768), TPoint(0, 0));
}

// On 1366x768 the width would do; the height fails, since 768 - 12 - 23 leaves 733.
TEST(DisplayMode, AWindowFitsOnlyWithItsFrameAndCaption)
{
    EXPECT_TRUE(WindowFitsDesktop(1024, 768, {1920, 1080}));
    EXPECT_FALSE(WindowFitsDesktop(1024, 768, {1024, 768}));
    EXPECT_FALSE(WindowFitsDesktop(1024, 768, {1366, 768}));
    EXPECT_TRUE(WindowFitsDesktop(800, 600, {1024, 768}));
}

// Counts outside the list give 0 and are not rounded to a neighbour.
TEST(DisplayMode, OnlyTwoFourAndSixSamplesAreMultisampling)
{
    for (int count : {-2, 0, 1, 3, 5, 8})
        EXPECT_EQ(MultisampleType(count), 0) << count;
    for (int count : {2, 4, 6})
        EXPECT_EQ(MultisampleType(count), count);
}
