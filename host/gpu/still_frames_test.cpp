// Frames recorded and compared: a frame that would draw the picture on show
// is neither drawn nor shown, anything that changes the picture is drawn
// and shown, and a frame drawn later draws exactly what it would have drawn
// at once.
#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/gpu/gpu_test_support.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <functional>
#include <vector>

using namespace host;
using namespace host::gpu;
using host::gpu::testing::DrawScreenRectangle;
using host::gpu::testing::OffscreenWindowTest;
using host::gpu::testing::ScreenVertex;

namespace {

constexpr int kStillSize = 32;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class StillFrames : public OffscreenWindowTest
{
protected:
    StillFrames(int width = kStillSize, int height = kStillSize)
        : OffscreenWindowTest("still frames", width, height), m_width(width), m_height(height)
    {
    }
    void SetUp() override
    {
        OffscreenWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        context = Context::Create(*m_window, {m_width, m_height}, 0, &error);
        ASSERT_TRUE(context) << error;
        device = &context->GetDrawingDevice();
        device->SetRenderState(kRsZEnable, 0);
        device->SetRenderState(kRsLighting, 0);
        device->SetRenderState(kRsCullMode, 1);
        context->SkipUnchangedFrames(true);
    }
    void TearDown() override
    {
        if (context) {
            EXPECT_EQ(context->TakeError(), "");
        }
        context.reset();
        OffscreenWindowTest::TearDown();
    }

    // A rectangle of pre-transformed vertices, drawn as a fan with the
    // texture of stage 0 over it.
    void Rectangle(float left, float top, float right, float bottom, uint32_t colour)
    {
        EXPECT_EQ(DrawScreenRectangle(*device, left, top, right, bottom, colour), kOk);
    }

    std::shared_ptr<Texture> Plain(uint32_t colour, bool target = false)
    {
        TextureDesc desc;
        desc.width = 4;
        desc.height = 4;
        desc.renderTarget = target;
        std::shared_ptr<Texture> texture;
        EXPECT_EQ(device->CreateTexture(desc, &texture), kOk);
        Fill(*texture, colour);
        return texture;
    }

    static void Fill(Texture& texture, uint32_t colour)
    {
        std::vector<uint32_t> texels(16, colour);
        EXPECT_EQ(texture.Write(0, 0, 4, 4, texels.data(), 4), kOk);
    }

    // A frame: blue all over, a red square on the left half.
    void StillFrame()
    {
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, kBlue, 1.0f, 0);
        Rectangle(0, 0, 16, 32, kRed);
    }

    // Presents; whether the window was given the frame.
    bool Shown()
    {
        const unsigned long long before = context->ShownFrames();
        EXPECT_TRUE(context->Present());
        return context->ShownFrames() != before;
    }

    // A pixel of the back buffer as 0xAARRGGBB.
    uint32_t At(int x, int y)
    {
        std::vector<uint8_t> p = context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    std::unique_ptr<Context> context;
    GlDevice* device = nullptr;
    int m_width;
    int m_height;
};

TEST_F(StillFrames, AFrameLikeTheOneOnShowIsNeitherDrawnNorShownAndThePictureStays)
{
    StillFrame();
    EXPECT_TRUE(Shown());
    // The next frame starts from the settings the first one left.
    StillFrame();
    Shown();
    const unsigned long long draws = device->DrawCount();
    for (int frame = 0; frame < 5; ++frame) {
        StillFrame();
        EXPECT_FALSE(Shown()) << frame;
    }
    EXPECT_EQ(device->DrawCount(), draws) << "nothing was given to GL";
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(24, 4), kBlue);
}

TEST_F(StillFrames, WhateverChangesThePictureIsDrawnAndShown)
{
    std::shared_ptr<Texture> white = Plain(kWhite);
    std::shared_ptr<Texture> green = Plain(kGreen);
    std::shared_ptr<Texture> target = Plain(kWhite, true);
    struct Case
    {
        const char* what;
        // Done before the frame, which then draws as it did.
        std::function<void()> between;
        // Draws the frame, with the change or not.
        std::function<void(bool changed)> frame;
        uint32_t left;
    };
    const Case cases[] = {
        {"a vertex's colour", [] {},
         [&](bool changed) {
             device->SetTexture(0, white);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             Rectangle(0, 0, 16, 32, changed ? kGreen : kRed);
         },
         kGreen},
        {"a state's value", [] {},
         [&](bool changed) {
             device->SetTexture(0, white);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             // Colour from the texture factor rather than the vertices.
             device->SetTextureStageState(0, kTssColorOp, kOpSelectArg1);
             device->SetTextureStageState(0, kTssColorArg1, kArgTFactor);
             device->SetRenderState(kRsTextureFactor, changed ? kGreen : kRed);
             Rectangle(0, 0, 16, 32, kWhite);
             device->SetTextureStageState(0, kTssColorOp, kOpModulate);
             device->SetTextureStageState(0, kTssColorArg1, kArgTexture);
         },
         kGreen},
        {"the pixels of the texture drawn with", [&] { Fill(*white, kGreen); },
         [&](bool) {
             device->SetTexture(0, white);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             Rectangle(0, 0, 16, 32, kWhite);
         },
         kGreen},
        {"another texture in the same place", [] {},
         [&](bool changed) {
             device->SetTexture(0, changed ? green : white);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             Rectangle(0, 0, 16, 32, kWhite);
         },
         kGreen},
        {"a texture drawn into", [] {},
         [&](bool) {
             device->SetRenderTarget(target);
             device->Clear(kClearTarget, kGreen, 1.0f, 0);
             device->SetRenderTarget(nullptr);
             device->SetTexture(0, target);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             Rectangle(0, 0, 16, 32, kWhite);
         },
         kGreen},
        {"the window's picture lost", [&] { context->ShowAgain(); },
         [&](bool) {
             device->SetTexture(0, nullptr);
             device->Clear(kClearTarget, kBlue, 1.0f, 0);
             Rectangle(0, 0, 16, 32, kGreen);
         },
         kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(*white, kWhite);
        for (int frame = 0; frame < 3; ++frame) {
            c.frame(false);
            Shown();
        }
        c.between();
        c.frame(true);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(At(4, 4), c.left);
    }
}

TEST_F(StillFrames, AFrameDrawnFromItsRecordDrawsWhatItWouldHaveDrawnAtOnce)
{
    std::shared_ptr<Texture> green = Plain(kGreen);
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "drawn at once");
        context->SkipUnchangedFrames(recorded);
        // The frame before leaves the green texture bound.
        device->SetTexture(0, green);
        device->Clear(kClearTarget, kBlue, 1.0f, 0);
        Shown();
        // Drawn with the texture the last frame left, then with none: a
        // setting made after a draw does not reach back to it.
        Rectangle(0, 0, 8, 32, kWhite);
        device->SetTexture(0, nullptr);
        Rectangle(8, 0, 16, 32, kRed);
        // The texture's pixels written after a draw that reads them.
        std::shared_ptr<Texture> changing = Plain(kRed);
        device->SetTexture(0, changing);
        Rectangle(16, 0, 24, 32, kWhite);
        Fill(*changing, kGreen);
        Rectangle(24, 0, 32, 16, kWhite);
        // The context's own clear, in turn with the device's draws.
        context->SetViewport(24, 16, 8, 16);
        context->Clear(1, 1, 1, 1, 1, 0);
        context->SetViewport(0, 0, kStillSize, kStillSize);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(At(4, 4), kGreen);
        EXPECT_EQ(At(12, 4), kRed);
        EXPECT_EQ(At(20, 4), kRed);
        EXPECT_EQ(At(28, 4), kGreen);
        EXPECT_EQ(At(28, 20), kWhite);
    }
}

TEST_F(StillFrames, PixelsReadInTheMiddleOfAFrameAreThoseDrawnSoFarAndTheFrameIsThenDrawnWhole)
{
    for (int frame = 0; frame < 3; ++frame) {
        StillFrame();
        Rectangle(16, 0, 32, 16, kGreen);
        Shown();
    }
    const unsigned long long draws = device->DrawCount();
    StillFrame();
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(24, 4), kBlue);
    Rectangle(16, 0, 32, 16, kGreen);
    EXPECT_FALSE(Shown()) << "the window shows this picture already";
    EXPECT_GT(device->DrawCount(), draws);
    EXPECT_EQ(At(24, 4), kGreen);
    EXPECT_EQ(At(4, 4), kRed);

    // A target's pixels read back are those drawn into it so far.
    std::shared_ptr<Texture> target = Plain(kWhite, true);
    device->SetRenderTarget(target);
    device->Clear(kClearTarget, kGreen, 1.0f, 0);
    uint32_t texel = 0;
    EXPECT_EQ(target->Read(1, 1, 1, 1, &texel, 1), kOk);
    EXPECT_EQ(texel, kGreen);
    device->SetRenderTarget(nullptr);
}

TEST_F(StillFrames, FramesAreDrawnAtOnceWhenTheyAreNotRecorded)
{
    StillFrame();
    Shown();
    context->SkipUnchangedFrames(false);
    const unsigned long long draws = device->DrawCount();
    StillFrame();
    EXPECT_EQ(device->DrawCount(), draws + 1);
    EXPECT_TRUE(Shown());
    StillFrame();
    EXPECT_TRUE(Shown());
}

TEST_F(StillFrames, AScreenThatChangesEverywhereIsDrawnAsItComesUntilItComesToRest)
{
    // Frames that change everywhere: the clear's colour changes each time.
    // Soon their calls are drawn as they come, and the picture is every
    // frame's own.
    int drawnAtOnce = 0;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const uint32_t background = frame % 2 ? kBlue : kGreen;
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, background, 1.0f, 0);
        const unsigned long long draws = device->DrawCount();
        Rectangle(0, 0, 16, 32, kRed);
        const bool atOnce = device->DrawCount() != draws;
        drawnAtOnce += atOnce ? 1 : 0;
        if (frame < 7) {
            EXPECT_FALSE(atOnce) << "recorded while it may yet come to rest";
        }
        if (frame >= 12 && frame < 36) {
            EXPECT_TRUE(atOnce);
        }
        EXPECT_TRUE(Shown());
        EXPECT_EQ(At(4, 4), kRed);
        EXPECT_EQ(At(24, 4), background);
    }
    EXPECT_GT(drawnAtOnce, 45);
    // At rest again: within a while the unchanged frame is neither drawn
    // nor shown, and a frame that changes in part is drawn there alone.
    int drawnUntilRest = 0;
    for (; drawnUntilRest < 40; ++drawnUntilRest) {
        StillFrame();
        if (!Shown())
            break;
        EXPECT_EQ(At(4, 4), kRed);
        EXPECT_EQ(At(24, 4), kBlue);
    }
    EXPECT_LT(drawnUntilRest, 40) << "the screen came to rest";
    for (int frame = 0; frame < 3; ++frame) {
        StillFrame();
        EXPECT_FALSE(Shown());
    }
    const unsigned long long inPart = context->FramesShownInPart();
    StillFrame();
    Rectangle(20, 20, 24, 24, kWhite);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(context->FramesShownInPart(), inPart + 1);
    EXPECT_EQ(At(21, 21), kWhite);
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(28, 28), kBlue);
}

struct ColouredVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// One frame of a screen where a little moves: a still background, a small
// square moving through it, a triangle moved by the world transform, a line
// and a see-through square over all of it, one of them cut by the scissor
// rectangle.
void MovingFrame(GlDevice& device, int frame)
{
    device.SetTexture(0, nullptr);
    device.SetRenderState(kRsAlphaBlendEnable, 0);
    device.SetRenderState(kRsScissorTestEnable, 0);
    device.Clear(kClearTarget, kBlue, 1.0f, 0);
    DrawScreenRectangle(device, 0, 16, 32, 32, kRed);
    const float at = float(frame % 5) * 3.0f;
    DrawScreenRectangle(device, at, 2, at + 4, 6, kGreen);

    // Pixels of the 32 x 32 target to clip space, row vectors.
    Matrix projection;
    projection.m[0][0] = 2.0f / kStillSize;
    projection.m[1][1] = -2.0f / kStillSize;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    // The transform changes once; otherwise the triangle's vertices move.
    Matrix world;
    world.m[3][0] = frame < 6 ? 2.0f : 3.0f;
    world.m[3][1] = 20.0f;
    const float shift = float(frame % 3) * 2.0f;
    device.SetTransform(kTransformProjection, projection);
    device.SetTransform(kTransformView, Matrix());
    device.SetTransform(kTransformWorld, world);
    ColouredVertex triangle[3] = {
        {shift, 0, 0, kWhite, 0, 0}, {shift + 6, 0, 0, kWhite, 0, 0}, {shift, 6, 0, kGreen, 0, 0}};
    device.SetVertexFormat(kFormatColoured);
    device.DrawPrimitiveUP(kTriangleList, 1, triangle, sizeof(ColouredVertex));
    ColouredVertex line[2] = {{0, 0, 0, kWhite, 0, 0}, {float(4 + frame % 4), 8, 0, kWhite, 0, 0}};
    device.DrawPrimitiveUP(kLineList, 1, line, sizeof(ColouredVertex));
    device.SetTransform(kTransformWorld, Matrix());

    device.SetRenderState(kRsAlphaBlendEnable, 1);
    device.SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device.SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device.SetRenderState(kRsScissorTestEnable, 1);
    device.SetScissorRect({0, 0, 26, 32});
    const float from = frame % 2 == 0 ? 20.0f : 22.0f;
    DrawScreenRectangle(device, from, 8, from + 10, 28, 0x80FFFFFFu);
}

TEST_F(StillFrames, OnlyThePartOfTheBackBufferThatChangedIsDrawnAgainAndExactlyAsAtOnce)
{
    std::vector<std::vector<uint8_t>> pictures[2];
    for (bool recorded : {false, true}) {
        context->SkipUnchangedFrames(recorded);
        for (int frame = 0; frame < 12; ++frame) {
            MovingFrame(*device, frame);
            EXPECT_TRUE(Shown());
            pictures[recorded].push_back(context->ReadPixels(0, 0, kStillSize, kStillSize));
        }
    }
    for (int frame = 0; frame < 12; ++frame)
        EXPECT_EQ(pictures[1][frame], pictures[0][frame]) << "frame " << frame;
}

TEST_F(StillFrames, PixelsOutsideWhatChangedAreLeftAsTheyAre)
{
    // The back buffer changed behind the device's back, far from the
    // square that moves: a frame that only moves the square leaves that
    // pixel, a frame with a setting changed draws it again.
    auto spoil = [this] {
        glBindFramebuffer(GL_FRAMEBUFFER, context->BackBufferFramebuffer());
        glEnable(GL_SCISSOR_TEST);
        glScissor(30, 0, 1, 1);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        device->ForgetGlState();
    };
    auto frame = [this](float at, uint32_t background) {
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, background, 1.0f, 0);
        Rectangle(at, 2, at + 4, 6, kGreen);
    };
    for (int i = 0; i < 3; ++i) {
        frame(0, kBlue);
        Shown();
    }
    spoil();
    frame(4, kBlue);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(At(5, 3), kGreen);
    EXPECT_EQ(At(1, 3), kBlue);
    EXPECT_EQ(At(30, 31), kWhite) << "left as it was";
    frame(4, kRed);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(At(30, 31), kRed);
}

TEST_F(StillFrames, AFrameThatChangedInPartIsGivenToTheWindowInPartAndAnyOtherWhole)
{
    // How each frame is given: not at all, whole, or in part.
    auto given = [this] {
        const unsigned long long shown = context->ShownFrames();
        const unsigned long long inPart = context->FramesShownInPart();
        EXPECT_TRUE(context->Present());
        if (context->ShownFrames() == shown)
            return "not";
        EXPECT_EQ(context->FramesShownInPart() - inPart, context->LastShownWhole() ? 0u : 1u);
        return context->LastShownWhole() ? "whole" : "in part";
    };
    auto frame = [this](float at, uint32_t background) {
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, background, 1.0f, 0);
        Rectangle(at, 2, at + 4, 6, kGreen);
    };
    frame(0, kBlue);
    EXPECT_STREQ(given(), "whole") << "the first";
    // The second starts from the settings the first left.
    frame(0, kBlue);
    given();
    frame(0, kBlue);
    EXPECT_STREQ(given(), "not");
    frame(4, kBlue);
    EXPECT_STREQ(given(), "in part");
    frame(8, kBlue);
    context->ShowAgain();
    EXPECT_STREQ(given(), "whole") << "the window lost its picture";
    frame(12, kRed);
    EXPECT_STREQ(given(), "whole") << "a setting changed";
    frame(16, kRed);
    EXPECT_STREQ(given(), "in part");
    EXPECT_EQ(At(17, 3), kGreen);
    EXPECT_EQ(At(13, 3), kRed);
    // The system may size the window's buffers only at the swap after a
    // new size: the frame after it is shown whole too, changed or not.
    m_window->SetWindowedSize(window::Window::kMinimumWidth + 64, window::Window::kMinimumHeight + 48);
    frame(20, kRed);
    EXPECT_STREQ(given(), "whole") << "a new window size";
    frame(20, kRed);
    EXPECT_STREQ(given(), "whole") << "the frame after a new window size";
    frame(20, kRed);
    EXPECT_STREQ(given(), "not");
    frame(24, kRed);
    EXPECT_STREQ(given(), "in part");
    context->SkipUnchangedFrames(false);
    frame(28, kRed);
    EXPECT_STREQ(given(), "whole") << "frames not recorded";
}

TEST_F(StillFrames, ASquareThatComesOrGoesIsDrawnAgainOnlyWhereItIsOrWasAndExactlyAsAtOnce)
{
    // Two small squares that come and go, each a draw that sets its vertex
    // format again, as a batch of its own does.
    auto frame = [this](bool first, bool second) {
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, kBlue, 1.0f, 0);
        Rectangle(0, 16, 32, 32, kRed);
        if (first)
            Rectangle(2, 2, 6, 6, kGreen);
        if (second)
            Rectangle(24, 2, 28, 6, kWhite);
    };
    const bool looks[][2] = {{false, false}, {true, false}, {true, true},  {false, true},
                             {false, false}, {true, true},  {false, false}};
    std::vector<std::vector<uint8_t>> pictures[2];
    for (bool recorded : {false, true}) {
        context->SkipUnchangedFrames(recorded);
        for (const auto& look : looks) {
            frame(look[0], look[1]);
            EXPECT_TRUE(Shown());
            pictures[recorded].push_back(context->ReadPixels(0, 0, kStillSize, kStillSize));
        }
    }
    for (size_t look = 0; look < std::size(looks); ++look)
        EXPECT_EQ(pictures[1][look], pictures[0][look]) << "look " << look;

    // A pixel between the squares, spoilt behind the device's back, stays
    // as it is while only they come and go.
    glBindFramebuffer(GL_FRAMEBUFFER, context->BackBufferFramebuffer());
    glEnable(GL_SCISSOR_TEST);
    glScissor(15, kStillSize - 1 - 4, 1, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    device->ForgetGlState();
    const unsigned long long inPart = context->FramesShownInPart();
    for (const auto& look : {looks[1], looks[2], looks[3], looks[4]}) {
        frame(look[0], look[1]);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(At(3, 3), look[0] ? kGreen : kBlue);
        EXPECT_EQ(At(25, 3), look[1] ? kWhite : kBlue);
    }
    EXPECT_EQ(At(15, 4), kWhite) << "left as it was";
    EXPECT_EQ(context->FramesShownInPart() - inPart, 4u);
}

constexpr int kSceneWidth = 320;
constexpr int kSceneHeight = 240;

// A screen of a scene, large enough for changes far apart: a picture over
// the whole back buffer (its clear colour hidden under it), one batch of items over it of which one glints
// (its colour changes), sparkles that come, move and go in the same batch
// after the items and in a batch of their own before them, and the pointer
// drawn last.
class StillFramesOfAScene : public StillFrames
{
public:
    struct Sparkle
    {
        float x, y;
        uint32_t colour;
    };
    struct Look
    {
        uint32_t background = kBlue;
        uint32_t glint = 0x80FFFFFFu;
        std::vector<Sparkle> sparkles;      // in the items' batch
        std::vector<Sparkle> ownSparkles;   // in a batch of their own
        float pointerX = -1, pointerY = -1; // none when negative
    };

protected:
    StillFramesOfAScene() : StillFrames(kSceneWidth, kSceneHeight) {}
    void SetUp() override
    {
        StillFrames::SetUp();
        if (HasFatalFailure())
            return;
        TextureDesc desc;
        desc.width = kSceneWidth;
        desc.height = kSceneHeight;
        ASSERT_EQ(device->CreateTexture(desc, &picture), kOk);
        std::vector<uint32_t> texels(size_t(kSceneWidth) * kSceneHeight);
        for (int y = 0; y < kSceneHeight; ++y) {
            for (int x = 0; x < kSceneWidth; ++x)
                texels[size_t(y) * kSceneWidth + x] = 0xFF000000u | uint32_t(x * 3 % 256) << 16 |
                                                      uint32_t(y * 5 % 256) << 8 | uint32_t((x ^ y) % 256);
        }
        ASSERT_EQ(picture->Write(0, 0, kSceneWidth, kSceneHeight, texels.data(), kSceneWidth), kOk);
    }

    // Quads as an indexed list of triangles.
    static void Quad(std::vector<ScreenVertex>* vertices, std::vector<uint16_t>* indices, float left,
                     float top, float size, uint32_t colour)
    {
        const auto first = uint16_t(vertices->size());
        vertices->push_back({left, top, 0, 1, colour, 0, 0});
        vertices->push_back({left + size, top, 0, 1, colour, 1, 0});
        vertices->push_back({left + size, top + size, 0, 1, colour, 1, 1});
        vertices->push_back({left, top + size, 0, 1, colour, 0, 1});
        for (int corner : {0, 1, 2, 0, 2, 3})
            indices->push_back(uint16_t(first + corner));
    }
    void DrawQuads(const std::vector<ScreenVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        if (indices.empty())
            return;
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(kTriangleList, 0, uint32_t(vertices.size()),
                                                 uint32_t(indices.size() / 3), indices.data(),
                                                 vertices.data(), sizeof(ScreenVertex)),
                  kOk);
    }

    void Frame(const Look& look)
    {
        device->SetRenderState(kRsAlphaBlendEnable, 0);
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget, look.background, 1.0f, 0);
        device->SetTexture(0, picture);
        Rectangle(0, 0, kSceneWidth, kSceneHeight, kWhite);
        device->SetTexture(0, nullptr);
        device->SetRenderState(kRsAlphaBlendEnable, 1);
        device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device->SetVertexFormat(kFormatScreen);
        std::vector<ScreenVertex> vertices;
        std::vector<uint16_t> indices;
        for (const Sparkle& sparkle : look.ownSparkles)
            Quad(&vertices, &indices, sparkle.x, sparkle.y, 10, sparkle.colour);
        DrawQuads(vertices, indices);
        vertices.clear();
        indices.clear();
        // The items; the last is the padlock, which glints.
        for (int item = 0; item < 4; ++item)
            Quad(&vertices, &indices, 20.0f + 60.0f * float(item), 180, 30,
                 item == 3 ? look.glint : 0xC0FF8000u);
        for (const Sparkle& sparkle : look.sparkles)
            Quad(&vertices, &indices, sparkle.x, sparkle.y, 12, sparkle.colour);
        DrawQuads(vertices, indices);
        if (look.pointerX >= 0) {
            const ScreenVertex pointer[3] = {{look.pointerX, look.pointerY, 0, 1, kWhite, 0, 0},
                                             {look.pointerX + 12, look.pointerY + 8, 0, 1, kGreen, 0, 0},
                                             {look.pointerX + 4, look.pointerY + 14, 0, 1, kRed, 0, 0}};
            EXPECT_EQ(device->DrawPrimitiveUP(kTriangleList, 1, pointer, sizeof pointer[0]), kOk);
        }
    }

    std::vector<uint8_t> Picture() { return context->ReadPixels(0, 0, kSceneWidth, kSceneHeight); }

    std::shared_ptr<Texture> picture;
};

// The scene at a frame: sparkles come, drift and go, the padlock glints
// every third frame, the pointer moves in spurts and rests between them,
// and some frames are the same as the one before.
StillFramesOfAScene::Look SceneAt(int frame)
{
    StillFramesOfAScene::Look look;
    const int step = frame / 2;
    look.glint = step % 3 == 0 ? 0xF0FFFFC0u : 0x80FFFFFFu;
    for (int sparkle = 0; sparkle < step % 4; ++sparkle)
        look.sparkles.push_back({30.0f + float(sparkle * 9) + float(step % 5) * 1.5f,
                                 20.0f + float(sparkle * 4),
                                 uint32_t(0x40 + 0x30 * sparkle) << 24 | 0xFFFFA0u});
    for (int sparkle = 0; sparkle <= (step + 2) % 3; ++sparkle)
        look.ownSparkles.push_back(
            {260.0f - float(step % 7) * 2.5f, 30.0f + float(sparkle * 14), 0xA0A0E0FFu});
    if (step % 6 < 4) {
        look.pointerX = 100.0f + float(step * 7 % 150) + 0.5f;
        look.pointerY = 60.0f + float(step * 3 % 90);
    } else {
        look.pointerX = 150;
        look.pointerY = 120;
    }
    if (frame == 20)
        look.background = kRed;
    return look;
}

TEST_F(StillFramesOfAScene, FramesDrawnInPartsAreEveryPixelTheFramesDrawnWhole)
{
    constexpr int kFrames = 40;
    std::vector<std::vector<uint8_t>> pictures[2];
    unsigned long long inPart = 0;
    for (bool recorded : {false, true}) {
        context->SkipUnchangedFrames(recorded);
        const unsigned long long before = context->FramesShownInPart();
        for (int frame = 0; frame < kFrames; ++frame) {
            Frame(SceneAt(frame));
            EXPECT_TRUE(context->Present());
            pictures[recorded].push_back(Picture());
        }
        inPart = context->FramesShownInPart() - before;
    }
    for (int frame = 0; frame < kFrames; ++frame)
        EXPECT_TRUE(pictures[1][frame] == pictures[0][frame]) << "frame " << frame;
    EXPECT_GT(inPart, kFrames / 3u) << "frames were drawn in part";
}

TEST_F(StillFramesOfAScene, OnlyThePartsWhereSomethingChangedAreDrawnAgainNotAllBetweenThem)
{
    // Pixels spoilt behind the device's back, between a sparkle at the top
    // left and the padlock at the bottom right, and on an item in the same
    // batch as both: drawing every draw that changed whole, or one box round
    // all that changed, would draw them again.
    const int spoilt[][2] = {{160, 100}, {90, 195}, {300, 20}};
    auto spoil = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, context->BackBufferFramebuffer());
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        for (const auto& at : spoilt) {
            glScissor(at[0], kSceneHeight - 1 - at[1], 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        device->ForgetGlState();
    };
    Look look;
    look.sparkles = {{20, 16, 0xFFFFFFA0u}};
    for (int frame = 0; frame < 3; ++frame) {
        Frame(look);
        Shown();
    }
    spoil();
    look.sparkles = {{24, 18, 0xFFFFFFA0u}};
    look.glint = 0xFF00FF00u;
    Frame(look);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(At(26, 20), 0xFFFFFFA0u) << "the sparkle moved";
    EXPECT_EQ(At(200 + 15, 180 + 15), kGreen) << "the padlock glints";
    for (const auto& at : spoilt)
        EXPECT_EQ(At(at[0], at[1]), 0xFF000000u) << "left as it was at " << at[0] << ", " << at[1];
    look.background = kRed;
    Frame(look);
    EXPECT_TRUE(Shown());
    for (const auto& at : spoilt)
        EXPECT_NE(At(at[0], at[1]), 0xFF000000u) << "a setting changed: drawn whole";
}

TEST_F(StillFrames, WhatAnOpaqueRectangleLaterPaintsOverInAPartIsNotDrawnThereAgain)
{
    // A frame: a clear, a green square, a cover over the whole back buffer
    // drawn as the case says, and a translucent sparkle that moves, so that
    // the frames after the first change in a part inside the cover.
    struct Case
    {
        const char* what;
        // Sets the cover's states and draws it; the frame sets them back.
        std::function<void()> cover;
        bool underWritesDepth;
        // Whether the clear and the square are left out of the part.
        bool spared;
    };
    auto square = [this](float left, float top, float right, float bottom, uint32_t colour,
                         uint32_t primitive) {
        const ScreenVertex corners[4] = {{left, top, 0, 1, colour, 0, 0},
                                         {right, top, 0, 1, colour, 1, 0},
                                         {right, bottom, 0, 1, colour, 1, 1},
                                         {left, bottom, 0, 1, colour, 0, 1}};
        const ScreenVertex list[6] = {corners[0], corners[1], corners[2], corners[2], corners[3], corners[0]};
        const ScreenVertex strip[4] = {corners[0], corners[1], corners[3], corners[2]};
        device->SetVertexFormat(kFormatScreen);
        const ScreenVertex* v = primitive == kTriangleList    ? list
                                : primitive == kTriangleStrip ? strip
                                                              : corners;
        EXPECT_EQ(device->DrawPrimitiveUP(primitive, 2, v, sizeof(ScreenVertex)), kOk);
    };
    auto blend = [this](bool on) {
        device->SetRenderState(kRsAlphaBlendEnable, on ? 1 : 0);
        device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    };
    const Case cases[] = {
        {"opaque, as a fan", [&] { square(0, 0, 32, 32, kRed, kTriangleFan); }, false, true},
        {"opaque, as a list", [&] { square(0, 0, 32, 32, kRed, kTriangleList); }, false, true},
        {"opaque, as a strip", [&] { square(0, 0, 32, 32, kRed, kTriangleStrip); }, false, true},
        {"blended at alpha 1",
         [&] {
             blend(true);
             square(0, 0, 32, 32, kRed, kTriangleFan);
         },
         false, true},
        {"blended at alpha one half",
         [&] {
             blend(true);
             square(0, 0, 32, 32, 0x80FF0000u, kTriangleFan);
         },
         false, false},
        {"tested for alpha",
         [&] {
             device->SetRenderState(kRsAlphaTestEnable, 1);
             device->SetRenderState(kRsAlphaFunc, kCmpGreater);
             device->SetRenderState(kRsAlphaRef, 0x80);
             square(0, 0, 32, 32, kRed, kTriangleFan);
         },
         false, false},
        {"with faces culled",
         [&] {
             device->SetRenderState(kRsCullMode, 3);
             square(0, 0, 32, 32, kRed, kTriangleFan);
         },
         false, false},
        {"short of the part", [&] { square(0, 0, 32, 12, kRed, kTriangleFan); }, false, false},
        {"over a square that writes depth", [&] { square(0, 0, 32, 32, kRed, kTriangleFan); }, true, false},
    };
    auto frame = [&](const Case& c, float at) {
        // Alpha from the vertices, as the 2D renderer takes it.
        device->SetTextureStageState(0, kTssAlphaOp, kOpModulate);
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget | (c.underWritesDepth ? kClearDepth : 0u), kBlue, 1.0f, 0);
        device->SetRenderState(kRsZEnable, c.underWritesDepth ? 1 : 0);
        device->SetRenderState(kRsZWriteEnable, 1);
        square(2, 2, 30, 30, kGreen, kTriangleFan);
        device->SetRenderState(kRsZEnable, 0);
        c.cover();
        device->SetRenderState(kRsCullMode, 1);
        device->SetRenderState(kRsAlphaTestEnable, 0);
        blend(true);
        square(at, 14, at + 4, 18, 0x80FFFFFFu, kTriangleFan);
        blend(false);
        device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> pictures[2];
        unsigned long long drawsInPart = 0;
        for (bool recorded : {false, true}) {
            context->SkipUnchangedFrames(recorded);
            for (int step = 0; step < 4; ++step) {
                const unsigned long long draws = device->DrawCount();
                const unsigned long long inPart = context->FramesShownInPart();
                frame(c, 8.0f + float(step / 2) * 3.0f);
                EXPECT_TRUE(context->Present());
                if (context->FramesShownInPart() != inPart)
                    drawsInPart = device->DrawCount() - draws;
                pictures[recorded].push_back(context->ReadPixels(0, 0, kStillSize, kStillSize));
            }
        }
        for (size_t i = 0; i < pictures[0].size(); ++i)
            EXPECT_TRUE(pictures[1][i] == pictures[0][i]) << "frame " << i;
        // The cover and the sparkle, and the square too where it shows.
        EXPECT_EQ(drawsInPart, c.spared ? 2u : 3u);
    }
}

TEST_F(StillFrames, PartsAfterTheSameFirstCallsFrameAfterFrameStartFromACopyOfWhatThoseCallsLeft)
{
    // A frame: a clear, a translucent wash and a translucent green square
    // (neither covers what lies under it), and a sparkle that moves every
    // frame. Once the calls before the sparkle have been alike for a while,
    // the parts start from a copy of what they left, and only the sparkle
    // is drawn there.
    struct Case
    {
        const char* what;
        // The frame from which the square is yellow, or -1.
        int squareChangesAt;
        bool squareWritesDepth;
        // The clear and the wash reach the left half alone: the rest of
        // the back buffer keeps what it held.
        bool leftHalf;
        // Before this frame a speck moves under the clear, where nothing
        // of it shows: the first call that differs comes before any that
        // paints the whole back buffer.
        int speckUntil;
        // From this frame on, every other frame draws the sparkle added to
        // what lies under it: the frame differs everywhere after the copy's
        // calls. -1 for none.
        int addedFrom;
        // In this frame a texture is made and written between the square
        // and the sparkle, which draws with it from then on. -1 for none.
        int pictureAt;
        // The draws of the last frame, and whether it was shown in part.
        unsigned long long lastDraws;
        bool lastInPart;
    };
    constexpr int kFrames = 76;
    const Case cases[] = {
        {"the same first calls", -1, false, false, 0, -1, -1, 1, true},
        {"the square changed late", 68, false, false, 0, -1, -1, 3, true},
        {"a square that writes depth", -1, true, false, 0, -1, -1, 3, true},
        {"no call paints the whole back buffer", -1, false, true, 0, -1, -1, 3, true},
        {"a speck under the clear at first", -1, false, false, 20, -1, -1, 1, true},
        {"every other frame differs everywhere after the copy", -1, false, false, 0, 60, -1, 1, false},
        {"a texture made and written within a frame", -1, false, false, 0, -1, 70, 1, true},
    };
    std::shared_ptr<Texture> picture;
    auto frame = [this, &picture](const Case& c, int step) {
        const float right = c.leftHalf ? 16.0f : 32.0f;
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, kTssAlphaOp, kOpModulate);
        if (step < c.speckUntil)
            Rectangle(float(step % 8), 0, float(step % 8) + 2, 2, kRed);
        device->SetRenderState(kRsScissorTestEnable, c.leftHalf ? 1 : 0);
        device->SetScissorRect({0, 0, int(right), 32});
        device->Clear(kClearTarget | (c.squareWritesDepth ? kClearDepth : 0u), kBlue, 1.0f, 0);
        device->SetRenderState(kRsScissorTestEnable, 0);
        device->SetRenderState(kRsAlphaBlendEnable, 1);
        device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        Rectangle(0, 0, right, 32, 0x80FF0000u);
        device->SetRenderState(kRsZEnable, c.squareWritesDepth ? 1 : 0);
        device->SetRenderState(kRsZWriteEnable, 1);
        const bool changed = c.squareChangesAt >= 0 && step >= c.squareChangesAt;
        Rectangle(4, 4, 12, 20, changed ? 0xC0FFFF00u : 0xC000FF00u);
        device->SetRenderState(kRsZEnable, 0);
        if (step == c.pictureAt)
            picture = Plain(0xFF80FF80u);
        if (c.pictureAt >= 0 && step >= c.pictureAt)
            device->SetTexture(0, picture);
        if (c.addedFrom >= 0 && step >= c.addedFrom && step % 4 == 3)
            device->SetRenderState(kRsDestBlend, kBlendOne);
        const float at = 2.0f + float(step % 4) * 2.0f;
        Rectangle(at, 12, at + 4, 16, 0x80FFFFFFu);
        // What the next frame starts from is as this one found it.
        device->SetRenderState(kRsAlphaBlendEnable, 0);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
        device->SetTexture(0, nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> pictures[2];
        unsigned long long lastDraws = 0;
        bool lastInPart = false;
        for (bool recorded : {false, true}) {
            context->SkipUnchangedFrames(recorded);
            for (int step = 0; step < kFrames; ++step) {
                const unsigned long long draws = device->DrawCount();
                const unsigned long long inPart = context->FramesShownInPart();
                frame(c, step);
                EXPECT_TRUE(context->Present());
                lastDraws = device->DrawCount() - draws;
                lastInPart = context->FramesShownInPart() != inPart;
                pictures[recorded].push_back(context->ReadPixels(0, 0, kStillSize, kStillSize));
            }
        }
        for (size_t i = 0; i < pictures[0].size(); ++i)
            EXPECT_TRUE(pictures[1][i] == pictures[0][i]) << "frame " << i % kFrames;
        EXPECT_EQ(lastInPart, c.lastInPart);
        EXPECT_EQ(lastDraws, c.lastDraws);
    }
}

TEST_F(StillFrames, TheWindowShowsAfterFramesGivenInPartWhatItShowsAfterFramesGivenWhole)
{
    // The back buffer is scaled into a larger window, so that a part of it
    // lands on the window elsewhere and larger; a multisampled one is
    // resolved first.
    auto windowPixels = [this] {
        const window::Size size = m_window->GetClientSize();
        std::vector<uint8_t> pixels(size_t(size.width) * size.height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, context->BackBufferFramebuffer());
        device->ForgetGlState();
        return pixels;
    };
    for (int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        std::string error;
        context.reset();
        context = Context::Create(*m_window, {kStillSize, kStillSize}, samples, &error);
        ASSERT_TRUE(context) << error;
        device = &context->GetDrawingDevice();
        device->SetRenderState(kRsZEnable, 0);
        device->SetRenderState(kRsLighting, 0);
        device->SetRenderState(kRsCullMode, 1);
        std::vector<std::vector<uint8_t>> shown[2];
        unsigned long long inPart = 0;
        for (bool recorded : {false, true}) {
            context->SkipUnchangedFrames(recorded);
            const unsigned long long before = context->FramesShownInPart();
            for (int frame = 0; frame < 10; ++frame) {
                MovingFrame(*device, frame);
                EXPECT_TRUE(context->Present());
                shown[recorded].push_back(windowPixels());
            }
            inPart = context->FramesShownInPart() - before;
        }
        EXPECT_GT(inPart, 0u);
        for (int frame = 0; frame < 10; ++frame)
            EXPECT_TRUE(shown[1][frame] == shown[0][frame]) << "frame " << frame;
    }
}

} // namespace
