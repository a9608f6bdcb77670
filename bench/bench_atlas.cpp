// Packing 500 images of mixed sizes into atlas pages the way the run-time
// atlas pages them (each page sized from the area left, grown a semitone at
// a time until every image fits or it reaches the largest page, quarter
// turns allowed), once with the atlas's binary tree placing the images in
// each page size tried and once with a plain shelf packer placing them: the
// same search, the same pages to fill, the two packers weighed against each
// other. The two take turns round by round. Both write down where each
// image goes and report their page fill: the area of the placed images over
// the area of the pages they took.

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

// What a paging made: each image's page and place, the pages' sizes.
struct Paging
{
    std::vector<std::unique_ptr<TImageInfo>> images;
    std::vector<int> pageOf;
    std::vector<std::pair<int, int>> pages;

    uint64_t PageArea() const
    {
        uint64_t area = 0;
        for (const auto& [width, height] : pages)
            area += uint64_t(width) * uint64_t(height);
        return area;
    }

    // Every image on a page, inside it, of its own size or turned, and
    // overlapping no other.
    bool Sound() const
    {
        const std::vector<Size>& sizes = MixedSizes();
        for (size_t i = 0; i < images.size(); ++i) {
            const TRect& r = images[i]->rect;
            if (pageOf[i] < 0 || r.left < 0 || r.top < 0 || r.right > pages[size_t(pageOf[i])].first ||
                r.bottom > pages[size_t(pageOf[i])].second)
                return false;
            const bool same = r.Width() == sizes[i].width && r.Height() == sizes[i].height;
            const bool turned = r.Width() == sizes[i].height && r.Height() == sizes[i].width;
            if (!same && !turned)
                return false;
            for (size_t j = 0; j < i; ++j) {
                const TRect& o = images[j]->rect;
                if (pageOf[j] == pageOf[i] && r.left < o.right && o.left < r.right && r.top < o.bottom &&
                    o.top < r.bottom)
                    return false;
            }
        }
        return true;
    }
};

// The atlas's paging with the packer: pages until every image is placed.
void PackPages(Paging& paging, TTextureAtlasData::TPagePacker packer)
{
    paging.images.clear();
    paging.pages.clear();
    paging.pageOf.assign(MixedSizes().size(), -1);
    std::vector<TImageInfo*> left;
    for (const Size& size : MixedSizes()) {
        paging.images.push_back(std::make_unique<TImageInfo>(size.width, size.height, false));
        left.push_back(paging.images.back().get());
    }
    std::vector<TImageInfo*> order = left;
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
        const int placed = TTextureAtlasData::PackPage(left, &width, &height, nullptr, packer);
        if (placed <= 0)
            return;
        for (int i = 0; i < placed; ++i)
            paging.pageOf[size_t(std::find(order.begin(), order.end(), left[size_t(i)]) - order.begin())] =
                int(paging.pages.size());
        paging.pages.emplace_back(width, height);
        left.erase(left.begin(), left.begin() + placed);
    }
}

// Shelves: every image that may turn lies on its long side, then rows of
// images, tallest first, left to right with the tree's one-pixel gaps, a
// new row above the tallest of the last. As many as fit are placed, and
// lead the list; the rest follow it, tallest first.
int PackOnShelves(const TRect& page, std::vector<TImageInfo*>& images)
{
    for (TImageInfo* image : images)
        if (!image->mayNotRotate && image->rect.Height() > image->rect.Width()) {
            image->rect = TRect(0, 0, image->rect.Height(), image->rect.Width());
            image->rotated = !image->rotated;
        }
    std::stable_sort(images.begin(), images.end(), [](const TImageInfo* a, const TImageInfo* b) {
        return a->rect.Height() > b->rect.Height();
    });
    std::vector<TImageInfo*> placed;
    std::vector<TImageInfo*> left;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (TImageInfo* image : images) {
        const int width = image->rect.Width();
        const int height = image->rect.Height();
        if (x > 0 && x + width > page.Width()) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        if (x + width > page.Width() || y + height > page.Height()) {
            left.push_back(image);
            continue;
        }
        image->rect = TRect(page.left + x, page.top + y, page.left + x + width, page.top + y + height);
        placed.push_back(image);
        x += width + 1;
        rowHeight = std::max(rowHeight, height);
    }
    const int count = int(placed.size());
    placed.insert(placed.end(), left.begin(), left.end());
    images.swap(placed);
    return count;
}

// The two packers take turns round by round, each round a batch of pagings
// of each, timed in the thread's CPU time; the ratio is the tree's time over
// the shelves'.
constexpr int kPacksPerBatch = 16;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{60};

void BM_AtlasPackingAgainstShelves(benchmark::State& state)
{
    Paging tree;
    Paging shelves;
    bench::Interleaved result;
    for (auto _ : state) {
        result = bench::RunInterleaved(
            [&] {
                return bench::ThreadCpuSeconds([&] {
                    for (int i = 0; i < kPacksPerBatch; ++i)
                        PackPages(tree, &PackAtlasImages);
                });
            },
            [&] {
                return bench::ThreadCpuSeconds([&] {
                    for (int i = 0; i < kPacksPerBatch; ++i)
                        PackPages(shelves, &PackOnShelves);
                });
            },
            kRounds, kTimeLimit);
    }
    if (!tree.Sound() || !shelves.Sound()) {
        state.SkipWithError(tree.Sound() ? "the shelves misplaced an image" : "the tree misplaced an image");
        return;
    }
    result.Report(state);
    state.counters["tree_us"] = bench::Interleaved::Quantile(result.side, 0.5) / kPacksPerBatch * 1e6;
    state.counters["shelves_us"] = bench::Interleaved::Quantile(result.baseline, 0.5) / kPacksPerBatch * 1e6;
    state.counters["tree_fill"] = double(TotalArea()) / double(tree.PageArea());
    state.counters["shelves_fill"] = double(TotalArea()) / double(shelves.PageArea());
    state.counters["tree_pages"] = double(tree.pages.size());
    state.counters["shelves_pages"] = double(shelves.pages.size());
    state.counters["images"] = kImages;
}
BENCHMARK(BM_AtlasPackingAgainstShelves)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
