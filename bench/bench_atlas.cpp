// Packing 500 images of mixed sizes into atlas pages, the way the run-time
// atlas pages them (page sized from the area, grown a semitone at a time,
// a binary tree per page, quarter turns allowed), against a plain shelf
// packer over 2048 × 2048 pages as the baseline of the same run, the two
// taking turns round by round. Both write down where each image goes and
// report their page fill: the area of the placed images over the area of
// the pages.

#include "core/renderer/atlas_pack_node.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_atlas_data.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace QL50;

constexpr int kImages = 500;
constexpr int kPageSide = 2048;

struct Size
{
    int width;
    int height;
};

// Sprites, icons, a few long strips and some large backgrounds.
const std::vector<Size>& MixedSizes()
{
    static const std::vector<Size> sizes = [] {
        std::mt19937 random(20261213);
        std::vector<Size> out;
        for (int i = 0; i < kImages; ++i) {
            const int kind = int(random() % 10);
            if (kind < 6)
                out.push_back({8 + int(random() % 57), 8 + int(random() % 57)});
            else if (kind < 8)
                out.push_back({64 + int(random() % 193), 64 + int(random() % 193)});
            else if (kind < 9)
                out.push_back({4 + int(random() % 12), 100 + int(random() % 400)});
            else
                out.push_back({200 + int(random() % 300), 150 + int(random() % 250)});
        }
        return out;
    }();
    return sizes;
}

uint64_t TotalArea()
{
    uint64_t area = 0;
    for (const Size& size : MixedSizes())
        area += uint64_t(size.width) * uint64_t(size.height);
    return area;
}

// The atlas's paging: pages until every image is placed; the page area.
uint64_t PackLikeTheAtlas()
{
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> left;
    for (const Size& size : MixedSizes()) {
        owned.push_back(std::make_unique<TImageInfo>(size.width, size.height, false));
        left.push_back(owned.back().get());
    }
    uint64_t pageArea = 0;
    while (!left.empty()) {
        uint64_t area = 0;
        uint32_t longest = 0;
        for (const TImageInfo* image : left) {
            area += uint64_t(image->rect.Width()) * uint64_t(image->rect.Height());
            longest = std::max({longest, uint32_t(image->rect.Width()), uint32_t(image->rect.Height())});
        }
        int width = 0;
        int height = 0;
        TTextureAtlasData::ComputePageSize(area, longest, &width, &height);
        const int placed = TTextureAtlasData::PackPage(left, &width, &height, nullptr);
        if (placed <= 0)
            break;
        pageArea += uint64_t(width) * uint64_t(height);
        left.erase(left.begin(), left.begin() + placed);
    }
    return pageArea;
}

// Where the shelves put an image: its page and its top left corner there.
struct Placement
{
    int page = -1;
    int x = 0;
    int y = 0;
};

// Rows of images, tallest first, with the same one-pixel gaps, on
// 2048 × 2048 pages; the last page counts only as high as it is filled.
// Every image's place is written down, as the atlas writes its rectangles.
uint64_t PackOnShelves(std::vector<Placement>* placements)
{
    const std::vector<Size>& sizes = MixedSizes();
    std::vector<int> order(sizes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&sizes](int a, int b) { return sizes[size_t(a)].height > sizes[size_t(b)].height; });
    placements->assign(sizes.size(), Placement());
    uint64_t pageArea = 0;
    int page = 0;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const int index : order) {
        const Size& size = sizes[size_t(index)];
        if (x + size.width > kPageSide) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        if (y + size.height > kPageSide) {
            pageArea += uint64_t(kPageSide) * kPageSide;
            ++page;
            x = y = rowHeight = 0;
        }
        (*placements)[size_t(index)] = {page, x, y};
        x += size.width + 1;
        rowHeight = std::max(rowHeight, size.height);
    }
    pageArea += uint64_t(kPageSide) * uint64_t(y + rowHeight);
    return pageArea;
}

// The two packers take turns round by round, each round a batch of packs of
// each, timed in the thread's CPU time; the ratio is the atlas's time over
// the shelves'.
constexpr int kPacksPerBatch = 32;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_AtlasPackingAgainstShelves(benchmark::State& state)
{
    uint64_t atlasArea = 0;
    uint64_t shelfArea = 0;
    std::vector<Placement> placements;
    bench::Interleaved result;
    for (auto _ : state) {
        result = bench::RunInterleaved(
            [&] {
                return bench::ThreadCpuSeconds([&] {
                    for (int i = 0; i < kPacksPerBatch; ++i)
                        atlasArea = PackLikeTheAtlas();
                });
            },
            [&] {
                return bench::ThreadCpuSeconds([&] {
                    for (int i = 0; i < kPacksPerBatch; ++i) {
                        // The places are read after the rounds: they are
                        // written every time.
                        shelfArea = PackOnShelves(&placements);
                        benchmark::ClobberMemory();
                    }
                });
            },
            kRounds, kTimeLimit);
    }
    if (std::any_of(placements.begin(), placements.end(), [](const Placement& p) { return p.page < 0; })) {
        state.SkipWithError("the shelves left an image out");
        return;
    }
    result.Report(state);
    state.counters["atlas_us"] = bench::Interleaved::Quantile(result.side, 0.5) / kPacksPerBatch * 1e6;
    state.counters["shelves_us"] = bench::Interleaved::Quantile(result.baseline, 0.5) / kPacksPerBatch * 1e6;
    state.counters["atlas_fill"] = double(TotalArea()) / double(atlasArea);
    state.counters["shelves_fill"] = double(TotalArea()) / double(shelfArea);
    state.counters["images"] = kImages;
}
BENCHMARK(BM_AtlasPackingAgainstShelves)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
