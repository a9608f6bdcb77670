// The boxes that tell where a frame differs from the one on show.
#include "host/gpu/frame_record.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using host::gpu::FrameRecord;

namespace {

bool Within(const FrameRecord::Box& inner, const FrameRecord::Box& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

TEST(FrameRecordBoxes, BoxesJoinedShareNoPixelStayUnderTheCapAndEachHoldsWholeTheBoxesAddedToIt)
{
    struct Case
    {
        const char* what;
        int size; // of the boxes added, at most
        int count;
    };
    const Case cases[] = {
        {"small and scattered", 24, 40},
        {"some large", 400, 30},
        {"many tiny", 4, 200},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FrameRecord::Box> boxes;
        std::vector<FrameRecord::Box> added;
        std::uniform_int_distribution<int> place(0, 1023);
        std::uniform_int_distribution<int> size(1, c.size);
        for (int i = 0; i < c.count; ++i) {
            const int left = place(random);
            const int top = place(random) * 3 / 4;
            const FrameRecord::Box box{left, top, left + size(random), top + size(random)};
            FrameRecord::Join(&boxes, box);
            added.push_back(box);
            ASSERT_LE(boxes.size(), FrameRecord::kMostBoxes);
            for (size_t a = 0; a < boxes.size(); ++a) {
                for (size_t b = a + 1; b < boxes.size(); ++b)
                    ASSERT_FALSE(boxes[a].Meets(boxes[b])) << a << " " << b;
            }
            for (const FrameRecord::Box& each : added) {
                bool held = false;
                for (const FrameRecord::Box& joined : boxes)
                    held = held || Within(each, joined);
                ASSERT_TRUE(held);
            }
        }
    }
}

TEST(FrameRecordBoxes, FarBoxesStayApartAndNearOnesAreJoined)
{
    std::vector<FrameRecord::Box> boxes;
    FrameRecord::Join(&boxes, {10, 10, 70, 70});
    FrameRecord::Join(&boxes, {700, 500, 740, 540});
    EXPECT_EQ(boxes.size(), 2u) << "far apart";
    FrameRecord::Join(&boxes, {72, 10, 90, 70});
    ASSERT_EQ(boxes.size(), 2u) << "two pixels beside the first";
    EXPECT_EQ(boxes[1].left, 10);
    EXPECT_EQ(boxes[1].right, 90);
    FrameRecord::Join(&boxes, {0, 0, 0, 50});
    EXPECT_EQ(boxes.size(), 2u) << "an empty box adds nothing";
}
