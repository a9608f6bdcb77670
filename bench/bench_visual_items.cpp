// A surface's frame through its item manager against the same pictures drawn
// in a plain loop, on an offscreen OpenGL context; and, on its own, one mouse
// move's search for the item under the pointer.
//
// The manager holds 2,000 pictures in 500 sets of four (all four shown);
// in 100 sets the picture shown first runs a looping position and
// transparency animation. Its Update and Draw are measured against what a
// plain program does for the same frame: TTexture::DrawSprite called for
// every picture from an array, those 100 moved and faded by the same keys on
// the wall clock. The sides take turns batch by batch, timed in the
// process's CPU time (the driver's threads included) with the wall time
// beside it: "ratio" is the manager's over the plain loop's, "wall_ratio"
// the same in wall time. The search runs
// over 20 stacked pictures that each need a pixel test before the bottom
// one is hit.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 1.02 to 1.14 in CPU time
// (wall 0.94 to 1.26), the rounds' quartiles about 0.8 and 1.4: on a busy
// machine a batch of the same frames takes from 0.18 to 0.86 s of CPU time,
// the driver's threads' most of it, on either side.
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
using namespace zandor_interactive;

namespace {

constexpr int kSets = 500;
constexpr int kItemsPerSet = 4;
constexpr int kAnimatedSets = 100;
constexpr int kStacked = 20;

struct Offscreen : QL50::bench::OffscreenBench
{
    std::vector<std::shared_ptr<TTexture>> textures;
    std::shared_ptr<TTexture> ring;
    std::shared_ptr<TTexture> solid;

    Offscreen() : OffscreenBench("visual items", true)
    {
        if (renderer == nullptr)
            return;
        for (int i = 0; i < 8; ++i) {
            const uint32_t colour = 0xFF000000u | uint32_t(i * 0x1F3A5B);
            textures.push_back(
                Picture("picture" + std::to_string(i), 32, 32, [colour](int, int) { return colour; }));
        }
        // Clear in the middle: the search looks through it.
        ring = Picture("ring", 64, 64, [](int x, int y) {
            return (x > 16 && x < 48 && y > 16 && y < 48) ? 0u : 0xFFFFFFFFu;
        });
        solid = Picture("solid", 64, 64, [](int, int) { return 0xFF808080u; });
    }

    ~Offscreen()
    {
        textures.clear();
        ring.reset();
        solid.reset();
    }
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

Image* PictureAt(const std::shared_ptr<TTexture>& texture, const TVec2& at)
{
    Image placed(texture);
    placed.SetPosition(at);
    return new Image(placed);
}

std::shared_ptr<KeyedAnimation> Looping(const TVec3& from, const TVec3& to)
{
    KeyRecord keys[2];
    keys[0].value = from;
    keys[1].time = 1000;
    keys[1].value = to;
    return std::make_shared<KeyedAnimation>(keys, 2, CreateBasicSequencer(1000, false, false));
}

std::unique_ptr<VisualItemManager> MakeScene()
{
    auto manager = std::make_unique<VisualItemManager>();
    const std::vector<std::shared_ptr<TTexture>>& textures = Screen().textures;
    for (int s = 0; s < kSets; ++s) {
        const str name = StrPrintf("set_%03d", s);
        for (int slot = 0; slot < kItemsPerSet; ++slot) {
            const int index = s * kItemsPerSet + slot;
            auto* item = new VisualItem(name);
            item->SetIndex(slot);
            item->SetImage(PictureAt(textures[size_t(index) % textures.size()], PlaceOf(index)));
            manager->AddItem(item);
            item->SetEnabled(true);
        }
        if (s < kAnimatedSets) {
            VisualItemSet* set = manager->GetSet(name, false);
            set->AddAnimation(kAnimationPosition, Looping(TVec3(0, 0, 0), TVec3(40, 10, 0)));
            set->AddAnimation(kAnimationTransparency, Looping(TVec3(1, 0, 0), TVec3(0.2f, 0, 0)));
        }
    }
    return manager;
}

// The same pictures as a plain program keeps and draws them: in an array,
// the first picture of each animated set moved and faded each frame by the
// same keys on the wall clock.
class PlainSprites
{
public:
    void Frame()
    {
        const std::vector<std::shared_ptr<TTexture>>& textures = Screen().textures;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        const float t = float(std::fmod(ms, 1000.0) / 1000.0);
        for (int index = 0; index < kSets * kItemsPerSet; ++index) {
            TVec2 at = PlaceOf(index);
            float alpha = 1.0f;
            if (index < kAnimatedSets * kItemsPerSet && index % kItemsPerSet == 0) {
                at += TVec2(40.0f * t, 10.0f * t);
                alpha = 1.0f - 0.8f * t;
            }
            textures[size_t(index) % textures.size()]->DrawSprite(at.x, at.y, alpha, 1.0f, 0.0f, 0);
        }
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

constexpr int kFramesPerBatch = 5;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_ManagerAgainstPlainSprites(benchmark::State& state)
{
    Offscreen& screen = Screen();
    if (screen.renderer == nullptr || screen.textures.empty()) {
        state.SkipWithError("no offscreen context");
        return;
    }
    std::unique_ptr<VisualItemManager> manager = MakeScene();
    PlainSprites plain;
    const auto batch = [&](auto&& frame) {
        return [&screen, frame](::bench::BatchClock& clock) {
            clock.Time([&] {
                for (int i = 0; i < kFramesPerBatch; ++i) {
                    screen.renderer->BeginDraw();
                    screen.renderer->Begin2d();
                    frame();
                    screen.renderer->End2d();
                    screen.renderer->EndDraw(true);
                    screen.context->ReadPixels(0, 0, 1, 1);
                }
            });
        };
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(batch([&] {
                                                  manager->Update();
                                                  manager->Draw();
                                              }),
                                              batch([&] { plain.Frame(); }), kRounds, kTimeLimit,
                                              &::bench::ProcessCpuNow);
    result.Report(state);
    state.counters["manager_ms_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e3;
    state.counters["plain_ms_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e3;
}

void BM_MouseMoveSearch(benchmark::State& state)
{
    TRenderer* renderer = Screen().renderer;
    if (renderer == nullptr || !Screen().ring) {
        state.SkipWithError("no offscreen context");
        return;
    }
    VisualItemManager manager;
    const TVec2 at(512, 384);
    auto* bottom = new VisualItem("bottom");
    bottom->SetImage(PictureAt(Screen().solid, at));
    bottom->SetHitRect(TRect());
    bottom->SetSelectable(true);
    manager.AddItem(bottom);
    for (int i = 1; i < kStacked; ++i) {
        auto* item = new VisualItem(StrPrintf("ring_%02d", i));
        item->SetImage(PictureAt(Screen().ring, at));
        // As item tables make them: no hit rectangle, see-through for the
        // search, so that only the pixels decide.
        item->SetHitRect(TRect());
        item->SetHitPassThrough(true);
        item->SetSelectable(true);
        manager.AddItem(item);
    }
    for (auto _ : state) {
        VisualItem* found = manager.GetItemAt(TPoint(512, 384), 0);
        if (found != bottom) {
            state.SkipWithError("the search did not reach the bottom picture");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_ManagerAgainstPlainSprites)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MouseMoveSearch)->Unit(benchmark::kMillisecond);
