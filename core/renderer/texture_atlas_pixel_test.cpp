// Atlas pages built on the loader thread, drawn through the renderer on a
// real OpenGL context (offscreen) and checked pixel by pixel, before and
// after a device loss.

#include "core/renderer/texture_atlas.h"

#include "core/renderer/atlas_test_support.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QL50::atlas_test {
namespace {

constexpr int kSize = 128;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGrey = 0x808080u;

class AtlasPixels : public AtlasFolder
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(gl_test::OpenOffscreenGl("atlas pixels", kSize, kSize, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        AtlasFolder::SetUp();
        ASSERT_TRUE(s_context);
        host::gpu::Device* gpu = &s_context->GetDrawingDevice();
        gpu->SetRenderTarget(nullptr);
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<gl_test::TGlTestHost>(gpu));
        impl->SetTargetSize(kSize, kSize);
        m_impl = impl.get();
        TRenderer::DestroyInstance();
        m_renderer = TRenderer::CreateInstance(std::move(impl));
        ASSERT_TRUE(m_renderer);
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("width", "128");
        m_renderer->SetOption("height", "128");
        m_renderer->PushViewport(TRect(0, 0, kSize, kSize));
        m_renderer->PushClipRect(TRect(0, 0, kSize, kSize));
        InstallTextureHooks();
    }
    void TearDown() override
    {
        AtlasFolder::TearDown();
        TRenderer::DestroyInstance();
        SetTextureHooks(TTextureHooks());
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
    }

    // A w × h PNG of one colour, or of two stacked halves.
    void SolidPng(const std::string& relative, int w, int h, uint32_t top, uint32_t bottom)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = y < h / 2 ? top : bottom;
        Write("assets/" + relative, "");
        ASSERT_TRUE(SavePngImage(("::" + Game("assets/" + relative)).c_str(), 0, w, h, w * 4, pixels.data()));
    }

    // One frame on a grey screen.
    void DrawFrame(const std::function<void()>& draw)
    {
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kSize, kSize);
        const TColor grey(0.5f, 0.5f, 0.5f, 1.0f);
        m_renderer->FillRect(&screen, &grey);
        ASSERT_TRUE(m_renderer->Begin2d());
        draw();
        m_renderer->End2d();
        m_renderer->EndDraw(true);
    }

    static uint32_t Screen(int x, int y)
    {
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    // The tall image drawn upright, centred at (32, 40): x 28..35, y 20..59;
    // the animation's blue frame pivoting on its centre at (100, 100).
    void DrawScene(const std::shared_ptr<TTexture>& tall, const std::shared_ptr<TAnimatedTexture>& dot)
    {
        DrawFrame([&] {
            EXPECT_TRUE(tall->DrawSprite(32.0f, 40.0f, 1.0f, 1.0f, 0.0f, 0));
            dot->SetFrame(1);
            EXPECT_TRUE(dot->Draw(TDrawParams(TVec2(100.0f, 100.0f), 1.0f, 1.0f, 0)));
        });
    }
    void ExpectScene(bool drawn)
    {
        const uint32_t red = drawn ? kRed & 0xFFFFFF : kGrey;
        const uint32_t yellow = drawn ? kYellow & 0xFFFFFF : kGrey;
        const uint32_t blue = drawn ? kBlue & 0xFFFFFF : kGrey;
        struct Probe
        {
            int x, y;
            uint32_t colour;
        };
        const Probe probes[] = {
            {28, 20, red},   {35, 39, red},    {28, 40, yellow}, {35, 59, yellow},
            {27, 30, kGrey}, {36, 30, kGrey},  {31, 19, kGrey},  {31, 60, kGrey},
            {97, 97, blue},  {102, 102, blue}, {96, 100, kGrey}, {103, 100, kGrey},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(Screen(p.x, p.y), p.colour) << p.x << "," << p.y;
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    TRenderer* m_renderer = nullptr;
    TRendererImpl* m_impl = nullptr;
};

host::window::Window* AtlasPixels::s_window = nullptr;
host::gpu::Context* AtlasPixels::s_context = nullptr;

TEST_F(AtlasPixels, RegionsDrawFromTheirPagesAlsoAfterADeviceLoss)
{
    SolidPng("img/tall.png", 8, 40, kRed, kYellow);
    // Frame 0 is red, frame 1 blue; each 6 × 6 with its pivot in the middle.
    std::vector<uint32_t> sheet(12 * 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            sheet[size_t(y) * 12 + size_t(x)] = x < 6 ? kRed : kBlue;
    Write("assets/fx/sheet.png", "");
    ASSERT_TRUE(SavePngImage(("::" + Game("assets/fx/sheet.png")).c_str(), 0, 12, 6, 48, sheet.data()));
    Write("assets/fx/dot.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="6" h="6" regx="3" regy="3"/><frame x="6" y="0" w="6" h="6"/></framelist></s>)");
    BuildFileIndex();

    auto atlas = CreateTextureAtlas("");
    atlas->AddImage("img/tall.png");
    atlas->AddImage("fx/dot");
    ASSERT_TRUE(BuildAndWait(atlas));

    const auto tall = Region("img/tall.png");
    ASSERT_TRUE(tall);
    // Lying turned on its page, it is drawn upright.
    EXPECT_TRUE(tall->IsRotated());
    const auto dot = FindAnimatedTexture("fx/dot?alpha,keepsurface,proxyload,slow");
    ASSERT_TRUE(dot);
    ASSERT_EQ(dot->GetFrameCount(), 2);

    DrawScene(tall, dot);
    ExpectScene(true);

    // The device goes: loading pauses, every device texture is dropped.
    m_impl->SetDeviceState(TRendererImpl::kLost);
    manager->ReleaseAll();
    // A page restored like any other texture comes back blank: it has no
    // file to be loaded from.
    manager->GetLoader().RequeueFinished();
    m_impl->SetDeviceState(TRendererImpl::kResetBegins);
    for (const auto& page : atlas->GetData().GetPages())
        page->RestoreDeviceData();
    m_impl->SetDeviceState(TRendererImpl::kResetDone);
    DrawScene(tall, dot);
    ExpectScene(false);

    // A full reset: the atlas gives its pages their pixels back.
    m_impl->SetDeviceState(TRendererImpl::kLost);
    manager->ReleaseAll();
    manager->GetLoader().RequeueFinished();
    m_impl->SetDeviceState(TRendererImpl::kResetBegins);
    manager->RestoreAll();
    m_impl->SetDeviceState(TRendererImpl::kResetDone);
    DrawScene(tall, dot);
    ExpectScene(true);
}

} // namespace
} // namespace QL50::atlas_test
