// Surface textures drawn through the renderer on a real OpenGL context
// (offscreen), checked pixel by pixel.

#include "core/renderer/surface_texture.h"

#include "core/assets/asset_manager.h"
#include "core/platform/file_test_support.h"
#include "core/platform/settings.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace QL50 {
namespace {

// Draws small textures through a renderer backed by an offscreen GL context and compares exact
// colours, read either from the back buffer or through a texture lock. The context is opened once
// for the suite, while the renderer, the texture hooks and the asset manager are built anew for
// every test. Image tests first write a PNG under "user:" and then ask for it by name, so saving,
// name lookup, decoding, upload and drawing are covered together. Frames start from solid blue, so
// an untouched pixel reads 0x0000FF.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class SurfaceTexturePixels : public testing::FileLayerTest
{
protected:
    // An assertion that fails here leaves only this function, so SetUp checks the context again.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(
            gl_test::OpenOffscreenGl("texture pixels", kWidth, kHeight, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        testing::FileLayerTest::SetUp();
        ASSERT_TRUE(s_context);
        host::gpu::Device* gpu = &s_context->GetDrawingDevice();
        // The device outlives each test, so drawing is pointed back at the default target in case
        // the previous test left another one bound.
        gpu->SetRenderTarget(nullptr);
        auto impl = std::make_unique<TRendererImpl>(std::make_unique<gl_test::TGlTestHost>(gpu));
        // The size is given while the test still owns the implementation; CreateInstance below
        // takes it over.
        impl->SetTargetSize(kWidth, kHeight);
        TRenderer::DestroyInstance();
        m_renderer = TRenderer::CreateInstance(std::move(impl));
        ASSERT_TRUE(m_renderer);
        m_renderer->SetOption("initcache", "1");
        // These strings repeat kWidth and kHeight and must change together with them.
        m_renderer->SetOption("width", "64");
        m_renderer->SetOption("height", "48");
        m_renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
        m_renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        InstallTextureHooks();
        // The manager needs its factory before a test asks for a texture by file name, since the
        // factory is what turns image files into surface textures.
        m_manager = std::make_unique<TAssetManager>();
        InstallTextureFactory(*m_manager);
    }
    void TearDown() override
    {
        // Takes SetUp apart in reverse: the manager lets go of its textures while the renderer
        // still exists, and the hooks are cleared last. A test's own texture pointers are locals,
        // already gone by now.
        m_manager.reset();
        TRenderer::DestroyInstance();
        SetTextureHooks(TTextureHooks());
        // TearDown also runs after SetUp stopped at a failed assertion, so the context may be
        // null. The error is taken after the renderer is destroyed, so GL errors raised while
        // releasing resources fail the test too.
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
        testing::FileLayerTest::TearDown();
    }

    // One frame: the screen filled with blue, then the texture drawn
    // centred at (x, y).
    void DrawFrame(const std::shared_ptr<TTexture>& texture, float x, float y)
    {
        // A failed assertion returns from this helper only; the calling test carries on and then
        // reads pixels of an unfinished frame.
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kWidth, kHeight);
        const TColor blue(0.0f, 0.0f, 1.0f, 1.0f);
        m_renderer->FillRect(&screen, &blue);
        ASSERT_TRUE(m_renderer->Begin2d());
        EXPECT_TRUE(texture->DrawSprite(x, y, 1.0f, 1.0f, 0.0f, 0));
        m_renderer->End2d();
        m_renderer->EndDraw(true);
    }

    // The back buffer's colour as 0xRRGGBB.
    static uint32_t Pixel(int x, int y)
    {
        // Red ends up in the top byte, so the result compares directly with the low 24 bits of a
        // 0xAARRGGBB texel.
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    // Not owned: the instance belongs to TRenderer and ends with DestroyInstance.
    TRenderer* m_renderer = nullptr;
    std::unique_ptr<TAssetManager> m_manager;
};

host::window::Window* SurfaceTexturePixels::s_window = nullptr;
host::gpu::Context* SurfaceTexturePixels::s_context = nullptr;

TEST_F(SurfaceTexturePixels, ATextureLoadedInTheBackgroundDrawsInTheNextFrame)
{
    // 8 x 8: red on the left half, green on the right.
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i)
        pixels[size_t(i)] = i % 8 < 4 ? 0xFFFF0000u : 0xFF00FF00u;
    // The row pitch is in bytes here, 8 pixels of 4 bytes giving 32, whereas the pitch a lock
    // returns counts pixels.
    ASSERT_TRUE(SavePngImage("user:halves.png", 0, 8, 8, 32, pixels.data()));
    std::shared_ptr<TTexture> texture = TTexture::Get("user:halves");
    ASSERT_TRUE(texture);
    texture->LoadNow();
    ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);

    DrawFrame(texture, 32.0f, 24.0f); // texels at 28..35, 20..27
    // The samples sit on both sides of each edge: 31 and 32 meet at the colour change, 27 and 36
    // lie just outside. A shift of one pixel or a filtered edge would change one of them.
    EXPECT_EQ(Pixel(28, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(31, 27), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(35, 27), 0x00FF00u);
    EXPECT_EQ(Pixel(27, 20), 0x0000FFu);
    EXPECT_EQ(Pixel(36, 27), 0x0000FFu);
}

TEST_F(SurfaceTexturePixels, SpritesFollowTheFixedBlendSettingAsItChanges)
{
    // Half-transparent red, drawn over blue with the effect adding by alpha;
    // the setting makes sprites blend normally instead.
    std::vector<uint32_t> pixels(64, 0x80FF0000u);
    ASSERT_TRUE(SavePngImage("user:glass.png", 0, 8, 8, 32, pixels.data()));
    std::shared_ptr<TTexture> texture = TTexture::Get("user:glass");
    ASSERT_TRUE(texture);
    texture->LoadNow();
    struct Case
    {
        const char* setting;
        uint32_t expected;
    };
    // Alpha 0x80 is 128/255. Adding gives red 0x80 and leaves blue at 0xFF; normal blending scales
    // blue by 127/255 to 0x7F. Returning to "0" shows that the setting is followed in both
    // directions and not fixed by the first draw.
    const Case cases[] = {{"0", 0x8000FFu}, {"1", 0x80007Fu}, {"0", 0x8000FFu}};
    std::shared_ptr<T2dEffect> effect = m_renderer->GetDefault2dEffect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SetSetting("fixdrawsprite", c.setting);
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kWidth, kHeight);
        const TColor blue(0.0f, 0.0f, 1.0f, 1.0f);
        m_renderer->FillRect(&screen, &blue);
        ASSERT_TRUE(m_renderer->Begin2d());
        effect->SetBlendMode(TEffect::kBlendAdditiveAlpha);
        EXPECT_TRUE(texture->DrawSprite(32.0f, 24.0f, 1.0f, 1.0f, 0.0f, 0));
        m_renderer->End2d();
        m_renderer->EndDraw(true);
        const uint32_t pixel = Pixel(32, 24);
        // One step of tolerance allows for rounding in the blend; green takes no part and must be
        // exactly zero.
        EXPECT_NEAR(int(pixel >> 16), int(c.expected >> 16), 1);
        EXPECT_EQ(pixel >> 8 & 0xFF, 0u);
        EXPECT_NEAR(int(pixel & 0xFF), int(c.expected & 0xFF), 1);
    }
    // The blend mode was set on the renderer's default effect, so it is put back. A failed
    // assertion in the loop returns before reaching this.
    effect->SetBlendMode(TEffect::kBlendNormal);
    SetSetting("fixdrawsprite", "0");
}

TEST_F(SurfaceTexturePixels, ATextureWithoutAlphaDrawsAndReadsBackOpaque)
{
    // Every pixel fully transparent: only the "noalpha" option shows it.
    std::vector<uint32_t> pixels(16, 0x00FFFFFFu);
    ASSERT_TRUE(SavePngImage("user:ghost.png", 0, 4, 4, 16, pixels.data()));
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "noalpha" : "with alpha");
        std::shared_ptr<TTexture> texture =
            LoadSurfaceTexture(opaque ? "user:ghost.png?noalpha" : "user:ghost.png", true);
        ASSERT_TRUE(texture);
        DrawFrame(texture, 10.0f, 10.0f);
        // The 4 x 4 image centred at (10, 10) covers 8..11, so (9, 9) is inside it: white when
        // opaque, untouched blue when transparent.
        EXPECT_EQ(Pixel(9, 9), opaque ? 0xFFFFFFu : 0x0000FFu);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(texture->Lock(&bits, &pitch, 1));
        // The option shows in the locked pixels as well: alpha 0x00 reads as 0xFF, with the colour
        // unchanged.
        EXPECT_EQ(static_cast<uint32_t*>(bits)[0], opaque ? 0xFFFFFFFFu : 0x00FFFFFFu);
        texture->Unlock();
    }
}

TEST_F(SurfaceTexturePixels, ARenderTargetReadsWhatWasDrawnAndClearsToTransparentBlack)
{
    std::shared_ptr<TTexture> target = TTexture::Create(8, 4, true, 1);
    ASSERT_TRUE(target);
    const TRect whole(0, 0, 8, 4);
    const TColor red(1.0f, 0.0f, 0.0f, 1.0f);
    // Filling a texture needs no BeginDraw around it, unlike the frames drawn to the screen.
    m_renderer->FillRect(&whole, &red, target);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(target->Lock(&bits, &pitch, 1));
    // Row 3, column 7 is the last pixel of the 8 x 4 target, so the fill reached the far corner.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[3 * pitch + 7], 0xFFFF0000u);
    target->Unlock();

    target->Clear();
    // A second lock has to fetch the pixels again; a copy kept from the first would still show
    // red.
    ASSERT_TRUE(target->Lock(&bits, &pitch, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(static_cast<uint32_t*>(bits)[y * pitch + x], 0u) << x << "," << y;
    target->Unlock();
}

TEST_F(SurfaceTexturePixels, WritesThroughALockAreDrawn)
{
    std::shared_ptr<TTexture> texture = TTexture::Create(4, 4, true, 2);
    ASSERT_TRUE(texture);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(&bits, &pitch, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t*>(bits)[y * pitch + x] = y < 2 ? 0xFFFFFF00u : 0xFF00FFFFu;
    texture->Unlock();
    DrawFrame(texture, 20.0f, 20.0f); // texels at 18..21
    // Rows 0 and 1 are yellow, 2 and 3 cyan. Yellow at the top left shows that row 0 of the lock
    // is the top row on screen, and the new colours show that the written pixels reached the
    // device texture.
    EXPECT_EQ(Pixel(18, 18), 0xFFFF00u);
    EXPECT_EQ(Pixel(21, 21), 0x00FFFFu);
}

// A picture cut from a sheet, drawn at another size or turned, shows none of
// the pictures beside it on the sheet: filtering reads only its own texels.
// Drawn at its own size on whole pixels it stays exact.
TEST_F(SurfaceTexturePixels, APictureOfASheetDrawnScaledOrTurnedShowsNoneOfItsNeighbours)
{
    // 24 x 8: green, then the picture (red on its left half, magenta on its
    // right), then green again. Green shows nowhere else.
    std::vector<uint32_t> pixels(24 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            pixels[size_t(y * 24 + x)] = x < 8 || x >= 16 ? 0xFF00FF00u : x < 12 ? 0xFFFF0000u : 0xFFFF00FFu;
    ASSERT_TRUE(SavePngImage("user:sheet.png", 0, 24, 8, 96, pixels.data()));
    std::shared_ptr<TTexture> texture = TTexture::Get("user:sheet");
    ASSERT_TRUE(texture);
    texture->LoadNow();
    ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    struct Case
    {
        const char* name;
        float x, y, scale, rotation;
    };
    // "own size" must stay last, because the exact checks after the loop read the frame it leaves
    // behind.
    const Case cases[] = {
        {"shrunk a little", 32.1f, 24.1f, 0.95f, 0.0f},
        {"shrunk", 32.5f, 24.5f, 0.8f, 0.0f},
        {"grown", 31.7f, 23.2f, 2.5f, 0.0f},
        {"turned", 32.0f, 24.0f, 2.0f, 0.4f},
        {"own size between pixels", 32.5f, 24.5f, 1.0f, 0.0f},
        {"own size", 32.0f, 24.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kWidth, kHeight);
        const TColor blue(0.0f, 0.0f, 1.0f, 1.0f);
        m_renderer->FillRect(&screen, &blue);
        ASSERT_TRUE(m_renderer->Begin2d());
        TDrawParams params(TVec2(c.x, c.y), 1.0f, c.scale, TDrawParams::kUseSourceRect);
        params.transform.Rotate(c.rotation);
        // The position is set again after the turn, so the picture is centred at (x, y) whatever
        // the rotation did to the translation.
        params.SetTranslation(TVec2(c.x, c.y));
        // The right edge is exclusive: columns 8 to 15 are the picture, and green begins at 7 and
        // 16, one texel beyond either side.
        params.source = TRect(8, 0, 16, 8);
        EXPECT_TRUE(texture->Draw(params));
        m_renderer->End2d();
        m_renderer->EndDraw(true);
        const std::vector<uint8_t> shown = s_context->ReadPixels(0, 0, kWidth, kHeight);
        int bled = 0;
        // Four bytes per pixel, green second. Red, magenta and the blue background all have zero
        // green, so even a faint trace of a neighbour is counted.
        for (size_t i = 0; i + 3 < shown.size(); i += 4)
            bled += shown[i + 1] != 0 ? 1 : 0;
        EXPECT_EQ(bled, 0) << "pixels with the neighbours' green";
    }
    // At its own size: texels at 28..35, 20..27, each half whole.
    EXPECT_EQ(Pixel(28, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(31, 27), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 20), 0xFF00FFu);
    EXPECT_EQ(Pixel(35, 27), 0xFF00FFu);
    EXPECT_EQ(Pixel(27, 24), 0x0000FFu);
    EXPECT_EQ(Pixel(36, 24), 0x0000FFu);
}

} // namespace
} // namespace QL50
