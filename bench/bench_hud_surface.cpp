// The sample HUD's update and draw per frame, with the jewel board's
// countdown running, against a plain visual-item surface loaded from the
// same description that shows the same picture: once the HUD has settled,
// the plain surface takes each set's state and each item's quads and texts
// from it, the buttons' looks as the buttons draw them and the looks the
// HUD composes itself, and its own animations are stopped. Both frames are
// checked to be the same, pixel for pixel, before timing. On an offscreen
// OpenGL context, the sides take turns batch by batch, timed in the
// process's CPU time (the driver's threads included) with the wall time
// beside it: "ratio" is the HUD's over the plain surface's, "wall_ratio"
// the same in wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 1.00 to 1.04 in CPU time
// (wall 0.99 to 1.04).
#include "game/hud/hud_surface.h"

#include "game/inventory/inventory_installer.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"
#include "game/surfaces/zd_text_graphic.h"

#include "bench/game_bench_world.h"
#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"
#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/renderer/draw_parameters.h"
#include "core/script/script.h"
#include "core/script/sprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
namespace game = zandor_interactive;

namespace {

struct HudScreen : QL50::bench::OffscreenBench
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
        // Until the buttons' fades have ended.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
            Frame(*hud);
        Mirror();
    }

    // The plain surface shows what the HUD shows, as it stands once the
    // HUD has settled: each set as the HUD has it, its items' quads and
    // texts copied, its own animations stopped (the plain surface would run
    // them from their start); each button's look as the button draws it, as
    // items; and the looks the HUD composes itself, as copies.
    void Mirror()
    {
        game::VisualItemManager& copies = *plain->GetItemManager();
        for (const auto& [name, set] : hud->GetItemManager()->GetSets()) {
            game::VisualItemSet* mirror = copies.GetSet(name, true);
            if (mirror == nullptr)
                mirror = copies.AddSet(new game::VisualItemSet(*set), nullptr);
            MirrorSet(*set, *mirror);
            mirror->SetEnabled(set->IsEnabled());
        }
        for (const game::ItemButtonContainer* buttons : {&hud->GetButtons(), &hud->GetCharacterButtons()})
            for (const std::shared_ptr<game::ItemButton>& button : buttons->GetButtons()) {
                if (button->GetVisibility() == game::ItemButton::kHidden)
                    continue;
                const int look = button->IsEnabled() ? button->GetState() : game::ItemButton::kLookDisabled;
                for (game::VisualItemSet* set : button->GetLook(look))
                    if (game::VisualItemSet* mirror = copies.GetSet(set->GetName(), true))
                        mirror->SetEnabled(true);
            }
    }

    static void Quad(const game::Image* from, game::Image* to)
    {
        if (from != nullptr && to != nullptr && from->GetSprite() && to->GetSprite())
            to->GetSprite()->GetParams() = from->GetSprite()->GetParams();
    }

    static void MirrorSet(const game::VisualItemSet& set, game::VisualItemSet& mirror)
    {
        mirror.StopAllAnimations();
        for (int kind = game::kAnimationFrames; kind <= game::kAnimationTexture; ++kind)
            mirror.RemoveAnimations(kind);
        mirror.SetCurrentIndex(set.GetCurrentIndex());
        for (uint32_t slot = 0; slot < set.GetSlotCount() && slot < mirror.GetSlotCount(); ++slot) {
            const game::VisualItem* item = set.GetItem(slot);
            game::VisualItem* copy = mirror.GetItem(slot);
            if (item == nullptr || copy == nullptr)
                continue;
            copy->SetVisible(item->IsVisible());
            Quad(item->GetUnderImage(), copy->GetUnderImage());
            Quad(item->GetImage(), copy->GetImage());
            Quad(item->GetOverImage(), copy->GetOverImage());
            if (item->GetTextGraphic() != nullptr && copy->GetTextGraphic() != nullptr) {
                copy->SetText(item->GetText());
                copy->GetTextGraphic()->SetColor(item->GetTextGraphic()->GetColor());
            }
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

    void Frame(game::VisualItemSurface& surface, bool clear = false)
    {
        renderer->BeginDraw();
        if (clear)
            context->GetDrawingDevice().Clear(host::gpu::kClearTarget, 0xFF808080u, 1.0f, 0);
        renderer->Begin2d();
        surface.Update();
        surface.DrawContent();
        renderer->End2d();
        renderer->EndDraw(true);
        context->ReadPixels(0, 0, 1, 1);
    }

    QL50::bench::GameBenchWorld world;
    std::shared_ptr<game::VisualItemSurface> plain;
    std::shared_ptr<game::HudSurface> hud;
};

HudScreen& Screen()
{
    static HudScreen screen;
    return screen;
}

constexpr int kFramesPerBatch = 50;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_HudAgainstPlainSurface(benchmark::State& state)
{
    HudScreen& screen = Screen();
    if (!screen.hud) {
        state.SkipWithError("no offscreen context");
        return;
    }
    // A frame of each over grey: the pixels where they differ.
    const auto pixels = [&](game::VisualItemSurface& surface) {
        screen.Frame(surface, true);
        return screen.context->ReadPixels(0, 0, screen.kWidth, screen.kHeight);
    };
    const std::vector<uint8_t> hud = pixels(*screen.hud);
    const std::vector<uint8_t> plain = pixels(*screen.plain);
    size_t differing = 0;
    for (size_t i = 0; i + 3 < hud.size() && i + 3 < plain.size(); i += 4)
        differing += hud[i] != plain[i] || hud[i + 1] != plain[i + 1] || hud[i + 2] != plain[i + 2];
    if (hud.size() != plain.size() || differing != 0) {
        state.SkipWithError("the plain surface does not show what the HUD shows");
        return;
    }
    const auto batch = [&](game::VisualItemSurface& surface) {
        return [&screen, &surface](::bench::BatchClock& clock) {
            clock.Time([&] {
                for (int i = 0; i < kFramesPerBatch; ++i)
                    screen.Frame(surface);
            });
        };
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(batch(*screen.hud), batch(*screen.plain), kRounds, kTimeLimit,
                                              &::bench::ProcessCpuNow);
    result.Report(state);
    state.counters["hud_us_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e6;
    state.counters["plain_us_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e6;
}

} // namespace

BENCHMARK(BM_HudAgainstPlainSurface)->Unit(benchmark::kSecond)->Iterations(1);
