#include "core/renderer/atlas_pack_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QL50 {
namespace {

struct Images
{
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> list;

    TImageInfo* Add(int w, int h, bool mayNotRotate = false)
    {
        owned.push_back(std::make_unique<TImageInfo>(w, h, mayNotRotate));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
};

struct PlacedCase
{
    const char* what;
    TRect page;
    int width;
    int height;
    bool mayNotRotate;
    int placed;
    TRect rect;
    bool rotated;
};

TEST(AtlasPacking, SingleImageCases)
{
    const PlacedCase cases[] = {
        {"turns to fit", TRect(0, 0, 32, 64), 64, 32, false, 1, TRect(0, 0, 32, 64), true},
        {"may not turn", TRect(0, 0, 32, 64), 64, 32, true, 0, TRect(0, 0, 64, 32), false},
        {"exact fit", TRect(0, 0, 40, 24), 40, 24, true, 1, TRect(0, 0, 40, 24), false},
        {"exact fit that may turn", TRect(0, 0, 40, 24), 40, 24, false, 1, TRect(0, 0, 40, 24), false},
        {"page offset", TRect(10, 20, 50, 44), 40, 24, false, 1, TRect(10, 20, 50, 44), false},
        {"too large", TRect(0, 0, 32, 32), 33, 8, false, 0, TRect(0, 0, 33, 8), false},
        {"tall into a wide page", TRect(0, 0, 512, 103), 100, 500, false, 1, TRect(0, 0, 500, 100), true},
        {"tall into a short page", TRect(0, 0, 512, 97), 100, 500, false, 0, TRect(0, 0, 100, 500), false},
    };
    for (const PlacedCase& c : cases) {
        Images images;
        TImageInfo* image = images.Add(c.width, c.height, c.mayNotRotate);
        EXPECT_EQ(PackAtlasImages(c.page, images.list), c.placed) << c.what;
        ASSERT_EQ(images.list.size(), 1u) << c.what;
        EXPECT_EQ(image->rect, c.rect) << c.what;
        EXPECT_EQ(image->rotated, c.rotated) << c.what;
    }
}

TEST(AtlasPacking, EmptyListPlacesNothing)
{
    std::vector<TImageInfo*> none;
    EXPECT_EQ(PackAtlasImages(TRect(0, 0, 64, 64), none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(AtlasPacking, NeighboursKeepAOnePixelGap)
{
    Images fits;
    TImageInfo* a = fits.Add(16, 16, true);
    TImageInfo* b = fits.Add(16, 16, true);
    EXPECT_EQ(PackAtlasImages(TRect(0, 0, 33, 16), fits.list), 2);
    // Equal keys may come in either order; the places are the same.
    const TRect first(0, 0, 16, 16);
    const TRect second(17, 0, 33, 16);
    EXPECT_TRUE((a->rect == first && b->rect == second) || (a->rect == second && b->rect == first));

    Images tight;
    tight.Add(16, 16, true);
    tight.Add(16, 16, true);
    EXPECT_EQ(PackAtlasImages(TRect(0, 0, 32, 16), tight.list), 1);
    EXPECT_EQ(tight.list.size(), 2u);
    EXPECT_EQ(tight.list[0]->rect, TRect(0, 0, 16, 16));
}

TEST(AtlasPacking, PlacedLeadInTreeOrderAndLeftoversFollowLargestFirst)
{
    Images images;
    TImageInfo* small = images.Add(8, 8, true);
    TImageInfo* big = images.Add(30, 30, true);
    TImageInfo* tooWide = images.Add(40, 10, true);
    TImageInfo* tooTall = images.Add(10, 50, true);
    EXPECT_EQ(PackAtlasImages(TRect(0, 0, 32, 40), images.list), 2);
    ASSERT_EQ(images.list.size(), 4u);
    // The big one splits the root first; the small one lands in the second
    // half, so the tree gives big before small.
    EXPECT_EQ(images.list[0], big);
    EXPECT_EQ(images.list[1], small);
    EXPECT_EQ(images.list[2], tooTall);
    EXPECT_EQ(images.list[3], tooWide);
    EXPECT_EQ(big->rect, TRect(0, 0, 30, 30));
}

TEST(AtlasPacking, SortOrderKeysBySidesAndRotation)
{
    const TImageInfo wide(64, 8, false);
    const TImageInfo tall(8, 64, false);
    const TImageInfo wideFixed(64, 8, true); // keyed by height 8
    const TImageInfo square(32, 32, false);
    EXPECT_FALSE(CompareImageInfoSize(&wide, &tall));
    EXPECT_FALSE(CompareImageInfoSize(&tall, &wide));
    EXPECT_TRUE(CompareImageInfoSize(&wideFixed, &square));
    EXPECT_TRUE(CompareImageInfoSize(&square, &wide));
    EXPECT_FALSE(CompareImageInfoSize(&wide, &square));
}

TEST(AtlasPacking, ManyImagesNeverOverlapAndStayOnThePage)
{
    Images images;
    for (int i = 0; i < 60; ++i)
        images.Add(5 + (i * 7) % 40, 3 + (i * 13) % 30, i % 3 == 0);
    const TRect page(0, 0, 256, 256);
    const int placed = PackAtlasImages(page, images.list);
    ASSERT_GT(placed, 0);
    for (int i = 0; i < placed; ++i) {
        const TRect& r = images.list[size_t(i)]->rect;
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 256);
        EXPECT_LE(r.bottom, 256);
        for (int j = 0; j < i; ++j) {
            const TRect& o = images.list[size_t(j)]->rect;
            // Overlap including the one-pixel gap counts as a collision.
            const bool apart = r.right + 1 <= o.left || o.right + 1 <= r.left || r.bottom + 1 <= o.top ||
                               o.bottom + 1 <= r.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

} // namespace
} // namespace QL50
