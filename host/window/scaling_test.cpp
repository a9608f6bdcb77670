/*
 * Checks the scaling arithmetic on plain numbers: placing the picture, mapping points back and
 * sizing a new window.
 */
#include "host/window/scaling.h"

#include <gtest/gtest.h>

using namespace host::window;

TEST(Scaling, TheBackBufferFillsOneAxisAndIsCentredOnTheOther)
{
    // The 1365x768 case shows the rounding: 1080 * 1365 / 768 is 1919.5, cut to 1919, and the one
    // spare pixel halves to an offset of 0.
    struct Case
    {
        Size window, backBuffer;
        int x, y, width, height;
    } cases[] = {
        {{1024, 768}, {1024, 768}, 0, 0, 1024, 768},
        {{1920, 1080}, {1024, 768}, 240, 0, 1440, 1080},
        {{1920, 1080}, {1365, 768}, 0, 0, 1919, 1080},
        {{800, 1000}, {800, 600}, 0, 200, 800, 600},
    };
    for (const Case& c : cases) {
        Rect r = FitToWindow(c.window, c.backBuffer);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

TEST(Scaling, WindowPointsMapBackThroughTheScale)
{
    // The middle of the picture: a bar of 240 and half of the 1440 shown, so 720 * 1024 / 1440 =
    // 512.
    int x = 240 + 720;
    int y = 540;
    WindowToBackBuffer({1920, 1080}, {1024, 768}, &x, &y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 384);

    // A point on the black bar lies outside the back buffer.
    x = 100;
    y = 0;
    WindowToBackBuffer({1920, 1080}, {1024, 768}, &x, &y);
    EXPECT_LT(x, 0);

    x = 17;
    y = 33;
    WindowToBackBuffer({640, 480}, {640, 480}, &x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 33);
}

TEST(Scaling, ANewWindowAndItsFrameFitTheWorkAreaInTheSameProportions)
{
    // Room of 1364x708 is limited by height: 708 * 1024 / 768 = 944. An empty work area leaves the
    // wanted size unchanged.
    struct Case
    {
        Size workArea;
        int frameWidth, frameHeight;
        Size expected;
    } const cases[] = {
        {{1920, 1050}, 2, 30, {1024, 768}},
        // A 768-pixel-high screen less its panel: the title bar leaves 708.
        {{1366, 740}, 2, 32, {944, 708}},
        {{800, 600}, 0, 0, {800, 600}},
        {{0, 0}, 0, 0, {1024, 768}},
    };
    for (const Case& c : cases) {
        const Size fitted = FitToWorkArea({1024, 768}, c.workArea, c.frameWidth, c.frameHeight);
        EXPECT_EQ(fitted.width, c.expected.width) << c.workArea.width << "x" << c.workArea.height;
        EXPECT_EQ(fitted.height, c.expected.height) << c.workArea.width << "x" << c.workArea.height;
    }
}
