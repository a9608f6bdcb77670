// The sample content's showcase drawn on the offscreen context: its
// screen-ID swatch and its box show their palette colours, and its row of
// animated boxes plays, frame by frame on a hand-moved timer.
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

// Runs the real content, copied into the game folder, with a real script, clock manager and
// animation manager; the time is what the tests fake. They move it by hand between updates and
// judge the result by reading pixels back.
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
              "dev/overlay/visual_item_surface.lua", "dev/overlay/images/palette.png", "particles/spark.lua",
              "particles/spark.png"}) {
            const std::filesystem::path target = Game(std::string("assets/") + file);
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/" + file, target);
        }
        QL50::BuildFileIndex();
        SetGameScriptForTests(&m_script);
        RegisterGameGlobals();
        // The time and its source are in place before the clock and animation managers are made,
        // so these start on the fake time.
        test::FakeNow() = 1000;
        QL50::SetPlatformTimerSource(&test::FakeTimer);
        CreateClockManager();
        CreateAnimationManager();
    }

    void TearDown() override
    {
        // Undoes SetUp() from the end: the managers go while the fake timer and the script are
        // still there, and the script slot is emptied before the fixture destroys m_script.
        DestroyAnimationManager();
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        ForgetLuaFunctions();
        SetGameScriptForTests(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // The surface of that root at the rectangle, loaded with its textures.
    std::shared_ptr<VisualItemSurface> Load(const char* name, const char* root, const QL50::TRect& rect)
    {
        auto surface = std::make_shared<VisualItemSurface>(root);
        surface->SetName(name);
        surface->SetRect(rect);
        // A fatal error arrives here as an exception. It is recorded as a failure and a null
        // pointer is returned, which the tests stop on with ASSERT_TRUE.
        try {
            surface->Load();
        } catch (const test::FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
            return nullptr;
        }
        surface->ReloadTextures();
        EXPECT_TRUE(surface->IsReady());
        return surface;
    }

    std::shared_ptr<VisualItemSurface> Showcase()
    {
        return Load("dev_showcase", "dev/showcase/", QL50::TRect(0, 0, 1024, 768));
    }

    // Pixels of the screen that are not black.
    static int LitPixels()
    {
        const std::vector<uint8_t> pixels = s_context->ReadPixels(0, 0, kWidth, kHeight);
        int lit = 0;
        // Four bytes a pixel; the fourth is left out of the sum, so an opaque black pixel does not
        // count as lit.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    QL50::TScript m_script;
};

// The colours a probe showed, each change once.
struct Probe
{
    // Drops repeats in a row but keeps returns: red, red, green, red is stored as red, green, red.
    void See(uint32_t colour)
    {
        if (seen.empty() || seen.back() != colour)
            seen.push_back(colour);
    }
    std::vector<uint32_t> seen;
};

// Plays 250 frames of 16 ms, 4000 ms in all, and samples one fixed pixel per animation. Most
// histories are judged after the loop, by the order of their changes rather than by the exact
// frame of each.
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
            flip.See(Pixel(84, 354));
        // At the turn, the range's value names the frame past the last for
        // an instant, and the timeline's share picks the slot: the frames
        // of the backward range are watched from the frame after.
        if (ms <= 784) {
            frames.See(Pixel(164, 354));
        } else if (ms >= 832 && ms <= 1600) {
            framesBack.See(Pixel(164, 354));
        }
        // Stored as 1 or 0, whether the pixel has the box's exact colour, so a blended edge counts
        // as 0 and adds no entry of its own. The grow and spin probes work the same way.
        bob.See(Pixel(236, 336) == kGreen ? 1 : 0);
        grow.See(Pixel(454, 350) == kBlue ? 1 : 0);
        strip.See(Pixel(660, 338));
        // Frame 56 gives exactly 896 ms; a time that is not a multiple of 16, such as 900, would
        // never match.
        if (ms == 896)
            tintAt900 = Pixel(560, 350);
        spin.See(Pixel(400, 326) == kPurple ? 1 : 0);
        if (ms == 1008) {
            EXPECT_TRUE(spin.seen == std::vector<uint32_t>{0}) << "the spin waits for the trigger";
        }
        if (frame % 10 == 0) {
            // Clears the screen again and draws the effects alone, so LitPixels() counts sparks
            // and no boxes. It comes after the frame's probes because it replaces the picture they
            // read.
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
    // A probe that never changed has one entry; the size test turns that into a failed expectation
    // rather than a read past the end.
    EXPECT_EQ(spin.seen.size() >= 2 ? spin.seen[1] : 0u, 1u) << "the spin turns once triggered";
    EXPECT_GE(grow.seen.size(), 4u) << "grown past its left edge and back, again and again";
    EXPECT_EQ(grow.seen.front(), 0u);
    EXPECT_GE(strip.seen.size(), 4u) << "the palette slides through the window";
    EXPECT_EQ(strip.seen.front(), 0xFFFFFFu);
    EXPECT_NEAR(int(tintAt900 >> 16), 255, 2);
    EXPECT_NEAR(int((tintAt900 >> 8) & 0xFF), 77, 4) << "the white box tinted red half-way";
    // An unset global reads as nil, which counts as false. The value pushed here is popped below
    // to leave the script's stack as it was.
    lua_getglobal(m_script.GetState(), "ShowcaseTriggered");
    EXPECT_TRUE(lua_toboolean(m_script.GetState(), -1)) << "the trigger's key ran its Lua";
    lua_pop(m_script.GetState(), 1);
    // Sparks from 1500 ms (frame 94) until the effect ends at 3000 ms.
    for (size_t i = 0; i < sparks.size(); ++i) {
        // Sample i was taken at (i + 1) * 160 ms: index 8 is 1440 ms and must be dark, index 9 is
        // 1600 ms and must be lit. Samples from 2240 to 3040 ms are not judged.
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
    // Set before the showcase loads, so that the state is already there when the animation of this
    // name is made.
    GetAnimationManager()->SetSavedState("ShowcaseBob", true, 0.5f);
    auto surface = Showcase();
    ASSERT_TRUE(surface);
    constexpr uint32_t kGreen = 0x28B43C;
    // For 1600 ms the bob must not move from its saved place. The glow's expected red comes from
    // the yellow's 0xF0: 240 / 5 = 48.
    for (int frame = 1; frame <= 100; ++frame) {
        test::FakeNow() += 16;
        surface->Update();
        Frame(0x000000, [&] { surface->DrawContent(); });
        ASSERT_EQ(Pixel(236, 386), kGreen) << "40 pixels down, frame " << frame;
        ASSERT_NE(Pixel(236, 336), kGreen) << "frame " << frame;
        // The glow shares the timeline: at its faintest, a fifth of yellow.
        ASSERT_NEAR(int(Pixel(316, 346) >> 16), 48, 3) << "frame " << frame;
    }
    AnimationManager::SavedState state;
    ASSERT_TRUE(GetAnimationManager()->GetSavedState("ShowcaseBob", state));
    EXPECT_TRUE(state.first);
    EXPECT_EQ(state.second, 0.5f);
}

TEST_F(ShowcaseContentGlTest, TheSwatchAndTheBoxShowTheirPaletteColours)
{
    auto surface = Load("dev_showcase", "dev/showcase/", QL50::TRect(0, 0, 1024, 768));
    ASSERT_TRUE(surface);
    Frame(0x000000, [&] { surface->DrawContent(); });
    EXPECT_EQ(Pixel(8, 8), 0x008080u) << "the teal screen-ID swatch";
    EXPECT_EQ(Pixel(100, 100), 0xF08C14u) << "the orange box";
    EXPECT_EQ(Pixel(500, 500), 0x000000u);
}

TEST_F(ShowcaseContentGlTest, TheOverlayDrawsItsSwatchAtItsOwnCornerOverTheShowcase)
{
    auto showcase = Load("dev_showcase", "dev/showcase/", QL50::TRect(0, 0, 1024, 768));
    // The overlay's corner is at (700, 20), so the swatch point (708, 28) is (8, 8) in its own
    // coordinates, and x = 1010 lies past its right edge at 1000.
    auto overlay = Load("dev_overlay", "dev/overlay/", QL50::TRect(700, 20, 1000, 220));
    ASSERT_TRUE(showcase && overlay);
    Frame(0x000000, [&] {
        showcase->Render(RenderType::kAll);
        overlay->Render(RenderType::kAll);
    });
    EXPECT_EQ(Pixel(708, 28), 0x7828A0u) << "the purple screen-ID swatch";
    EXPECT_EQ(Pixel(850, 120), 0x404040u) << "the dark panel";
    EXPECT_EQ(Pixel(1010, 120), 0x000000u) << "right of the overlay";
    EXPECT_EQ(Pixel(8, 8), 0x008080u);
}

} // namespace
} // namespace zandor_interactive
