#pragma once

// The placement and board puzzles' surface tests: the playing surfaces' fixture (fake
// HUD and game window, sounds, a story, hand-moved time) with the sample
// kit's scripts, on a renderer over offscreen OpenGL in place of the
// recording one, because picking a piece tests its pixels.
#include "game/core/game_start.h"
#include "game/surfaces/playing_surface_test_support.h"

#include "core/engine/texture_services.h"
#include "core/renderer/gl_pixel_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace zandor_interactive::test {

class PlacementSurfaceTest : public PlayingSurfaceTest
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(QL50::gl_test::OpenOffscreenGl("placement", 1024, 768, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { QL50::gl_test::CloseOffscreenGl(&s_window, &s_context); }

    // The sounds' table, as scripts/common_sounds.lua holds it.
    void SetUpWithSounds(const char* sounds)
    {
        PlayingSurfaceTest::SetUp();
        ASSERT_TRUE(s_context);
        QL50::TRenderer::DestroyInstance();
        m_renderer = QL50::gl_test::CreateGlTestRenderer(*s_context, 1024, 768);
        ASSERT_TRUE(m_renderer);
        QL50::InstallTextureServices();
        DestroyExtendedSoundManager();
        MakeManager(sounds);
        RegisterGameGlobals();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua"})
            AddFile(file, ContentFile(file));
        Store().CurrentEpisode->Get() = 0;
    }

    static void Down(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseDown(at, handled);
    }
    static void Up(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseUp(at, handled);
    }
    static void MoveTo(BasicSurface& surface, QL50::TPoint at)
    {
        bool handled = false;
        surface.OnMouseMove(at, handled);
    }
    // Frames of 16 ms of the surface.
    static void Frames(BasicSurface& surface, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            surface.Update();
        }
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
};

inline host::window::Window* PlacementSurfaceTest::s_window = nullptr;
inline host::gpu::Context* PlacementSurfaceTest::s_context = nullptr;

} // namespace zandor_interactive::test
