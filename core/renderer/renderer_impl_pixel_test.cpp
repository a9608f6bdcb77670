// The device layer drawing on a real OpenGL context (offscreen), checked
// pixel by pixel.

#include "core/renderer/renderer_impl_test_support.h"
#include "core/renderer/vertex_array.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <cstdlib>

namespace QL50::device_test {
namespace {

using namespace host::gpu;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Red 0x40, green 0x80 and blue 0xC0 with full alpha, the same colour as kBackgroundRgba (64, 128,
// 192, 255). The two must be changed together, since SetUp clears with this one and most checks
// compare against the other.
constexpr uint32_t kBackground = 0xFF4080C0u; // ARGB

struct Rgba
{
    int r, g, b, a;
};

// The window and the context are static and shared by a whole test suite, while SetUp builds a new
// renderer for each test. Whatever a test leaves behind in the shared device reaches the next one
// unless SetUp resets it. A test body starts inside an open frame, on a cleared target, with the
// 2D state of StartScreen2d.
class DevicePixelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // SDL picks its video driver when video is initialised, so the variable has to be set
        // before InitVideo. The 1 replaces a value that the environment already holds.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ASSERT_TRUE(host::window::InitVideo(&error)) << error;
        host::window::Window::Options options;
        options.title = "device pixels";
        options.width = kWidth;
        options.height = kHeight;
        s_window = host::window::Window::Create(options, &error).release();
        ASSERT_TRUE(s_window) << error;
        // The raw pointers take over ownership here and TearDownTestSuite deletes them. A failed
        // step returns early and leaves s_context null, which SetUp checks before it touches the
        // device.
        s_context = Context::Create(*s_window, {kWidth, kHeight}, 0, &error).release();
        ASSERT_TRUE(s_context) << error;
    }
    static void TearDownTestSuite()
    {
        // The context was created on the window, so it goes first. Both pointers return to null
        // because the suites derived from this fixture run the set-up again on the same statics.
        delete s_context;
        s_context = nullptr;
        delete s_window;
        s_window = nullptr;
        host::window::QuitVideo();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context);
        InstallTestTextureHooks();
        gpu = &s_context->GetDrawingDevice();
        // The device outlives the tests, so a render target left bound by an earlier one would
        // otherwise receive this test's draws.
        gpu->SetRenderTarget(nullptr);
        impl = std::make_unique<TRendererImpl>(std::make_unique<TestDeviceHost>(gpu));
        impl->SetFrontEnd(&frontEnd);
        // The size must be known before StartScreen2d, which takes its viewport from
        // GetTargetRect.
        impl->SetTargetSize(kWidth, kHeight);
        impl->SetClipRect(TRect(0, 0, kWidth, kHeight));
        StartScreen2d();
        // A scene that an earlier test left open ends here.
        gpu->EndScene();
        ASSERT_TRUE(impl->BeginDraw());
        // Depth 1.0 is the far end of the range, so once a test turns the depth test on, a first
        // draw at a smaller depth passes.
        gpu->Clear(kClearTarget | kClearDepth, kBackground, 1.0f, 0);
    }
    void TearDown() override
    {
        // The renderer is destroyed while the texture hooks are still installed, and the OpenGL
        // errors are collected last, so that errors raised by its destruction fail the test as
        // well.
        impl.reset();
        SetTextureHooks(TTextureHooks());
        EXPECT_EQ(s_context->TakeError(), "");
    }

    // The 2D set-up of the front end: a pixel projection, identity
    // transforms, and the default 2D effect's state.
    void StartScreen2d()
    {
        impl->SetViewport(0, 0, impl->GetTargetRect().Width(), impl->GetTargetRect().Height());
        impl->SetOrthoProjection(0.0f, 1.0f);
        impl->SetWorld(TMat4());
        impl->SetView(TMat4());
        impl->Begin2d();
        impl->SetShadeMode(2);
        impl->SetColorWrite(true);
        impl->SetAlphaWrite(true);
        impl->SetTextureAddress(0, 0, 0);
        // Mode 1 writes the colour as it is, with alpha 255, so a test that needs blending has to
        // choose another mode.
        impl->SetBlendMode(1);
        impl->SetAlphaTest(0);
        impl->SetTextureFilter(0);
        impl->SetDepthTest(false);
        impl->SetDepthWrite(false);
        // Mode 1 culls neither winding, so the order of a quad's corners does not matter until a
        // test picks mode 2 or 3.
        impl->SetCullMode(1);
        impl->SetCurrentTexture(nullptr);
    }

    // Argb(200, 100, 50, 128) gives 0x80C86432. The channels are widened to uint32_t before the
    // shift, because 255 shifted by 24 bits does not fit an int. Values must stay within 0 to 255,
    // or they spill into the next channel.
    static uint32_t Argb(int r, int g, int b, int a)
    {
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }

    // The corners run clockwise from the top left, and the fan turns them into two triangles. With
    // whole-number edges the right and bottom ones are left out: Quad(8, 8, 16, 16) fills columns
    // and rows 8 to 15. The default texture coordinates stretch the whole texture over the quad.
    void Quad(float left, float top, float right, float bottom, uint32_t argb, float z = 0.0f,
              float u1 = 1.0f, float v1 = 1.0f)
    {
        T2dVertex v[4];
        const float xs[4] = {left, right, right, left};
        const float ys[4] = {top, top, bottom, bottom};
        const float us[4] = {0.0f, u1, u1, 0.0f};
        const float vs[4] = {0.0f, 0.0f, v1, v1};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].z = z;
            v[i].color = argb;
            v[i].u = us[i];
            v[i].v = vs[i];
        }
        TVertexArray array = TVertexArray::From2dVertices(v, 4);
        impl->DrawPrimitive(kTriangleFan, array);
    }

    // The row counts from the top, like the coordinates given to Quad, and the four bytes arrive
    // as red, green, blue and alpha.
    static Rgba At(int x, int y)
    {
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    // The tolerance of 2 per channel leaves room for rounding in the blend: mode 0 works out at
    // about 132.3 for a red of 132.
    static void ExpectNear(const Rgba& got, const Rgba& expected, const std::string& where)
    {
        EXPECT_NEAR(got.r, expected.r, 2) << where;
        EXPECT_NEAR(got.g, expected.g, 2) << where;
        EXPECT_NEAR(got.b, expected.b, 2) << where;
        EXPECT_NEAR(got.a, expected.a, 2) << where;
    }

    // A failed write is reported with EXPECT, because an ASSERT cannot be used in a function that
    // returns a value. The last argument of Write is the row pitch in pixels, so the vector must
    // hold width * height ARGB values.
    std::shared_ptr<DataTexture> MakeTexture(int width, int height, const std::vector<uint32_t>& pixels)
    {
        auto texture = MakeDeviceTexture(*gpu, width, height);
        EXPECT_EQ(texture->data.deviceTexture->Write(0, 0, width, height, pixels.data(), width), kOk);
        return texture;
    }

    static inline host::window::Window* s_window = nullptr;
    static inline Context* s_context = nullptr;
    // Borrowed from s_context, which owns the device.
    GlDevice* gpu = nullptr;
    FakeFrontEnd frontEnd;
    // Declared after frontEnd, which it points to, so that it would also be destroyed before it.
    std::unique_ptr<TRendererImpl> impl;
};

const Rgba kBackgroundRgba{64, 128, 192, 255};

struct BlendPixelCase
{
    int mode;
    Rgba expected;
};

class DeviceBlendPixelTest : public DevicePixelTest, public ::testing::WithParamInterface<BlendPixelCase>
{
};

TEST_P(DeviceBlendPixelTest, BlendsOverAKnownBackground)
{
    impl->SetBlendMode(GetParam().mode);
    Quad(8, 8, 16, 16, Argb(200, 100, 50, 128));
    ExpectNear(At(12, 12), GetParam().expected, "inside");
    ExpectNear(At(20, 12), kBackgroundRgba, "outside");
}

// Red traced with source 200, alpha 128 and background 64: mode 0 gives 200 * 128/255 + 64 *
// 127/255 = 132, mode 2 gives 100 + 64 = 164, mode 3 gives 64 * (1 - 200/255) = 14, and mode 4
// gives 64 * 200/255 = 50. Modes 1 and 5 copy 200 and ignore the vertex alpha. Mode 6 treats
// colour as mode 0 does but adds the alphas, and 128 + 255 stops at 255, where mode 0 blends them
// to 191.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceBlendPixelTest,
    ::testing::Values(BlendPixelCase{0, {132, 114, 121, 191}}, BlendPixelCase{1, {200, 100, 50, 255}},
                      BlendPixelCase{2, {164, 178, 217, 255}}, BlendPixelCase{3, {14, 78, 154, 0}},
                      BlendPixelCase{4, {50, 50, 38, 128}}, BlendPixelCase{5, {200, 100, 50, 255}},
                      BlendPixelCase{6, {132, 114, 121, 255}}));

// A channel whose write flag is off is kept by blending with factor zero for the source and one
// for the target, so the result depends on the mode too. Colour is held back under mode 6 here,
// since mode 0 keeps its colour factors whatever the flag says.
TEST_F(DevicePixelTest, WritesThatAreOffKeepTheirChannels)
{
    impl->SetBlendMode(5);
    impl->SetAlphaWrite(false);
    Quad(8, 8, 16, 16, Argb(200, 100, 50, 128));
    ExpectNear(At(12, 12), {200, 100, 50, 255}, "copy keeps alpha");
    impl->SetBlendMode(6);
    impl->SetColorWrite(false);
    impl->SetAlphaWrite(true);
    Quad(20, 8, 28, 16, Argb(200, 100, 50, 128));
    ExpectNear(At(24, 12), {64, 128, 192, 255}, "accumulate keeps colour");
}

TEST_F(DevicePixelTest, TheAlphaTestPassesAlphaAtOrAboveItsReference)
{
    // Mode 0 lets the vertex alpha reach the test, while mode 1 would replace it by 255 and let
    // both quads pass. At alpha 100 the blended red is 100 + 64 * 155/255, about 139, which is
    // clear of the background's 64.
    impl->SetBlendMode(0);
    impl->SetAlphaTest(100);
    Quad(0, 0, 8, 8, Argb(255, 0, 0, 99));
    Quad(8, 0, 16, 8, Argb(255, 0, 0, 100));
    ExpectNear(At(4, 4), kBackgroundRgba, "below");
    EXPECT_NE(At(12, 4).r, kBackgroundRgba.r) << "at the reference";
}

class DeviceTexelPixelTest : public DevicePixelTest, public ::testing::WithParamInterface<int>
{
};

// The 4 by 4 texture covers 4 by 4 pixels, so texel centres fall on pixel centres and linear
// filtering has no neighbour to mix in. Both filters must therefore give equal bytes, without a
// tolerance; a shift of half a pixel would fail the linear case.
TEST_P(DeviceTexelPixelTest, ATexturedQuadLandsExactlyOnItsPixels)
{
    std::vector<uint32_t> texels(16);
    // Red grows by 16 per texel, so the sixteen colours all differ and a mirrored or shifted
    // picture cannot match.
    for (int i = 0; i < 16; ++i)
        texels[size_t(i)] = Argb(i * 16, 255 - i * 16, (i * 40) & 0xFF, 255);
    impl->SetCurrentTexture(MakeTexture(4, 4, texels));
    impl->SetTextureFilter(GetParam());
    Quad(10, 10, 14, 14, 0xFFFFFFFFu);
    // The block reaches one pixel past the quad on each side, so that spilling shows up. Its pixel
    // (1, 1) is screen pixel (10, 10) and takes texel 0, and its pixel (4, 4) takes texel 15.
    std::vector<uint8_t> pixels = s_context->ReadPixels(9, 9, 6, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * 6 + x) * 4];
            bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            uint32_t expected = inside ? texels[size_t(y - 1) * 4 + (x - 1)] : kBackground;
            uint32_t got = Argb(p[0], p[1], p[2], p[3]);
            EXPECT_EQ(got, expected) << std::hex << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PointAndLinear, DeviceTexelPixelTest, ::testing::Values(0, 1));

TEST_F(DevicePixelTest, AnOpaqueTextureSamplesAlphaOne)
{
    auto texture = std::make_shared<DataTexture>(2, 2);
    TextureDesc desc;
    desc.width = 2;
    desc.height = 2;
    // With alpha off, the 0x10 written below is dropped and reads back as 0xFF. Mode 5 then takes
    // alpha from the texture alone, with no vertex alpha mixed in.
    desc.alpha = false;
    ASSERT_EQ(gpu->CreateTexture(desc, &texture->data.deviceTexture), kOk);
    std::vector<uint32_t> texels(4, 0x10FF0000u);
    texture->data.deviceTexture->Write(0, 0, 2, 2, texels.data(), 2);
    std::vector<uint32_t> back(4);
    texture->data.deviceTexture->Read(0, 0, 2, 2, back.data(), 2);
    EXPECT_EQ(back[3], 0xFFFF0000u);
    impl->SetCurrentTexture(texture);
    impl->SetBlendMode(5);
    Quad(0, 0, 2, 2, 0xFFFFFFFFu);
    ExpectNear(At(1, 1), {255, 0, 0, 255}, "sampled");
}

// OpenGL takes the last vertex for flat shading by default, so using the first one has to be
// arranged by the device layer.
TEST_F(DevicePixelTest, FlatShadingTakesTheFirstVertexColour)
{
    T2dVertex v[3] = {};
    const float xs[3] = {4, 40, 4};
    const float ys[3] = {4, 4, 40};
    const uint32_t colours[3] = {Argb(255, 0, 0, 255), Argb(0, 255, 0, 255), Argb(0, 0, 255, 255)};
    for (int i = 0; i < 3; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].color = colours[i];
    }
    impl->SetShadeMode(1);
    TVertexArray array = TVertexArray::From2dVertices(v, 3);
    impl->DrawPrimitive(kTriangleList, array);
    ExpectNear(At(30, 6), {255, 0, 0, 255}, "near the second vertex");
    ExpectNear(At(6, 30), {255, 0, 0, 255}, "near the third vertex");
    impl->SetShadeMode(2);
    impl->DrawPrimitive(kTriangleList, array);
    // This pixel weighs the red vertex at about 0.19 and the green one at about 0.74, so red drops
    // to roughly 50.
    EXPECT_LT(At(30, 6).r, 128) << "smooth shading blends towards green";
}

// The left and top edges belong to the rectangle and the right and bottom ones do not: TRect(20,
// 10, 30, 20) lets columns 20 to 29 and rows 10 to 19 through.
TEST_F(DevicePixelTest, TheClipRectangleCutsDrawing)
{
    impl->SetClipRect(TRect(20, 10, 30, 20));
    Quad(0, 0, kWidth, kHeight, Argb(255, 255, 255, 255));
    ExpectNear(At(20, 10), {255, 255, 255, 255}, "first inside");
    ExpectNear(At(29, 19), {255, 255, 255, 255}, "last inside");
    ExpectNear(At(19, 15), kBackgroundRgba, "left");
    ExpectNear(At(25, 20), kBackgroundRgba, "below");
    impl->SetClipRect(TRect(0, 0, kWidth, kHeight));
    Quad(0, 0, 4, 4, Argb(255, 255, 255, 255));
    ExpectNear(At(1, 1), {255, 255, 255, 255}, "unclipped");
}

// FillRect over the full target goes through a clear, which the draw count reveals: it rises by
// one for the narrower quad and stays there for the full fill. Both ways must leave the same
// bytes, stay within the clip rectangle, and store the colour's own alpha instead of blending with
// it, so 77 stays 77.
TEST_F(DevicePixelTest, AFillOfTheWholeScreenIsAClearOfTheSamePixels)
{
    struct Case
    {
        const char* what;
        TColor colour;
        TRect clip;
    };
    const Case cases[] = {
        {"opaque", TColor(200, 100, 50, 255), TRect(0, 0, kWidth, kHeight)},
        {"see-through", TColor(10, 220, 130, 77), TRect(0, 0, kWidth, kHeight)},
        {"inside a clip rectangle", TColor(90, 0, 250, 255), TRect(4, 6, 20, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One column short of the screen: drawn as a quad.
        impl->SetClipRect(TRect(0, 0, kWidth, kHeight));
        // The clip rectangle is opened before this clear, so the background returns everywhere and
        // not just inside the rectangle of the previous case.
        gpu->Clear(kClearTarget, kBackground, 1.0f, 0);
        impl->SetClipRect(c.clip);
        const unsigned long long draws = gpu->DrawCount();
        impl->FillRect(0, 0, kWidth - 1, kHeight, c.colour, nullptr);
        EXPECT_EQ(gpu->DrawCount(), draws + 1);
        const Rgba drawn = At(c.clip.left + 1, c.clip.top + 1);
        // The whole screen: cleared.
        impl->SetClipRect(TRect(0, 0, kWidth, kHeight));
        gpu->Clear(kClearTarget, kBackground, 1.0f, 0);
        impl->SetClipRect(c.clip);
        impl->FillRect(0, 0, kWidth, kHeight, c.colour, nullptr);
        EXPECT_EQ(gpu->DrawCount(), draws + 1);
        const Rgba cleared = At(c.clip.left + 1, c.clip.top + 1);
        EXPECT_EQ(cleared.r, drawn.r);
        EXPECT_EQ(cleared.g, drawn.g);
        EXPECT_EQ(cleared.b, drawn.b);
        EXPECT_EQ(cleared.a, drawn.a);
        EXPECT_EQ(cleared.a, TColor32(c.colour).GetAlpha());
        // A rectangle that starts at column 0 has no pixel to its left to read.
        if (c.clip.left > 0)
            ExpectNear(At(c.clip.left - 1, c.clip.top + 1), kBackgroundRgba, "outside the clip rectangle");
    }
    impl->SetClipRect(TRect(0, 0, kWidth, kHeight));
}

TEST_F(DevicePixelTest, ClearingDepthLetsFartherDrawsThroughAgain)
{
    impl->SetDepthTest(true);
    impl->SetDepthWrite(true);
    Quad(0, 0, 16, 16, Argb(255, 0, 0, 255), 0.5f);
    Quad(0, 0, 16, 16, Argb(0, 255, 0, 255), 0.7f);
    ExpectNear(At(8, 8), {255, 0, 0, 255}, "hidden behind");
    // SetViewport takes edges, not a size. The small viewport must neither limit the depth clear
    // nor be lost by it: pixel (2, 2) lies outside it and still accepts depth 0.7 afterwards.
    impl->SetViewport(4, 4, 20, 20);
    impl->ClearZBuffer(1.0f);
    EXPECT_EQ(impl->GetViewport(), TRect(4, 4, 20, 20));
    impl->SetViewport(0, 0, kWidth, kHeight);
    Quad(0, 0, 16, 16, Argb(0, 255, 0, 255), 0.7f);
    ExpectNear(At(2, 2), {0, 255, 0, 255}, "the whole target was cleared");
}

TEST_F(DevicePixelTest, ARenderTargetIsSampledTheRightWayUp)
{
    auto target = MakeDeviceTexture(*gpu, 8, 8, true);
    // Targets are drawn between frames.
    impl->EndDraw(true);
    ASSERT_TRUE(impl->BeginRenderTarget(target));
    // The viewport and projection in force belong to the 64 by 48 screen, so they are set again
    // for the 8 by 8 target. OpenGL counts framebuffer rows from the bottom, which is why picture
    // and winding both need care here.
    impl->SetViewport(0, 0, 8, 8);
    impl->SetOrthoProjection(0.0f, 1.0f);
    Quad(0, 0, 8, 4, Argb(255, 0, 0, 255));
    Quad(0, 4, 8, 8, Argb(0, 0, 255, 255));
    // Culling turns with the target: a clockwise triangle is culled by mode 2
    // here as on the screen.
    impl->SetCullMode(2);
    T2dVertex clockwise[3] = {};
    clockwise[0].x = 0, clockwise[0].y = 0, clockwise[1].x = 8, clockwise[1].y = 0;
    clockwise[2].x = 0, clockwise[2].y = 8;
    for (T2dVertex& v : clockwise)
        v.color = Argb(0, 255, 0, 255);
    TVertexArray triangle = TVertexArray::From2dVertices(clockwise, 3);
    impl->DrawPrimitive(kTriangleList, triangle);
    impl->SetCullMode(1);
    impl->EndRenderTarget();

    std::vector<uint32_t> rendered(64);
    ASSERT_EQ(target->data.deviceTexture->Read(0, 0, 8, 8, rendered.data(), 8), kOk);
    // Index 0 is the top left pixel and 63 the bottom right. The green triangle covers the top
    // left corner, so red there also shows that it was culled.
    EXPECT_EQ(rendered[0], 0xFFFF0000u);
    EXPECT_EQ(rendered[63], 0xFF0000FFu);

    ASSERT_TRUE(impl->BeginDraw());
    // The viewport and projection still fit the small target, so the whole 2D set-up is repeated
    // for the screen.
    StartScreen2d();
    impl->SetCurrentTexture(target);
    Quad(20, 20, 28, 28, 0xFFFFFFFFu);
    ExpectNear(At(21, 21), {255, 0, 0, 255}, "top");
    ExpectNear(At(21, 27), {0, 0, 255, 255}, "bottom");

    impl->SetCurrentTexture(nullptr);
    impl->SetCullMode(2);
    // The vertex array is not rebuilt: it reads these vertices in place, so the draws below show
    // the triangle at its new corner (40, 20).
    for (T2dVertex& v : clockwise)
        v.x += 40, v.y += 20;
    impl->DrawPrimitive(kTriangleList, triangle);
    ExpectNear(At(41, 21), kBackgroundRgba, "culled on the screen");
    impl->SetCullMode(3);
    impl->DrawPrimitive(kTriangleList, triangle);
    ExpectNear(At(41, 21), {0, 255, 0, 255}, "kept");
}

TEST_F(DevicePixelTest, ARenderTargetOfItsAllocatedSizeHasADepthBufferOfItsOwn)
{
    impl->SetDepthTest(true);
    impl->SetDepthWrite(true);
    // This leaves depth 0.1 on the screen, in the same 8 by 8 corner that the target covers. A
    // draw at 0.5 would fail against it, but passes against the 1.0 that ClearZBuffer puts into
    // the target's own buffer.
    Quad(0, 0, 8, 8, Argb(255, 0, 0, 255), 0.1f);
    auto target = MakeDeviceTexture(*gpu, 8, 8, true);
    impl->EndDraw(true);
    ASSERT_TRUE(impl->BeginRenderTarget(target));
    impl->ClearZBuffer(1.0f);
    impl->SetViewport(0, 0, 8, 8);
    impl->SetOrthoProjection(0.0f, 1.0f);
    Quad(0, 0, 8, 8, Argb(0, 255, 0, 255), 0.5f);
    impl->EndRenderTarget();
    std::vector<uint32_t> rendered(64);
    ASSERT_EQ(target->data.deviceTexture->Read(0, 0, 8, 8, rendered.data(), 8), kOk);
    EXPECT_EQ(rendered[27], 0xFF00FF00u) << "the screen's nearer depth does not hide it";
    ASSERT_TRUE(impl->BeginDraw());
}

TEST_F(DevicePixelTest, TheBackBufferIsCapturedTopRowFirst)
{
    Quad(0, 0, 4, 2, Argb(255, 0, 0, 255));
    auto capture = MakeDeviceTexture(*gpu, kWidth, kHeight);
    // EndDraw copies the frame into the texture that the front end asks for and then drops the
    // request, so one request yields one capture.
    frontEnd.capture = capture;
    impl->EndDraw(true);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    ASSERT_EQ(capture->data.deviceTexture->Read(0, 0, kWidth, kHeight, pixels.data(), kWidth), kOk);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1 * kWidth + 3], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * kWidth], kBackground);
    // The bottom row would hold the red quad if the rows came out bottom first, which is the order
    // OpenGL delivers them in.
    EXPECT_EQ(pixels[size_t(kHeight - 1) * kWidth], kBackground);
    EXPECT_EQ(frontEnd.capture, nullptr);
}

TEST_F(DevicePixelTest, PretransformedVerticesLandOnTargetPixels)
{
    // The viewport starts at (8, 8) to show that these vertices ignore its origin: taken relative
    // to it, the first corner would land at (18, 18).
    impl->SetViewport(8, 8, 40, 40);
    TScreenVertex v[4] = {};
    const float xs[4] = {10, 14, 14, 10};
    const float ys[4] = {10, 10, 13, 13};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].rhw = 1.0f;
        v[i].color = Argb(255, 255, 0, 255);
    }
    TVertexArray array = TVertexArray::FromScreenVertices(v, 4);
    impl->DrawPrimitive(kTriangleFan, array);
    ExpectNear(At(10, 10), {255, 255, 0, 255}, "first");
    ExpectNear(At(13, 12), {255, 255, 0, 255}, "last");
    ExpectNear(At(14, 12), kBackgroundRgba, "right");
    ExpectNear(At(13, 13), kBackgroundRgba, "below");
}

TEST_F(DevicePixelTest, MeshesAreLitByTheirLightsAndMaterial)
{
    impl->Begin3d();
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.5f, 0.25f, 1.0f);
    impl->SetMaterial(material);
    TLight light;
    light.direction = TVec3(0.0f, 0.0f, 1.0f);
    impl->SetLight(0, light);
    impl->SetAmbient(TColor(0.0f, 0.0f, 0.0f, 1.0f));
    TVertex v[4] = {};
    const float xs[4] = {0, 16, 16, 0};
    const float ys[4] = {0, 0, 16, 16};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0.5f;
        // The normal points against the light's direction, so the light falls on the surface at
        // full strength and the diffuse colour comes through unweakened: 0.5 becomes 128 and 0.25
        // becomes 64.
        v[i].nz = -1.0f;
    }
    TVertexArray array = TVertexArray::FromVertices(v, 4);
    impl->DrawPrimitive(kTriangleFan, array);
    ExpectNear(At(8, 8), {255, 128, 64, 255}, "facing the light");

    // With the light off and a black ambient colour the diffuse part vanishes, which leaves the
    // emissive blue of 1.0, or 255.
    light.enabled = 0;
    impl->SetLight(0, light);
    material.emissive = TColor(0.0f, 0.0f, 1.0f, 0.0f);
    impl->SetMaterial(material);
    impl->DrawPrimitive(kTriangleFan, array);
    ExpectNear(At(8, 8), {0, 0, 255, 255}, "only the emissive colour without lights");
}

} // namespace
} // namespace QL50::device_test
