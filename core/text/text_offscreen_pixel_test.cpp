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

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace QL50 {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 96;

// Gives the renderer the test's device with no draw offset and no viewport scale, so text
// coordinates are frame pixels. The device belongs to the context and is not freed here.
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
    // Calibration targets are render targets; glyph pages pass false and get a dynamic texture
    // instead. A failed creation leaves deviceTexture empty, which Lock then reports by returning
    // false.
    GpuTexture(host::gpu::Device& gpu, int width, int height, bool renderTarget = true)
    {
        host::gpu::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.renderTarget = renderTarget;
        desc.dynamic = !renderTarget;
        gpu.CreateTexture(desc, &data.deviceTexture);
        data.width = data.textureWidth = uint32_t(width);
        data.height = data.textureHeight = uint32_t(height);
        data.flags = TTextureData::kAlpha | (renderTarget ? TTextureData::kRenderTarget : 0);
    }
    int GetWidth() const override { return int(data.width); }
    int GetHeight() const override { return int(data.height); }
    str GetName() const override { return "gpu"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return (data.flags & TTextureData::kRenderTarget) != 0; }
    bool GetUVTransform(float*, bool*) const override { return false; }

    bool Lock(void** bits, int* pitch, int mode) override
    {
        // A lockMode of -1 means unlocked, so a second lock before Unlock is refused.
        if (lockMode >= 0 || !data.deviceTexture)
            return false;
        // Mode 2 skips the read and hands out zeroed pixels, all of which Unlock writes back. In
        // the other modes the buffer is filled from the device first, and a failed read leaves the
        // texture unlocked.
        locked.assign(size_t(GetWidth()) * size_t(GetHeight()), 0);
        if (mode != 2 && data.deviceTexture->Read(0, 0, GetWidth(), GetHeight(), locked.data(), GetWidth()) !=
                             host::gpu::kOk)
            return false;
        // Set only after the read has worked, since Unlock relies on it. The pitch handed out
        // counts pixels, not bytes, matching the 32-bit words of the buffer.
        lockMode = mode;
        *bits = locked.data();
        *pitch = GetWidth();
        return true;
    }
    void Unlock() override
    {
        // Mode 1 only reads, so its buffer is dropped without a write. Unlocking a texture that is
        // not locked does nothing.
        if (lockMode >= 0 && lockMode != 1)
            data.deviceTexture->Write(0, 0, GetWidth(), GetHeight(), locked.data(), GetWidth());
        lockMode = -1;
    }

    TTextureData data;
    std::vector<uint32_t> locked;
    int lockMode = -1;
};

// Borrowed from the suite's context and set again by SetUp, because the factories below are plain
// functions and cannot carry a device of their own.
host::gpu::Device* g_gpu = nullptr;

std::shared_ptr<TTexture> MakeGpuTarget(int width, int height)
{
    return std::make_shared<GpuTexture>(*g_gpu, width, height);
}

// Every glyph page texture made, so that a test can take their pixels away
// as a device reset would.
std::vector<std::weak_ptr<GpuTexture>> g_pages;

// The list holds weak pointers, so it does not keep a page alive after the drawer has let it go.
std::shared_ptr<TTexture> MakeGpuPage(int width, int height)
{
    auto page = std::make_shared<GpuTexture>(*g_gpu, width, height, false);
    g_pages.push_back(page);
    return page;
}

void InstallGpuTextureHooks()
{
    TTextureHooks hooks;
    // Textures of another class give null here. The cast drops const because the hook takes a
    // const texture but must return data that can be changed.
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

// The window and the drawing context are made once for the suite, while the renderer, the font
// cache contents and the glyph drawer are renewed around each test. That way a test does not
// depend on glyphs or pages made by the one before it.
class TextOffscreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before InitVideo, as SDL picks its video driver from this variable when it
        // starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        // Returning early leaves s_context null, and the first assertion in SetUp then fails each
        // test with a message.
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
        // The context was made on the window, so it has to go first.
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
        // Selects the back buffer again, in case an earlier test left another render target set.
        g_gpu->SetRenderTarget(nullptr);
        InstallGpuTextureHooks();
        // The size is set while this pointer still owns the implementation; CreateInstance takes
        // it over on the next line but one.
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
        // Calibration draws into textures from this factory. With no glyph page factory, text is
        // drawn as spans, so a test that wants pages has to install MakeGpuPage itself.
        SetCalibrationTargetFactory(&MakeGpuTarget);
        SetGlyphPageFactory(nullptr);
        g_pages.clear();
    }

    void TearDown() override
    {
        // Runs even when SetUp has failed, hence the check of s_context at the end. The texture
        // hooks come off only after the drawer and the renderer are gone. Taking the error last
        // also catches OpenGL errors raised during the test or this teardown.
        SetCalibrationTargetFactory(nullptr);
        SetGlyphPageFactory(nullptr);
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
        // Four bytes come back for each pixel, and the fourth is dropped. Bytes 11 22 33 FF in hex
        // become 0x112233.
        std::vector<uint8_t> bytes = s_context->ReadPixels(0, 0, kWidth, kHeight);
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(bytes[4 * i]) << 16 | uint32_t(bytes[4 * i + 1]) << 8 | bytes[4 * i + 2];
        return out;
    }

    // The frame of one draw of the text over the background, and the draws
    // and vertices the text took.
    std::vector<uint32_t> DrawOver(TTextGraphic& text, const TColor& background, unsigned long long* draws,
                                   unsigned long long* vertices = nullptr)
    {
        s_context->Clear(background.r, background.g, background.b, 1.0f, 1.0f, 0);
        EXPECT_TRUE(m_renderer->BeginDraw());
        EXPECT_TRUE(m_renderer->Begin2d());
        // Sends out whatever is already batched, so that it is not counted as the text's. The
        // second flush, after Draw, pushes the text itself to the device before the counters are
        // read again.
        m_renderer->Flush();
        const host::gpu::GlDevice& device = s_context->GetDrawingDevice();
        const unsigned long long before = device.DrawCount();
        const unsigned long long verticesBefore = device.VertexCount();
        text.Draw(TVec2(6.0f, 4.0f), -1, 1.0f, 1.0f, nullptr);
        m_renderer->Flush();
        if (draws)
            *draws = device.DrawCount() - before;
        if (vertices)
            *vertices = device.VertexCount() - verticesBefore;
        m_renderer->End2d();
        // The pixels are read before EndDraw finishes the frame.
        std::vector<uint32_t> frame = Frame();
        m_renderer->EndDraw(true);
        return frame;
    }

    // Works on each channel apart, since subtracting whole words would let one channel borrow from
    // the next. For 0x203040 and 0x213E40 the differences are 1, 14 and 0, so the result is 14.
    static int LargestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                const int difference = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
                largest = std::max(largest, difference);
            }
        }
        return largest;
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    TRenderer* m_renderer = nullptr;
};

const char kParagraph[] = "Quillon draws text, over and over: the quick brown fox jumps over the lazy dog. "
                          "Sphinx of black quartz, judge my vow!";

host::window::Window* TextOffscreenTest::s_window = nullptr;
host::gpu::Context* TextOffscreenTest::s_context = nullptr;

TEST_F(TextOffscreenTest, CalibrationFindsTheQuadsExactOnTheDevice)
{
    // TearDown destroys the drawer, so this is not one left over from another test with other
    // offsets.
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

    // The background is pure black, so a pixel that is not zero must come from the text.
    s_context->Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    text->Draw(at, -1, 1.0f, 1.0f, nullptr);
    m_renderer->End2d();
    m_renderer->Flush();
    const std::vector<uint32_t> frame = Frame();
    m_renderer->EndDraw(true);

    TRect bounds;
    // These bounds are relative to the text's own origin and have to be moved by the draw position
    // before they can be compared with frame pixels.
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
            // Counts pixels at full white, which shows that glyph interiors are covered completely
            // and not just tinted.
            solid += pixel == 0xFFFFFF;
            EXPECT_TRUE(allowed.Contains(TPoint(x, y)))
                << x << "," << y << " outside " << allowed.left << "," << allowed.top << "," << allowed.right
                << "," << allowed.bottom;
            // Grey levels only: white text over black.
            EXPECT_EQ(pixel >> 16, pixel & 0xFF);
        }
    }
    // An empty frame would pass the loop without a single check, so these minimums prove that text
    // was drawn at all.
    EXPECT_GT(inked, 400);
    EXPECT_GT(solid, 100);
}

TEST_F(TextOffscreenTest, AParagraphFromGlyphPagesMatchesItsSpansWithinOneLevel)
{
    struct Case
    {
        const char* what;
        TColor text;
        TColor background;
    };
    // Opaque white on black shows coverage directly, the see-through orange also tests blending
    // with alpha, and the last case puts dark text on a light ground.
    const Case cases[] = {
        {"white on black", TColor(255, 255, 255, 255), TColor(0.0f, 0.0f, 0.0f, 1.0f)},
        {"orange, see-through, on blue", TColor(250, 140, 40, 150), TColor(0.1f, 0.2f, 0.6f, 1.0f)},
        {"dark grey on pale green", TColor(40, 40, 40, 255), TColor(0.8f, 0.95f, 0.8f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout is 12 pixels narrower than the frame and DrawOver starts at x 6, which leaves
        // 6 pixels free on both sides: 6 + 308 = 314 of 320.
        auto text = TTextGraphic::Create(str(kParagraph), kWidth - 12, kHeight, 0, str(), 18, &c.text);
        ASSERT_TRUE(text);

        // Set again for each case, because the previous one left the page factory installed.
        SetGlyphPageFactory(nullptr);
        unsigned long long spanVertices = 0;
        const std::vector<uint32_t> spans = DrawOver(*text, c.background, nullptr, &spanVertices);
        SetGlyphPageFactory(&MakeGpuPage);
        unsigned long long pageDraws = 0;
        unsigned long long pageVertices = 0;
        const std::vector<uint32_t> pages = DrawOver(*text, c.background, &pageDraws, &pageVertices);
        // Drawn again, the glyphs come from the pages as they are.
        const std::vector<uint32_t> again = DrawOver(*text, c.background, nullptr);

        // Spans and pages reach the blend by different routes, so one level of rounding is
        // allowed. Two draws from the same pages must agree exactly.
        EXPECT_LE(LargestChannelDifference(spans, pages), 1);
        EXPECT_EQ(pages, again);
        // The drawer lives through all three cases, so the count also shows that a new text colour
        // does not need another page.
        EXPECT_EQ(TVnMiniVecDraw::GetInstance()->GetGlyphPages().GetPageCount(), 1);
        // The whole paragraph is one draw from one page, of four vertices a
        // glyph where the spans took six a row of a run.
        EXPECT_EQ(pageDraws, 1u);
        EXPECT_GT(spanVertices, 10 * pageVertices);
        size_t inked = 0;
        // Masking off alpha gives the same 0xRRGGBB form as the words from Frame, so pixels that
        // differ from the ground count as ink.
        const uint32_t ground = TColor32(c.background).argb & 0xFFFFFF;
        for (uint32_t pixel : pages)
            inked += pixel != ground;
        EXPECT_GT(inked, 1000u);
    }
}

TEST_F(TextOffscreenTest, TextPagesReturnAfterADeviceReset)
{
    const TColor white(255, 255, 255, 255);
    auto text = TTextGraphic::Create(str(kParagraph), kWidth - 12, kHeight, 0, str(), 18, &white);
    ASSERT_TRUE(text);
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    SetGlyphPageFactory(&MakeGpuPage);
    const std::vector<uint32_t> before = DrawOver(*text, black, nullptr);
    ASSERT_FALSE(g_pages.empty());

    // The reset takes the pages' pixels: their textures come back blank.
    for (const auto& made : g_pages) {
        // A page that has already been freed is skipped.
        if (auto page = made.lock()) {
            // The description is copied before the texture is released, as it is needed to create
            // one of the same size and kind.
            host::gpu::TextureDesc desc = page->data.deviceTexture->Desc();
            page->data.deviceTexture.reset();
            ASSERT_EQ(g_gpu->CreateTexture(desc, &page->data.deviceTexture), host::gpu::kOk);
        }
    }
    // As the platform does after every reset.
    TVnMiniVecDraw::GetInstance()->Calibrate();
    const std::vector<uint32_t> after = DrawOver(*text, black, nullptr);
    // A page that stayed blank would lose its glyphs, so equality proves they were drawn into it
    // again. The page count shows that the existing page was refilled and no second one added.
    EXPECT_EQ(after, before);
    EXPECT_EQ(TVnMiniVecDraw::GetInstance()->GetGlyphPages().GetPageCount(), 1);
}

} // namespace
} // namespace QL50
