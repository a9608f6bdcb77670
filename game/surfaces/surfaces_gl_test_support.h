#pragma once

// Tests of the game's drawing on a real OpenGL context (SDL's offscreen
// driver) at the logical screen's size, with the file layer in a temporary
// folder, textures loading through the asset manager and the fatal path
// turned into an exception.
#include "game/core/game_test_support.h"

#include "core/assets/asset_manager.h"
#include "core/engine/texture_services.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/file_test_support.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

class SurfacesGlTest : public QL50::testing::FileLayerTest
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(
            QL50::gl_test::OpenOffscreenGl("game drawing", kWidth, kHeight, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { QL50::gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        QL50::testing::FileLayerTest::SetUp();
        ASSERT_TRUE(s_context);
        m_renderer = QL50::gl_test::CreateGlTestRenderer(*s_context, kWidth, kHeight);
        ASSERT_TRUE(m_renderer);
        QL50::InstallTextureServices();
        m_manager = std::make_unique<QL50::TAssetManager>();
        QL50::InstallTextureFactory(*m_manager);
        QL50::SetFatalExitHooks(&RecordFatalBox, &ThrowFatalExit);
    }

    void TearDown() override
    {
        QL50::SetFatalExitHooks(nullptr, nullptr);
        m_manager.reset();
        QL50::TRenderer::DestroyInstance();
        QL50::SetTextureHooks(QL50::TTextureHooks());
        QL50::SetTextureDrawing(nullptr);
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
        QL50::testing::FileLayerTest::TearDown();
    }

    // A PNG under "user:" of width x height pixels 0xAARRGGBB from the
    // function of (x, y); its texture name.
    std::string MakePicture(const std::string& name, int width, int height,
                            const std::function<uint32_t(int, int)>& pixel)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
        EXPECT_TRUE(QL50::SavePngImage(("user:" + name + ".png").c_str(), 0, width, height, width * 4,
                                       pixels.data()));
        return "user:" + name;
    }

    // What the main loop does at every event: drops the loader's references
    // to the loads it has finished. Until then a texture whose last user let
    // go of it stays alive on that list, and the cache hands it out again by
    // name, however its file has changed meanwhile.
    void DropFinishedLoads()
    {
        // A load waited for runs after the one in progress, which is on the
        // finished list by the time the wait ends.
        std::make_shared<QL50::TAsset>()->LoadNow();
        m_manager->ReleaseFinishedLoads();
    }

    // One frame cleared to the colour with the drawing in 2D.
    void Frame(uint32_t clearRgb, const std::function<void()>& draw)
    {
        ASSERT_TRUE(m_renderer->BeginDraw());
        const QL50::TRect screen(0, 0, kWidth, kHeight);
        const QL50::TColor clear(float((clearRgb >> 16) & 0xFF) / 255.0f,
                                 float((clearRgb >> 8) & 0xFF) / 255.0f, float(clearRgb & 0xFF) / 255.0f,
                                 1.0f);
        m_renderer->FillRect(&screen, &clear);
        ASSERT_TRUE(m_renderer->Begin2d());
        draw();
        m_renderer->End2d();
        m_renderer->EndDraw(true);
    }

    // The back buffer's colour at (x, y) of the screen as 0xRRGGBB.
    static uint32_t Pixel(int x, int y)
    {
        // Rows are read bottom-up by GL; the context flips them.
        std::vector<uint8_t> p = s_context->ReadPixels(x, y, 1, 1);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    QL50::TRenderer* m_renderer = nullptr;
    std::unique_ptr<QL50::TAssetManager> m_manager;
};

} // namespace zandor_interactive::test
