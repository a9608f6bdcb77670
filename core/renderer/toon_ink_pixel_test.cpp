// A toon-shaded, inked mesh drawn by the renderer on a real OpenGL context
// (offscreen), checked pixel by pixel.

#include "core/assets/asset_manager.h"
#include "core/renderer/inking_effect.h"
#include "core/renderer/normalization_images.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl_test_support.h"
#include "core/renderer/silhouette.h"
#include "core/renderer/toon_shading_effect.h"
#include "core/renderer/vertex_array.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <cmath>
#include <cstdlib>

namespace QL50::device_test {
namespace {

using namespace host::gpu;

constexpr int kSize = 64;
constexpr uint32_t kBackground = 0xFF4080C0u; // ARGB

struct Rgba
{
    int r, g, b, a;
};

uint32_t Argb(int r, int g, int b, int a)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The faces of the normalisation cube, as the device layer asks for them by
// name.
std::shared_ptr<TTexture> NormalizationFace(const str& name)
{
    for (int face = 0; face < 6; ++face) {
        if (name != NormalizationImageName(face))
            continue;
        auto image = std::make_shared<DataTexture>(kNormalizationEdge, kNormalizationEdge);
        image->pitch = kNormalizationEdge;
        image->pixels.resize(size_t(kNormalizationEdge) * kNormalizationEdge);
        for (int y = 0; y < kNormalizationEdge; ++y) {
            for (int x = 0; x < kNormalizationEdge; ++x) {
                uint8_t rgb[3];
                NormalizationTexel(face, x, y, rgb);
                image->pixels[size_t(y) * kNormalizationEdge + x] = Argb(rgb[0], rgb[1], rgb[2], 255);
            }
        }
        return image;
    }
    return nullptr;
}

// A sphere of radius 1 around the origin, normals outwards. Its poles lie on
// z, so that the outline seen along z crosses whole quads only (a pole's
// triangles are thin), and its meridians lie half a slice off the axes, so
// that no joint between two outline quads falls on them.
void MakeSphere(std::vector<TVertex>& vertices, std::vector<uint16_t>& indices)
{
    const int stacks = 16;
    const int slices = 24;
    const float pi = 3.14159265f;
    for (int i = 0; i <= stacks; ++i) {
        float polar = pi * float(i) / float(stacks);
        for (int j = 0; j <= slices; ++j) {
            float azimuth = 2.0f * pi * (float(j) + 0.5f) / float(slices);
            TVertex v;
            v.nx = v.x = std::sin(polar) * std::cos(azimuth);
            v.ny = v.y = std::sin(polar) * std::sin(azimuth);
            v.nz = v.z = std::cos(polar);
            vertices.push_back(v);
        }
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            auto at = [&](int row, int column) { return uint16_t(row * (slices + 1) + column); };
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
            indices.insert(indices.end(), {at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
        }
    }
}

class ToonInkPixelTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ASSERT_TRUE(host::window::InitVideo(&error)) << error;
        host::window::Window::Options options;
        options.title = "toon and ink";
        options.width = kSize;
        options.height = kSize;
        s_window = host::window::Window::Create(options, &error).release();
        ASSERT_TRUE(s_window) << error;
        s_context = Context::Create(*s_window, {kSize, kSize}, 0, &error).release();
        ASSERT_TRUE(s_context) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_context;
        s_context = nullptr;
        delete s_window;
        s_window = nullptr;
        host::window::QuitVideo();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context);
        InstallTestTextureHooks(&NormalizationFace);
        GlDevice* gpu = &s_context->GetDrawingDevice();
        gpu->SetRenderTarget(nullptr);
        gpu->EndScene();
        auto device = std::make_unique<TRendererImpl>(std::make_unique<TestDeviceHost>(gpu));
        impl = device.get();
        renderer = TRenderer::CreateInstance(std::move(device));
        ASSERT_NE(renderer, nullptr);
        renderer->SetOption("initcache", "1");
        impl->SetTargetSize(kSize, kSize);
        impl->SetClipRect(TRect(0, 0, kSize, kSize));
    }
    void TearDown() override
    {
        TRenderer::DestroyInstance();
        TSilhouette::ReleaseScratch();
        SetTextureHooks(TTextureHooks());
        EXPECT_EQ(s_context->TakeError(), "");
    }

    std::shared_ptr<DataTexture> MakeTexture(int width, const std::vector<uint32_t>& texels)
    {
        auto texture = MakeDeviceTexture(s_context->GetDrawingDevice(), width, 1);
        EXPECT_EQ(texture->data.deviceTexture->Write(0, 0, width, 1, texels.data(), width), kOk);
        texture->LoadNow();
        return texture;
    }

    static Rgba At(int x, int y)
    {
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    static void ExpectNear(const Rgba& got, const Rgba& expected, const std::string& where)
    {
        EXPECT_NEAR(got.r, expected.r, 3) << where;
        EXPECT_NEAR(got.g, expected.g, 3) << where;
        EXPECT_NEAR(got.b, expected.b, 3) << where;
        EXPECT_NEAR(got.a, expected.a, 3) << where;
    }

    static inline host::window::Window* s_window = nullptr;
    static inline Context* s_context = nullptr;
    TAssetManager assets;
    TLogCapture log;
    TRendererImpl* impl = nullptr;
    TRenderer* renderer = nullptr;
};

TEST_P(ToonInkPixelTest, AToonShadedSphereShowsItsRampBandsInsideAnInkOutline)
{
    if (GetParam()) {
        // After a device reset the first toon draw makes the normalisation
        // cube.
        impl->SetDeviceState(TRendererImpl::kResetBegins);
        impl->SetDeviceState(TRendererImpl::kResetDone);
    }

    // Two ramp texels: below u = 0.5 a quarter of the light, above it all.
    auto ramp = MakeTexture(2, {Argb(64, 64, 64, 255), Argb(255, 255, 255, 255)});
    auto texture = MakeTexture(1, {Argb(255, 255, 128, 255)});
    auto toon = std::make_shared<TToonShadingEffect>();
    toon->SetTexture(texture);
    toon->SetRampTexture(ramp);
    toon->SetCullMode(TEffect::kCullNone);
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.5f, 1.0f, 0.2f);
    toon->SetMaterial(material);
    // Shining away from the eye, a little short of unit length so that the
    // nearest point reads the ramp at 0.7, inside it.
    TLight light;
    light.direction = TVec3(0.0f, 0.0f, 0.7f);
    light.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    toon->SetLight(0, light);
    auto ink = std::make_shared<TInkingEffect>();
    ink->SetInkColor(TColor(0.0f, 1.0f, 0.0f, 1.0f));
    ink->SetInkWidth(6.0f);
    toon->SetNext(ink);

    std::vector<TVertex> sphere;
    std::vector<uint16_t> indices;
    MakeSphere(sphere, indices);

    ASSERT_TRUE(renderer->BeginDraw());
    s_context->GetDrawingDevice().Clear(kClearTarget | kClearDepth, kBackground, 1.0f, 0);
    renderer->SetViewport(TRect(0, 0, kSize, kSize));
    renderer->SetEffect(toon);
    ASSERT_TRUE(renderer->Begin3d());
    // The sphere 5 in front of the eye and 0.4 up, under a perspective of
    // tan(half the field of view) = 0.35, depth 1 to 10.
    TMat4 world;
    world.row[3] = TVec4(0.0f, 0.4f, 5.0f, 1.0f);
    const float focal = 1.0f / 0.35f;
    TMat4 projection(focal, 0, 0, 0, 0, focal, 0, 0, 0, 0, 10.0f / 9.0f, 1, 0, 0, -10.0f / 9.0f, 0);
    renderer->SetWorldMatrix(world);
    renderer->SetProjectionMatrix(projection);
    TVertexArray array = TVertexArray::FromVertices(sphere.data(), int(sphere.size()));
    renderer->DrawIndexedVertices(kTriangleList, array, indices.data(), unsigned(indices.size()));
    renderer->End3d();
    renderer->EndDraw();
    ASSERT_EQ(impl->HasNormalizationCube(), GetParam());

    // Down the middle column: the outline's top runs from y 2.7 to 5.7, the
    // sphere to y 43.1, the outline's bottom to 46.1; the point nearest the
    // light lies at y 22.9, and the ramp's dark band from y 38.4 down.
    const Rgba background{64, 128, 192, 255};
    const Rgba lit{255, 128, 128, 255}; // light x material x texel
    const Rgba shaded{64, 32, 32, 255}; // and a quarter of it
    const Rgba inked{0, 255, 0, 255};
    ExpectNear(At(32, 0), background, "above");
    ExpectNear(At(32, 4), inked, "outline above");
    ExpectNear(At(32, 23), lit, "facing the light");
    ExpectNear(At(32, 40), shaded, "turning away");
    ExpectNear(At(32, 44), inked, "outline below");
    ExpectNear(At(32, 50), background, "below");
    ExpectNear(At(4, 30), background, "beside");
    EXPECT_EQ(log.Text().find("DX Error"), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Normals, ToonInkPixelTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FromTheNormalCube" : "NormalisedInTheProgram");
                         });

} // namespace
} // namespace QL50::device_test
