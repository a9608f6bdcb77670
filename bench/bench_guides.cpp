// The guides' per-frame step over 200 entries waiting on time, duration and
// relative-time triggers, against the same tests done the simple way: the
// clocks read once a frame and the 200 triggers compared with them in a
// plain loop over an array. The two take turns batch by batch, each timed in
// the thread's CPU time; "ratio" is the guides' over the loop's.
#include "game/hud/guide_manager.h"
#include "game/hud/hud_surface.h"

#include "game/core/clock_manager.h"
#include "game/inventory/inventory_installer.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_surface.h"

#include "bench/game_bench_world.h"
#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
namespace game = zandor_interactive;

namespace {

// 200 entries: a third each waiting on the main surface's clock, on a
// duration from the load and on a relative time after a name.
std::string GuideScript()
{
    std::string script = "return {\n";
    for (int i = 0; i < 200; ++i) {
        std::string trigger;
        switch (i % 3) {
        case 0:
            trigger = "{Type = 1, Surface = 1, StartTime = 100000000}";
            break;
        case 1:
            trigger = "{Type = 6, Duration = 100000000}";
            break;
        default:
            trigger = "{Type = 7, Name = 'Bench" + std::to_string(i) + "', Duration = 100000000}";
            break;
        }
        script +=
            "  {TextualValue = 'bench" + std::to_string(i) + "', StartTrigger = {{" + trigger + "}}},\n";
    }
    return script + "}\n";
}

struct GuideScreen : QL50::bench::OffscreenBench
{
    GuideScreen() : OffscreenBench("guides", true)
    {
        if (renderer == nullptr)
            return;
        // The content, with one more surface whose guide script is the
        // benchmark's.
        const bool opened = world.Open("guides", [](const std::filesystem::path& assets) {
            std::filesystem::create_directories(assets / "scripts");
            for (const auto& entry : std::filesystem::directory_iterator(VMR4_CONTENT_DIR))
                if (entry.path().filename() != "scripts")
                    std::filesystem::create_symlink(entry.path(), assets / entry.path().filename());
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::filesystem::path(VMR4_CONTENT_DIR) / "scripts"))
                if (entry.path().filename() != "surfaces.lua")
                    std::filesystem::create_symlink(entry.path(),
                                                    assets / "scripts" / entry.path().filename());
            std::ifstream list(std::filesystem::path(VMR4_CONTENT_DIR) / "scripts/surfaces.lua");
            std::string surfaces((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
            surfaces += "Surfaces[#Surfaces + 1] = { name = 'bench_guides', root = 'bench_guides/' }\n";
            std::ofstream(assets / "scripts/surfaces.lua") << surfaces;
            std::filesystem::create_directories(assets / "bench_guides");
            std::ofstream(assets / "bench_guides/surface_info.lua")
                << "SurfaceInfo = {ContainerSurfaceType = 1, Load = {SurfaceType = 'hud_surface'}}";
            std::ofstream(assets / "bench_guides/tooltips.lua") << GuideScript();
        });
        if (!opened)
            return;
        game::InstallGameInventory();
        game::CreateSurfaceFactory();
        game::CreateGuideFactory();

        hud = std::make_shared<game::HudSurface>("hud/");
        hud->SetName("hud");
        hud->SetRect(TRect(0, 0, 1024, 768));
        hud->Load();
        hud->ReloadTextures();
        hud->Activate();
        container.AddSurface(hud);
        guides = std::make_unique<game::GuideManager>(container);
        guides->LoadGuides("bench_guides");
        guides->OnSurfaceActivated(hud); // the HUD's own list: one entry, waiting on a name
        current = guides->FindEntries("bench_guides");
    }

    ~GuideScreen()
    {
        guides.reset();
        hud.reset();
        container.Clear();
        game::DestroyGuideFactory();
        game::DestroySurfaceFactory();
    }

    QL50::bench::GameBenchWorld world;
    game::SurfaceContainer container;
    std::shared_ptr<game::HudSurface> hud;
    std::unique_ptr<game::GuideManager> guides;
    const game::GuideEntryList* current = nullptr;
};

GuideScreen& Screen()
{
    static GuideScreen screen;
    return screen;
}

// The same 200 triggers as plain records: a time on the main surface's
// clock, a duration from the load, or a duration after a name (armed or
// not), all due far in the future.
struct PlainTrigger
{
    int type;
    uint32_t due;
    bool armed;
};

std::vector<PlainTrigger> PlainTriggers(bool armed, uint32_t now)
{
    std::vector<PlainTrigger> triggers;
    for (int i = 0; i < 200; ++i)
        triggers.push_back({i % 3 == 0   ? 1
                            : i % 3 == 1 ? 6
                                         : 7,
                            i % 3 == 0 ? 100000000u : now + 100000000u, i % 3 == 2 && armed});
    return triggers;
}

// A frame of the plain loop: the clocks read, every trigger tested; how
// many are due.
int PlainFrame(const std::vector<PlainTrigger>& triggers, const game::SurfaceContainer& container)
{
    game::ClockManager* clocks = game::GetClockManager();
    const std::shared_ptr<TClock>& clock = clocks ? clocks->GetCurrentClock() : nullptr;
    const uint32_t now = clock ? clock->GetTime() : 0;
    const std::shared_ptr<game::BasicSurface> main = container.GetSurfaceByType(1, true);
    const bool haveMain = main && main->GetClock();
    const uint32_t mainTime = haveMain ? main->GetClock()->GetTime() : 0;
    int due = 0;
    for (const PlainTrigger& trigger : triggers) {
        if (trigger.type == 1)
            due += haveMain && mainTime > trigger.due ? 1 : 0;
        else if (trigger.type == 6 || trigger.armed)
            due += now > trigger.due ? 1 : 0;
    }
    return due;
}

constexpr int kFramesPerBatch = 2000;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{20};

// The per-frame step with the benchmark's list current, against the plain
// loop; with "armed", every relative-time trigger's name has been
// triggered first, so that those wait on their deadlines too instead of
// for their names.
void MeasureGuides(benchmark::State& state, bool armed)
{
    if (!Screen().guides || Screen().current == nullptr || Screen().current->size() != 200) {
        state.SkipWithError("the benchmark's guides did not load");
        return;
    }
    game::GuideManager& guides = *Screen().guides;
    // The benchmark's list stands in as the current one.
    auto standIn = std::make_shared<game::VisualItemSurface>("bench_guides/");
    standIn->SetName("bench_guides");
    guides.OnSurfaceActivated(standIn);
    if (armed)
        for (int i = 2; i < 200; i += 3)
            guides.TriggerName(("Bench" + std::to_string(i)).c_str());
    game::ClockManager* clocks = game::GetClockManager();
    const std::shared_ptr<TClock>& clock = clocks ? clocks->GetCurrentClock() : nullptr;
    const std::vector<PlainTrigger> triggers = PlainTriggers(armed, clock ? clock->GetTime() : 0);
    int due = 0;
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleaved(
            [&] {
                return ::bench::ThreadCpuSeconds([&] {
                    for (int frame = 0; frame < kFramesPerBatch; ++frame)
                        guides.CheckTimeTriggers();
                });
            },
            [&] {
                return ::bench::ThreadCpuSeconds([&] {
                    for (int frame = 0; frame < kFramesPerBatch; ++frame)
                        due += PlainFrame(triggers, Screen().container);
                });
            },
            kRounds, kTimeLimit);
    benchmark::DoNotOptimize(due);
    result.Report(state);
    state.counters["guides_us_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e6;
    state.counters["plain_us_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e6;
}

void BM_GuideTimeTriggersOver200EntriesAgainstPlainLoop(benchmark::State& state)
{
    MeasureGuides(state, false);
}

void BM_GuideTimeTriggersOver200EntriesArmedAgainstPlainLoop(benchmark::State& state)
{
    MeasureGuides(state, true);
}

} // namespace

BENCHMARK(BM_GuideTimeTriggersOver200EntriesAgainstPlainLoop)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GuideTimeTriggersOver200EntriesArmedAgainstPlainLoop)->Unit(benchmark::kSecond)->Iterations(1);
