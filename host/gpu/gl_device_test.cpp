/*
 * Draws small pictures in an offscreen window of 32 x 32 pixels and compares the pixels read back,
 * or the device's answers and counters, with what is expected. The window and context are made
 * once and shared by the tests, so device settings outlive a test: SetUp resets some of them and
 * clears to opaque black, and what a test changes beyond those carries over unless it puts it
 * back. Tests usually set states, draw through the fixture's helpers and then read pixels as
 * 0xAARRGGBB. To compare the lean and the full program, one picture is drawn twice and the pixels
 * must be equal.
 */
#include "host/gpu/gl_device.h"

#include "host/gpu/context.h"
#include "host/gpu/gpu_test_support.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;
using namespace host::gpu;
using host::gpu::testing::DrawScreenRectangle;
using host::gpu::testing::OpenOffscreenWindow;
using host::gpu::testing::ScreenVertex;

namespace {

constexpr int kSize = 32;

// Laid out for kFormatMesh: position, normal and one pair of texture coordinates, eight floats or
// 32 bytes. Its size is passed as the stride, so a field added here would shift what the device
// reads.
struct MeshVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

class GlDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The raw pointers own both objects until TearDownTestSuite. A failed ASSERT leaves this
        // function at once, so without a window s_context stays null, which SetUp checks for.
        std::string error;
        s_window = OpenOffscreenWindow("gl device", kSize, kSize, &error).release();
        ASSERT_TRUE(s_window) << error;
        s_context = Context::Create(*s_window, {kSize, kSize}, 0, &error).release();
        ASSERT_TRUE(s_context) << error;
    }
    static void TearDownTestSuite()
    {
        // The context was created on the window, so it goes first, and the video system is shut
        // down only after both. Deleting null does nothing, which covers a suite setup that
        // stopped halfway.
        delete s_context;
        delete s_window;
        s_context = nullptr;
        s_window = nullptr;
        window::QuitVideo();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context);
        device = &s_context->GetDrawingDevice();
        // Recording goes off first, so that the calls below act at once, and the target is the
        // back buffer again before the clear is made.
        device->RecordFrames(false);
        device->SetRenderTarget(nullptr);
        device->SetRenderState(kRsZEnable, 0);
        device->SetRenderState(kRsLighting, 0);
        device->SetRenderState(kRsCullMode, 1);
        device->SetRenderState(kRsAlphaBlendEnable, 0);
        device->SetTexture(0, nullptr);
        device->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.0f, 0);
    }
    // A non-empty error text fails the test even when its pixels matched.
    void TearDown() override { EXPECT_EQ(s_context->TakeError(), ""); }

    // A rectangle of pre-transformed vertices, drawn as a fan.
    Result Rectangle(float left, float top, float right, float bottom, uint32_t colour)
    {
        return DrawScreenRectangle(*device, left, top, right, bottom, colour);
    }

    // A texture without alpha of that size, bound to stage 0 for blended
    // draws that sample it texel by texel.
    std::shared_ptr<Texture> BindOpaqueTexture(int width, int height)
    {
        TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.alpha = false;
        std::shared_ptr<Texture> texture;
        if (device->CreateTexture(desc, &texture) != kOk)
            return nullptr;
        // Blending makes lost opacity visible: the callers write texels with alpha 0, and if that
        // alpha reached the blending, the draw would leave the target as it was. Blending and the
        // bound texture stay set on return, so the callers undo them.
        device->SetRenderState(kRsAlphaBlendEnable, 1);
        device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device->SetTextureStageState(0, kTssAlphaOp, kOpModulate);
        device->SetSamplerState(0, kSampMinFilter, kFilterPoint);
        device->SetSamplerState(0, kSampMagFilter, kFilterPoint);
        device->SetSamplerState(0, kSampMipFilter, kFilterNone);
        device->SetTexture(0, texture);
        return texture;
    }

    static uint32_t At(int x, int y)
    {
        // ReadPixels answers bytes in the order red, green, blue, alpha, with y counted down from
        // the top row. They are repacked into the device's colour order: FF 00 00 FF becomes
        // 0xFFFF0000.
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static inline window::Window* s_window = nullptr;
    static inline Context* s_context = nullptr;
    GlDevice* device = nullptr;
};

TEST_F(GlDeviceTest, AnIndexReachingPastTheVerticesIsRefused)
{
    ScreenVertex v[3] = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 8, 0, 1, 0xFFFFFFFFu, 0, 0}};
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range. The unchanged
    // draw count shows that the refusal comes before anything is given to GL.
    uint16_t bad[3] = {0, 1, 3};
    device->SetVertexFormat(kFormatScreen);
    unsigned long long draws = device->DrawCount();
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(kTriangleList, 0, 3, 1, bad, v, sizeof(ScreenVertex)),
              kInvalidCall);
    EXPECT_EQ(device->DrawCount(), draws);
    uint16_t good[3] = {0, 1, 2};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(kTriangleList, 0, 3, 1, good, v, sizeof(ScreenVertex)), kOk);
    EXPECT_EQ(At(1, 1), 0xFFFFFFFFu);
}

TEST_F(GlDeviceTest, AViewportOutsideTheTargetIsRefused)
{
    // 33 columns are one too many for a target of 32. The next viewport is small enough but starts
    // at -1.
    Viewport v{0, 0, kSize + 1, kSize, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(v), kInvalidCall);
    v = Viewport{-1, 0, 4, 4, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(v), kInvalidCall);
    v = Viewport{4, 4, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(v), kOk);
    Viewport read;
    device->GetViewport(&read);
    EXPECT_EQ(read.x, 4);
    EXPECT_EQ(read.width, 8);
    // SetUp does not set a viewport itself, and clears are bounded by it, so the full one is put
    // back for the tests that follow.
    device->SetViewport(Viewport{0, 0, kSize, kSize, 0.0f, 1.0f});
}

TEST_F(GlDeviceTest, AClearCoversTheViewportOnly)
{
    device->SetViewport(Viewport{4, 4, 8, 8, 0.0f, 1.0f});
    // The clear covers x and y from 4 to 4 + 8 - 1 = 11. The checks below take two opposite
    // corners and a direct neighbour of each, at x = 12 and x = 3, which must keep the black of
    // SetUp.
    device->Clear(kClearTarget, 0xFFFF0000u, 1.0f, 0);
    device->SetViewport(Viewport{0, 0, kSize, kSize, 0.0f, 1.0f});
    EXPECT_EQ(At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(11, 11), 0xFFFF0000u);
    EXPECT_EQ(At(12, 11), 0xFF000000u);
    EXPECT_EQ(At(3, 4), 0xFF000000u);
}

TEST_F(GlDeviceTest, ManyDrawsWrapTheStreamBuffersAndStillDraw)
{
    // More vertex bytes than the ring holds; only the first triangle of each
    // list covers pixels.
    std::vector<ScreenVertex> triangles(1500, ScreenVertex{0, 0, 0, 1, 0xFF00FF00u, 0, 0});
    triangles[1].x = 4;
    triangles[2].y = 4;
    device->SetVertexFormat(kFormatScreen);
    // A draw streams 1500 vertices of 28 bytes, or 42,000 bytes, so 110 of them come to 4,620,000.
    // The other 499 triangles of a list have all corners at (0, 0) and cover nothing.
    for (int i = 0; i < 110; ++i)
        ASSERT_EQ(device->DrawPrimitiveUP(kTriangleList, 500, triangles.data(), sizeof(ScreenVertex)), kOk);
    // A last draw in another colour, beside the green triangle, shows that the stream still
    // delivers the right vertices after going round.
    Rectangle(4, 4, 6, 6, 0xFF0000FFu);
    EXPECT_EQ(At(1, 1), 0xFF00FF00u);
    EXPECT_EQ(At(5, 5), 0xFF0000FFu);
}

TEST_F(GlDeviceTest, TheVertexRingWrapsUnderALongFrameWithoutCorruptingEarlierDraws)
{
    // One draw per pixel, each in its own colour and padded with empty
    // triangles to 16 KB, so that the frame's vertices go round the ring
    // several times before anything is read back.
    constexpr int kPadding = 585;
    // 585 vertices of 28 bytes are 16,380 bytes, just under 16 KB, and make 195 whole triangles.
    // The 1024 draws together stream 16,773,120 bytes. Vertices from number 6 on stay at (0, 0)
    // and give triangles without area.
    std::vector<ScreenVertex> draw(kPadding, ScreenVertex{0, 0, 0, 1, 0, 0, 0});
    std::vector<uint16_t> indices(kPadding);
    for (int i = 0; i < kPadding; ++i)
        indices[size_t(i)] = uint16_t(i);
    // x and y stay below 32, so x * 8 and y * 8 are at most 248 and fit their bytes. Pixel (3, 5)
    // gets 0xFF18285A. The fixed low byte keeps even pixel (0, 0) apart from the black of the
    // clear.
    auto colourOf = [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x5Au;
    };
    device->SetVertexFormat(kFormatScreen);
    // The counter runs since the device was made and earlier tests may have wrapped the stream, so
    // only the difference is checked.
    const unsigned long long wraps = device->StreamWrapCount();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres lie on whole numbers here, so a square reaching half a unit to either
            // side covers one pixel: for x = 3 it spans 2.5 to 3.5.
            const float l = float(x) - 0.5f;
            const float t = float(y) - 0.5f;
            const float corners[6][2] = {{l, t}, {l + 1, t},     {l + 1, t + 1},
                                         {l, t}, {l + 1, t + 1}, {l, t + 1}};
            for (int i = 0; i < 6; ++i) {
                draw[size_t(i)].x = corners[i][0];
                draw[size_t(i)].y = corners[i][1];
                draw[size_t(i)].colour = colourOf(x, y);
            }
            // Neighbouring pixels alternate between the plain and the indexed call, so both take
            // turns in the same vertex ring and either would show vertices overwritten by the
            // other.
            const Result result =
                (x + y) % 2
                    ? device->DrawPrimitiveUP(kTriangleList, kPadding / 3, draw.data(), sizeof(ScreenVertex))
                    : device->DrawIndexedPrimitiveUP(kTriangleList, 0, kPadding, kPadding / 3, indices.data(),
                                                     draw.data(), sizeof(ScreenVertex));
            ASSERT_EQ(result, kOk);
        }
    }
    EXPECT_GE(device->StreamWrapCount(), wraps + 3);
    // Reading back only now lets all draws pile up first. A draw whose vertices were overwritten
    // too early would leave its own pixel wrong, and counting the mismatches gives one failure
    // instead of up to 1024.
    std::vector<uint8_t> pixels = s_context->ReadPixels(0, 0, kSize, kSize);
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
            const uint32_t got = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            wrong += got != colourOf(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlDeviceTest, AnUnboundStageSamplesWhite)
{
    device->SetTexture(0, nullptr);
    // White is the neutral factor in texture x vertex colour, so the grey of the vertices must
    // come out unchanged.
    Rectangle(0, 0, 4, 4, 0xFF808080u);
    EXPECT_EQ(At(1, 1), 0xFF808080u);
}

TEST_F(GlDeviceTest, ASpotLightLightsInsideItsConeOnly)
{
    Matrix projection;
    // Pixels to clip space: x right, y down, depth 0..1.
    projection.m[0][0] = 2.0f / kSize;
    // The translation sits in row 3, as for row vectors. x = 8 gives 8 * 2 / 32 - 1 = -0.5, and y
    // = 8 gives -0.5 + 1 = 0.5.
    projection.m[1][1] = -2.0f / kSize;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    device->SetTransform(kTransformProjection, projection);
    device->SetTransform(kTransformView, Matrix());
    device->SetTransform(kTransformWorld, Matrix());
    device->SetRenderState(kRsLighting, 1);
    device->SetRenderState(kRsAmbient, 0);
    Material material;
    material.diffuse = Color4{1, 1, 1, 1};
    device->SetMaterial(material);
    Light spot;
    spot.type = kLightSpot;
    spot.diffuse = Color4{1, 1, 1, 1};
    // The light stands 10.5 units in front of the grid, which lies at z = 0.5, and shines straight
    // at it. Constant attenuation keeps its strength the same at any distance, and the farthest
    // corner, about 36 units away, is well within the range of 100.
    spot.position[0] = 8;
    spot.position[1] = 8;
    spot.position[2] = -10;
    spot.direction[0] = 0;
    spot.direction[1] = 0;
    spot.direction[2] = 1;
    spot.range = 100;
    spot.attenuation[0] = 1;
    spot.theta = 0.4f;
    spot.phi = 0.5f;
    ASSERT_EQ(device->SetLight(0, spot), kOk);
    ASSERT_EQ(device->LightEnable(0, true), kOk);
    device->SetVertexFormat(kFormatMesh);
    // Lighting is per vertex: a fine grid of quads shows the cone.
    for (int y = 0; y < kSize; y += 2) {
        for (int x = 0; x < kSize; x += 2) {
            // The normals point towards the light, which stands on the negative z side. Corners
            // fall on even coordinates, so (8, 8), on the axis, is a vertex that is lit itself and
            // not a blend of its neighbours.
            MeshVertex q[4] = {{float(x), float(y), 0.5f, 0, 0, -1, 0, 0},
                               {float(x + 2), float(y), 0.5f, 0, 0, -1, 0, 0},
                               {float(x + 2), float(y + 2), 0.5f, 0, 0, -1, 0, 0},
                               {float(x), float(y + 2), 0.5f, 0, 0, -1, 0, 0}};
            device->DrawPrimitiveUP(kTriangleFan, 2, q, sizeof(MeshVertex));
        }
    }
    device->LightEnable(0, false);
    device->SetRenderState(kRsLighting, 0);
    EXPECT_GT(At(8, 8) >> 16 & 0xFF, 200u) << "on the axis";
    // (30, 30) is about 31 units off the axis at a depth of 10.5, an angle of about 1.24 radians
    // against a phi of 0.5. Ambient light is 0, so nothing else may brighten it.
    EXPECT_EQ(At(30, 30) >> 16 & 0xFF, 0u) << "outside the cone";
}

TEST_F(GlDeviceTest, InvalidLightsAreRefused)
{
    Light light;
    light.type = kLightPoint;
    light.range = 10;
    EXPECT_EQ(device->SetLight(0, light), kInvalidCall) << "no attenuation";
    light.attenuation[0] = 1;
    EXPECT_EQ(device->SetLight(0, light), kOk);
    // Range and attenuation are valid by now, so the refusal below can only come from theta 1.0
    // exceeding phi 0.5.
    light.type = kLightSpot;
    light.theta = 1.0f;
    light.phi = 0.5f;
    EXPECT_EQ(device->SetLight(0, light), kInvalidCall) << "inner cone wider than outer";
    EXPECT_EQ(device->SetLight(4, Light()), kInvalidCall);
    EXPECT_EQ(device->LightEnable(4, true), kInvalidCall);
}

TEST_F(GlDeviceTest, AMipmappedTextureSamplesItsSmallerLevels)
{
    TextureDesc desc;
    desc.width = 4;
    desc.height = 4;
    // Zero asks for the full chain, 4 x 4, 2 x 2 and 1 x 1, and the description then reports 3
    // levels.
    desc.levels = 0;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(desc, &texture), kOk);
    EXPECT_EQ(texture->Desc().levels, 3);
    // Adding the row number i / 4 shifts every other row by one texel: texel 0 is black and texel
    // 4, which starts row 1, is white. Half of the texels are white, so the average lies near 127
    // and the limits below leave room for rounding.
    std::vector<uint32_t> checker(16);
    for (int i = 0; i < 16; ++i)
        checker[size_t(i)] = ((i + i / 4) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    texture->Write(0, 0, 4, 4, checker.data(), 4);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, kSampMinFilter, kFilterLinear);
    device->SetSamplerState(0, kSampMagFilter, kFilterLinear);
    device->SetSamplerState(0, kSampMipFilter, kFilterLinear);
    // The whole texture on one pixel reads the smallest level: grey.
    Rectangle(0, 0, 1, 1, 0xFFFFFFFFu);
    uint32_t grey = At(0, 0) >> 16 & 0xFF;
    EXPECT_GT(grey, 100u);
    EXPECT_LT(grey, 156u);
    device->SetTexture(0, nullptr);
}

TEST_F(GlDeviceTest, DrawsBeforeAWriteShowThePictureTheyWereGivenAndLaterOnesTheNewOne)
{
    // Written whole, a texture that was drawn from gets new storage; the
    // stage that holds it must follow, and a write in part goes in place.
    // Without alpha, its texels read opaque through every storage.
    const std::shared_ptr<Texture> texture = BindOpaqueTexture(2, 2);
    ASSERT_TRUE(texture);
    const std::vector<uint32_t> red(4, 0x00FF0000u), green(4, 0x0000FF00u), blue(1, 0x000000FFu);
    ASSERT_EQ(texture->Write(0, 0, 2, 2, red.data(), 2), kOk);
    ASSERT_EQ(Rectangle(0, 0, 8, 8, 0xFFFFFFFFu), kOk);
    ASSERT_EQ(texture->Write(0, 0, 2, 2, green.data(), 2), kOk);
    ASSERT_EQ(Rectangle(8, 0, 16, 8, 0xFFFFFFFFu), kOk);
    // The third rectangle follows a whole write and then one of a single texel. A texel spans 4 x
    // 4 pixels there, so (17, 1) falls in texel (0, 0) and (23, 7) in the blue texel (1, 1).
    ASSERT_EQ(texture->Write(0, 0, 2, 2, red.data(), 2), kOk);
    ASSERT_EQ(texture->Write(1, 1, 1, 1, blue.data(), 1), kOk);
    ASSERT_EQ(Rectangle(16, 0, 24, 8, 0xFFFFFFFFu), kOk);
    device->SetTexture(0, nullptr);
    device->SetRenderState(kRsAlphaBlendEnable, 0);
    EXPECT_EQ(At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(12, 4), 0xFF00FF00u);
    EXPECT_EQ(At(17, 1), 0xFFFF0000u);
    EXPECT_EQ(At(23, 7), 0xFF0000FFu);
    std::vector<uint32_t> back(4);
    ASSERT_EQ(texture->Read(0, 0, 2, 2, back.data(), 2), kOk);
    EXPECT_EQ(back, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu}));
}

TEST_F(GlDeviceTest, AWriteAheadReachesTheDrawsWaitingBeforeItAndAPlainWriteDoesNot)
{
    // Row 1 of a 1 x 2 texture is written ahead of a draw that waits in the
    // record: the draw shows it, as drawn after the write. Row 0, written
    // plainly after a second draw, reaches neither draw.
    device->RecordFrames(true);
    const std::shared_ptr<Texture> texture = BindOpaqueTexture(1, 2);
    ASSERT_TRUE(texture);
    const std::vector<uint32_t> red(2, 0x00FF0000u), green(1, 0x0000FF00u), blue(1, 0x000000FFu);
    ASSERT_EQ(texture->Write(0, 0, 1, 2, red.data(), 1), kOk);
    ASSERT_EQ(Rectangle(0, 0, 8, 8, 0xFFFFFFFFu), kOk);
    ASSERT_EQ(texture->WriteAhead(0, 1, 1, 1, green.data(), 1), kOk);
    ASSERT_EQ(Rectangle(8, 0, 16, 8, 0xFFFFFFFFu), kOk);
    ASSERT_EQ(texture->Write(0, 0, 1, 1, blue.data(), 1), kOk);
    ASSERT_EQ(Rectangle(16, 0, 24, 8, 0xFFFFFFFFu), kOk);
    // The third rectangle may still wait in the record. It was called with the texture bound and
    // blending on, so these changes come after it and must not reach it.
    device->SetTexture(0, nullptr);
    device->SetRenderState(kRsAlphaBlendEnable, 0);
    device->RecordFrames(false);
    // A texture row is 4 pixels high on screen, so y = 1 shows row 0 and y = 7 shows row 1.
    EXPECT_EQ(At(4, 1), 0xFFFF0000u);
    EXPECT_EQ(At(4, 7), 0xFF00FF00u);
    EXPECT_EQ(At(12, 1), 0xFFFF0000u);
    EXPECT_EQ(At(12, 7), 0xFF00FF00u);
    EXPECT_EQ(At(20, 1), 0xFF0000FFu);
    EXPECT_EQ(At(20, 7), 0xFF00FF00u);
    // Starting at row 1, a height of 2 would end at row 3 of a texture that has 2.
    EXPECT_EQ(texture->WriteAhead(0, 1, 1, 2, green.data(), 1), kInvalidCall);
}

TEST_F(GlDeviceTest, PlainTwoDimensionalDrawsTakeTheLeanProgramAndTheRestTheFullOne)
{
    struct Case
    {
        const char* what;
        uint32_t format;
        uint32_t shadeMode;
        uint32_t colorOp;
        bool alphaTest;
        uint32_t alphaFunc;
        uint32_t alphaRef;
        bool blend;
        bool lighting;
        GlDevice::Program expected;
    };
    // A test for alpha of at least 1 drops only alpha 0, which source-alpha blending leaves
    // invisible anyway, so the lean program can do without it. Without blending, or with a limit
    // of 128, the test changes pixels and the full program is needed.
    const Case cases[] = {
        {"screen vertices", kFormatScreen, 2, kOpModulate, false, kCmpAlways, 0, false, false,
         GlDevice::Program::kLean},
        {"coloured vertices", kFormatColoured, 2, kOpModulate, false, kCmpAlways, 0, false, false,
         GlDevice::Program::kLean},
        {"a test of alpha 0 under blending", kFormatScreen, 2, kOpModulate, true, kCmpGreaterEqual, 1, true,
         false, GlDevice::Program::kLean},
        {"a test of alpha 0 without blending", kFormatScreen, 2, kOpModulate, true, kCmpGreaterEqual, 1,
         false, false, GlDevice::Program::kFixed},
        {"a test that cuts at half alpha", kFormatScreen, 2, kOpModulate, true, kCmpGreaterEqual, 128, true,
         false, GlDevice::Program::kFixed},
        {"flat shading", kFormatScreen, 1, kOpModulate, false, kCmpAlways, 0, false, false,
         GlDevice::Program::kFixed},
        {"the texture's colour alone", kFormatScreen, 2, kOpSelectArg1, false, kCmpAlways, 0, false, false,
         GlDevice::Program::kFixed},
        {"a lit mesh", kFormatMesh, 2, kOpModulate, false, kCmpAlways, 0, false, true,
         GlDevice::Program::kFixed},
        {"an unlit mesh", kFormatMesh, 2, kOpModulate, false, kCmpAlways, 0, false, false,
         GlDevice::Program::kFixed},
    };
    const ScreenVertex screen[3] = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {4, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 4, 0, 1, 0xFFFFFFFFu, 0, 0}};
    const MeshVertex mesh[3] = {
        {0, 0, 0.5f, 0, 0, -1, 0, 0}, {1, 0, 0.5f, 0, 0, -1, 0, 0}, {0, 1, 0.5f, 0, 0, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetRenderState(kRsShadeMode, c.shadeMode);
        device->SetTextureStageState(0, kTssColorOp, c.colorOp);
        device->SetRenderState(kRsAlphaTestEnable, c.alphaTest ? 1 : 0);
        device->SetRenderState(kRsAlphaFunc, c.alphaFunc);
        device->SetRenderState(kRsAlphaRef, c.alphaRef);
        device->SetRenderState(kRsAlphaBlendEnable, c.blend ? 1 : 0);
        device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device->SetRenderState(kRsLighting, c.lighting ? 1 : 0);
        device->SetVertexFormat(c.format);
        // Coloured vertices are read from the screen array with a stride of 24, so three take 72
        // of its 84 bytes. The fields then do not line up with the values, which does not matter
        // because only the choice of program is checked.
        if (c.format == kFormatMesh)
            ASSERT_EQ(device->DrawPrimitiveUP(kTriangleList, 1, mesh, sizeof(MeshVertex)), kOk);
        else
            ASSERT_EQ(device->DrawPrimitiveUP(kTriangleList, 1, screen, c.format == kFormatScreen ? 28 : 24),
                      kOk);
        EXPECT_EQ(device->LastProgram(), c.expected);
    }

    // Toon shading always has its own program.
    ToonShading toon;
    // The checks are skipped where toon shading is not accepted. The other settings left by the
    // last case would send kFormatScreen to the lean program, so kToon shows that toon shading
    // overrides the format.
    if (device->SetToonShading(&toon) == kOk) {
        device->SetVertexFormat(kFormatScreen);
        ASSERT_EQ(device->DrawPrimitiveUP(kTriangleList, 1, mesh, sizeof(MeshVertex)), kOk);
        EXPECT_EQ(device->LastProgram(), GlDevice::Program::kToon);
        device->SetToonShading(nullptr);
    }
    // SetUp does not reset the shade mode, the colour operation or the alpha test, so leaving them
    // changed would alter which program later tests get.
    device->SetRenderState(kRsShadeMode, 2);
    device->SetTextureStageState(0, kTssColorOp, kOpModulate);
    device->SetRenderState(kRsAlphaTestEnable, 0);
    device->SetRenderState(kRsAlphaFunc, kCmpAlways);
    device->SetRenderState(kRsAlphaBlendEnable, 0);
    device->SetRenderState(kRsLighting, 0);
}

TEST_F(GlDeviceTest, TheLeanProgramDrawsTheFullProgramsPixels)
{
    // A texture of every alpha step, drawn blended in a see-through colour;
    // flat shading of a one-colour quad changes nothing but sends it through
    // the full program.
    TextureDesc desc;
    desc.width = 16;
    desc.height = 16;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(desc, &texture), kOk);
    // Alpha and blue rise with i while red falls, so texel 10 is 0x0AF5800A. Drawn on 16 x 16
    // pixels, one texel meets one pixel.
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i << 24 | (255 - i) << 16 | 0x80u << 8 | i;
    texture->Write(0, 0, 16, 16, ramp.data(), 16);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, kTssAlphaOp, kOpModulate);
    device->SetRenderState(kRsAlphaBlendEnable, 1);
    device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device->SetRenderState(kRsAlphaTestEnable, 1);
    device->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
    device->SetRenderState(kRsAlphaRef, 1);
    std::vector<uint32_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        device->SetRenderState(kRsShadeMode, pass == 0 ? 2 : 1);
        device->Clear(kClearTarget, 0xFF2040C0u, 1.0f, 0);
        Rectangle(0, 0, 16, 16, 0xB4FFC080u);
        EXPECT_EQ(device->LastProgram(), pass == 0 ? GlDevice::Program::kLean : GlDevice::Program::kFixed);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                frames[pass].push_back(At(x, y));
        }
    }
    EXPECT_EQ(frames[0], frames[1]);
    device->SetRenderState(kRsShadeMode, 2);
    device->SetRenderState(kRsAlphaTestEnable, 0);
    device->SetRenderState(kRsAlphaBlendEnable, 0);
    device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
    device->SetTexture(0, nullptr);
}

TEST_F(GlDeviceTest, AnOpaqueSourceIsDrawnUnblendedToTheSamePixels)
{
    // Each case is drawn over a see-through target through the lean program
    // and again through the full one (flat shading of a one-colour quad),
    // which blends whenever blending is on: the pixels must agree, and the
    // lean draw blends only where the source can be see-through.
    struct Case
    {
        const char* what;
        bool texture;
        bool textureAlpha;
        uint32_t colour;
        uint32_t source;
        uint32_t dest;
        // The answer expected of LastDrawBlended after the lean draw; after the full one it is
        // true in every case.
        bool blended;
    };
    // At alpha 1, source x 1 + target x (1 - 1) is the source itself, so the first three cases
    // need no blending. The next two can have a lower alpha, and the last two bring the target
    // into the result even when the source is opaque.
    const Case cases[] = {
        {"a picture without alpha", true, false, 0xFFFFC080u, kBlendSrcAlpha, kBlendInvSrcAlpha, false},
        {"no picture, an opaque colour", false, false, 0xFF40C080u, kBlendSrcAlpha, kBlendInvSrcAlpha, false},
        {"premultiplied blending", true, false, 0xFFFFFFFFu, kBlendOne, kBlendInvSrcAlpha, false},
        {"a see-through colour", true, false, 0xB4FFC080u, kBlendSrcAlpha, kBlendInvSrcAlpha, true},
        {"a picture with alpha", true, true, 0xFFFFFFFFu, kBlendSrcAlpha, kBlendInvSrcAlpha, true},
        {"blending that keeps the target", true, false, 0xFFFFFFFFu, kBlendSrcAlpha, kBlendOne, true},
        {"multiplying blending", true, false, 0xFFFFFFFFu, kBlendDestColor, kBlendZero, true},
    };
    // Texel 0 has alpha 0 and must still count as opaque in the textures made without alpha.
    std::vector<uint32_t> texels(256);
    for (uint32_t i = 0; i < 256; ++i)
        texels[i] = i << 24 | (255 - i) << 16 | 0x80u << 8 | i;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureDesc desc;
        desc.width = 16;
        desc.height = 16;
        desc.alpha = c.textureAlpha;
        std::shared_ptr<Texture> texture;
        ASSERT_EQ(device->CreateTexture(desc, &texture), kOk);
        texture->Write(0, 0, 16, 16, texels.data(), 16);
        device->SetTexture(0, c.texture ? texture : nullptr);
        device->SetTextureStageState(0, kTssAlphaOp, kOpModulate);
        device->SetRenderState(kRsAlphaBlendEnable, 1);
        device->SetRenderState(kRsSrcBlend, c.source);
        device->SetRenderState(kRsDestBlend, c.dest);
        std::vector<uint32_t> frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            device->SetRenderState(kRsShadeMode, pass == 0 ? 2 : 1);
            // With a target alpha of 0x80, leaving out blending wrongly can show in the alpha byte
            // as well as in the colours.
            device->Clear(kClearTarget, 0x802040C0u, 1.0f, 0);
            ASSERT_EQ(Rectangle(0, 0, 16, 16, c.colour), kOk);
            EXPECT_EQ(device->LastProgram(),
                      pass == 0 ? GlDevice::Program::kLean : GlDevice::Program::kFixed);
            EXPECT_EQ(device->LastDrawBlended(), pass == 0 ? c.blended : true);
            const std::vector<uint8_t> pixels = s_context->ReadPixels(0, 0, 16, 16);
            for (size_t i = 0; i + 3 < pixels.size(); i += 4)
                frames[pass].push_back(uint32_t(pixels[i + 3]) << 24 | uint32_t(pixels[i]) << 16 |
                                       uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        }
        EXPECT_EQ(frames[0], frames[1]);
    }
    // The tests that follow share this device, so the shade mode, the blend factors and the alpha
    // operation are set back too.
    device->SetRenderState(kRsShadeMode, 2);
    device->SetRenderState(kRsAlphaBlendEnable, 0);
    device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
    device->SetTexture(0, nullptr);
}

} // namespace
