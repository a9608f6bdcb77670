// The fades and flashes as they come out on a real drawing context.
#include "game/effects/black_out.h"

#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_items_test_support.h"

#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"
#include "game/core/sequencer.h"

#include "core/platform/timer.h"
#include "core/renderer/effect.h"

#include <gtest/gtest.h>

#include <memory>

namespace zandor_interactive {

// The one offscreen context of this test program.
host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

using QL50::TColor;
using QL50::TEffect;

// Draws the effects into a real context and reads the pixels back. The fake timer keeps real time
// out of it, so the timelines stand where the tests put them.
class BlackOutGlTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        test::FakeNow() = 5000;
        // The fake source is in place before the clock manager is made, and TearDown removes the
        // manager before the source, so the manager does not meet the real timer.
        QL50::SetPlatformTimerSource(&test::FakeTimer);
        CreateClockManager();
    }

    void TearDown() override
    {
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // Started and moved to the share of its timeline.
    template <class Effect> static std::shared_ptr<Effect> At(std::shared_ptr<Effect> effect, float share)
    {
        // Update has to come last: BlackOut draws the opacity stored there, so a Seek alone would
        // not change its picture.
        effect->Start();
        effect->GetSequencer()->Seek(share);
        effect->Update();
        return effect;
    }
};

TEST_F(BlackOutGlTest, AHalfWayBlackOutHalvesTheColourBeneath)
{
    // The palette's red, (220, 40, 40).
    auto box = std::make_unique<VisualItem>("box");
    box->SetImage(Picture(Solid(64, 64, 0xFFDC2828u), 200, 200));
    const auto blackOut =
        At(CreateBlackOut(1000, "", TEffect::kBlendNormal, TColor(0.0f, 0.0f, 0.0f, 1.0f)), 0.5f);
    Frame(0x000000, [&] {
        box->Draw(1, true, 0);
        blackOut->Draw();
    });
    // Black at opacity 0.5 leaves half of what lies beneath: 220 becomes 110 and 40 becomes 20.
    // The tolerance of 2 allows for rounding.
    const uint32_t pixel = Pixel(200, 200);
    EXPECT_NEAR(int(pixel >> 16), 110, 2) << std::hex << pixel;
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 20, 2);
    EXPECT_NEAR(int(pixel & 0xFF), 20, 2);
    EXPECT_EQ(Pixel(20, 20), 0x000000u);
}

TEST_F(BlackOutGlTest, TwoFlashesAddUpWhereTheyOverlap)
{
    // At three quarters of its timeline a flash has opacity 0.25, which over black gives 0.25 *
    // 255, about 64. Two give about 128, far enough below 255 that no channel is cut off and the
    // sum can be measured.
    const auto first = At(std::make_shared<FlashEffect>(200, ""), 0.75f);
    const auto second = At(std::make_shared<FlashEffect>(200, ""), 0.75f);
    Frame(0x000000, [&] { first->Draw(); });
    const int one = int(Pixel(500, 400) >> 16);
    Frame(0x000000, [&] {
        first->Draw();
        second->Draw();
    });
    const int two = int(Pixel(500, 400) >> 16);
    EXPECT_NEAR(one, 64, 2);
    EXPECT_NEAR(two, 2 * one, 2);
}

} // namespace
} // namespace zandor_interactive
