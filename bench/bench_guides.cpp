// The guides' per-frame step over 200 entries waiting on time, duration and
// relative-time triggers, against the sample HUD's own update in the same
// run (both without drawing).
#include "game/hud/guide_manager.h"
#include "game/hud/hud_surface.h"

#include "game/inventory/inventory_installer.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_surface.h"

#include "bench/game_bench_world.h"
#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

struct GuideScreen : bench::OffscreenBench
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

    bench::GameBenchWorld world;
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

void BM_HudUpdateBaseline(benchmark::State& state)
{
    if (!Screen().hud) {
        state.SkipWithError("no offscreen context");
        return;
    }
    for (auto _ : state)
        Screen().hud->Update();
}

// The per-frame step with the benchmark's list current; with "armed", every
// relative-time trigger's name has been triggered first, so that those wait
// on their deadlines too instead of for their names.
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
    for (auto _ : state)
        guides.CheckTimeTriggers();
}

void BM_GuideTimeTriggersOver200Entries(benchmark::State& state)
{
    MeasureGuides(state, false);
}

void BM_GuideTimeTriggersOver200EntriesArmed(benchmark::State& state)
{
    MeasureGuides(state, true);
}

} // namespace

BENCHMARK(BM_HudUpdateBaseline)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_GuideTimeTriggersOver200Entries)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_GuideTimeTriggersOver200EntriesArmed)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_HudUpdateBaseline)->Unit(benchmark::kMicrosecond)->Iterations(5000);
