// A turn of the jewel board's rules on a 19 x 14 board of six plain kinds,
// every jewel queued: the swap test, one resolution's match loop, the fall
// and refill plans, and a move search on a board without a move. The
// baseline runs the same rules written plainly on a flat array of kinds in
// the same run. Both report to counting sinks that take the steps'
// arguments and allocate nothing; building the steps' Lua text is timed
// apart. Every loop resets the starting grid the same way. The two sides
// take turns in batches timed in the thread's CPU time, so that the time
// other programs take the core from the benchmark counts on neither side.
#include "bench/interleaved.h"
#include "game/jewel_board/board_rules.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The replaced delete frees what the replaced new took from malloc; inlined
// into the library's own code, the compiler sees only a free of a pointer
// from operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace zandor_interactive;

constexpr int kRows = 14;
constexpr int kColumns = 19;
constexpr int kCells = kRows * kColumns;
constexpr int kKinds = 6;
constexpr uint8_t kEmpty = 255;

// A board on which no swap makes a line.
uint8_t NoMoveKind(int r, int c)
{
    return uint8_t((r + 3 * c) % kKinds);
}

// The starting grid of a turn: the board without a move, with lines of
// three, four and five, a cross and an almost-line planted in it.
std::array<uint8_t, kCells> StartingKinds()
{
    std::array<uint8_t, kCells> kinds{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            kinds[size_t(r * kColumns + c)] = NoMoveKind(r, c);
    const auto set = [&](int r, int c, uint8_t k) { kinds[size_t(r * kColumns + c)] = k; };
    for (int c = 2; c < 5; ++c)
        set(3, c, 0);
    for (int c = 8; c < 12; ++c)
        set(6, c, 1);
    for (int r = 8; r < 13; ++r)
        set(r, 15, 2);
    for (int c = 4; c < 7; ++c)
        set(10, c, 3);
    for (int r = 9; r < 12; ++r)
        set(r, 5, 3);
    // (0, 0), (0, 1) and (1, 2): the swap of (0, 2) and (1, 2) makes a line.
    set(0, 0, 4);
    set(0, 1, 4);
    set(1, 2, 4);
    set(0, 2, 5);
    return kinds;
}

// Counts what the rules report and sums the arguments, so nothing is
// optimised away and nothing is allocated.
class CountingSink : public BoardStepSink
{
public:
    void OnFall(const CellPos& from, const CellPos& to, bool first) override
    {
        ++falls;
        sum += uint64_t(from.x * 31 + from.y + to.x * 7 + to.y) + (first ? 1 : 0);
    }
    void OnNewJewel(const CellPos& cell, uint32_t delay, bool first) override
    {
        ++newJewels;
        sum += uint64_t(cell.x * 31 + cell.y) + delay + (first ? 1 : 0);
    }
    void OnExplode(int32_t row, int32_t column)
    {
        ++explosions;
        sum += uint64_t(row * 31 + column);
    }
    uint64_t falls = 0, newJewels = 0, explosions = 0, sum = 0;
};

// The board's own records, jewels without pictures, over the rules.
class RulesBoard
{
public:
    explicit RulesBoard(const std::array<uint8_t, kCells>& kinds) : m_kinds(kinds), m_rules(m_grid, m_types)
    {
        for (int k = 0; k < kKinds; ++k) {
            auto type = std::make_unique<JewelType>();
            type->specialPower = SpecialPower::kPlain;
            m_types.push_back(std::move(type));
        }
        m_grid.resize(kRows);
        for (int r = 0; r < kRows; ++r) {
            m_grid[size_t(r)].resize(kColumns);
            for (int c = 0; c < kColumns; ++c) {
                BoardCell& cell = m_grid[size_t(r)][size_t(c)];
                cell.x = uint32_t(r);
                cell.y = uint32_t(c);
                m_jewels.push_back(std::make_unique<GameSet>(nullptr, 0, nullptr));
            }
        }
        m_rules.CollectPlainTypes();
        m_moved.reserve(kCells);
        m_rules.explosionList.reserve(kCells);
        Reset();
    }

    ~RulesBoard()
    {
        // The jewels belong to the pool, not to the cells.
        for (BoardRow& row : m_grid)
            for (BoardCell& cell : row)
                (void)cell.jewel.release();
    }

    void Reset()
    {
        for (int i = 0; i < kCells; ++i) {
            BoardCell& cell = m_grid[size_t(i / kColumns)][size_t(i % kColumns)];
            (void)cell.jewel.release();
            cell.kind = CellKind::kPlayable;
            GameSet* jewel = m_jewels[size_t(i)].get();
            jewel->typeIndex = m_kinds[size_t(i)];
            jewel->motion = GameSet::kIdle;
            jewel->x = i / kColumns;
            jewel->y = i % kColumns;
            cell.jewel.reset(jewel);
        }
    }

    SwapVerdict TestSwap(const CellPos& a, const CellPos& b) { return m_rules.TestSwap(false, a, b, 0); }

    // Every jewel queued, the best line resolved until none is left.
    void ResolveMatches(CountingSink& sink)
    {
        m_moved.clear();
        for (BoardRow& row : m_grid)
            for (BoardCell& cell : row)
                if (cell.jewel)
                    m_moved.push_back(cell.jewel.get());
        for (;;) {
            m_rules.explosionList.clear();
            if (!m_rules.FindBestMatch(m_moved))
                break;
            for (const CellPos& at : m_rules.explosionList) {
                BoardCell& cell = m_grid[size_t(at.x)][size_t(at.y)];
                GameSet* gone = cell.jewel.release();
                if (gone == nullptr)
                    continue;
                for (size_t i = 0; i < m_moved.size(); ++i)
                    if (m_moved[i] == gone) {
                        m_moved[i] = m_moved.back();
                        m_moved.pop_back();
                        break;
                    }
                sink.OnExplode(at.x, at.y);
            }
        }
    }

    void PlanFallsAndRefill(CountingSink& sink)
    {
        m_rules.PlanFalls(false, &sink);
        for (uint32_t c = kColumns; c-- > 0;)
            m_rules.PlanColumnFill(c, false, sink);
    }

    bool FindMove() { return m_rules.FindMoveInOrder(0, 0).IsFound(); }

private:
    std::array<uint8_t, kCells> m_kinds;
    BoardGrid m_grid;
    std::vector<std::unique_ptr<JewelType>> m_types;
    std::vector<std::unique_ptr<GameSet>> m_jewels;
    std::vector<GameSet*> m_moved;
    BoardRules m_rules;
};

// The same rules on a flat array of kinds.
class FlatBoard
{
public:
    explicit FlatBoard(const std::array<uint8_t, kCells>& kinds) : m_start(kinds)
    {
        m_queued.reserve(kCells);
        Reset();
    }

    void Reset()
    {
        m_kinds = m_start;
        m_blocked.fill(0);
    }

    uint8_t At(int r, int c) const { return m_kinds[size_t(r * kColumns + c)]; }
    uint8_t& At(int r, int c) { return m_kinds[size_t(r * kColumns + c)]; }

    int RunH(int r, int c, int& first) const
    {
        const uint8_t k = At(r, c);
        int a = c, b = c;
        while (a > 0 && At(r, a - 1) == k)
            --a;
        while (b + 1 < kColumns && At(r, b + 1) == k)
            ++b;
        first = a;
        return b - a + 1;
    }
    int RunV(int r, int c, int& first) const
    {
        const uint8_t k = At(r, c);
        int a = r, b = r;
        while (a > 0 && At(a - 1, c) == k)
            --a;
        while (b + 1 < kRows && At(b + 1, c) == k)
            ++b;
        first = a;
        return b - a + 1;
    }
    bool LineAt(int r, int c) const
    {
        if (At(r, c) == kEmpty)
            return false;
        int first = 0;
        return RunH(r, c, first) >= 3 || RunV(r, c, first) >= 3;
    }

    bool TestSwap(const CellPos& a, const CellPos& b)
    {
        std::swap(At(a.x, a.y), At(b.x, b.y));
        const bool line = LineAt(a.x, a.y) || LineAt(b.x, b.y);
        std::swap(At(a.x, a.y), At(b.x, b.y));
        return line;
    }

    void ResolveMatches(CountingSink& sink)
    {
        m_queued.clear();
        for (int i = 0; i < kCells; ++i)
            if (m_kinds[size_t(i)] != kEmpty)
                m_queued.push_back(int16_t(i));
        for (;;) {
            int best = -1, bestCount = 0;
            for (int16_t i : m_queued) {
                const int r = i / kColumns, c = i % kColumns;
                if (At(r, c) == kEmpty)
                    continue;
                int first = 0;
                const int h = RunH(r, c, first), v = RunV(r, c, first);
                const int count = (h >= 3 ? h : 0) + (v >= 3 ? v : 0) - (h >= 3 && v >= 3 ? 1 : 0);
                if (count > bestCount) {
                    bestCount = count;
                    best = i;
                }
            }
            if (best < 0)
                break;
            const int r = best / kColumns, c = best % kColumns;
            int h0 = 0, v0 = 0;
            const int h = RunH(r, c, h0), v = RunV(r, c, v0);
            const auto clear = [&](int rr, int cc) {
                if (At(rr, cc) == kEmpty)
                    return;
                At(rr, cc) = kEmpty;
                const int16_t index = int16_t(rr * kColumns + cc);
                for (size_t q = 0; q < m_queued.size(); ++q)
                    if (m_queued[q] == index) {
                        m_queued[q] = m_queued.back();
                        m_queued.pop_back();
                        break;
                    }
                sink.OnExplode(rr, cc);
            };
            if (h >= 3)
                for (int cc = h0; cc < h0 + h; ++cc)
                    clear(r, cc);
            if (v >= 3)
                for (int rr = v0; rr < v0 + v; ++rr)
                    clear(rr, c);
        }
    }

    void PlanFallsAndRefill(CountingSink& sink)
    {
        for (int c = kColumns - 1; c >= 0; --c) {
            bool fell = false;
            for (int r = kRows - 1; r >= 0; --r) {
                if (At(r, c) != kEmpty)
                    continue;
                for (int up = r - 1; up >= 0; --up)
                    if (At(up, c) != kEmpty) {
                        At(r, c) = At(up, c);
                        At(up, c) = kEmpty;
                        sink.OnFall(CellPos{up, c}, CellPos{r, c}, !fell);
                        fell = true;
                        break;
                    }
            }
        }
        for (int c = kColumns - 1; c >= 0; --c) {
            uint32_t delay = 20;
            bool first = true;
            for (int r = 0; r < kRows && At(r, c) == kEmpty && !m_blocked[size_t(r * kColumns + c)]; ++r) {
                delay += 40;
                m_blocked[size_t(r * kColumns + c)] = 1;
                sink.OnNewJewel(CellPos{r, c}, delay, first);
                first = false;
            }
        }
    }

    bool FindMove()
    {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const CellPos here{r, c};
                const CellPos around[] = {{r, c + 1}, {r + 1, c}, {r, c - 1}, {r - 1, c}};
                for (const CellPos& other : around)
                    if (other.x >= 0 && other.x < kRows && other.y >= 0 && other.y < kColumns &&
                        TestSwap(here, other))
                        return true;
            }
        return false;
    }

private:
    std::array<uint8_t, kCells> m_start;
    std::array<uint8_t, kCells> m_kinds{};
    std::array<uint8_t, kCells> m_blocked{};
    std::vector<int16_t> m_queued;
};

std::array<uint8_t, kCells> NoMoveKinds()
{
    std::array<uint8_t, kCells> kinds{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            kinds[size_t(r * kColumns + c)] = NoMoveKind(r, c);
    return kinds;
}

const CellPos kSwapA{0, 2};
const CellPos kSwapB{1, 2};

// Every neighbouring pair of cells once, so that the swap tests' inputs
// change from call to call as a player's do and no compiler can lift the
// work out of the loop.
std::vector<std::pair<CellPos, CellPos>> AllSwaps()
{
    std::vector<std::pair<CellPos, CellPos>> swaps;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            if (c + 1 < kColumns)
                swaps.push_back({CellPos{r, c}, CellPos{r, c + 1}});
            if (r + 1 < kRows)
                swaps.push_back({CellPos{r, c}, CellPos{r + 1, c}});
        }
    return swaps;
}

enum class Part
{
    kTurn,
    kSwapTest,
    kMatchLoop,
    kFallAndRefill,
    kMoveSearch
};

// One side of a comparison: a board and what it has reported.
template <class Board> class Side
{
public:
    explicit Side(Part part)
        : m_part(part), m_board(part == Part::kMoveSearch ? NoMoveKinds() : StartingKinds()),
          m_still(NoMoveKinds()), m_swaps(AllSwaps())
    {
        // One turn to grow the lists, then none may allocate.
        m_board.ResolveMatches(m_sink);
        m_board.Reset();
        m_sink = CountingSink();
    }

    // CPU seconds that `runs` runs of the part take; negative when the rules
    // answered what they must not.
    double Batch(int runs)
    {
        double seconds = 0;
        const double start = bench::ThreadCpuNow();
        for (int i = 0; i < runs; ++i) {
            switch (m_part) {
            case Part::kTurn:
                m_board.Reset();
                if (!Allowed(m_board.TestSwap(kSwapA, kSwapB)))
                    return -1;
                m_board.ResolveMatches(m_sink);
                m_board.PlanFallsAndRefill(m_sink);
                if (m_still.FindMove())
                    return -1;
                break;
            case Part::kSwapTest: {
                const auto& swap = m_swaps[m_next++ % m_swaps.size()];
                benchmark::DoNotOptimize(m_board.TestSwap(swap.first, swap.second));
                break;
            }
            case Part::kMatchLoop:
                m_board.Reset();
                m_board.ResolveMatches(m_sink);
                break;
            case Part::kFallAndRefill: {
                m_board.Reset();
                m_board.ResolveMatches(m_sink);
                const double plan = bench::ThreadCpuNow();
                m_board.PlanFallsAndRefill(m_sink);
                seconds += bench::ThreadCpuNow() - plan;
                break;
            }
            case Part::kMoveSearch:
                benchmark::DoNotOptimize(m_board.FindMove());
                break;
            }
        }
        benchmark::DoNotOptimize(m_sink.sum);
        if (m_part != Part::kFallAndRefill)
            seconds = bench::ThreadCpuNow() - start;
        return seconds;
    }

    const CountingSink& Sink() const { return m_sink; }

private:
    static bool Allowed(SwapVerdict v) { return v == SwapVerdict::kAllowed; }
    static bool Allowed(bool line) { return line; }

    Part m_part;
    Board m_board;
    Board m_still;
    std::vector<std::pair<CellPos, CellPos>> m_swaps;
    std::size_t m_next = 0;
    CountingSink m_sink;
};

// The board's rules against the flat baseline on one part, round by round:
// the counter "ratio" is the rules' time over the baseline's (median, with
// quartiles), and the rules side's steps and allocations per run are
// reported beside it.
void RunPart(benchmark::State& state, Part part)
{
    Side<RulesBoard> rules(part);
    Side<FlatBoard> flat(part);
    // Batches of about two milliseconds of the rules' side.
    int runs = 1;
    while (runs < (1 << 24) && rules.Batch(runs) < 0.002)
        runs *= 2;
    const uint64_t before = g_allocations.load();
    long rulesRuns = 0;
    for (auto _ : state) {
        const bench::Interleaved result = bench::RunInterleaved(
            [&] {
                rulesRuns += runs;
                return rules.Batch(runs);
            },
            [&] { return flat.Batch(runs); }, 40, std::chrono::seconds(10));
        if (result.ratios.size() < 3) {
            state.SkipWithError("a side answered what its board does not allow");
            return;
        }
        result.Report(state);
        state.SetIterationTime(result.side[result.side.size() / 2] / double(runs));
    }
    const double perRun = rulesRuns > 0 ? 1.0 / double(rulesRuns) : 0;
    state.counters["explosions"] = double(rules.Sink().explosions) * perRun;
    state.counters["falls"] = double(rules.Sink().falls) * perRun;
    state.counters["new_jewels"] = double(rules.Sink().newJewels) * perRun;
    // The baseline allocates nothing either, so the count is the rules'.
    state.counters["allocs_per_run"] = double(g_allocations.load() - before) * perRun;
}

void BM_Turn_BoardRulesAgainstFlat(benchmark::State& state)
{
    RunPart(state, Part::kTurn);
}
void BM_SwapTest_BoardRulesAgainstFlat(benchmark::State& state)
{
    RunPart(state, Part::kSwapTest);
}
void BM_MatchLoop_BoardRulesAgainstFlat(benchmark::State& state)
{
    RunPart(state, Part::kMatchLoop);
}
void BM_FallAndRefill_BoardRulesAgainstFlat(benchmark::State& state)
{
    RunPart(state, Part::kFallAndRefill);
}
void BM_MoveSearch_BoardRulesAgainstFlat(benchmark::State& state)
{
    RunPart(state, Part::kMoveSearch);
}
BENCHMARK(BM_Turn_BoardRulesAgainstFlat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwapTest_BoardRulesAgainstFlat)->UseManualTime()->Iterations(1)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MatchLoop_BoardRulesAgainstFlat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallAndRefill_BoardRulesAgainstFlat)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveSearch_BoardRulesAgainstFlat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The Lua text the board queues for a refill's jewels, built apart from the
// plans: one line per new jewel of a turn.
void BM_RefillText(benchmark::State& state)
{
    RulesBoard board(StartingKinds());
    CountingSink sink;
    board.ResolveMatches(sink);
    board.PlanFallsAndRefill(sink);
    const int jewels = int(sink.newJewels);
    char text[64];
    for (auto _ : state)
        for (int i = 0; i < jewels; ++i) {
            std::snprintf(text, sizeof text,
                          i % kRows == 0 ? "AddSingleJewel(%i,%i,true)" : "AddSingleJewel(%i,%i,false)",
                          i % kRows, i / kRows);
            benchmark::DoNotOptimize(text);
        }
    state.counters["lines"] = jewels;
}
BENCHMARK(BM_RefillText);

} // namespace
