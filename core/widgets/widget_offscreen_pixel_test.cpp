// A button drawn through the renderer on a real OpenGL context (offscreen),
// checked pixel by pixel as the mouse presses and releases it.

#include "core/renderer/effect_2d.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture_data.h"
#include "core/renderer/vertex_array.h"
#include "core/script/texture_drawing.h"
#include "core/widgets/button.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace QL50;
using namespace QL50::widget_test;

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

// A texture of one colour in a device texture of the test's context.
class GpuTexture final : public TTexture
{
public:
    GpuTexture(host::gpu::Device& gpu, int width, int height, uint32_t colour)
    {
        host::gpu::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        gpu.CreateTexture(desc, &data.deviceTexture);
        data.width = data.textureWidth = uint32_t(width);
        data.height = data.textureHeight = uint32_t(height);
        data.flags = TTextureData::kAlpha;
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
        data.deviceTexture->Write(0, 0, width, height, pixels.data(), width);
    }
    int GetWidth() const override { return int(data.width); }
    int GetHeight() const override { return int(data.height); }
    str GetName() const override { return "gpu"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }

    TTextureData data;
};

// One quad of the whole texture through the default 2D effect.
class QuadDrawing final : public TTextureDrawing
{
public:
    bool Draw(TTexture& texture, const TDrawParams& params) override
    {
        TRenderer* renderer = TRenderer::GetInstance();
        std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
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
        return true;
    }
    std::shared_ptr<TTexture> CreateRenderTarget(int, int) override { return nullptr; }
    bool ReadAlpha(TTexture&, int, int, uint8_t*) override { return false; }
};

class WidgetPixelTest : public WidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        // A missing context fails every test in SetUp, with its own message.
        std::string error;
        QL50::gl_test::OpenOffscreenGl("widget pixels", kWidth, kHeight, &s_window, &s_context, &error);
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
        MakeWindowSystem(std::move(impl), kWidth, kHeight);
        screen->SetClearColour(TColor(0, 0, 255, 255));
        TTextureHooks hooks;
        hooks.getData = [](const TTexture& texture) -> TTextureData* {
            auto* gpuTexture = dynamic_cast<const GpuTexture*>(&texture);
            return gpuTexture != nullptr ? const_cast<TTextureData*>(&gpuTexture->data) : nullptr;
        };
        SetTextureHooks(hooks);
        SetTextureDrawing(&m_drawing);
    }

    void TearDown() override
    {
        SetTextureDrawing(nullptr);
        SetTextureHooks(TTextureHooks());
        WidgetTest::TearDown();
        if (s_context != nullptr) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
    }

    void AddGpuTexture(const char* name, uint32_t colour)
    {
        auto texture = std::make_shared<GpuTexture>(s_context->GetDrawingDevice(), 40, 20, colour);
        assets->RegisterAsset(str(name), texture, false);
        textures.push_back(texture);
    }

    // The colour on screen as 0xRRGGBB after a frame is drawn.
    uint32_t PixelAfterDraw(int x, int y)
    {
        manager->Draw();
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    QuadDrawing m_drawing;
};

host::window::Window* WidgetPixelTest::s_window = nullptr;
host::gpu::Context* WidgetPixelTest::s_context = nullptr;

constexpr uint32_t kBlue = 0x0000FFu;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kYellow = 0xFFFF00u;

TEST_F(WidgetPixelTest, AButtonShowsItsPressedAndReleasedLooks)
{
    // Engine pixels are 0xAARRGGBB words.
    AddGpuTexture("normal.png", 0xFFFF0000u);
    AddGpuTexture("pressed.png", 0xFF00FF00u);
    AddGpuTexture("over.png", 0xFFFFFF00u);
    StartDialog("MakeDialog { Button { name = 'ok', x = 30, y = 20,\n"
                "  graphics = { 'normal.png', 'pressed.png', 'over.png' } } }");
    ASSERT_NE(AsButtonWidget(Find("ok")), nullptr);
    EXPECT_EQ(PixelAfterDraw(5, 5), kBlue);
    EXPECT_EQ(PixelAfterDraw(50, 30), kRed);
    Event(kEventMouseMove, 50, 30);
    EXPECT_EQ(PixelAfterDraw(50, 30), kYellow);
    Event(kEventLeftDown, 50, 30);
    EXPECT_EQ(PixelAfterDraw(50, 30), kGreen);
    EXPECT_EQ(PixelAfterDraw(30, 20), kGreen); // the button's top-left corner
    EXPECT_EQ(PixelAfterDraw(69, 39), kGreen); // its bottom-right corner
    EXPECT_EQ(PixelAfterDraw(70, 40), kBlue);  // just outside it
    Event(kEventLeftUp, 50, 30);
    EXPECT_EQ(PixelAfterDraw(50, 30), kYellow); // released over it: rollover
    Event(kEventMouseMove, 100, 80);
    EXPECT_EQ(PixelAfterDraw(50, 30), kRed);
    EXPECT_EQ(Seen(), std::vector<std::string>{"3 ok"});
}

} // namespace
