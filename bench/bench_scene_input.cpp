// A frame of the scene logic on a screen of 500 clickable items: the
// sequence's step, one press routed through every item of the open scene
// and a hover's enter and leave, against the update of the surface
// container that shows them, the two taking turns batch by batch, each
// timed in the thread's CPU time. The ratio is what the scene logic adds to
// a frame of its screen, in frames of the container's own update: not the
// same work, and no baseline does the same work the simple way, because the
// logic's work (each item's states and their rules, the scripts' hooks, the
// press offered to every item in turn) has no plainer form short of writing
// the scene logic again; the container's update is the frame's other fixed
// cost over the same items, so the ratio says how much of a frame the logic
// takes beside it.
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_window.h"

#include "game/core/clock_manager.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"

#include "bench/interleaved.h"
#include "bench/scene_bench_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace zandor_interactive;
using SurfacePtr = std::shared_ptr<BasicSurface>;

constexpr int kItems = 500;

std::string SetName(int index)
{
    return "room_pr_item" + std::to_string(index);
}

std::string MakeScript()
{
    std::string children;
    std::string items;
    for (int item = 0; item < kItems; ++item) {
        children += "'item_" + std::to_string(item) + "',";
        items += "{item = 'item_" + std::to_string(item) + "', states = {{state = 2000, sets = {{asset = '" +
                 SetName(item) + "', screen = 'room'}}}, {state = 2001}}},\n";
    }
    return "return {{LogicalItems = {\n{item = 'ui_menu', states = {{state = 3500}}},\n{item = 'room', items "
           "= {" +
           children + "}, states = {{state = 3500}}},\n" + items + "}}}\n";
}

struct Window : SceneWindow
{
    SurfaceContainer* GetSceneContainer() override { return &container; }
    SurfaceContainer container;
};

struct BenchWorld : bench::SceneBenchWorld
{
    Window window;
    std::shared_ptr<VisualItemSurface> room;
    std::unique_ptr<PuzzleLogicalSequence> sequence;
    VisualItemSet* pressed = nullptr;
    VisualItemSet* hovered = nullptr;

    BenchWorld() : SceneBenchWorld(MakeScript())
    {
        CreateClockManager();

        room = std::make_shared<VisualItemSurface>("bench/room/");
        room->SetName("room");
        room->SetContainerType(ContainerSlot::kMain);
        for (int item = 0; item < kItems; ++item) {
            auto* visual = new VisualItem(QL50::str(SetName(item).c_str()));
            room->GetItemManager()->AddItem(visual);
            visual->SetEnabled(true);
        }
        // A set no item owns: the press goes through every item and is not
        // taken.
        auto* nothing = new VisualItem("room_pr_nothing");
        room->GetItemManager()->AddItem(nothing);
        nothing->SetEnabled(true);
        window.container.AddSurface(room);
        window.container.ActivateSurfaceByType(ContainerSlot::kMain);

        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        sequence->LoadGlobalScript();
        // Started away from the window, which has no surfaces to precache;
        // then it hears the window as a started sequence does.
        sequence->Start();
        sequence->SetSceneWindow(&window);
        sequence->SubscribeToGameWindow();
        sequence->GetStore().SetSaveOnDestruction(false);
        sequence->SetCurrentScene("room");
        sequence->OnSurfaceLoaded(room);
        sequence->OnSurfaceShown(room);
        pressed = room->GetItemManager()->GetSet("room_pr_nothing", false);
        hovered = room->GetItemManager()->GetSet(QL50::str(SetName(kItems / 2).c_str()), false);
    }
    ~BenchWorld()
    {
        sequence.reset();
        window.container.Clear();
        room.reset();
        DestroyClockManager();
    }
};

constexpr int kFramesPerBatch = 200;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{20};

void BM_SceneLogicFrameAgainstContainerUpdate(benchmark::State& state)
{
    BenchWorld world;
    SurfaceContainer& container = world.window.container;
    const auto logic = [&] {
        return bench::ThreadCpuSeconds([&] {
            for (int frame = 0; frame < kFramesPerBatch; ++frame) {
                world.sequence->Update();
                FireParametric2<SurfacePtr, VisualItemSet*>(container.ItemHook0Event, world.room,
                                                            world.pressed);
                FireSimple(container.MouseUpEvent);
                FireParametric2<SurfacePtr, VisualItemSet*>(container.ItemHook2Event, world.room,
                                                            world.hovered);
                FireParametric2<SurfacePtr, VisualItemSet*>(container.ItemHook4Event, world.room,
                                                            world.hovered);
            }
        });
    };
    const auto update = [&] {
        return bench::ThreadCpuSeconds([&] {
            for (int frame = 0; frame < kFramesPerBatch; ++frame)
                container.Update();
        });
    };
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleaved(logic, update, kRounds, kTimeLimit);
    result.Report(state);
    state.counters["logic_us_per_frame"] = result.Quantile(result.side, 0.5) / kFramesPerBatch * 1e6;
    state.counters["container_us_per_frame"] = result.Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e6;
}
BENCHMARK(BM_SceneLogicFrameAgainstContainerUpdate)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
