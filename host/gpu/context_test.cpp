/*
 * Draws known colours through gpu::Context and checks the pixels that come out. The back buffer is
 * read with ReadPixels, top row first; the window's own picture is read with plain GL from
 * framebuffer 0, bottom row first. Each test makes its context on the offscreen m_window, and the
 * bare GL calls rely on that context being the current one.
 */
#include "host/gpu/context.h"

#include "host/gpu/gpu_test_support.h"
#include "host/window/window.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

using namespace host;

namespace {

class ContextTest : public gpu::testing::OffscreenWindowTest
{
protected:
    ContextTest() : OffscreenWindowTest("gpu test", 64, 48) {}
};

// Packs a pixel as 0xRRGGBBAA whatever the machine's byte order, so opaque red reads 0xff0000ff.
// width is the row length of the array, not of the back buffer: a 2x2 read is looked up with 2. x
// and y must lie within the array.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST_F(ContextTest, AClearFillsTheViewportOfTheBackBufferOnly)
{
    std::string error;
    auto context = gpu::Context::Create(*m_window, {64, 48}, 0, &error);
    ASSERT_TRUE(context) << error;
    context->Clear(0, 0, 1, 1, 1, 0);
    context->SetViewport(8, 4, 16, 8);
    context->Clear(1, 0, 0, 1, 1, 0);
    std::vector<uint8_t> pixels = context->ReadPixels(0, 0, 64, 48);
    // The viewport spans x 8 to 23 and y 4 to 11, so this and the next are its first and last
    // pixels; (24, 11) and (8, 12) are the first ones past its right and lower edges and must keep
    // the blue of the earlier clear.
    EXPECT_EQ(PixelAt(pixels, 64, 8, 4), 0xff0000ffu);
    EXPECT_EQ(PixelAt(pixels, 64, 23, 11), 0xff0000ffu);
    EXPECT_EQ(PixelAt(pixels, 64, 24, 11), 0x0000ffffu);
    EXPECT_EQ(PixelAt(pixels, 64, 8, 12), 0x0000ffffu);
    EXPECT_EQ(PixelAt(pixels, 64, 0, 0), 0x0000ffffu);
    EXPECT_TRUE(context->Present());
    EXPECT_EQ(context->TakeError(), "");
}

TEST_F(ContextTest, AMultisampledBackBufferReadsBackResolved)
{
    std::string error;
    auto context = gpu::Context::Create(*m_window, {64, 48}, 4, &error);
    ASSERT_TRUE(context) << error;
    EXPECT_EQ(context->Samples(), 4);
    context->Clear(0, 1, 0, 1, 1, 0);
    std::vector<uint8_t> pixels = context->ReadPixels(10, 10, 2, 2);
    EXPECT_EQ(PixelAt(pixels, 2, 1, 1), 0x00ff00ffu);
    EXPECT_TRUE(context->Present());
}

TEST_F(ContextTest, ABackBufferOfAnotherSizeIsScaledIntoTheWindow)
{
    std::string error;
    auto context = gpu::Context::Create(*m_window, {128, 48}, 0, &error);
    ASSERT_TRUE(context) << error;
    EXPECT_EQ(context->GetBackBufferSize().width, 128);
    context->Clear(1, 1, 1, 1, 1, 0);
    EXPECT_TRUE(context->Present());
    EXPECT_TRUE(context->SetSwapInterval(0));
    EXPECT_EQ(context->TakeError(), "");
}

TEST_F(ContextTest, PresentShowsTheWholeBackBufferWhateverTheLastDrawLeftCutAway)
{
    std::string error;
    auto context = gpu::Context::Create(*m_window, {64, 48}, 0, &error);
    ASSERT_TRUE(context) << error;
    context->Clear(0, 0, 1, 1, 1, 0);
    // As a draw clipped to one corner and writing no colour leaves things.
    glEnable(GL_SCISSOR_TEST);
    // One pixel in the window's corner: (40, 30), read below, lies outside it, so it turns blue
    // only if Present sets aside both the scissor and the colour mask.
    glScissor(0, 0, 1, 1);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    EXPECT_TRUE(context->Present());

    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t shown[4] = {};
    glReadPixels(40, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown);
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[2], 255) << "the window shows the back buffer's blue";
    EXPECT_EQ(context->TakeError(), "");
}

// What lay under the window would stay on the screen until the first
// picture, which waits for its images and shaders; the window shows black
// from the context's making, before anything is presented.
TEST_F(ContextTest, ANewContextShowsBlackBeforeAnythingIsPresented)
{
    std::string error;
    auto first = gpu::Context::Create(*m_window, {64, 48}, 0, &error);
    ASSERT_TRUE(first) << error;
    // White first, so that the black read later cannot be merely what the window held from the
    // start.
    first->Clear(1, 1, 1, 1, 1, 0);
    ASSERT_TRUE(first->Present());
    // The window outlives its context, so the next one starts on a window last given white.
    first.reset();

    auto context = gpu::Context::Create(*m_window, {64, 48}, 0, &error);
    ASSERT_TRUE(context) << error;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t shown[4] = {};
    glReadPixels(40, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown);
    EXPECT_EQ(shown[0], 0) << "the window still shows the white of the picture before";
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown[2], 0);
    EXPECT_EQ(shown[3], 255);
    EXPECT_EQ(context->ShownFrames(), 0u) << "no frame of the program was shown";
    EXPECT_EQ(context->TakeError(), "");
}

// The window is given the back buffer pixel for pixel where the sizes
// agree, scaled into its middle with black about it where they do not, and
// resolved first where it is multisampled.
TEST_F(ContextTest, TheWindowShowsTheBackBufferPixelForPixelOrScaledIntoItsMiddle)
{
    // An offscreen window keeps the buffer it was made with: one no smaller
    // than a window may be.
    std::string made;
    m_window.reset();
    m_window = gpu::testing::OpenOffscreenWindow("gpu test", 320, 240, &made);
    ASSERT_TRUE(m_window) << made;
    const window::Size size = m_window->GetClientSize();
    ASSERT_EQ(size.width, 320);
    struct Case
    {
        const char* what;
        window::Size backBuffer;
        int samples;
    };
    const Case cases[] = {
        {"the window's size", size, 0},
        {"multisampled", size, 4},
        {"twice as wide", {size.width * 2, size.height}, 0},
        {"half as high", {size.width, size.height / 2}, 0},
        {"a quarter of it", {size.width / 2, size.height / 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto context = gpu::Context::Create(*m_window, c.backBuffer, c.samples, &error);
        ASSERT_TRUE(context) << error;
        const int w = c.backBuffer.width, h = c.backBuffer.height;
        // Four quarters of their own colours, and single pixels at two corners.
        const float quarters[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        for (int q = 0; q < 4; ++q) {
            // q % 2 is the column and q / 2 the row: q = 2 clears the lower left quarter, from (0,
            // h / 2), in blue.
            context->SetViewport(q % 2 * (w / 2), q / 2 * (h / 2), w / 2, h / 2);
            context->Clear(quarters[q][0], quarters[q][1], quarters[q][2], 1, 1, 0);
        }
        // Plain quarters would hide a picture shifted by a pixel at its outer edges; single pixels
        // of another colour in opposite corners show it.
        context->SetViewport(0, 0, 1, 1);
        context->Clear(1, 1, 1, 1, 1, 0);
        context->SetViewport(w - 1, h - 1, 1, 1);
        context->Clear(0, 1, 1, 1, 1, 0);
        context->SetViewport(0, 0, w, h);
        const std::vector<uint8_t> picture = context->ReadPixels(0, 0, w, h);
        ASSERT_TRUE(context->Present());

        std::vector<uint8_t> shown(size_t(size.width) * size.height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        // From the top, as the picture's rows run.
        const auto at = [&](int x, int y) {
            // GL's first row is the lowest, so with a height of 240 the picture's row 0 is row 239
            // here. Forcing the alpha to 255, the value the clears gave the picture, leaves the
            // window's alpha out of the comparison.
            return PixelAt(shown, size.width, x, size.height - 1 - y) | 0xffu;
        };
        const window::Rect place = window::FitToWindow(size, c.backBuffer);
        // Unscaled, each pixel can be held against the picture. Scaled, colours may mix where
        // quarters meet, so only the bars and the middles of the quarters are looked at.
        if (place.width == w && place.height == h) {
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differing += at(place.x + x, place.y + y) != PixelAt(picture, w, x, y);
            EXPECT_EQ(differing, 0);
        } else {
            if (place.y > 0) {
                EXPECT_EQ(at(size.width / 2, place.y - 1), 0x000000ffu) << "the bar over the picture";
            }
            if (place.y + place.height < size.height) {
                EXPECT_EQ(at(size.width / 2, place.y + place.height), 0x000000ffu) << "the bar under it";
            }
            const uint32_t colours[4] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffff00ffu};
            // The middles lie at 1/4 and 3/4 of the shown picture: q = 1 is looked up at 3/4 of
            // its width and 1/4 of its height.
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(at(place.x + place.width * (1 + q % 2 * 2) / 4,
                             place.y + place.height * (1 + q / 2 * 2) / 4),
                          colours[q])
                    << "quarter " << q;
        }
        EXPECT_EQ(context->TakeError(), "");
    }
}

} // namespace
