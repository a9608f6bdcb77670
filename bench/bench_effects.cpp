// A busy frame of screen effects against drawing the same sprites straight
// through the renderer, on an offscreen OpenGL context at 1024 x 768 in the
// same run.
//
// The effect side keeps 1,000 hint stars and 50 pick flights in one effect
// list and 16 parallax layers of one item manager, and each frame updates and
// draws them all. Effects that end are replaced between frames, outside the
// measured time, so that the counts hold over the whole run. Not every effect
// shows in every frame (a star waits unseen before its flight and after its
// orbit), so a rehearsal of the effect side before the measurement counts
// what each of its frames draws, and the baseline's frame of the same number
// draws as many sprites of the same texture at positions computed before the
// run: both sides draw the same vertices, which the benchmark checks. The
// sides take turns round by round, a batch of 30 frames each, the effects on
// a hand-moved clock of 16 ms a frame; what a batch takes is the thread's CPU
// time of each frame's updates and draw calls up to the end of the frame, so
// that the time the machine gives to others counts on neither side, and the
// read-back that waits for the drawing lies outside both. The ratio is the
// median of the rounds' ratios with its quartiles; the goal is 1.5 at most.
#include "game/effects/item_picks.h"
#include "game/effects/star_hint.h"

#include "game/surfaces/image.h"
#include "game/surfaces/paralax_layer_vector.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"

#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"

#include "core/platform/timer.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace zandor_interactive;

namespace {

constexpr int kStars = 1000;
constexpr int kPicks = 50;
constexpr int kLayers = 16;
constexpr int kFrames = 600;
constexpr unsigned kFrameMs = 16;

unsigned g_now = 1000;

unsigned BenchTimer()
{
    return g_now;
}

struct Offscreen : QL50::bench::OffscreenBench
{
    std::shared_ptr<TTexture> star;

    Offscreen() : OffscreenBench("effects", true)
    {
        if (renderer == nullptr)
            return;
        star = Picture("star", 16, 16, [](int x, int y) {
            return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 49 ? 0xFFFFE080u : 0u;
        });
        // Where the hint stars look for their picture.
        if (star)
            assets->RegisterAsset("particles/star2.png", star, false);
    }

    ~Offscreen() { star.reset(); }
};

Offscreen& Screen()
{
    static Offscreen screen;
    return screen;
}

TVec2 PlaceOf(int index)
{
    return TVec2(float(20 + (index * 37) % 980), float(20 + (index * 53) % 720));
}

// The effects and layers of the effect side.
struct Scene
{
    EffectList effects;
    std::list<std::shared_ptr<ZdEffect>> stars;
    std::list<std::shared_ptr<ZdEffect>> picks;
    VisualItemManager items;
    VisualItemSet found{"found"};
    std::unique_ptr<ParalaxLayerVector> layers;
    int made = 0;

    Scene()
    {
        auto* item = new VisualItem("found");
        Image placed(Screen().star);
        placed.Move(TVec2(700, 500));
        item->SetImage(new Image(placed));
        found.AddItem(item);
        layers = std::make_unique<ParalaxLayerVector>();
        for (int i = 0; i < kLayers; ++i) {
            const str name = StrPrintf("layer_%02d", i);
            auto* layer = new VisualItem(name);
            Image at(Screen().star);
            at.Move(PlaceOf(i * 7));
            layer->SetImage(new Image(at));
            items.AddItem(layer);
            layers->AddLayer(items, name, 0.05f * float(i + 1), true, 1.0f, "", 2, false, 0.0f);
        }
        TopUp();
    }

    ~Scene() { found.DeleteItems(); }

    // Replaces the effects that ended: those the list has let go of.
    void TopUp()
    {
        auto drop = [](std::list<std::shared_ptr<ZdEffect>>& list) {
            list.remove_if([](const std::shared_ptr<ZdEffect>& effect) { return effect.use_count() == 1; });
        };
        drop(stars);
        drop(picks);
        while (int(stars.size()) < kStars) {
            const int index = made++;
            auto star = std::make_shared<StarHint>("", uint32_t(index % 12 + 1), 40.0f, PlaceOf(index));
            stars.push_back(star);
            effects.AddEffectFront(star);
        }
        while (int(picks.size()) < kPicks) {
            const int index = made++;
            auto pick = std::make_shared<SimplePick>(found, 1200, 1200, "", true, int(PlaceOf(index).x), 700);
            picks.push_back(pick);
            effects.AddEffectFront(pick);
        }
    }

    void Update()
    {
        effects.Update();
        items.Update();
        layers->Update(false, TPoint(-1, -1));
    }

    void Draw(TRenderer* renderer)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        items.Draw();
        effects.Draw();
        renderer->End2d();
        renderer->EndDraw(true);
    }
};

double ThreadCpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The two sides take turns round by round, a batch of frames each.
constexpr int kFramesPerBatch = 30;
constexpr int kRounds = kFrames / kFramesPerBatch;
constexpr std::chrono::seconds kTimeLimit{120};

// What one frame of a side takes: its updates and draw calls in the
// thread's CPU time, the update's share of it and the vertices drawn.
struct FrameCost
{
    double seconds = 0.0;
    double updateSeconds = 0.0;
    unsigned long long vertices = 0;
};

FrameCost RunEffectFrame(Scene& scene, TRenderer* renderer, host::gpu::GlDevice& device)
{
    FrameCost frame;
    g_now += kFrameMs;
    const double start = ThreadCpuNow();
    scene.Update();
    const double updated = ThreadCpuNow();
    const unsigned long long before = device.VertexCount();
    scene.Draw(renderer);
    frame.seconds = ThreadCpuNow() - start;
    frame.updateSeconds = updated - start;
    frame.vertices = device.VertexCount() - before;
    Screen().context->ReadPixels(0, 0, 1, 1);
    scene.TopUp();
    return frame;
}

// The baseline's frame: so many sprites drawn plainly, timed the same way.
FrameCost RunSpriteFrame(const std::vector<TVec2>& places, int sprites, TRenderer* renderer,
                         host::gpu::GlDevice& device)
{
    FrameCost frame;
    const double start = ThreadCpuNow();
    const unsigned long long before = device.VertexCount();
    renderer->BeginDraw();
    renderer->Begin2d();
    for (int i = 0; i < sprites; ++i)
        Screen().star->DrawSprite(places[size_t(i)].x, places[size_t(i)].y, 1.0f, 1.0f, 0.0f, 0);
    renderer->End2d();
    renderer->EndDraw(true);
    frame.seconds = ThreadCpuNow() - start;
    frame.vertices = device.VertexCount() - before;
    Screen().context->ReadPixels(0, 0, 1, 1);
    return frame;
}

// A fresh scene on a fresh clock: the rehearsal and the measurement start
// alike, so that their frames of the same number draw alike.
void RestartClock()
{
    DestroyClockManager();
    g_now = 1000;
    CreateClockManager();
}

void BM_EffectsAgainstPlainSprites(benchmark::State& state)
{
    TRenderer* renderer = Screen().renderer;
    if (renderer == nullptr || !Screen().star) {
        state.SkipWithError("no offscreen context");
        return;
    }
    SetPlatformTimerSource(&BenchTimer);
    constexpr int kSprites = kStars + kPicks + 2 * kLayers;
    std::vector<TVec2> places;
    for (int i = 0; i < kSprites; ++i)
        places.push_back(PlaceOf(i));
    host::gpu::GlDevice& device = Screen().context->GetDrawingDevice();

    // What a plain sprite costs in vertices, and how many sprites each frame
    // of the effect side draws.
    const unsigned long long perSprite = RunSpriteFrame(places, 1, renderer, device).vertices;
    std::vector<int> spritesOfFrame;
    bool whole = perSprite > 0;
    RestartClock();
    {
        Scene rehearsal;
        for (int frame = 0; frame < kFrames && whole; ++frame) {
            const unsigned long long vertices = RunEffectFrame(rehearsal, renderer, device).vertices;
            whole = vertices % perSprite == 0 && vertices / perSprite <= unsigned(kSprites);
            spritesOfFrame.push_back(whole ? int(vertices / perSprite) : 0);
        }
    }
    if (!whole) {
        DestroyClockManager();
        SetPlatformTimerSource(nullptr);
        state.SkipWithError("the effect side draws what plain sprites cannot match");
        return;
    }

    double updateSeconds = 0.0;
    unsigned long long effectVertices = 0, spriteVertices = 0;
    ::bench::Interleaved result;
    RestartClock();
    {
        Scene scene;
        int effectFrame = 0, spriteFrame = 0;
        const auto effects = [&] {
            double seconds = 0.0;
            for (int i = 0; i < kFramesPerBatch; ++i, ++effectFrame) {
                const FrameCost frame = RunEffectFrame(scene, renderer, device);
                seconds += frame.seconds;
                updateSeconds += frame.updateSeconds;
                effectVertices += frame.vertices;
            }
            return seconds;
        };
        const auto sprites = [&] {
            double seconds = 0.0;
            for (int i = 0; i < kFramesPerBatch; ++i, ++spriteFrame) {
                const FrameCost frame =
                    RunSpriteFrame(places, spritesOfFrame[size_t(spriteFrame)], renderer, device);
                seconds += frame.seconds;
                spriteVertices += frame.vertices;
            }
            return seconds;
        };
        for (auto _ : state) {
            result = ::bench::RunInterleaved(effects, sprites, kRounds, kTimeLimit);
            double total = 0.0;
            for (size_t round = 0; round < result.ratios.size(); ++round)
                total += result.side[round] + result.baseline[round];
            state.SetIterationTime(total);
        }
    }
    DestroyClockManager();
    SetPlatformTimerSource(nullptr);
    if (result.ratios.empty()) {
        state.SkipWithError("no round ran");
        return;
    }
    if (effectVertices != spriteVertices) {
        state.SkipWithError("the sides drew different vertices: the effect side differs from its rehearsal");
        return;
    }
    result.Report(state);
    const double perFrame = 1e6 / kFramesPerBatch;
    const double frames = double(result.side.size() * size_t(kFramesPerBatch));
    state.counters["effects_us_per_frame"] = ::bench::Interleaved::Quantile(result.side, 0.5) * perFrame;
    state.counters["of_which_update_us"] = updateSeconds * 1e6 / frames;
    state.counters["baseline_us_per_frame"] = ::bench::Interleaved::Quantile(result.baseline, 0.5) * perFrame;
    state.counters["vertices_per_frame"] = double(effectVertices) / frames;
}

} // namespace

BENCHMARK(BM_EffectsAgainstPlainSprites)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
