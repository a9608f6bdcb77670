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

uint32_t PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TEST_F(ContextTest, AClearFillsTheViewportOfTheBackBufferOnly)
{
    std::string error;
    auto context = gpu::Context::Create(*m_window, {64, 48}, 0, &error);
    ASSERT_TRUE(context) << error;
    context->Clear(0, 0, 1, 1, 1, 0);
    context->SetViewport(8, 4, 16, 8);
    context->Clear(1, 0, 0, 1, 1, 0);
    std::vector<uint8_t> pixels = context->ReadPixels(0, 0, 64, 48);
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
    first->Clear(1, 1, 1, 1, 1, 0);
    ASSERT_TRUE(first->Present());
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
