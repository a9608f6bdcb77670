// The drawing context in a real X window, on an Xvfb of the test's own: the
// window shows, after each frame, the picture that frame drew, whether the
// frame was given to it whole or only where it changed.
#include "tests/private_x_server.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/gpu/gpu_test_support.h"
#include "host/window/video.h"
#include "host/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace host;
using namespace host::gpu;
using host::gpu::testing::DrawScreenRectangle;

namespace {

// The least a window of the engine is.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A blue picture with a red band, a green block that steps along it and a
// white one that rests on some frames: each frame changes a little.
void Frame(Device& device, int frame)
{
    device.SetTexture(0, nullptr);
    device.SetRenderState(kRsAlphaBlendEnable, 0);
    device.Clear(kClearTarget, 0xFF0000FFu, 1.0f, 0);
    DrawScreenRectangle(device, 0, 150, 320, 200, 0xFFFF0000u);
    const float at = float(frame % 7) * 25.0f;
    DrawScreenRectangle(device, at, 20, at + 30, 60, 0xFF00FF00u);
    const float rest = float(frame / 3 % 4) * 45.0f;
    DrawScreenRectangle(device, 100 + rest, 160, 130 + rest, 230, 0xFFFFFFFFu);
}

// The window's pixels as 0xRRGGBB, top row first, once the server has done
// all that was sent to it.
std::vector<uint32_t> WindowPixels(window::Window& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    std::vector<uint32_t> pixels;
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.GetNativeHandle()), &info))
        return pixels;
    Display* display = info.info.x11.display;
    XSync(display, False);
    const window::Size size = window.GetClientSize();
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(size.width),
                              unsigned(size.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

} // namespace

TEST(GpuWindow, TheWindowShowsEachFrameAsDrawnWhetherGivenWholeOrWhereItChanged)
{
    test::PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    ASSERT_TRUE(window::InitVideo(&error)) << error;
    window::Window::Options options;
    options.title = "gpu window";
    options.width = kWidth;
    options.height = kHeight;
    std::unique_ptr<window::Window> window = window::Window::Create(options, &error);
    ASSERT_TRUE(window) << error;
    ASSERT_EQ(window->GetClientSize().width, kWidth);
    ASSERT_EQ(window->GetClientSize().height, kHeight);
    // Pixel for pixel, single- and multisampled; and scaled into the window
    // from a back buffer of half its size.
    struct Case
    {
        int width, height, samples;
    } const cases[] = {{kWidth, kHeight, 0}, {kWidth, kHeight, 4}, {kWidth / 2, kHeight / 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.samples << " samples");
        std::unique_ptr<Context> context = Context::Create(*window, {c.width, c.height}, c.samples, &error);
        ASSERT_TRUE(context) << error;
        GlDevice& device = context->GetDrawingDevice();
        device.SetRenderState(kRsZEnable, 0);
        device.SetRenderState(kRsLighting, 0);
        device.SetRenderState(kRsCullMode, 1);
        std::vector<std::vector<uint32_t>> shown[2];
        unsigned long long inPart = 0;
        for (bool recorded : {false, true}) {
            context->SkipUnchangedFrames(recorded);
            const unsigned long long before = context->FramesShownInPart();
            for (int frame = 0; frame < 24; ++frame) {
                Frame(device, frame);
                EXPECT_TRUE(context->Present());
                shown[recorded].push_back(WindowPixels(*window));
                if (c.width != kWidth)
                    continue;
                const std::vector<uint8_t> drawn = context->ReadPixels(0, 0, c.width, c.height);
                std::vector<uint32_t> picture;
                for (size_t i = 0; i < drawn.size(); i += 4)
                    picture.push_back(uint32_t(drawn[i]) << 16 | uint32_t(drawn[i + 1]) << 8 | drawn[i + 2]);
                EXPECT_TRUE(shown[recorded].back() == picture) << "frame " << frame;
            }
            inPart = context->FramesShownInPart() - before;
        }
        EXPECT_GT(inPart, 8u) << "frames were given in part";
        for (int frame = 0; frame < 24; ++frame)
            EXPECT_TRUE(shown[1][frame] == shown[0][frame]) << "frame " << frame;
        if (c.width == kWidth) {
            // Xvfb's GL draws in software: parts go as images.
            EXPECT_NE(context->Description().find("put there as an image"), std::string::npos)
                << context->Description();
        }
        EXPECT_EQ(context->TakeError(), "");
    }
    window.reset();
    window::QuitVideo();
}
