// Windows and sprites drawn through the renderer on a real OpenGL context
// (offscreen), checked pixel by pixel.

#include "core/renderer/effect_2d.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture_data.h"
#include "core/renderer/vertex_array.h"
#include "core/script/sprite.h"
#include "core/script/texture_drawing.h"
#include "core/script/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace QL50;
using namespace QL50::window_test;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

class GpuHost final : public TDeviceHost
{
public:
    explicit GpuHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device* m_device;
};

// A window that fills itself with one colour.
class FilledWindow : public TWindow
{
public:
    FilledWindow(TRect rect, TColor colour) : m_colour(colour)
    {
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    void Draw() override
    {
        const TRect local = GetLocalRect();
        TRenderer::GetInstance()->FillRect(&local, &m_colour);
    }

private:
    TColor m_colour;
};

// A texture whose pixels live in a device texture of the test's context.
class GpuTexture final : public TTexture
{
public:
    GpuTexture(host::gpu::Device& gpu, int width, int height, bool renderTarget)
    {
        host::gpu::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.renderTarget = renderTarget;
        gpu.CreateTexture(desc, &data.deviceTexture);
        data.width = data.textureWidth = uint32_t(width);
        data.height = data.textureHeight = uint32_t(height);
        data.flags = TTextureData::kAlpha | (renderTarget ? TTextureData::kRenderTarget : 0);
    }
    int GetWidth() const override { return int(data.width); }
    int GetHeight() const override { return int(data.height); }
    str GetName() const override { return "gpu"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return data.IsRenderTarget(); }
    bool GetUVTransform(float*, bool*) const override { return false; }

    TTextureData data;
};

// Texture drawing as the texture family will do it: one quad of the whole
// texture through the default 2D effect.
class QuadDrawing final : public TTextureDrawing
{
public:
    explicit QuadDrawing(host::gpu::Device* gpu) : m_gpu(gpu) {}

    bool Draw(TTexture& texture, const TDrawParams& params) override
    {
        TRenderer* renderer = TRenderer::GetInstance();
        std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
        const int blendMode = effect->GetBlendMode();
        if (params.blendMode != TDrawParams::kInheritBlend) {
            effect->SetBlendMode(params.blendMode);
        }
        effect->SetTexture(texture.SharedTexture());
        TVec2 corners[4];
        ComputeQuad(texture, params, corners);
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        T2dVertex quad[4];
        BuildQuadVerticesUntransformed(quad, corners, uv, params.alpha, &params.colour);
        TVertexArray vertices = TVertexArray::From2dVertices(quad, 4);
        renderer->DrawVertices(kTriangleFan, vertices);
        renderer->Flush();
        effect->SetTexture(nullptr);
        effect->SetBlendMode(blendMode);
        return true;
    }
    std::shared_ptr<TTexture> CreateRenderTarget(int width, int height) override
    {
        return std::make_shared<GpuTexture>(*m_gpu, width, height, true);
    }
    bool ReadAlpha(TTexture& texture, int x, int y, uint8_t* alpha) override
    {
        uint32_t pixel = 0;
        auto& gpu = static_cast<GpuTexture&>(texture);
        if (gpu.data.deviceTexture->Read(x, y, 1, 1, &pixel, 1) != host::gpu::kOk) {
            return false;
        }
        *alpha = uint8_t(pixel >> 24);
        return true;
    }

private:
    host::gpu::Device* m_gpu;
};

class OffscreenPixelTest : public ScriptTestBase
{
protected:
    static void SetUpTestSuite()
    {
        // A missing context fails every test in SetUp, with its own message.
        std::string error;
        QL50::gl_test::OpenOffscreenGl("window pixels", kWidth, kHeight, &s_window, &s_context, &error);
    }
    static void TearDownTestSuite() { QL50::gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        ScriptTestBase::SetUp();
        ASSERT_NE(s_context, nullptr) << "no offscreen drawing context";
        host::gpu::Device* gpu = &s_context->GetDrawingDevice();
        gpu->SetRenderTarget(nullptr);
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<GpuHost>(gpu));
        impl->SetTargetSize(kWidth, kHeight);
        m_frame = std::make_unique<FrameScope>(std::move(impl), kWidth, kHeight);
        m_manager = std::make_unique<TWindowManager>();
        m_screen = new TScreen();
        m_screen->SetClearColour(TColor(0, 0, 255, 255));
        m_manager->SetScreen(m_screen);
        TTextureHooks hooks;
        hooks.getData = [](const TTexture& texture) -> TTextureData* {
            auto* gpuTexture = dynamic_cast<const GpuTexture*>(&texture);
            return gpuTexture != nullptr ? const_cast<TTextureData*>(&gpuTexture->data) : nullptr;
        };
        SetTextureHooks(hooks);
        m_drawing = std::make_unique<QuadDrawing>(gpu);
        SetTextureDrawing(m_drawing.get());
    }

    void TearDown() override
    {
        SetTextureDrawing(nullptr);
        SetTextureHooks(TTextureHooks());
        m_manager.reset();
        m_frame.reset();
        if (s_context != nullptr) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
        ScriptTestBase::TearDown();
    }

    // The back buffer's colour as 0xRRGGBB (what the screen shows; its
    // alpha is not shown).
    static uint32_t Pixel(int x, int y)
    {
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    std::unique_ptr<FrameScope> m_frame;
    std::unique_ptr<TWindowManager> m_manager;
    std::unique_ptr<QuadDrawing> m_drawing;
    TScreen* m_screen = nullptr;
};

host::window::Window* OffscreenPixelTest::s_window = nullptr;
host::gpu::Context* OffscreenPixelTest::s_context = nullptr;

constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kGrey = 0x808080u;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;

TEST_F(OffscreenPixelTest, NestedWindowsDrawInsideTheirParentsClipRectangles)
{
    auto* dialog = new TModalWindow();
    dialog->SetPosition(20, 10);
    dialog->SetSize(80, 60); // 20..100, 10..70
    m_manager->PushModal(dialog);
    auto* back = new FilledWindow(TRect(0, 0, 80, 60), TColor(128, 128, 128, 255));
    dialog->AddChild(back, true);
    auto* panel = new FilledWindow(TRect(10, 10, 60, 40), TColor(255, 0, 0, 255)); // 30..80, 20..50
    dialog->AddChild(panel, true);
    // Reaches beyond the panel's right and bottom edges: only 70..80, 40..50
    // shows.
    panel->AddChild(new FilledWindow(TRect(40, 20, 80, 50), TColor(0, 255, 0, 255)), true);
    // Beyond the dialog altogether: not drawn at all.
    dialog->AddChild(new FilledWindow(TRect(90, 0, 110, 10), TColor(255, 255, 255, 255)), true);

    m_manager->Draw();

    struct Case
    {
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {5, 5, kBlue},    // the screen's clear colour
        {20, 10, kGrey},  // the dialog's top-left corner
        {99, 69, kGrey},  // its bottom-right corner
        {100, 40, kBlue}, // just outside it
        {30, 20, kRed},   {79, 49, kGreen}, {70, 40, kGreen},
        {69, 40, kRed},   {80, 45, kGrey}, // right of the panel: the green child is clipped
        {75, 50, kGrey},                   // below the panel
        {115, 15, kBlue},                  // the window beyond the dialog left the screen alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

// An 8 x 8 image: the left half opaque, the right half transparent, and
// two pixels of alpha 31 and 32 at (1, 5) and (2, 5).
std::shared_ptr<GpuTexture> MakeHalfImage(host::gpu::Device& gpu)
{
    auto texture = std::make_shared<GpuTexture>(gpu, 8, 8, false);
    uint32_t pixels[64];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pixels[y * 8 + x] = x < 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    }
    pixels[5 * 8 + 1] = 0x1FFFFFFFu;
    pixels[5 * 8 + 2] = 0x20FFFFFFu;
    texture->data.deviceTexture->Write(0, 0, 8, 8, pixels, 8);
    return texture;
}

// The pixel hit test clears its pixel with FillRect of transparent black, so
// only what the sprites draw there counts.
TEST_F(OffscreenPixelTest, ASpriteIsHitWhereItsDrawnPixelsReachTheAlphaThreshold)
{
    auto sprite = TSprite::Create(0, MakeHalfImage(s_context->GetDrawingDevice()));
    const TDrawParams at(TVec2(100, 100), 1.0f, 1.0f, 0); // centred: texel (x, y) at (96 + x, 96 + y)
    struct Case
    {
        int x, y, threshold;
        bool hit;
    };
    const Case cases[] = {
        {97, 97, 128, true},  // opaque half
        {101, 97, 1, false},  // transparent half
        {101, 97, -1, true},  // the bounds alone
        {97, 101, 32, false}, // alpha 31
        {98, 101, 32, true},  // alpha 32
        {104, 97, -1, false}, // the right edge is outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite->HitTest(TPoint(c.x, c.y), at, c.threshold, TSprite::kAllLevels), c.hit)
            << c.x << "," << c.y << " threshold " << c.threshold;
    }
    // A sprite with a blend mode of its own is tested by its alpha alone, not
    // by its alpha blended over the cleared pixel.
    sprite->GetParams().blendMode = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(sprite->HitTest(TPoint(c.x, c.y), at, c.threshold, TSprite::kAllLevels), c.hit)
            << c.x << "," << c.y << " threshold " << c.threshold << " with its own blend mode";
    }
}

TEST_F(OffscreenPixelTest, AChildOverATransparentAreaMakesItHit)
{
    host::gpu::Device& gpu = s_context->GetDrawingDevice();
    auto parent = TSprite::Create(0, MakeHalfImage(gpu));
    auto child = TSprite::Create(1, MakeHalfImage(gpu));
    child->GetParams().SetTranslation(TVec2(4, 0)); // its opaque half over the parent's transparent one
    parent->AddChild(child);
    const TDrawParams at(TVec2(100, 100), 1.0f, 1.0f, 0);
    EXPECT_TRUE(parent->HitTest(TPoint(101, 97), at, 128, TSprite::kAllLevels));
    EXPECT_FALSE(parent->HitTest(TPoint(101, 97), at, 128, 0)); // the parent alone
    child->SetVisible(false);
    EXPECT_FALSE(parent->HitTest(TPoint(101, 97), at, 128, TSprite::kAllLevels));
}

} // namespace
