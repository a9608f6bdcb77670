// The arrow puzzle's tiling of the full 10 x 9 board over 1,000 seeds,
// against a baseline that makes the same random draws and sorts the largest
// candidate list (161 pairs) once per level, with nothing else; and the
// refusal of an untileable board of as many cells.
#include "game/minigames_placement/arrow_model.h"

#include "core/platform/mersenne_twister.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using zandor_interactive::ArrowPuzzleModel;

constexpr uint32_t kSeeds = 1000;
constexpr int kLevels = 45;
constexpr size_t kMostPairs = 161;

void FillAll(ArrowPuzzleModel& model)
{
    for (int r = 0; r < ArrowPuzzleModel::kRows; ++r)
        for (int c = 0; c < ArrowPuzzleModel::kColumns; ++c)
            model.SetPresent(c, r, true);
}

void BM_TileFullBoard(benchmark::State& state)
{
    ArrowPuzzleModel model;
    FillAll(model);
    QL50::MersenneTwister random;
    for (auto _ : state) {
        for (uint32_t seed = 0; seed < kSeeds; ++seed) {
            random.Seed(seed);
            benchmark::DoNotOptimize(model.TileBoard(random));
        }
    }
}
BENCHMARK(BM_TileFullBoard)->Unit(benchmark::kMillisecond);

// The draws a search makes, level by level: one per pair of the free cells
// left (the board loses two cells a level), and one sort of 161 pairs.
void BM_BaselineDrawsAndSorts(benchmark::State& state)
{
    QL50::MersenneTwister random;
    std::vector<ArrowPuzzleModel::PairCandidate> pairs(kMostPairs);
    for (auto _ : state) {
        for (uint32_t seed = 0; seed < kSeeds; ++seed) {
            random.Seed(seed);
            for (int level = 0; level < kLevels; ++level) {
                const size_t draws = size_t(std::max(0, int(kMostPairs) - 4 * level));
                for (size_t i = 0; i < kMostPairs; ++i) {
                    const int priority = i < draws ? -1 + int(std::floor(3.0 * random.NextDouble53())) : 0;
                    pairs[i] = {int(i), int(i) + 1, priority + int((i * 7) % 10)};
                }
                std::sort(pairs.begin(), pairs.end(),
                          [](const auto& a, const auto& b) { return a.key < b.key; });
                benchmark::DoNotOptimize(pairs.data());
            }
        }
    }
}
BENCHMARK(BM_BaselineDrawsAndSorts)->Unit(benchmark::kMillisecond);

// 90 cells less one corner and the opposite corner of the same colour: even,
// but one colour short, so no tiling exists.
void BM_RefuseUntileableBoard(benchmark::State& state)
{
    ArrowPuzzleModel model;
    FillAll(model);
    model.SetPresent(0, 0, false);
    model.SetPresent(9, 8, false);
    model.SetPresent(9, 0, false);
    model.SetPresent(0, 8, false);
    model.SetPresent(1, 0, false);
    model.SetPresent(0, 1, false);
    QL50::MersenneTwister random;
    for (auto _ : state) {
        for (uint32_t seed = 0; seed < kSeeds; ++seed) {
            random.Seed(seed);
            benchmark::DoNotOptimize(model.TileBoard(random));
        }
    }
}
BENCHMARK(BM_RefuseUntileableBoard)->Unit(benchmark::kMillisecond);

} // namespace
