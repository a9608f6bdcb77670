// A busy frame of screen effects against drawing the same number of sprites
// straight through the renderer, on an offscreen OpenGL context at
// 1024 x 768 in the same run.
//
// The effect side keeps 1,000 hint stars and 50 pick flights in one effect
// list and 16 parallax layers of one item manager, and each frame updates and
// draws them all. Effects that end are replaced between frames, outside the
// measured time, so that the counts hold over the whole run. The baseline
// draws 1,000 + 50 + 16 x 2 (tiled layers draw twice) sprites of the same
// texture at positions computed before the run. Both sides run 600 frames of
// 16 ms of a hand-moved clock; the time of each side's updates and draw calls
// up to the end of the frame is added up, and the read-back that waits for
// the drawing lies outside both.
#include "game/effects/item_picks.h"
#include "game/effects/star_hint.h"

#include "game/surfaces/image.h"
#include "game/surfaces/paralax_layer_vector.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"

#include "bench/offscreen_bench.h"

#include "core/platform/timer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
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

struct Offscreen : bench::OffscreenBench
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

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_EffectsAgainstPlainSprites(benchmark::State& state)
{
    TRenderer* renderer = Screen().renderer;
    if (renderer == nullptr || !Screen().star) {
        state.SkipWithError("no offscreen context");
        return;
    }
    SetPlatformTimerSource(&BenchTimer);
    CreateClockManager();
    constexpr int kSprites = kStars + kPicks + 2 * kLayers;
    std::vector<TVec2> places;
    for (int i = 0; i < kSprites; ++i)
        places.push_back(PlaceOf(i));
    double effectSeconds = 0.0;
    double updateSeconds = 0.0;
    double baselineSeconds = 0.0;
    int64_t frames = 0;
    {
        Scene scene;
        for (auto _ : state) {
            const double before = effectSeconds + baselineSeconds;
            for (int frame = 0; frame < kFrames; ++frame) {
                g_now += kFrameMs;
                auto start = std::chrono::steady_clock::now();
                scene.Update();
                const double update = Seconds(start);
                start = std::chrono::steady_clock::now();
                scene.Draw(renderer);
                effectSeconds += update + Seconds(start);
                updateSeconds += update;
                Screen().context->ReadPixels(0, 0, 1, 1);
                scene.TopUp();

                start = std::chrono::steady_clock::now();
                renderer->BeginDraw();
                renderer->Begin2d();
                for (const TVec2& at : places)
                    Screen().star->DrawSprite(at.x, at.y, 1.0f, 1.0f, 0.0f, 0);
                renderer->End2d();
                renderer->EndDraw(true);
                baselineSeconds += Seconds(start);
                Screen().context->ReadPixels(0, 0, 1, 1);
            }
            frames += kFrames;
            state.SetIterationTime(effectSeconds + baselineSeconds - before);
        }
    }
    DestroyClockManager();
    SetPlatformTimerSource(nullptr);
    const double perFrame = 1e6 / double(std::max<int64_t>(frames, 1));
    state.counters["effects_us_per_frame"] = effectSeconds * perFrame;
    state.counters["of_which_update_us"] = updateSeconds * perFrame;
    state.counters["baseline_us_per_frame"] = baselineSeconds * perFrame;
    state.counters["ratio"] = baselineSeconds > 0.0 ? effectSeconds / baselineSeconds : 0.0;
}

} // namespace

BENCHMARK(BM_EffectsAgainstPlainSprites)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
