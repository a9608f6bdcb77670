#include "core/platform/window_procedure.h"

#include <gtest/gtest.h>

using namespace QL50;

TEST(PointMapping, WindowPointsBecomeGameCoordinates)
{
    struct Case
    {
        int x, y;
        host::window::Size window, backBuffer;
        TPoint offset;
        TPoint game;
    } cases[] = {
        // A window the size of the game.
        {100, 50, {1024, 768}, {1024, 768}, {0, 0}, {100, 50}},
        // A widened back buffer shown on a desktop of the same shape.
        {170, 0, {1365, 768}, {1365, 768}, {170, 0}, {0, 0}},
        {1920 / 2, 1080 / 2, {1920, 1080}, {1365, 768}, {170, 0}, {512, 384}},
        // A 4:3 back buffer in a wide window: the bars lie outside the game.
        {240, 0, {1920, 1080}, {1024, 768}, {0, 0}, {0, 0}},
        {0, 0, {1920, 1080}, {1024, 768}, {0, 0}, {-171, 0}},
    };
    for (const Case& c : cases) {
        TPoint got = WindowPointToGame(c.x, c.y, c.window, c.backBuffer, c.offset);
        EXPECT_EQ(got.x, c.game.x) << c.x << "," << c.y;
        EXPECT_EQ(got.y, c.game.y) << c.x << "," << c.y;
    }
}
