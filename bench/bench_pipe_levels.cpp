// The pipe puzzle's level generation, rules only, on the largest board (14 x
// 10, water in at the top of the top-left cell and out past the far corner,
// 140 decoys: every free cell) for 1,000 seeds, against the median frame
// (update and draw) of the same puzzle built and shown offscreen, measured in
// the same run. The ratios are reported as counters: the generation's median
// and slowest level over the median frame; each level counts with the
// fastest of three builds.
//
// What the ratio means: how many frames of the puzzle on screen one level's
// generation takes, that is whether making a level as the puzzle opens (or
// deals again) can hold a frame back. A frame is not the same work, and no
// baseline does the generation's work the simple way: what a level must be
// (one path of the water from the inlet to the outlet through pieces that
// the player can turn, every other cell a decoy that leads nowhere, as many
// dead ends as the rules allow) is the rules themselves, and any other way
// of meeting them is the same search written again.
#include "game/minigames_board/pipe_board.h"
#include "game/minigames_board/pipe_surface.h"

#include "bench/game_bench_world.h"
#include "bench/offscreen_bench.h"
#include "core/platform/mersenne_twister.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;
namespace game = zandor_interactive;

namespace {

constexpr int kSeeds = 1000;
constexpr int kWarmFrames = 30;
constexpr int kFrames = 120;
constexpr int kRepeats = 3;

const char* const kLargestLevel = R"(surface = { configuration_table = { pipes = {
  input_x = 0, input_y = 0, input_orientation = 0, output_x = 13, output_y = 10,
  difficulty = 140, start_x = 200, start_y = 150, grid_width = 14, grid_height = 10,
} } })";

game::PipeLevel LargestLevel()
{
    game::PipeLevel level;
    level.gridWidth = 14;
    level.gridHeight = 10;
    level.startX = 200;
    level.startY = 150;
    level.input = {0, 0};
    level.inputSide = game::PipeSide::Top;
    level.output = {13, 10};
    level.difficulty = 140;
    return level;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The built puzzle on an offscreen context, over a copy of the content
// with the tests' pipe fixture added.
struct PipeScreen : bench::OffscreenBench
{
    PipeScreen() : OffscreenBench("pipe levels", true)
    {
        if (renderer == nullptr)
            return;
        const bool opened = world.Open("pipe_levels", [](const std::filesystem::path& assets) {
            std::filesystem::copy(VMR4_CONTENT_DIR, assets, std::filesystem::copy_options::recursive);
            const std::filesystem::path fixtures =
                std::string(VMR4_CONTENT_DIR) + "/../tests/fixtures/minigames/pipes";
            std::filesystem::create_directories(assets / "minigames/pipes/images");
            std::filesystem::copy_file(fixtures / "visual_item_surface.lua",
                                       assets / "minigames/pipes/visual_item_surface.lua");
            std::filesystem::copy_file(assets / "minigames/jigsaw/images/palette.png",
                                       assets / "minigames/pipes/images/palette.png");
            std::ofstream(assets / "scripts/surfaces/pipe_surface.lua") << kLargestLevel;
        });
        if (!opened)
            return;
        pipes = std::make_shared<game::PipeSurface>("minigames/pipes/");
        pipes->SetName("mg_pipes");
        pipes->SetRect(TRect(0, 0, 1024, 768));
        pipes->Load();
        pipes->ReloadTextures();
        pipes->ResetStart();
    }

    ~PipeScreen() { pipes.reset(); }

    void Frame()
    {
        renderer->BeginDraw();
        renderer->Begin2d();
        pipes->Update();
        pipes->DrawContent();
        renderer->End2d();
        renderer->EndDraw(true);
        context->ReadPixels(0, 0, 1, 1);
    }

    bench::GameBenchWorld world;
    std::shared_ptr<game::PipeSurface> pipes;
};

void BM_PipeLevelsAgainstFramesOfTheBuiltPuzzle(benchmark::State& state)
{
    PipeScreen screen;
    if (!screen.pipes) {
        state.SkipWithError("no offscreen context");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        for (int i = 0; i < kWarmFrames; ++i)
            screen.Frame();
        std::vector<double> frames;
        for (int i = 0; i < kFrames; ++i) {
            const auto start = Clock::now();
            screen.Frame();
            frames.push_back(ms(Clock::now() - start));
        }
        MersenneTwister random;
        int next = 0;
        game::PipeBoard board(random, [&next] { return next++ % 4; });
        board.SetLevel(LargestLevel());
        // Each seed's level is built three times and its fastest build
        // counts: on a busy machine a single build may be preempted, which
        // says nothing about the work the level takes.
        std::vector<double> levels;
        size_t mostDeadEnds = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            double fastest = 0.0;
            for (int repeat = 0; repeat < kRepeats; ++repeat) {
                const auto start = Clock::now();
                random.Seed(uint32_t(seed));
                board.Clear();
                if (!board.GenerateLevel())
                    state.SkipWithError("a level found no path");
                board.CreatePathVisuals(nullptr);
                board.FillDecoys(nullptr);
                const double took = ms(Clock::now() - start);
                fastest = repeat == 0 ? took : std::min(fastest, took);
            }
            mostDeadEnds = std::max(mostDeadEnds, board.GetDeadEndCount());
            levels.push_back(fastest);
        }
        state.counters["most_dead_ends"] = double(mostDeadEnds);
        const double frame = Median(frames);
        state.counters["frame_median_ms"] = frame;
        state.counters["level_median_ms"] = Median(levels);
        state.counters["level_slowest_ms"] = *std::max_element(levels.begin(), levels.end());
        state.counters["median_ratio"] = Median(levels) / frame;
        state.counters["slowest_ratio"] = *std::max_element(levels.begin(), levels.end()) / frame;
    }
}

} // namespace

BENCHMARK(BM_PipeLevelsAgainstFramesOfTheBuiltPuzzle)->Unit(benchmark::kMillisecond)->Iterations(1);
