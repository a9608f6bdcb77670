// Every text item of the game is drawn shadowed: a shadow layer, then the
// text. A shadowed 40-character label drawn 1,000 times a frame is measured
// against the same plain label drawn twice as often in the same run, on an
// offscreen OpenGL context; the ratio is what the shadow's colour changes
// cost beyond the second draw.
#include "game/surfaces/zd_text_graphic.h"

#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace QL50;

namespace {

constexpr int kDrawsPerFrame = 1000;
const char* const kLabel = "Forty characters of a label on the HUD..";

struct Offscreen : bench::OffscreenBench
{
    Offscreen() : OffscreenBench("game text", false) {}
};

Offscreen& Screen()
{
    static Offscreen screen;
    return screen;
}

void DrawFrames(benchmark::State& state, int style, int drawsPerLabel)
{
    TRenderer* renderer = Screen().renderer;
    if (renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    zandor_interactive::ZdTextGraphic label(kLabel, 600, 40, 0, "", 18, TColor(1.0f, 0.9f, 0.6f, 1.0f));
    label.SetStyle(style);
    for (auto _ : state) {
        renderer->BeginDraw();
        renderer->Begin2d();
        for (int i = 0; i < kDrawsPerFrame; ++i)
            for (int d = 0; d < drawsPerLabel; ++d)
                label.Draw(TVec2(float(20 + i % 40), float(20 + (i / 40) * 28)), -1, 1.0f, 1.0f, nullptr);
        renderer->End2d();
        renderer->EndDraw(true);
        Screen().context->ReadPixels(0, 0, 1, 1);
    }
}

void BM_ShadowedLabel(benchmark::State& state)
{
    DrawFrames(state, zandor_interactive::ZdTextGraphic::kShadowed, 1);
}

void BM_PlainLabelTwiceBaseline(benchmark::State& state)
{
    DrawFrames(state, zandor_interactive::ZdTextGraphic::kPlain, 2);
}

} // namespace

BENCHMARK(BM_PlainLabelTwiceBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowedLabel)->Unit(benchmark::kMillisecond);
