// The sample's spark script played by a particles effect in an effect list,
// drawn on a real OpenGL context with the platform time moved by hand.
#include "game/animation/effect_list.h"
#include "game/animation/particles_effect.h"
#include "game/core/game_test_support.h"

#include "core/assets/asset_manager.h"
#include "core/engine/texture_services.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/file_index.h"
#include "core/platform/file_test_support.h"
#include "core/platform/timer.h"
#include "core/renderer/gl_pixel_test_support.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/texture_drawing.h"
#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace zandor_interactive {
namespace {

using namespace QL50;

// Milliseconds that FakeTimer hands out. SetUp starts it at 1000 and Frame adds 16, so the outcome
// does not hang on how fast the machine draws.
unsigned g_now = 0;
unsigned FakeTimer()
{
    return g_now;
}

class ParticlesEffectGlTest : public QL50::testing::FileLayerTest
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // One window and one GL context serve the whole suite; the renderer on top of them is made and
    // destroyed for each test.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(gl_test::OpenOffscreenGl("particles", kWidth, kHeight, &s_window, &s_context, &error))
            << error;
    }
    static void TearDownTestSuite() { gl_test::CloseOffscreenGl(&s_window, &s_context); }

    void SetUp() override
    {
        QL50::testing::FileLayerTest::SetUp();
        // A failed suite setup can leave the context null, and the renderer line below
        // dereferences it, so the test has to stop here.
        ASSERT_TRUE(s_context);
        g_now = 1000;
        SetPlatformTimerSource(&FakeTimer);
        m_renderer = gl_test::CreateGlTestRenderer(*s_context, kWidth, kHeight);
        ASSERT_TRUE(m_renderer);
        InstallTextureServices();
        m_manager = std::make_unique<TAssetManager>();
        InstallTextureFactory(*m_manager);
        SetFatalExitHooks(&test::RecordFatalBox, &test::ThrowFatalExit);
        // The sample's particle script and picture, where the game finds them.
        std::filesystem::create_directories(Game("assets/particles"));
        // Without options copy_file throws when the target exists, so each test must begin with a
        // game directory that holds neither file.
        for (const char* file : {"spark.lua", "spark.png"})
            std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/particles/" + file,
                                       Game(std::string("assets/particles/") + file));
        // Runs only once both files are in place; a test that writes another file later has to
        // build the index again, as the second test does.
        BuildFileIndex();
    }

    void TearDown() override
    {
        // The effects go first, while the asset manager and the renderer they were played with
        // still exist.
        m_effects.reset();
        SetFatalExitHooks(nullptr, nullptr);
        m_manager.reset();
        TRenderer::DestroyInstance();
        SetTextureHooks(TTextureHooks());
        SetTextureDrawing(nullptr);
        // TearDown also runs after a fatal failure in SetUp, so the context may be null here.
        if (s_context) {
            EXPECT_EQ(s_context->TakeError(), "");
        }
        SetPlatformTimerSource(nullptr);
        QL50::testing::FileLayerTest::TearDown();
    }

    // One frame of 16 ms: the list's update, then a black screen with the
    // effects over it.
    void Frame()
    {
        g_now += 16;
        m_effects->Update();
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // to its next line.
        ASSERT_TRUE(m_renderer->BeginDraw());
        const TRect screen(0, 0, kWidth, kHeight);
        const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
        // The fill also wipes what the last frame left, so LitNear counts only the sparks of the
        // frame just drawn.
        m_renderer->FillRect(&screen, &black);
        ASSERT_TRUE(m_renderer->Begin2d());
        m_effects->Draw();
        m_renderer->End2d();
        m_renderer->EndDraw(true);
    }

    // Lit pixels in the square of the given half size about the point.
    static int LitNear(float x, float y, int half)
    {
        // The square is cut to the screen. For LitNear(512, 384, 512) the top would be -128 and
        // becomes 0, and the bottom 896 becomes 768, so that call reads the full 1024 by 768
        // pixels.
        const int left = std::max(0, int(x) - half);
        const int top = std::max(0, int(y) - half);
        const int width = std::min(kWidth, int(x) + half) - left;
        const int height = std::min(kHeight, int(y) + half) - top;
        if (width <= 0 || height <= 0)
            return 0;
        const std::vector<uint8_t> pixels = s_context->ReadPixels(left, top, width, height);
        int lit = 0;
        // Four bytes a pixel, of which the first three are summed and the fourth is ignored. A sum
        // of 90 is still dark, 91 is lit, which keeps near-black pixels out of the count.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 90 ? 1 : 0;
        return lit;
    }

    // The path is spliced into Lua source between single quotes, so it must hold no quote or
    // backslash. The Lua state and the table end with this call, while the effect lives on in the
    // list.
    std::shared_ptr<ParticlesEffect> Play(const std::string& script)
    {
        TScript lua;
        EXPECT_EQ(lua.DoLuaString(str(("t = { script = '" + script +
                                       "', duration = 1000, stayDuration = 600,"
                                       " start_pos = { x = 200, y = 400 }, end_pos = { x = 800, y = 400 } }")
                                          .c_str())),
                  0);
        std::unique_ptr<TLuaTable> table = lua.GetGlobalTable("t");
        EXPECT_TRUE(table);
        std::shared_ptr<ParticlesEffect> effect = CreateParticlesEffectFromTable(*table);
        m_effects->AddEffect(effect);
        return effect;
    }

    static host::window::Window* s_window;
    static host::gpu::Context* s_context;
    // Not owned: TearDown ends it through TRenderer::DestroyInstance.
    TRenderer* m_renderer = nullptr;
    std::unique_ptr<TAssetManager> m_manager;
    std::unique_ptr<EffectList> m_effects = std::make_unique<EffectList>();
};

host::window::Window* ParticlesEffectGlTest::s_window = nullptr;
host::gpu::Context* ParticlesEffectGlTest::s_context = nullptr;

TEST_F(ParticlesEffectGlTest, SparksFollowTheSourceToItsEndAndAreGoneWhenTheEffectEnds)
{
    TScript script;
    ASSERT_EQ(
        script.DoLuaString(str("t = { script = 'particles/spark.lua', duration = 1000, stayDuration = 600,"
                               " start_pos = { x = 200, y = 400 }, end_pos = { x = 800, y = 400 } }")),
        0);
    std::unique_ptr<TLuaTable> table = script.GetGlobalTable("t");
    ASSERT_TRUE(table);
    const std::shared_ptr<ParticlesEffect> effect = CreateParticlesEffectFromTable(*table);
    m_effects->AddEffect(effect);

    // Twelve frames are 192 of the 1000 ms. Even a perfectly smooth source would only be near x =
    // 315, well short of the square about 800, which begins at 740.
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    EXPECT_GT(LitNear(200, 400, 60), 0) << "sparks near the start";
    EXPECT_EQ(LitNear(800, 400, 60), 0) << "none near the end yet";

    // Past the middle of the way, long enough for the first sparks to have
    // faded.
    for (int frame = 0; frame < 44; ++frame)
        Frame();
    // 56 frames have passed, 896 ms. The source is beyond 600, so the square about it begins
    // beyond 540 and cannot overlap the one about the start, which ends at 260.
    const TVec2 source = effect->GetSourcePosition();
    EXPECT_GT(source.x, 600.0f);
    EXPECT_GT(LitNear(source.x, source.y, 60), 0) << "sparks near the travelling source";
    EXPECT_EQ(LitNear(200, 400, 60), 0) << "the early sparks have faded";

    // The rest of the way, the stay, and a little more.
    for (int frame = 0; frame < 70 && !m_effects->IsEmpty(); ++frame)
        Frame();
    // About 704 ms of travel and stay were left, some 44 frames; the bound of 70 only keeps an
    // effect that never ends from hanging the test.
    EXPECT_TRUE(m_effects->IsEmpty());
    Frame();
    EXPECT_EQ(LitNear(512, 384, 512), 0) << "nothing once the effect has ended";
}

TEST_F(ParticlesEffectGlTest, SparksWhosePictureIsMissingDrawNothing)
{
    std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/particles/spark.lua");
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    const size_t at = script.find("spark.png");
    // replace would throw on npos, so a sample script that no longer names this picture has to
    // stop the test here.
    ASSERT_NE(at, std::string::npos);
    // The 9 is the length of "spark.png".
    script.replace(at, 9, "nowhere.png");
    Write("assets/particles/dull.lua", script);
    BuildFileIndex();
    const std::shared_ptr<ParticlesEffect> effect = Play("particles/dull.lua");
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    // Without this check a script that failed to run would pass too, since it also leaves the
    // screen black.
    EXPECT_GT(effect->GetParticleSystem()->GetParticleCount(), 0u) << "it runs all the same";
    EXPECT_EQ(LitNear(200, 400, 60), 0);
}

} // namespace
} // namespace zandor_interactive
