/*
 * Checks windows, PNG decoding, the event queue and the desktop size on SDL's offscreen video
 * driver, so the tests need no display. The fixture starts video before each test and quits it
 * afterwards, which keeps an event left queued by one test out of the next. The pixel bytes serve
 * twice: as the icon of a created window and as the input whose decoded rows are compared byte by
 * byte.
 */
#include "host/window/event.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace host::window;

namespace {

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads this variable when the video subsystem starts, so it has to be set before
        // InitVideo. The last argument replaces a driver already named in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ASSERT_TRUE(InitVideo(&error)) << error;
    }
    void TearDown() override { QuitVideo(); }
};

// A 2 x 1 RGBA PNG: one red and one half-transparent green pixel.
const unsigned char kTwoPixels[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x08, 0x1b, 0x00, 0x10, 0x79, 0x03, 0x7e, 0xc4, 0x18, 0x72, 0x90,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

TEST_F(WindowTest, AWindowHasTheSizeAskedForUntilItGoesFullScreen)
{
    Window::Options options;
    options.title = "test";
    // Both sides lie above the window's minimum of 256 x 192, so the minimum does not change the
    // size the test expects.
    options.width = 320;
    options.height = 200;
    options.iconPng = kTwoPixels;
    options.iconPngSize = sizeof kTwoPixels;
    std::string error;
    auto window = Window::Create(options, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->GetClientSize().width, 320);
    EXPECT_EQ(window->GetClientSize().height, 200);
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_TRUE(window->IsResizable()) << "the player may size the window";

    ASSERT_TRUE(window->SetMode(320, 200, true, &error)) << error;
    EXPECT_TRUE(window->IsFullScreen());
    // Leaves full screen and changes the size in one call. SetMode sets the size only after full
    // screen has ended, so the window must come back as 400 x 300 and not as the earlier 320 x
    // 200.
    ASSERT_TRUE(window->SetMode(400, 300, false, &error)) << error;
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientSize().width, 400);
    EXPECT_EQ(window->GetClientSize().height, 300);
}

TEST_F(WindowTest, PngImagesDecodeToRgbaRowsAndBrokenOnesAreRefused)
{
    std::string rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(DecodePngRgba(kTwoPixels, sizeof kTwoPixels, &rgba, &width, &height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    ASSERT_EQ(rgba.size(), 8u);
    // The length is given because the pixels contain zero bytes: without it the expected string
    // would end after its first byte.
    EXPECT_EQ(std::string(rgba, 0, 4), std::string("\xff\x00\x00\xff", 4));
    EXPECT_EQ(std::string(rgba, 4, 4), std::string("\x00\xff\x00\x80", 4));

    // Twenty bytes end inside the header chunk: 8 of signature, 4 of length, 4 of type and only 4
    // of the header's data.
    EXPECT_FALSE(DecodePngRgba(kTwoPixels, 20, &rgba, &width, &height));
}

TEST_F(WindowTest, PushedEventsComeBackFromThePollInOrder)
{
    Event first;
    first.kind = EventKind::KeyDown;
    first.virtualKey = 'Q';
    first.modifiers = kModControl;
    Event second;
    second.kind = EventKind::CloseRequest;
    ASSERT_TRUE(PushEvent(first));
    ASSERT_TRUE(PushEvent(second));

    Event got;
    ASSERT_TRUE(PollEvent(&got));
    EXPECT_EQ(got.kind, EventKind::KeyDown);
    EXPECT_EQ(got.virtualKey, 'Q');
    EXPECT_EQ(got.modifiers, kModControl);
    ASSERT_TRUE(PollEvent(&got));
    EXPECT_EQ(got.kind, EventKind::CloseRequest);
}

TEST_F(WindowTest, EventsStillQueuedAtShutdownAreFreed)
{
    Event event;
    event.kind = EventKind::Motion;
    ASSERT_TRUE(PushEvent(event));
    // TearDown quits video with the event pending; the leak checker watches.
}

TEST_F(WindowTest, TheDesktopHasASize)
{
    Size desktop = DesktopSize();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(desktop.height, 0);
}

} // namespace
