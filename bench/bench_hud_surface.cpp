// The sample HUD's update and draw per frame, with the jewel board's
// countdown running, against a plain visual-item surface loaded from the
// same description that shows the same sets the HUD shows (its own and
// its buttons' looks), in the same run on an offscreen OpenGL context.
#include "game/hud/hud_surface.h"

#include "game/inventory/inventory_installer.h"

#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "bench/game_bench_world.h"
#include "bench/offscreen_bench.h"
#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace QL50;
namespace game = zandor_interactive;

namespace {

struct HudScreen : bench::OffscreenBench
{
    HudScreen() : OffscreenBench("hud surface", true)
    {
        if (renderer == nullptr)
            return;
        const bool opened = world.Open("hud_surface", [](const std::filesystem::path& assets) {
            std::filesystem::create_directory_symlink(VMR4_CONTENT_DIR, assets);
        });
        if (!opened)
            return;
        game::InstallGameInventory();

        // The plain surface first: the HUD's own animations, loaded last,
        // are the ones its handlers hear.
        plain = std::make_shared<game::VisualItemSurface>("hud/");
        Prepare(*plain);
        hud = std::make_shared<game::HudSurface>("hud/");
        Prepare(*hud);
        game::GetGameStateStore()->JbTimerValue->Get() = 180000;
        hud->OnTimerModeChanged(game::kTimerJewelBoard);
        hud->ResumeTimeCounter();
        // The plain surface shows what the HUD shows: its regions, hidden
        // looks and hidden counters stay out of both draws.
        for (int i = 0; i < 60; ++i)
            Frame(*hud);
        for (const auto& [name, set] : hud->GetItemManager()->GetSets())
            if (game::VisualItemSet* mirror = plain->GetItemManager()->GetSet(name, true))
                mirror->SetEnabled(set->IsEnabled());
        // The HUD's buttons draw their looks themselves; the plain surface
        // shows the same sets as items.
        for (const game::ItemButtonContainer* buttons : {&hud->GetButtons(), &hud->GetCharacterButtons()})
            for (const std::shared_ptr<game::ItemButton>& button : buttons->GetButtons()) {
                if (button->GetVisibility() == game::ItemButton::kHidden)
                    continue;
                for (int look : {game::ItemButton::kLookNormal, game::ItemButton::kLookSpare})
                    for (game::VisualItemSet* set : button->GetLook(look))
                        if (game::VisualItemSet* mirror =
                                plain->GetItemManager()->GetSet(set->GetName(), true))
                            mirror->SetEnabled(true);
            }
    }

    ~HudScreen()
    {
        hud.reset();
        plain.reset();
    }

    static void Prepare(game::VisualItemSurface& surface)
    {
        surface.SetName("hud");
        surface.SetRect(TRect(0, 0, 1024, 768));
        surface.Load();
        surface.ReloadTextures();
        surface.Activate();
    }

    void Frame(game::VisualItemSurface& surface)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        surface.Update();
        surface.DrawContent();
        renderer->End2d();
        renderer->EndDraw(true);
        context->ReadPixels(0, 0, 1, 1);
    }

    bench::GameBenchWorld world;
    std::shared_ptr<game::VisualItemSurface> plain;
    std::shared_ptr<game::HudSurface> hud;
};

HudScreen& Screen()
{
    static HudScreen screen;
    return screen;
}

// Frames of the surface, which the set-up made unless there is no context.
void Measure(benchmark::State& state, game::VisualItemSurface* surface)
{
    if (surface == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    for (auto _ : state)
        Screen().Frame(*surface);
}

void BM_PlainSurfaceOverTheHudsSetsBaseline(benchmark::State& state)
{
    Measure(state, Screen().plain.get());
}

void BM_HudWithCountdown(benchmark::State& state)
{
    Measure(state, Screen().hud.get());
}

} // namespace

BENCHMARK(BM_PlainSurfaceOverTheHudsSetsBaseline)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_HudWithCountdown)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_PlainSurfaceOverTheHudsSetsBaseline)->Unit(benchmark::kMicrosecond)->Iterations(1000);
