// The HUD's hidden-object list (12 entries) and inventory bar (3 items with
// piece counters) drawn frame after frame, against drawing the same 12 list
// texts made and laid out anew every frame, in the same run on an offscreen
// OpenGL context with the sample content's fonts; and the list alone, which
// lays its texts out only when they change and draws them from their
// pictures, against the same baseline. The "GlyphPages" pair draws glyphs
// from glyph pages, as the program does, rather than span by span. The two
// "Floor" figures are frames of one and of fifteen plain pictures: what the
// device takes for drawing anything at all. Laying the texts out anew each
// frame is another job than the list's, which lays them out once: it shows
// what the list saves. The like-for-like ratio is the list alone against
// the same twelve texts laid out once, before the frames, and drawn each
// frame the simple way (BM_ListOnlyAgainstTextsLaidOutOnce), the two taking
// turns batch by batch, timed in the process's CPU time with the drawing
// driver's threads.
#include "game/hud/ho_container.h"
#include "game/hud/inventory_container_hud_drawer.h"

#include "game/inventory/inventory_entry.h"

#include "game/animation/animation_manager.h"
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/sequencer.h"

#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"
#include "core/platform/settings.h"
#include "core/text/vn_mini_vec_draw.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
namespace game = zandor_interactive;

namespace {

const char* const kNames[12] = {"list_cup",     "list_quill", "list_book", "list_candle",
                                "Lantern",      "Old map",    "Compass",   "Silver spoon",
                                "Pocket watch", "Feather",    "Inkwell",   "Brass key"};

struct Hud : QL50::bench::OffscreenBench
{
    Hud() : OffscreenBench("hud", true)
    {
        if (renderer == nullptr)
            return;
        // The content's fonts and font styles, found as the game finds them.
        char folder[] = "/tmp/bench_hud_content_XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            root = folder;
            std::filesystem::create_directory_symlink(VMR4_CONTENT_DIR, root + "/assets");
            previous = std::filesystem::current_path();
            std::filesystem::current_path(root);
            ClearFileIndex();
            SetSetting("programdir", (root + "/").c_str());
            BuildFileIndex();
        }
        game::CreateClockManager();
        game::CreateFontManager();
        game::CreateAnimationManager();
        game::KeyRecord keys[2];
        keys[0].time = 0;
        keys[1].time = 200;
        keys[1].name = "Invisible";
        shift = std::make_shared<game::KeyedAnimation>(keys, 2, 200, "InventoryItemsShift", nullptr, true,
                                                       game::CreateBasicSequencer(200, true, true));
        game::GetAnimationManager()->RegisterAnimation(shift);

        std::shared_ptr<TTexture> white = Picture("white", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        auto place = [&](const char* name, float x, float y, float scale) {
            auto* item = new game::VisualItem(name);
            game::Image picture(white);
            picture.SetPosition(TVec2(x, y));
            item->SetImage(new game::Image(picture));
            item->SetScale(TVec2(scale, scale));
            items.AddItem(item);
            return items.GetSet(name, false);
        };
        game::VisualItemSet* region = place("hud_rg_hocontainer", 512.0f, 700.0f, 1.0f);
        region->GetItem(0)->GetImage()->SetDisplayScale(TVec2(50.0f, 11.25f));
        list = std::make_shared<game::HoContainer>(region, [] { return nullptr; });
        for (int i = 0; i < 12; ++i) {
            game::HoContainer::Entry* entry = list->AddEntry(kNames[i]);
            entry->SetCount(unsigned(i % 3 + 1));
            entry->UpdateText();
        }
        std::vector<game::VisualItemSet*> slots;
        for (int i = 0; i < 3; ++i)
            slots.push_back(place(("hud_rg_caseslot" + std::to_string(i)).c_str(), 100.0f + 90.0f * float(i),
                                  700.0f, 1.0f));
        bar = std::make_shared<game::InventoryContainerHudDrawer>(slots);
        for (int i = 0; i < 3; ++i) {
            auto entry = std::make_shared<game::InventoryEntry>(kNames[i]);
            entry->SetRequiredCount(3);
            bar->OnEntryAdded(entry);
        }
    }
    ~Hud()
    {
        bar.reset();
        list.reset();
        shift.reset();
        game::DestroyAnimationManager();
        game::DestroyFontManager();
        game::DestroyClockManager();
        if (!root.empty()) {
            ClearFileIndex();
            std::filesystem::current_path(previous);
            std::filesystem::remove_all(root);
        }
    }

    template <class Draw> void Frame(Draw draw)
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        draw();
        renderer->End2d();
        renderer->EndDraw(true);
        context->ReadPixels(0, 0, 1, 1);
    }

    std::string root;
    std::filesystem::path previous;
    game::VisualItemManager items;
    std::shared_ptr<game::KeyedAnimation> shift;
    std::shared_ptr<game::HoContainer> list;
    std::shared_ptr<game::InventoryContainerHudDrawer> bar;
};

Hud& Screen()
{
    static Hud hud;
    return hud;
}

void BM_ListAndBar(benchmark::State& state)
{
    Hud& hud = Screen();
    if (hud.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    for (auto _ : state)
        hud.Frame([&] {
            hud.list->Draw();
            hud.bar->Update();
            hud.bar->Draw();
        });
}

// The list alone: the same twelve texts as the baseline, laid out once.
void BM_ListOnly(benchmark::State& state)
{
    Hud& hud = Screen();
    if (hud.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    for (auto _ : state)
        hud.Frame([&] { hud.list->Draw(); });
}

void BM_ListTextsLaidOutEveryFrameBaseline(benchmark::State& state)
{
    Hud& hud = Screen();
    if (hud.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    const TPoint cell = hud.list->GetCellSize();
    for (auto _ : state)
        hud.Frame([&] {
            for (unsigned i = 0; i < 12; ++i) {
                const game::HoContainer::Entry* shown = hud.list->GetEntry(i);
                game::ZdTextGraphic text(shown->GetText(), cell.x, cell.y, shown->GetFlags(),
                                         shown->GetFont(), shown->GetFontSize(), shown->GetColor());
                text.Draw(hud.list->GetEntryPoint(i), cell.y, 1.0f, 1.0f, nullptr);
            }
        });
}

constexpr int kFramesPerBatch = 50;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_ListOnlyAgainstTextsLaidOutOnce(benchmark::State& state)
{
    Hud& hud = Screen();
    if (hud.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    const TPoint cell = hud.list->GetCellSize();
    std::vector<std::unique_ptr<game::ZdTextGraphic>> texts;
    for (unsigned i = 0; i < 12; ++i) {
        const game::HoContainer::Entry* shown = hud.list->GetEntry(i);
        texts.push_back(std::make_unique<game::ZdTextGraphic>(shown->GetText(), cell.x, cell.y,
                                                              shown->GetFlags(), shown->GetFont(),
                                                              shown->GetFontSize(), shown->GetColor()));
    }
    const auto batch = [&](auto draw) {
        const double start = ::bench::ProcessCpuNow();
        for (int frame = 0; frame < kFramesPerBatch; ++frame)
            hud.Frame(draw);
        return ::bench::ProcessCpuNow() - start;
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleaved([&] { return batch([&] { hud.list->Draw(); }); },
                                         [&] {
                                             return batch([&] {
                                                 for (unsigned i = 0; i < 12; ++i)
                                                     texts[i]->Draw(hud.list->GetEntryPoint(i), cell.y, 1.0f,
                                                                    1.0f, nullptr);
                                             });
                                         },
                                         kRounds, kTimeLimit);
    result.Report(state);
    state.counters["list_us_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e6;
    state.counters["texts_us_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e6;
}

// The floor under the list and bar on this device: frames of one picture,
// and of fifteen pictures of text size, each its own texture as the texts'
// pictures are.
void DrawPictures(benchmark::State& state, int count)
{
    Hud& hud = Screen();
    if (hud.renderer == nullptr) {
        state.SkipWithError("no offscreen context");
        return;
    }
    std::vector<std::shared_ptr<TTexture>> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(
            hud.Picture("picture" + std::to_string(i), 100, 20, [](int, int) { return 0x80FFFFFFu; }));
    for (auto _ : state)
        hud.Frame([&] {
            for (size_t i = 0; i < pictures.size(); ++i)
                pictures[i]->Draw(TDrawParams(TVec2(100.0f, 100.0f + 30.0f * float(i)), 1.0f, 1.0f, 0));
        });
}

void BM_OnePictureFloor(benchmark::State& state)
{
    DrawPictures(state, 1);
}

void BM_FifteenPicturesFloor(benchmark::State& state)
{
    DrawPictures(state, 15);
}

std::shared_ptr<TTexture> MakeGlyphPage(int width, int height)
{
    return TTexture::Create(width, height, true, 2);
}

void BM_ListTextsLaidOutEveryFrameBaselineGlyphPages(benchmark::State& state)
{
    SetGlyphPageFactory(&MakeGlyphPage);
    BM_ListTextsLaidOutEveryFrameBaseline(state);
    SetGlyphPageFactory(nullptr);
}

void BM_ListAndBarGlyphPages(benchmark::State& state)
{
    SetGlyphPageFactory(&MakeGlyphPage);
    BM_ListAndBar(state);
    SetGlyphPageFactory(nullptr);
}

} // namespace

BENCHMARK(BM_ListOnlyAgainstTextsLaidOutOnce)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ListTextsLaidOutEveryFrameBaseline)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ListAndBar)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ListOnly)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ListTextsLaidOutEveryFrameBaselineGlyphPages)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ListAndBarGlyphPages)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_OnePictureFloor)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_FifteenPicturesFloor)->Unit(benchmark::kMicrosecond)->Iterations(1000);
