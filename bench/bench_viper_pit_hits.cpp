// The viper pit's pixel hit tests from the pictures' alpha copies against the
// same tests done the simple way: each picture's alpha bytes in a plain
// array, the point's pixel centre looked up in it where the picture lies
// and blended from its four nearest bytes as the drawing samples them. The
// two take turns batch by batch, each timed in the thread's CPU time, and
// must hit the same points. Beside them, the engine's own older test, which
// draws each picture into a small target and reads one pixel back (a GPU
// read-back: another job, kept to show what the copies save), on the same
// points in the same run, offscreen.
//
// The spouts lie where the test fixture's level puts them
// (tests/fixtures/viper_pit/visual_items.lua), as pictures with a clear
// middle. A mouse move while a part with a picture of its own for every
// spout is held tests the five spouts, as the pit does to show that
// picture; a press over twelve placed parts tests each of them, topmost
// first, before the one at the bottom takes it. Only those calls are timed.
// The copy runs report their time as a ratio of the read-back runs' and the
// read-backs they needed (none); the pairs against the plain arrays report
// "ratio", the copies' time over the arrays'.
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include "bench/interleaved.h"
#include "bench/offscreen_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QL50;
using namespace zandor_interactive;

namespace {

constexpr uint8_t kPartHitFlags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;
constexpr int kPlacedParts = 12;
const char* const kSpoutSets[] = {"rg_viper_pit_rg_rs2", "rg_viper_pit_rg_rs1", "rg_viper_pit_rg_ls1",
                                  "rg_viper_pit_rg_ls2", "rg_viper_pit_rg_ls3"};

// The fixture's picture regions by set name.
std::vector<std::pair<std::string, TRect>> FixtureRegions()
{
    std::ifstream in(std::string(VMR4_FIXTURES_DIR) + "/viper_pit/visual_items.lua");
    std::stringstream text;
    text << in.rdbuf();
    TScript script;
    script.DoLuaString(text.str().c_str());
    std::vector<std::pair<std::string, TRect>> regions;
    std::unique_ptr<TLuaTable> surface = script.GetGlobalTable("surface");
    std::unique_ptr<TLuaTable> items = surface ? surface->GetTable("surface_items") : nullptr;
    std::unique_ptr<TLuaTable> list = items ? items->GetTable("Items") : nullptr;
    for (size_t i = 1; list && i <= list->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> item = list->GetTableAt(double(i));
        std::unique_ptr<TLuaTable> region = item ? item->GetTable("hit_test_region") : nullptr;
        if (!region)
            continue;
        const int x = int(region->GetNumber("x", 0.0));
        const int y = int(region->GetNumber("y", 0.0));
        regions.emplace_back(
            item->GetString("name", str()).c_str(),
            TRect(x, y, x + int(region->GetNumber("width", 0.0)), y + int(region->GetNumber("height", 0.0))));
    }
    return regions;
}

TVec2 CentreOf(const TRect& rect)
{
    return TVec2(float(rect.left + rect.right) * 0.5f, float(rect.top + rect.bottom) * 0.5f);
}

// A picture's alpha as a plain array, and where its top left corner lies.
struct PlainPicture
{
    float left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;

    uint8_t At(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return alpha[size_t(y) * size_t(width) + size_t(x)];
    }

    // Whether the picture, drawn opaque, covers the point's pixel centre with
    // at least the alpha a hit needs (the images' threshold, 32, less one).
    bool Hit(const TPoint& point) const
    {
        const float x = float(point.x) + 0.5f - left, y = float(point.y) + 0.5f - top;
        if (x < 0 || y < 0 || x >= float(width) || y >= float(height))
            return false;
        const float fx = x - 0.5f, fy = y - 0.5f;
        const float x0 = std::floor(fx), y0 = std::floor(fy);
        const float ax = fx - x0, ay = fy - y0;
        const int ix = int(x0), iy = int(y0);
        const float upper = float(At(ix, iy)) * (1.0f - ax) + float(At(ix + 1, iy)) * ax;
        const float lower = float(At(ix, iy + 1)) * (1.0f - ax) + float(At(ix + 1, iy + 1)) * ax;
        return std::lround(upper * (1.0f - ay) + lower * ay) >= 31;
    }
};

template <class F> PlainPicture PlainOf(int width, int height, const TVec2& centre, F pixel)
{
    PlainPicture picture;
    picture.width = width;
    picture.height = height;
    picture.left = centre.x - float(width) * 0.5f;
    picture.top = centre.y - float(height) * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.alpha.push_back(uint8_t(pixel(x, y) >> 24));
    return picture;
}

struct Pit : QL50::bench::OffscreenBench
{
    std::vector<PlainPicture> plainSpouts;
    std::vector<PlainPicture> plainParts;
    std::vector<std::unique_ptr<VisualItem>> spouts;
    std::vector<std::unique_ptr<VisualItem>> parts;
    std::vector<TPoint> movePoints;
    std::vector<TPoint> pressPoints;

    Pit() : OffscreenBench("viper pit hits", true)
    {
        if (renderer == nullptr)
            return;
        // A spout: a ring, clear in its middle where the water runs.
        const auto spoutPixel = [](int x, int y) {
            const int dx = x - 30, dy = y - 30;
            return dx * dx + dy * dy < 100 ? 0u : 0xFF606060u;
        };
        std::shared_ptr<TTexture> spout = Picture("spout", 60, 60, spoutPixel);
        // A pipe part: a bar across its square, clear above and below.
        const auto partPixel = [](int, int y) { return y >= 14 && y < 26 ? 0xFF8080A0u : 0u; };
        std::shared_ptr<TTexture> part = Picture("part", 40, 40, partPixel);
        TRect bottomSpout;
        for (const auto& [name, rect] : FixtureRegions())
            for (const char* wanted : kSpoutSets)
                if (name == wanted) {
                    spouts.push_back(Item(name, spout, CentreOf(rect)));
                    plainSpouts.push_back(
                        PlainOf(60, 60, spouts.back()->GetImage()->GetPosition(), spoutPixel));
                    if (bottomSpout.IsEmpty())
                        bottomSpout = rect;
                }
        if (spouts.size() != std::size(kSpoutSets))
            return;
        // Twelve parts laid on the first spout, each a little lower than
        // the one before: a press on the last one's bar alone goes through
        // every other part first.
        const TVec2 on = CentreOf(bottomSpout);
        for (int i = 0; i < kPlacedParts; ++i) {
            parts.push_back(Item("part", part, TVec2(on.x, on.y - float(kPlacedParts - 1 - i) * 2.0f)));
            plainParts.push_back(PlainOf(40, 40, parts.back()->GetImage()->GetPosition(), partPixel));
        }
        // The pointer moved across every spout and its clear middle.
        for (const std::unique_ptr<VisualItem>& each : spouts) {
            const TVec2 centre = each->GetImage()->GetPosition();
            for (int dx = -36; dx <= 36; dx += 6)
                movePoints.emplace_back(int(centre.x) + dx, int(centre.y) + dx / 3);
        }
        // Presses on the lowest part's bar below the others, beside it and
        // in the clear.
        for (int dx = -18; dx <= 18; dx += 6)
            for (int dy : {0, 5, 12, 30})
                pressPoints.emplace_back(int(on.x) + dx, int(on.y) + dy);
    }

    ~Pit()
    {
        spouts.clear();
        parts.clear();
    }

    static std::unique_ptr<VisualItem> Item(const std::string& name, const std::shared_ptr<TTexture>& texture,
                                            const TVec2& centre)
    {
        auto item = std::make_unique<VisualItem>(name.c_str());
        Image placed(texture);
        placed.SetPosition(centre);
        item->SetImage(new Image(placed));
        // As item tables make them without a region: the pixels decide.
        item->SetHitRect(TRect());
        item->SetEnabled(false);
        return item;
    }
};

Pit& Screen()
{
    static Pit pit;
    return pit;
}

// The pictures hit along the walk, tested as the pit tests them: every
// spout at a move, the parts in their order at a press until one is hit.
int MoveHits(const Pit& pit)
{
    int hits = 0;
    for (const TPoint& point : pit.movePoints)
        for (const std::unique_ptr<VisualItem>& spout : pit.spouts)
            hits += spout->HitTest(point, kPartHitFlags) ? 1 : 0;
    return hits;
}

int PressHits(const Pit& pit)
{
    int hits = 0;
    for (const TPoint& point : pit.pressPoints)
        for (const std::unique_ptr<VisualItem>& part : pit.parts)
            if (part->HitTest(point, kPartHitFlags)) {
                ++hits;
                break;
            }
    return hits;
}

// The same walks over the plain arrays.
int PlainMoveHits(const Pit& pit)
{
    int hits = 0;
    for (const TPoint& point : pit.movePoints)
        for (const PlainPicture& spout : pit.plainSpouts)
            hits += spout.Hit(point) ? 1 : 0;
    return hits;
}

int PlainPressHits(const Pit& pit)
{
    int hits = 0;
    for (const TPoint& point : pit.pressPoints)
        for (const PlainPicture& part : pit.plainParts)
            if (part.Hit(point)) {
                ++hits;
                break;
            }
    return hits;
}

constexpr int kWalksPerBatch = 200;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{20};

// The copies' walk against the plain arrays' in turn; both must hit the
// same points.
void AgainstPlain(benchmark::State& state, int (*walk)(const Pit&), int (*plain)(const Pit&))
{
    const Pit& pit = Screen();
    if (pit.renderer == nullptr || pit.parts.empty()) {
        state.SkipWithError("no offscreen context or no fixture level");
        return;
    }
    Image::SetAlphaCopiesEnabled(true);
    const int hits = walk(pit); // the copies are taken at the first test
    if (plain(pit) != hits) {
        state.SkipWithError("the plain arrays hit other points than the copies");
        return;
    }
    const auto batch = [&](int (*each)(const Pit&)) {
        return ::bench::ThreadCpuSeconds([&] {
            for (int i = 0; i < kWalksPerBatch; ++i)
                benchmark::DoNotOptimize(each(pit));
        });
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleaved([&] { return batch(walk); }, [&] { return batch(plain); }, kRounds,
                                         kTimeLimit);
    result.Report(state);
    state.counters["hits"] = hits;
    state.counters["copies_us_per_walk"] = result.Quantile(result.side, 0.5) / kWalksPerBatch * 1e6;
    state.counters["plain_us_per_walk"] = result.Quantile(result.baseline, 0.5) / kWalksPerBatch * 1e6;
}

void BM_MoveHoldingPartAgainstPlainArrays(benchmark::State& state)
{
    AgainstPlain(state, MoveHits, PlainMoveHits);
}

void BM_PressOverPlacedPartsAgainstPlainArrays(benchmark::State& state)
{
    AgainstPlain(state, PressHits, PlainPressHits);
}

double g_moveReadBackNs = 0.0;
double g_pressReadBackNs = 0.0;
int g_moveHits = -1;
int g_pressHits = -1;

void Run(benchmark::State& state, int (*walk)(const Pit&), bool copies, double& baselineNs, int& expectedHits)
{
    const Pit& pit = Screen();
    if (pit.renderer == nullptr || pit.parts.empty()) {
        state.SkipWithError("no offscreen context or no fixture level");
        return;
    }
    Image::SetAlphaCopiesEnabled(copies);
    walk(pit); // the copies are taken at the first test
    const int readBacks = Image::GetReadBackCount();
    const auto start = std::chrono::steady_clock::now();
    int hits = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = walk(pit));
    const double ns =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                   .count()) /
        double(state.iterations());
    state.counters["read_backs"] = double(Image::GetReadBackCount() - readBacks) / double(state.iterations());
    state.counters["hits"] = hits;
    Image::SetAlphaCopiesEnabled(true);
    if (!copies) {
        baselineNs = ns;
        expectedHits = hits;
        return;
    }
    if (baselineNs > 0.0)
        state.counters["ratio"] = ns / baselineNs;
    if (expectedHits >= 0 && hits != expectedHits)
        state.SkipWithError("the copies hit other points than the read-backs");
}

void BM_MoveHoldingPartReadBackBaseline(benchmark::State& state)
{
    Run(state, MoveHits, false, g_moveReadBackNs, g_moveHits);
}

void BM_MoveHoldingPart(benchmark::State& state)
{
    Run(state, MoveHits, true, g_moveReadBackNs, g_moveHits);
}

void BM_PressOverPlacedPartsReadBackBaseline(benchmark::State& state)
{
    Run(state, PressHits, false, g_pressReadBackNs, g_pressHits);
}

void BM_PressOverPlacedParts(benchmark::State& state)
{
    Run(state, PressHits, true, g_pressReadBackNs, g_pressHits);
}

} // namespace

BENCHMARK(BM_MoveHoldingPartReadBackBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveHoldingPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressOverPlacedPartsReadBackBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressOverPlacedParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveHoldingPartAgainstPlainArrays)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PressOverPlacedPartsAgainstPlainArrays)->Unit(benchmark::kSecond)->Iterations(1);
