// Text and the rasteriser's calibration on a real OpenGL context
// (offscreen), checked pixel by pixel.

#include "core/platform/file_index.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"
#include "core/text/font_cache.h"
#include "core/text/text_graphic.h"
#include "core/text/vn_mini_vec_draw.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace QL50 {
namespace {

constexpr int kWidth = 320;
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

// A texture in a device texture of the test's context; locking reads its
// pixels into memory and unlocking writes them back, as the texture family
// does for render targets.
class GpuTexture final : public TTexture
{
public:
    GpuTexture(host::gpu::Device& gpu, int width, int height)
    {
        host::gpu::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.renderTarget = true;
        gpu.CreateTexture(desc, &data.deviceTexture);
        data.width = data.textureWidth = uint32_t(width);
        data.height = data.textureHeight = uint32_t(height);
        data.flags = TTextureData::kAlpha | TTextureData::kRenderTarget;
    }
    int GetWidth() const override { return int(data.width); }
    int GetHeight() const override { return int(data.height); }
    str GetName() const override { return "gpu"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return true; }
    bool GetUVTransform(float*, bool*) const override { return false; }

    bool Lock(void** bits, int* pitch, int mode) override
    {
        if (lockMode >= 0 || !data.deviceTexture)
            return false;
        locked.assign(size_t(GetWidth()) * size_t(GetHeight()), 0);
        if (mode != 2 && data.deviceTexture->Read(0, 0, GetWidth(), GetHeight(), locked.data(), GetWidth()) !=
                             host::gpu::kOk)
            return false;
        lockMode = mode;
        *bits = locked.data();
        *pitch = GetWidth();
        return true;
    }
    void Unlock() override
    {
        if (lockMode >= 0 && lockMode != 1)
            data.deviceTexture->Write(0, 0, GetWidth(), GetHeight(), locked.data(), GetWidth());
        lockMode = -1;
    }

    TTextureData data;
    std::vector<uint32_t> locked;
    int lockMode = -1;
};

host::gpu::Device* g_gpu = nullptr;

std::shared_ptr<TTexture> MakeGpuTarget(int width, int height)
{
    return std::make_shared<GpuTexture>(*g_gpu, width, height);
}

void InstallGpuTextureHooks()
{
    TTextureHooks hooks;
    hooks.getData = [](const TTexture& texture) -> TTextureData* {
        auto* gpu = dynamic_cast<const GpuTexture*>(&texture);
        return gpu ? const_cast<TTextureData*>(&gpu->data) : nullptr;
    };
    hooks.lock = [](TTexture& texture, void** bits, int* pitch, int mode) {
        return texture.Lock(bits, pitch, mode);
    };
    hooks.unlock = [](TTexture& texture) { texture.Unlock(); };
    SetTextureHooks(hooks);
}

class TextOffscreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        if (!host::window::InitVideo(&error))
            return;
        host::window::Window::Options options;
        options.title = "text pixels";
        options.width = kWidth;
        options.height = kHeight;
        s_window = host::window::Window::Create(options, &error).release();
        if (s_window)
            s_context = host::gpu::Context::Create(*s_window, {kWidth, kHeight}, 0, &error).release();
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
        ASSERT_NE(s_context, nullptr) << "no offscreen drawing context";
        g_gpu = &s_context->GetDrawingDevice();
        g_gpu->SetRenderTarget(nullptr);
        InstallGpuTextureHooks();
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<GpuHost>(g_gpu));
        impl->SetTargetSize(kWidth, kHeight);
        m_renderer = TRenderer::CreateInstance(std::move(impl));
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("width", std::to_string(kWidth).c_str());
        m_renderer->SetOption("height", std::to_string(kHeight).c_str());
        m_renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
        m_renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        ClearFileIndex();
        GetFontCache().Clear();
        SetCalibrationTargetFactory(&MakeGpuTarget);
    }

    void TearDown() override
    {
        SetCalibrationTargetFactory(nullptr);
        TVnMiniVecDraw::DestroyInstance();
        GetFontCache().Clear();
        TRenderer::DestroyInstance();
        SetTextureHooks(TTextureHooks());
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
    }

    // The back buffer as 0xRRGGBB words, top row first.
    static std::vector<uint32_t> Frame()
    {
        std::vector<uint8_t> bytes = s_context->ReadPixels(0, 0, kWidth, kHeight);
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(bytes[4 * i]) << 16 | uint32_t(bytes[4 * i + 1]) << 8 | bytes[4 * i + 2];
        return out;
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    TRenderer* m_renderer = nullptr;
};

host::window::Window* TextOffscreenTest::s_window = nullptr;
host::gpu::Context* TextOffscreenTest::s_context = nullptr;

TEST_F(TextOffscreenTest, CalibrationFindsTheQuadsExactOnTheDevice)
{
    TVnMiniVecDraw* drawer = TVnMiniVecDraw::GetInstance();
    // Every candidate lights exactly its two test pixels, so the first one
    // is kept, and the batches were not cut down.
    EXPECT_FLOAT_EQ(drawer->GetLineOffsetX1(), -1.0f);
    EXPECT_FLOAT_EQ(drawer->GetLineOffsetX2(), -1.0f);
    EXPECT_FLOAT_EQ(drawer->GetLineOffsetY(), 0.0f);
    EXPECT_EQ(drawer->GetVertexCapacity(), TVnMiniVecDraw::kDefaultVertexCapacity);
}

TEST_F(TextOffscreenTest, InkOfALineOfTextLiesInsideItsLaidOutBounds)
{
    const TColor white(255, 255, 255, 255);
    auto text = TTextGraphic::Create(str("Quillon: text, drawn!"), kWidth, kHeight, 0, str(), 32, &white);
    const TVec2 at(12.0f, 20.0f);

    s_context->Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    text->Draw(at, -1, 1.0f, 1.0f, nullptr);
    m_renderer->End2d();
    m_renderer->Flush();
    const std::vector<uint32_t> frame = Frame();
    m_renderer->EndDraw(true);

    TRect bounds;
    text->GetTextBounds(bounds, 1.0f);
    // The layout measures a line in whole pixels, dropping up to three
    // quarters of one, and its half-pixel rounding offset can carry the last
    // glyph's ink into the next: two pixels of grace on the right.
    const TRect allowed(bounds.left + int(at.x), bounds.top + int(at.y), bounds.right + int(at.x) + 2,
                        bounds.bottom + int(at.y));
    int inked = 0;
    int solid = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = frame[size_t(y) * kWidth + size_t(x)];
            if (pixel == 0)
                continue;
            ++inked;
            solid += pixel == 0xFFFFFF;
            EXPECT_TRUE(allowed.Contains(TPoint(x, y)))
                << x << "," << y << " outside " << allowed.left << "," << allowed.top << "," << allowed.right
                << "," << allowed.bottom;
            // Grey levels only: white text over black.
            EXPECT_EQ(pixel >> 16, pixel & 0xFF);
        }
    }
    EXPECT_GT(inked, 400);
    EXPECT_GT(solid, 100);
}

} // namespace
} // namespace QL50
