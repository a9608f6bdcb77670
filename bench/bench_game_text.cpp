// Every text item of the game is drawn shadowed: a shadow layer, then the
// text. A shadowed 40-character label drawn 1,000 times a frame against what
// a plain program draws for the same frames: the text in the shadow's colour
// a pixel down and right, then the text in its own colour, as two plain
// labels. Both draw the same pixels (checked before timing, to within the
// rounding of blending the layers once or twice). On an offscreen OpenGL
// context, the sides take turns batch by batch, timed in the process's CPU
// time (the driver's threads included) with the wall time beside it:
// "ratio" is the shadowed label's over the two plain ones', "wall_ratio"
// the same in wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 0.42 to 0.43 in CPU time
// (wall 0.37 to 0.48): the shadowed label is drawn from one picture of both
// layers, the two plain labels from a picture each.
#include "game/surfaces/zd_text_graphic.h"

#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using zandor_interactive::ZdTextGraphic;

namespace {

constexpr int kDrawsPerFrame = 1000;
constexpr int kFramesPerBatch = 4;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};
const char* const kLabel = "Forty characters of a label on the HUD..";
const TColor kColour(1.0f, 0.9f, 0.6f, 1.0f);
// Where the check draws one label, and the area it reads back.
const TVec2 kCheckAt(40.0f, 40.0f);
constexpr int kCheckWidth = 640;
constexpr int kCheckHeight = 80;

struct Offscreen : QL50::bench::OffscreenBench
{
    Offscreen() : OffscreenBench("game text", false) {}
};

Offscreen& Screen()
{
    static Offscreen screen;
    return screen;
}

std::unique_ptr<ZdTextGraphic> MakeLabel(int style, const TColor& colour)
{
    auto label = std::make_unique<ZdTextGraphic>(kLabel, 600, 40, 0, "", 18, colour);
    label->SetStyle(style);
    return label;
}

// The two ways of drawing the shadowed label at a place.
struct Labels
{
    std::unique_ptr<ZdTextGraphic> shadowed = MakeLabel(ZdTextGraphic::kShadowed, kColour);
    std::unique_ptr<ZdTextGraphic> text = MakeLabel(ZdTextGraphic::kPlain, kColour);
    std::unique_ptr<ZdTextGraphic> shadow = MakeLabel(ZdTextGraphic::kPlain, shadowed->GetShadowColor());

    void DrawShadowed(const TVec2& at) { shadowed->Draw(at, -1, 1.0f, 1.0f, nullptr); }
    void DrawLayers(const TVec2& at)
    {
        // The shadow's alpha as the shadowed label gives its layer.
        shadow->Draw(TVec2(at.x + 1.0f, at.y + 1.0f), -1, 1.0f, shadowed->GetShadowColor().a, nullptr);
        text->Draw(at, -1, 1.0f, 1.0f, nullptr);
    }
};

template <class Draw> void Frame(bool clear, Draw draw)
{
    Offscreen& screen = Screen();
    screen.renderer->BeginDraw();
    if (clear)
        screen.context->GetDrawingDevice().Clear(host::gpu::kClearTarget, 0xFF808080u, 1.0f, 0);
    screen.renderer->Begin2d();
    draw();
    screen.renderer->End2d();
    screen.renderer->EndDraw(true);
}

// The check area's bytes after a frame of one label over grey, where its
// shadow shows; the label is drawn from its picture by then, as in the
// frames measured.
template <class Draw> std::vector<uint8_t> Snapshot(Draw draw)
{
    for (int i = 0; i < 3; ++i)
        Frame(true, [&] { draw(kCheckAt); });
    return Screen().context->ReadPixels(int(kCheckAt.x) - 8, int(kCheckAt.y) - 8, kCheckWidth, kCheckHeight);
}

// Of the colour channels: the back buffer's alpha is never shown.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int most = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (i % 4 != 3)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

void BM_ShadowedLabelAgainstTwoPlainLabels(benchmark::State& state)
{
    Offscreen& screen = Screen();
    if (screen.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    Labels labels;
    const std::vector<uint8_t> shadowed = Snapshot([&](const TVec2& at) { labels.DrawShadowed(at); });
    const std::vector<uint8_t> layers = Snapshot([&](const TVec2& at) { labels.DrawLayers(at); });
    const std::vector<uint8_t> nothing = Snapshot([](const TVec2&) {});
    // The label shows, and both sides show it alike.
    const int difference = LargestDifference(shadowed, layers);
    if (LargestDifference(shadowed, nothing) < 64 || difference > 8) {
        state.SkipWithError("the two sides do not draw the same label");
        return;
    }
    const auto batch = [&](void (Labels::*draw)(const TVec2&)) {
        return [&, draw](::bench::BatchClock& clock) {
            clock.Time([&] {
                for (int frame = 0; frame < kFramesPerBatch; ++frame) {
                    Frame(false, [&] {
                        for (int i = 0; i < kDrawsPerFrame; ++i)
                            (labels.*draw)(TVec2(float(20 + i % 40), float(20 + (i / 40) * 28)));
                    });
                    screen.context->ReadPixels(0, 0, 1, 1);
                }
            });
        };
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(batch(&Labels::DrawShadowed), batch(&Labels::DrawLayers),
                                              kRounds, kTimeLimit, &::bench::ProcessCpuNow);
    result.Report(state);
    state.counters["largest_pixel_difference"] = difference;
    state.counters["shadowed_ms_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e3;
    state.counters["plain_ms_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e3;
}

} // namespace

BENCHMARK(BM_ShadowedLabelAgainstTwoPlainLabels)->Unit(benchmark::kSecond)->Iterations(1);
