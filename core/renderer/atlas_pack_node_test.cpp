/*
 * Checks the atlas packer by handing it image sets and comparing the rectangle, turn flag and list
 * order it leaves behind. The first tests use small pages whose result can be worked out by hand;
 * a larger set is then checked for overlap and page bounds. WholeTreeNode and PackOnWholeTree form
 * a second, simpler packer, and seeded random sets go through both, which must agree entry by
 * entry. The last test drives TAtlasPackTree directly and counts its open leaves. Packing writes
 * its results into the images and reorders the list, so each run needs freshly made images.
 */
#include "core/renderer/atlas_pack_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace QL50 {
namespace {

// The packer reorders list, while owned keeps the order of the Add calls, so an image's place in
// owned serves as its identity after packing.
struct Images
{
    std::vector<std::unique_ptr<TImageInfo>> owned;
    std::vector<TImageInfo*> list;

    // The returned pointer stays valid while more images are added: growing owned moves the
    // unique_ptrs, not the images they point to.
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
    // A refused image keeps its starting rectangle, (0, 0, width, height), and that is what the
    // rows with placed 0 expect. The last two rows differ only in page height: the 100 × 500 image
    // lies down as 500 × 100, which 103 rows can hold and 97 cannot, although its long side fits
    // the page width both times.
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
    // Right and bottom edges are exclusive. The first image ends at 16, column 16 stays empty and
    // the second starts at 17, so two 16-pixel images need 33 columns.
    const TRect second(17, 0, 33, 16);
    EXPECT_TRUE((a->rect == first && b->rect == second) || (a->rect == second && b->rect == first));

    Images tight;
    tight.Add(16, 16, true);
    tight.Add(16, 16, true);
    // With 32 columns the part after the gap runs from 17 to 32, only 15 wide, so the second image
    // is left over but stays in the list.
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
    // Upright images are keyed by height, so the order of trying is tooTall (50), big (30),
    // tooWide (10), small (8). The two refused ones keep that order behind the placed ones.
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
    // False in both directions means equal keys: an image free to turn is keyed by its longer
    // side, 64 for both of these.
    EXPECT_FALSE(CompareImageInfoSize(&wide, &tall));
    EXPECT_FALSE(CompareImageInfoSize(&tall, &wide));
    EXPECT_TRUE(CompareImageInfoSize(&wideFixed, &square));
    EXPECT_TRUE(CompareImageInfoSize(&square, &wide));
    EXPECT_FALSE(CompareImageInfoSize(&wide, &square));
}

TEST(AtlasPacking, ManyImagesNeverOverlapAndStayOnThePage)
{
    Images images;
    // Widths run from 5 to 44 and heights from 3 to 32, with every third image fixed upright, so
    // turned and unturned images share the page.
    for (int i = 0; i < 60; ++i)
        images.Add(5 + (i * 7) % 40, 3 + (i * 13) % 30, i % 3 == 0);
    const TRect page(0, 0, 256, 256);
    const int placed = PackAtlasImages(page, images.list);
    ASSERT_GT(placed, 0);
    // Only the first placed entries have a position on the page; the ones behind them are
    // leftovers. Each pair is compared once, with j below i.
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

// The walk of the whole tree, every split kept, as the packer did before it
// learnt to close leaves: the reference the packer must agree with.
class WholeTreeNode
{
public:
    explicit WholeTreeNode(const TRect& rect) : m_rect(rect) {}

    // A node is an empty leaf, a leaf holding an image, or split into two children. An empty leaf
    // cuts itself and passes the image to its first half until a piece matches exactly. Cuts made
    // on the way stay even if the image is refused in the end.
    bool Insert(TImageInfo* image)
    {
        const unsigned w = unsigned(image->rect.Width());
        const unsigned h = unsigned(image->rect.Height());
        const unsigned W = unsigned(m_rect.Width());
        const unsigned H = unsigned(m_rect.Height());
        const unsigned longSide = std::max(w, h);
        // An upright image must fit both sides. One that may turn is refused here only if its long
        // side exceeds both; a short side that is too large is found later, when Split fails. For
        // 100 × 500 on 512 × 97, the 500-wide column is cut first and the cut at 100 then fails.
        if (image->mayNotRotate ? (w > W || h > H) : (longSide > W && longSide > H))
            return false;
        if (m_first)
            return m_first->Insert(image) || m_second->Insert(image);
        if (m_image)
            return false;
        // Testing the upright match before the turned one keeps squares, and images that already
        // fit as they stand, unturned. Both matches must also come before any cut: cutting at a
        // side's full length would leave a second half of size -1, which reads as a huge unsigned
        // number.
        if (w == W && h == H) {
            Take(image, false);
            return true;
        }
        bool split = false;
        if (image->mayNotRotate) {
            // Cuts so that the side with more room to spare goes to the second half. A 30 × 30
            // image in 32 × 40 has 2 columns and 10 rows spare, so the cut runs across at 30 and
            // leaves 32 × 9 below the gap.
            split = W - w <= H - h ? Split(h, true) : Split(w, false);
        } else if (w == H && h == W) {
            Take(image, true);
            return true;
        } else {
            // The long side is cut first, and once it equals a side of the node the short side
            // follows. A side is preferred when the long side takes more than about six tenths of
            // it, width before height: 60 in 64 passes, as 64 * 6 / 10 is 38. Otherwise the node's
            // longer side is cut, so 8 × 8 in 60 × 53 starts with an 8-wide column.
            const unsigned shortSide = std::min(w, h);
            if (longSide == W)
                split = Split(shortSide, true);
            else if (longSide == H)
                split = Split(shortSide, false);
            else if (W > longSide && W * 6 / 10 < longSide)
                split = Split(longSide, false);
            else if (H > longSide && H * 6 / 10 < longSide)
                split = Split(longSide, true);
            else
                split = Split(longSide, W < H);
        }
        return split && m_first->Insert(image);
    }

    // Visits the first half before the second, as Insert does, so the list follows the tree and
    // not the order of insertion.
    void Collect(std::vector<TImageInfo*>& out) const
    {
        if (m_image)
            out.push_back(m_image);
        if (m_first) {
            m_first->Collect(out);
            m_second->Collect(out);
        }
    }

private:
    // Overwrites the image's size with its place, so Insert must have read width and height
    // before. The flag is only ever set, which relies on images starting unturned.
    void Take(TImageInfo* image, bool rotated)
    {
        m_image = image;
        image->rect = m_rect;
        if (rotated)
            image->rotated = true;
    }

    bool Split(unsigned size, bool across)
    {
        if (size > unsigned(across ? m_rect.Height() : m_rect.Width()))
            return false;
        // The one-pixel gap comes out of the second half: 64 cut at 60 gives 0 to 60 and 61 to 64,
        // a strip 3 wide.
        TRect first = m_rect;
        TRect second = m_rect;
        if (across) {
            first.bottom = m_rect.top + int(size);
            second.top = first.bottom + 1;
        } else {
            first.right = m_rect.left + int(size);
            second.left = first.right + 1;
        }
        m_first = std::make_unique<WholeTreeNode>(first);
        m_second = std::make_unique<WholeTreeNode>(second);
        return true;
    }

    TRect m_rect;
    // Both children are set together by Split or both are null, so testing m_first is enough.
    std::unique_ptr<WholeTreeNode> m_first;
    std::unique_ptr<WholeTreeNode> m_second;
    TImageInfo* m_image = nullptr;
};

int PackOnWholeTree(const TRect& page, std::vector<TImageInfo*>& images)
{
    // Equal keys must also come out in the packer's order, since the test compares entries one by
    // one. The sort therefore starts from the list as received and is walked from the back; a
    // reversed comparison could order ties differently.
    std::vector<TImageInfo*> sorted = images;
    std::sort(sorted.begin(), sorted.end(), CompareImageInfoSize);
    WholeTreeNode root(page);
    std::vector<TImageInfo*> leftovers;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (!root.Insert(*it))
            leftovers.push_back(*it);
    }
    images.clear();
    root.Collect(images);
    const int placed = int(images.size());
    images.insert(images.end(), leftovers.begin(), leftovers.end());
    return placed;
}

// Sets of every kind, many with equal sizes, some with images fixed
// upright, on pages from cramped to roomy: the packer that closes leaves
// puts every image where the whole tree's walk puts it, and lists them in
// the same order.
TEST(AtlasPacking, ClosingLeavesChangesNoPlacement)
{
    struct Kind
    {
        const char* what;
        int smallest;
        int largest;
        // How many images in ten become strips, 3 to 10 times as high as wide. Their height may
        // exceed largest.
        int strips;
    };
    const Kind kinds[] = {
        {"icons", 2, 24, 0},
        {"sprites and strips", 4, 64, 3},
        {"mixed", 1, 300, 5},
        {"few sizes", 8, 11, 0},
    };
    // The fixed seed makes each run draw the same sets. All kinds share one generator, so a change
    // to the draws of one kind alters the sets of those after it.
    std::mt19937 random(84);
    for (const Kind& kind : kinds) {
        for (int round = 0; round < 12; ++round) {
            Images ours;
            Images theirs;
            const int count = 20 + int(random() % 300);
            // Every third round fixes no image; the others fix every second to every fifth, for
            // example every third in round 1.
            const int fixedEvery = round % 3 == 0 ? 0 : 2 + round % 4;
            int64_t area = 0;
            for (int i = 0; i < count; ++i) {
                const int span = kind.largest - kind.smallest + 1;
                int w = kind.smallest + int(random() % unsigned(span));
                int h = kind.smallest + int(random() % unsigned(span));
                if (kind.strips > 0 && int(random() % 10) < kind.strips)
                    h = w * (3 + int(random() % 8));
                const bool fixed = fixedEvery > 0 && i % fixedEvery == 0;
                ours.Add(w, h, fixed);
                theirs.Add(w, h, fixed);
                area += int64_t(w) * h;
            }
            // The side is 0.6 to 1.1 times that of a square with the images' total area, so some
            // pages must leave images over. An area of 10,000 gives 60 in round 0; very small sets
            // get at least 32.
            const int side = std::max(32, int(std::sqrt(double(area)) * (0.6 + 0.1 * (round % 6))));
            const TRect page(round % 2 ? 5 : 0, 0, (round % 2 ? 5 : 0) + side, side + round * 7);
            const int placed = PackAtlasImages(page, ours.list);
            ASSERT_EQ(placed, PackOnWholeTree(page, theirs.list)) << kind.what << " round " << round;
            ASSERT_EQ(ours.list.size(), theirs.list.size());
            for (size_t i = 0; i < ours.list.size(); ++i) {
                // The same image, by its place in the set, at the same place.
                const auto index = [](const Images& set, const TImageInfo* image) {
                    for (size_t k = 0; k < set.owned.size(); ++k) {
                        if (set.owned[k].get() == image)
                            return int(k);
                    }
                    return -1;
                };
                ASSERT_EQ(index(ours, ours.list[i]), index(theirs, theirs.list[i]))
                    << kind.what << " round " << round << " entry " << i;
                if (int(i) < placed) {
                    EXPECT_EQ(ours.list[i]->rect, theirs.list[i]->rect) << kind.what << " round " << round;
                    EXPECT_EQ(ours.list[i]->rotated, theirs.list[i]->rotated)
                        << kind.what << " round " << round;
                }
            }
        }
    }
}

// The tree by itself: with nothing said about the images to come it closes
// nothing; told that only large images follow, it closes the slivers an
// insert reaches.
TEST(AtlasPacking, TreeClosesOnlyLeavesNothingToComeFits)
{
    Images images;
    TImageInfo* wide = images.Add(60, 10, false);
    TImageInfo* small = images.Add(8, 8, false);

    TAtlasPackTree plain(TRect(0, 0, 64, 64));
    ASSERT_TRUE(plain.Insert(wide));
    EXPECT_EQ(wide->rect, TRect(0, 0, 60, 10));
    // The strip right of the image and the rest of the page below it.
    EXPECT_EQ(plain.GetOpenLeafCount(), 2u);

    TAtlasPackTree closing(TRect(0, 0, 64, 64));
    // The limits describe the images after the one being inserted, so they are set before the
    // insert that may close leaves.
    closing.SetImagesToCome(8, 8);
    ASSERT_TRUE(closing.Insert(wide));
    // The 3-pixel strip beside the image can hold no 8 × 8 image.
    EXPECT_EQ(closing.GetOpenLeafCount(), 1u);
    // Nothing can fit these limits, yet the small image is still placed; the leaves left over from
    // its own cuts are closed at once.
    closing.SetImagesToCome(UINT_MAX, UINT_MAX);
    ASSERT_TRUE(closing.Insert(small));
    EXPECT_EQ(small->rect, TRect(0, 11, 8, 19));
    EXPECT_EQ(closing.GetOpenLeafCount(), 0u);
    std::vector<TImageInfo*> placed;
    closing.CollectImages(placed);
    // The wide image's leaf lies in the half above the small one's, so it is listed first.
    EXPECT_EQ(placed, (std::vector<TImageInfo*>{wide, small}));
}

} // namespace
} // namespace QL50
