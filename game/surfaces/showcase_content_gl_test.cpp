// The sample content's showcase drawn on the offscreen context: its
// screen-ID swatch and its box show their palette colours.
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item_surface.h"
#include "game/surfaces/visual_items_test_support.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"
#include "game/core/game_start.h"
#include "game/core/lua_functions.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/timer.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

class ShowcaseContentGlTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "dev/showcase/visual_item_surface.lua",
              "dev/showcase/cheats.lua", "dev/showcase/images/palette.png", "sounds/ambience_loop.ogg",
              "particles/spark.lua", "particles/spark.png"}) {
            const std::filesystem::path target = Game(std::string("assets/") + file);
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/" + file, target);
        }
        QL50::BuildFileIndex();
        SetGameScriptForTests(&m_script);
        RegisterGameGlobals();
        test::FakeNow() = 1000;
        QL50::SetPlatformTimerSource(&test::FakeTimer);
        CreateClockManager();
        CreateAnimationManager();
    }

    void TearDown() override
    {
        m_surface.reset();
        DestroyAnimationManager();
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        ForgetLuaFunctions();
        SetGameScriptForTests(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // The showcase, loaded and ready to draw.
    std::shared_ptr<VisualItemSurface> Showcase()
    {
        m_surface = std::make_shared<VisualItemSurface>("dev/showcase/");
        m_surface->SetName("dev_showcase");
        m_surface->SetRect(QL50::TRect(0, 0, 1024, 768));
        try {
            m_surface->Load();
        } catch (const test::FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
            return nullptr;
        }
        m_surface->ReloadTextures();
        EXPECT_TRUE(m_surface->IsReady());
        return m_surface;
    }

    // Pixels of the screen that are not black.
    static int LitPixels()
    {
        const std::vector<uint8_t> pixels = s_context->ReadPixels(0, 0, kWidth, kHeight);
        int lit = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    QL50::TScript m_script;
    std::shared_ptr<VisualItemSurface> m_surface;
};

// The colours a probe showed, each change once.
struct Probe
{
    void See(uint32_t colour)
    {
        if (seen.empty() || seen.back() != colour)
            seen.push_back(colour);
    }
    std::vector<uint32_t> seen;
};

TEST_F(ShowcaseContentGlTest, TheShowcasePlaysEveryKindOfAnimation)
{
    auto surface = Showcase();
    ASSERT_TRUE(surface);
    constexpr uint32_t kRed = 0xDC2828, kGreen = 0x28B43C, kBlue = 0x2850DC, kYellow = 0xF0D228;
    constexpr uint32_t kTeal = 0x008080, kPurple = 0x7828A0, kPink = 0xF078B4, kCyan = 0x3CC8E6;
    Probe flip, frames, framesBack, bob, spin, grow, strip;
    uint32_t tintAt900 = 0;
    std::vector<int> sparks;
    for (int frame = 1; frame <= 250; ++frame) {
        test::FakeNow() += 16;
        surface->Update();
        Frame(0x000000, [&] { surface->DrawContent(); });
        const int ms = frame * 16;
        if (ms <= 2000)
            flip.See(Pixel(524, 84));
        // At the turn, the range's value names the frame past the last for
        // an instant, and the timeline's share picks the slot: the frames
        // of the backward range are watched from the frame after.
        if (ms <= 784) {
            frames.See(Pixel(604, 84));
        } else if (ms >= 832 && ms <= 1600) {
            framesBack.See(Pixel(604, 84));
        }
        bob.See(Pixel(676, 66) == kGreen ? 1 : 0);
        grow.See(Pixel(494, 200) == kBlue ? 1 : 0);
        strip.See(Pixel(700, 188));
        if (ms == 896)
            tintAt900 = Pixel(600, 200);
        spin.See(Pixel(840, 56) == kPurple ? 1 : 0);
        if (ms == 1008) {
            EXPECT_TRUE(spin.seen == std::vector<uint32_t>{0}) << "the spin waits for the trigger";
        }
        if (frame % 10 == 0) {
            Frame(0x000000, [&] { surface->GetEffectList()->Draw(); });
            sparks.push_back(LitPixels());
        }
    }
    EXPECT_EQ(flip.seen, (std::vector<uint32_t>{kRed, kGreen, kBlue, kYellow}));
    EXPECT_EQ(frames.seen, (std::vector<uint32_t>{kTeal, kPurple, kPink, kCyan}));
    ASSERT_FALSE(framesBack.seen.empty());
    EXPECT_EQ(framesBack.seen.front(), kCyan) << "the backward range starts with its first frame";
    EXPECT_EQ(framesBack.seen, (std::vector<uint32_t>{kCyan, kPink, kPurple, kTeal}));
    EXPECT_GE(bob.seen.size(), 3u) << "the bob leaves its probe and comes back";
    EXPECT_EQ(bob.seen.front(), 1u);
    EXPECT_EQ(spin.seen.size() >= 2 ? spin.seen[1] : 0u, 1u) << "the spin turns once triggered";
    EXPECT_GE(grow.seen.size(), 4u) << "grown past its left edge and back, again and again";
    EXPECT_EQ(grow.seen.front(), 0u);
    EXPECT_GE(strip.seen.size(), 4u) << "the palette slides through the window";
    EXPECT_EQ(strip.seen.front(), 0xFFFFFFu);
    EXPECT_NEAR(int(tintAt900 >> 16), 255, 2);
    EXPECT_NEAR(int((tintAt900 >> 8) & 0xFF), 77, 4) << "the white box tinted red half-way";
    lua_getglobal(m_script.GetState(), "ShowcaseTriggered");
    EXPECT_TRUE(lua_toboolean(m_script.GetState(), -1)) << "the trigger's key ran its Lua";
    lua_pop(m_script.GetState(), 1);
    // Sparks from 1500 ms (frame 94) until the effect ends at 3000 ms.
    for (size_t i = 0; i < sparks.size(); ++i) {
        const int ms = int(i + 1) * 160;
        if (ms < 1500) {
            EXPECT_EQ(sparks[i], 0) << ms;
        } else if (ms >= 1600 && ms <= 2200) {
            EXPECT_GT(sparks[i], 0) << ms;
        } else if (ms > 3100) {
            EXPECT_EQ(sparks[i], 0) << ms;
        }
    }
    EXPECT_TRUE(surface->GetEffectList()->IsEmpty());
    const std::string log = ReadAll(QL50::GetLogPath());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

TEST_F(ShowcaseContentGlTest, ASavedStateHoldsTheBobHalfWayAndItsGlowWithIt)
{
    GetAnimationManager()->SetSavedState("ShowcaseBob", true, 0.5f);
    auto surface = Showcase();
    ASSERT_TRUE(surface);
    constexpr uint32_t kGreen = 0x28B43C;
    for (int frame = 1; frame <= 100; ++frame) {
        test::FakeNow() += 16;
        surface->Update();
        Frame(0x000000, [&] { surface->DrawContent(); });
        ASSERT_EQ(Pixel(676, 106), kGreen) << "40 pixels down, frame " << frame;
        ASSERT_NE(Pixel(676, 66), kGreen) << "frame " << frame;
        // The glow shares the timeline: at its faintest, a fifth of yellow.
        ASSERT_NEAR(int(Pixel(756, 76) >> 16), 48, 3) << "frame " << frame;
    }
    AnimationManager::SavedState state;
    ASSERT_TRUE(GetAnimationManager()->GetSavedState("ShowcaseBob", state));
    EXPECT_TRUE(state.first);
    EXPECT_EQ(state.second, 0.5f);
}

TEST_F(ShowcaseContentGlTest, TheSwatchAndTheBoxShowTheirPaletteColours)
{
    auto surface = Showcase();
    ASSERT_TRUE(surface);
    Frame(0x000000, [&] { surface->DrawContent(); });
    EXPECT_EQ(Pixel(8, 8), 0x008080u) << "the teal screen-ID swatch";
    EXPECT_EQ(Pixel(100, 100), 0xF08C14u) << "the orange box";
    EXPECT_EQ(Pixel(500, 500), 0x000000u);
}

} // namespace
} // namespace zandor_interactive
