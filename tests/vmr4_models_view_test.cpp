// The models demo's right pane: the walker read from its COLLADA document.
#include "sample_content_fixture.h"

#include <algorithm>
#include <vector>

namespace {

TEST_F(SampleContent, TheModelsDemoShowsTheColladaWalkerTexturedWalkingAndTurning)
{
    // The right pane of scripts/modelswindow.lua.
    constexpr int kLeft = 532, kTop = 120, kRight = 952, kBottom = 600;
    constexpr int kMiddleX = (kLeft + kRight) / 2, kMiddleY = (kTop + kBottom) / 2;
    SetSetting("sample", "models");
    // Frames 0.5 s apart; the document and its texture load in the
    // background well before the first.
    g_run.capture = {60, 91};
    EXPECT_EQ(RunInProcessOnHandTime(91), 0);
    const Frame& first = g_run.captured[60];
    const Frame& later = g_run.captured[91];
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(later.Empty());
    Keep(first, "models_dae_first");
    Keep(later, "models_dae_later");

    for (const Frame* frame : {&first, &later}) {
        EXPECT_FALSE(IsBackground(frame->At(kMiddleX, kMiddleY))) << "the walker covers its pane's middle";
        EXPECT_TRUE(IsBackground(frame->At(kRight - 8, kMiddleY)));
    }
    EXPECT_FALSE(first.SameBox(later, kLeft, kTop, kRight, kBottom)) << "it walks and turns";

    // The texture shows: across the walker's middle there are teal pixels
    // (green and blue over red) and pale ones (all channels high) side by
    // side, where the orange walker of the left pane has neither.
    int teal = 0, pale = 0;
    for (int y = kMiddleY - 40; y <= kMiddleY + 40; y += 4) {
        for (int x = kLeft; x < kRight; ++x) {
            const Pixel p = first.At(x, y);
            if (IsBackground(p))
                continue;
            if (p.g > p.r + 30 && p.b > p.r + 30)
                ++teal;
            if (p.r > 150 && p.g > 150 && p.b > 150)
                ++pale;
        }
    }
    EXPECT_GT(teal, 20) << "teal squares";
    EXPECT_GT(pale, 20) << "white squares";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

} // namespace
