// The atlas's paging of 500 images of mixed sizes (the atlas benchmark's
// set), once all free to turn and once with every fifth image fixed upright,
// compared place by place with tests/fixtures/atlas/placements_500.txt. The
// fixture was written by the packer as it stood before its walk learnt to
// skip full subtrees: a faster walk must leave every image where it was.
#include "core/renderer/atlas_pack_node.h"
#include "core/renderer/texture_atlas_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

struct Size
{
    int width;
    int height;
};

// Sprites, icons, a few long strips and some large backgrounds; the same
// draws as bench/bench_atlas.cpp.
std::vector<Size> MixedSizes()
{
    std::mt19937 random(20261213);
    std::vector<Size> out;
    for (int i = 0; i < 500; ++i) {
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
}

// Pages the images as the atlas build does and writes one line per page
// ("page <set> <n> <width> <height> <placed>") followed by one per placed
// image ("<set> <index> <left> <top> <right> <bottom> <rotated>"), in the
// order the packer left them.
std::string PageAll(const char* set, int fixedEvery)
{
    const std::vector<Size> sizes = MixedSizes();
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> left;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const bool fixed = fixedEvery > 0 && i % size_t(fixedEvery) == 0;
        owned.push_back(std::make_unique<TImageInfo>(sizes[i].width, sizes[i].height, fixed));
        left.push_back(owned.back().get());
    }
    auto indexOf = [&](const TImageInfo* image) {
        for (size_t i = 0; i < owned.size(); ++i) {
            if (owned[i].get() == image)
                return int(i);
        }
        return -1;
    };
    std::ostringstream out;
    for (int page = 0; !left.empty(); ++page) {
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
        out << "page " << set << ' ' << page << ' ' << width << ' ' << height << ' ' << placed << '\n';
        if (placed <= 0)
            break;
        for (int i = 0; i < placed; ++i) {
            const TImageInfo* image = left[size_t(i)];
            out << set << ' ' << indexOf(image) << ' ' << image->rect.left << ' ' << image->rect.top << ' '
                << image->rect.right << ' ' << image->rect.bottom << ' ' << (image->rotated ? 1 : 0) << '\n';
        }
        left.erase(left.begin(), left.begin() + placed);
    }
    return out.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(AtlasPlacements, FiveHundredImagesLandWhereTheyAlwaysHave)
{
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    std::ifstream file(std::string(fixtures) + "/atlas/placements_500.txt");
    ASSERT_TRUE(file) << "missing fixture atlas/placements_500.txt";
    std::stringstream recorded;
    recorded << file.rdbuf();

    const std::vector<std::string> expected = Lines(recorded.str());
    const std::vector<std::string> actual = Lines(PageAll("turning", 0) + PageAll("fixed", 5));
    // Every image placed once per set, plus the page lines.
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_EQ(actual.size(), expected.size());
    int differences = 0;
    for (size_t i = 0; i < expected.size() && differences < 10; ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "line " << i + 1 << ": expected \"" << expected[i] << "\", got \"" << actual[i]
                          << '"';
            ++differences;
        }
    }
}

} // namespace
} // namespace QL50
