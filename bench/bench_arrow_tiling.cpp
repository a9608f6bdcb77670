// The arrow puzzle's tiling of the full 10 x 9 board over 1,000 seeds, and
// its refusal of an untileable board of as many cells, each against the same
// rule written plainly: the same draws, keys and stable sort level by level,
// and for each pair tried a maximum matching of the cells left made afresh,
// where the puzzle mends the one matching it keeps. Both sides cut every
// seed's board into the same dominoes (checked before timing). The sides
// take turns batch by batch, timed in the thread's CPU time with the wall
// time beside it: "ratio" is the puzzle's over the plain rule's,
// "wall_ratio" the same in wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: tiling 0.97 to 1.04 in
// CPU time (wall 0.95 to 1.04), refusal 1.92 to 2.02 (wall 1.91 to 2.27):
// the plain refusal stops at the first cell it cannot match.
#include "game/minigames_common/placement_kit.h"
#include "game/minigames_placement/arrow_model.h"

#include "core/platform/mersenne_twister.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using zandor_interactive::ArrowPuzzleModel;
using zandor_interactive::RandomBelow;

constexpr uint32_t kSeeds = 1000;
constexpr int kColumns = ArrowPuzzleModel::kColumns;
constexpr int kRows = ArrowPuzzleModel::kRows;
constexpr int kCells = ArrowPuzzleModel::kCellCount;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{20};

using Present = std::array<bool, kCells>;

// The tiling rule as a plain program writes it.
class PlainTiler
{
public:
    explicit PlainTiler(const Present& present) : m_present(present) {}

    // False, with nothing cut, when the present cells admit no tiling.
    bool Tile(QL50::MersenneTwister& random)
    {
        tiling.fill(0);
        if (!Coverable())
            return false;
        std::vector<ArrowPuzzleModel::PairCandidate> candidates;
        for (uint32_t depth = 1;; ++depth) {
            candidates.clear();
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c + 1 < kColumns; ++c)
                    if (Free(c, r) && Free(c + 1, r))
                        candidates.push_back({Index(c, r), Index(c + 1, r), -1 + RandomBelow(random, 3)});
            for (int r = 0; r + 1 < kRows; ++r)
                for (int c = 0; c < kColumns; ++c)
                    if (Free(c, r) && Free(c, r + 1))
                        candidates.push_back({Index(c, r), Index(c, r + 1), -1 + RandomBelow(random, 3)});
            if (candidates.empty())
                return true;
            for (ArrowPuzzleModel::PairCandidate& pair : candidates)
                pair.key += FreeNeighbours(pair);
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; });
            bool taken = false;
            for (const ArrowPuzzleModel::PairCandidate& pair : candidates) {
                tiling[size_t(pair.first)] = tiling[size_t(pair.second)] = depth;
                if (Coverable()) {
                    taken = true;
                    break;
                }
                tiling[size_t(pair.first)] = tiling[size_t(pair.second)] = 0;
            }
            if (!taken) {
                tiling.fill(0);
                return false;
            }
        }
    }

    std::array<uint32_t, kCells> tiling{};

private:
    static int Index(int c, int r) { return r * kColumns + c; }
    bool Free(int c, int r) const
    {
        return c >= 0 && c < kColumns && r >= 0 && r < kRows && m_present[size_t(Index(c, r))] &&
               tiling[size_t(Index(c, r))] == 0;
    }

    // The free cells of the ring around the pair.
    int FreeNeighbours(const ArrowPuzzleModel::PairCandidate& pair) const
    {
        const int c = pair.first % kColumns;
        const int r = pair.first / kColumns;
        static const int kAcross[10][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {1, -1},
                                           {2, -1},  {2, 0},  {2, 1},  {0, 1},  {1, 1}};
        static const int kAlong[10][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},
                                          {-1, 1},  {1, 1},  {-1, 2}, {0, 2},  {1, 2}};
        const int(*box)[2] = pair.second == pair.first + 1 ? kAcross : kAlong;
        int count = 0;
        for (int i = 0; i < 10; ++i)
            count += Free(c + box[i][0], r + box[i][1]) ? 1 : 0;
        return count;
    }

    // Whether a maximum matching of the free cells covers them all.
    bool Coverable()
    {
        m_mate.fill(-1);
        for (int cell = 0; cell < kCells; ++cell) {
            const int c = cell % kColumns;
            const int r = cell / kColumns;
            if ((c + r) % 2 != 0 || !Free(c, r))
                continue;
            m_seen.fill(false);
            if (!Augment(cell))
                return false;
        }
        for (int cell = 0; cell < kCells; ++cell)
            if (Free(cell % kColumns, cell / kColumns) && m_mate[size_t(cell)] < 0)
                return false;
        return true;
    }

    bool Augment(int cell)
    {
        static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : kSteps) {
            const int nc = cell % kColumns + step[0];
            const int nr = cell / kColumns + step[1];
            if (!Free(nc, nr) || m_seen[size_t(Index(nc, nr))])
                continue;
            const int next = Index(nc, nr);
            m_seen[size_t(next)] = true;
            if (m_mate[size_t(next)] < 0 || Augment(m_mate[size_t(next)])) {
                m_mate[size_t(next)] = cell;
                m_mate[size_t(cell)] = next;
                return true;
            }
        }
        return false;
    }

    Present m_present;
    std::array<int, kCells> m_mate{};
    std::array<bool, kCells> m_seen{};
};

Present FullBoard()
{
    Present present;
    present.fill(true);
    return present;
}

// 90 cells less one corner and the opposite corner of the same colour, and
// four more: even, but one colour short, so no tiling exists.
Present UntileableBoard()
{
    Present present = FullBoard();
    for (const auto& [c, r] : {std::pair{0, 0}, {9, 8}, {9, 0}, {0, 8}, {1, 0}, {0, 1}})
        present[size_t(r * kColumns + c)] = false;
    return present;
}

void Compare(benchmark::State& state, const Present& present)
{
    ArrowPuzzleModel model;
    for (int cell = 0; cell < kCells; ++cell)
        model.SetPresent(cell % kColumns, cell / kColumns, present[size_t(cell)]);
    PlainTiler plain(present);
    QL50::MersenneTwister random;
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        random.Seed(seed);
        const bool tiled = model.TileBoard(random);
        random.Seed(seed);
        bool same = plain.Tile(random) == tiled;
        for (int cell = 0; cell < kCells && same; ++cell)
            same = model.GetTilingId(cell % kColumns, cell / kColumns) == plain.tiling[size_t(cell)];
        if (!same) {
            state.SkipWithError("the plain rule cut the board otherwise");
            return;
        }
    }
    const auto batch = [&](auto&& tile) {
        return [&random, tile](bench::BatchClock& clock) {
            clock.Time([&] {
                for (uint32_t seed = 0; seed < kSeeds; ++seed) {
                    random.Seed(seed);
                    benchmark::DoNotOptimize(tile());
                }
            });
        };
    };
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(batch([&] { return model.TileBoard(random); }),
                                            batch([&] { return plain.Tile(random); }), kRounds, kTimeLimit);
    result.Report(state);
    state.counters["puzzle_ms_per_1000_seeds"] = result.Quantile(result.side, 0.5) * 1e3;
    state.counters["plain_ms_per_1000_seeds"] = result.Quantile(result.baseline, 0.5) * 1e3;
}

void BM_TileFullBoardAgainstPlainRule(benchmark::State& state)
{
    Compare(state, FullBoard());
}
BENCHMARK(BM_TileFullBoardAgainstPlainRule)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RefuseUntileableBoardAgainstPlainRule(benchmark::State& state)
{
    Compare(state, UntileableBoard());
}
BENCHMARK(BM_RefuseUntileableBoardAgainstPlainRule)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
