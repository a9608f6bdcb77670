// The boxes that tell where a frame differs from the one on show.
#include "host/gpu/frame_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

using host::gpu::FrameRecord;

namespace {

// The comparisons take in equality, so a box lies within itself and may share edges with the outer
// one. An empty inner box is judged by its edges like any other.
bool Within(const FrameRecord::Box& inner, const FrameRecord::Box& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

// All three rules are checked again after each box added, not once at the end, since a join may
// replace boxes that earlier additions had left in order.
TEST(FrameRecordBoxes, BoxesJoinedShareNoPixelStayUnderTheCapAndEachHoldsWholeTheBoxesAddedToIt)
{
    struct Case
    {
        const char* what;
        int size; // of the boxes added, at most
        // Each count is well above kMostBoxes (8), so the joining forced by the cap can come into
        // play as well as the joining of near boxes.
        int count;
    };
    const Case cases[] = {
        {"small and scattered", 24, 40},
        {"some large", 400, 30},
        {"many tiny", 4, 200},
    };
    // A fixed seed, so that a failure comes back at the same box on the next run with the same
    // standard library.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FrameRecord::Box> boxes;
        std::vector<FrameRecord::Box> added;
        std::uniform_int_distribution<int> place(0, 1023);
        std::uniform_int_distribution<int> size(1, c.size);
        for (int i = 0; i < c.count; ++i) {
            const int left = place(random);
            // Multiplied before it is divided: 1023 * 3 / 4 is 767, so tops run over the 768 rows
            // of a 1024 x 768 target.
            const int top = place(random) * 3 / 4;
            // Sizes start at 1, so no box is empty and each has to be held. A box may reach past
            // the target (1023 + 400 = 1423), as Join is given no bounds to clip to. Initialisers
            // in braces run left to right, which fixes the order of the two random draws.
            const FrameRecord::Box box{left, top, left + size(random), top + size(random)};
            FrameRecord::Join(&boxes, box);
            added.push_back(box);
            ASSERT_LE(boxes.size(), FrameRecord::kMostBoxes);
            for (size_t a = 0; a < boxes.size(); ++a) {
                for (size_t b = a + 1; b < boxes.size(); ++b)
                    ASSERT_FALSE(boxes[a].Meets(boxes[b])) << a << " " << b;
            }
            // One joined box has to hold the added box whole; several that cover it between them
            // would not do. Boxes added long ago are looked for too, as a later join must not lose
            // them.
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
    // One box round both would be 730 x 530 pixels, 386900 against the 3600 + 1600 of the two
    // apart, so they stay two.
    FrameRecord::Join(&boxes, {700, 500, 740, 540});
    EXPECT_EQ(boxes.size(), 2u) << "far apart";
    // One box round this and the first is 80 x 60 = 4800 pixels, the two apart 3600 + 1080 = 4680:
    // joining adds only 120.
    FrameRecord::Join(&boxes, {72, 10, 90, 70});
    ASSERT_EQ(boxes.size(), 2u) << "two pixels beside the first";
    // This counts on the order Join leaves: the far box first, the newly joined one last.
    EXPECT_EQ(boxes[1].left, 10);
    EXPECT_EQ(boxes[1].right, 90);
    // Fifty pixels high but of no width, which is enough for Empty.
    FrameRecord::Join(&boxes, {0, 0, 0, 50});
    EXPECT_EQ(boxes.size(), 2u) << "an empty box adds nothing";
}

namespace {

// The bounds of the vertices taken one by one.
bool ReachEach(const FrameRecord::Shape& shape, const std::vector<float>& vertices, float bounds[4])
{
    // Opened here, so the caller may pass bounds not yet set. After a false return they are
    // widened by only some of the vertices and mean nothing.
    FrameRecord::Shape::Open(bounds);
    // Three floats a vertex, the same step as the stride the test gives the shape; the length must
    // be a multiple of three.
    for (size_t at = 0; at < vertices.size(); at += 3) {
        if (!shape.Reach(reinterpret_cast<const uint8_t*>(&vertices[at]), bounds))
            return false;
    }
    return true;
}

} // namespace

TEST(FrameRecordBounds, ABatchBoundedAtOnceHoldsEveryVertexAndFailsWhereOneByOneFails)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    host::gpu::Matrix ortho; // 1024 x 768 pixels to clip space, y down
    ortho.m[0][0] = 2.0f / 1024;
    ortho.m[1][1] = -2.0f / 768;
    ortho.m[3][0] = -1.0f;
    ortho.m[3][1] = 1.0f;
    // x now feeds the vertical and y the horizontal. The 0.25 moves a vertex sideways by its
    // depth: at depth 1 by a quarter of clip space's half width, 128 of the 1024 pixels.
    host::gpu::Matrix turned = ortho; // a quarter turn, scaled and moved
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = 1.5f / 768;
    turned.m[1][0] = 1.5f / 1024;
    turned.m[1][1] = 0.0f;
    turned.m[2][0] = 0.25f;
    // With w depending on z, parallel lines no longer stay parallel, so placing the corners of one
    // box cannot stand in for placing the vertices.
    host::gpu::Matrix perspective = ortho; // w grows with z
    perspective.m[2][3] = 0.5f;
    struct Case
    {
        const char* what;
        bool screen;
        host::gpu::Matrix transform;
        std::vector<float> vertices; // x, y, z
        bool bounded;
    };
    // The extremes are spread over several vertices: in pixels the bounds are 10, 20, 700, 400,
    // and no single vertex has them all.
    const std::vector<float> quads = {10, 20, 0, 300, 20, 0.5f, 10, 400, 1, 300, 400, 0, 700, 90, 0.2f};
    // The last three rows mark what counts as unbounded: a bad x in pixels does, and so does an
    // infinite z under a transform, but a bad z in pixels does not, as only x and y place such a
    // vertex.
    const Case cases[] = {
        {"given in pixels", true, {}, quads, true},
        {"a 2D transform", false, ortho, quads, true},
        {"turned, with depth", false, turned, quads, true},
        {"in perspective", false, perspective, quads, true},
        {"a pixel not a number", true, {}, {1, 2, 0, nan, 5, 0}, false},
        {"a coordinate beyond all", false, ortho, {1, 2, 0, 3, 4, inf}, false},
        {"a depth not a number in pixels", true, {}, {1, 2, nan, 3, 4, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRecord::Shape shape;
        shape.placed = true;
        shape.screen = c.screen;
        shape.transform = c.transform;
        // The same size as the ortho matrix is made for, so that matrix brings a vertex back to
        // its own pixel coordinates.
        shape.viewport = {0, 0, 1024, 768};
        shape.stride = 3 * sizeof(float);
        float each[4];
        const bool eachBounded = ReachEach(shape, c.vertices, each);
        float all[4];
        // ReachAll only widens what it is given, so the bounds must be opened first.
        FrameRecord::Shape::Open(all);
        const bool allBounded = shape.ReachAll(reinterpret_cast<const uint8_t*>(c.vertices.data()),
                                               uint32_t(c.vertices.size() / 3), all);
        EXPECT_EQ(eachBounded, c.bounded);
        // Stops the test where the line before lets it go on, because the bounds read below hold
        // nothing useful when the two ways disagree.
        ASSERT_EQ(allBounded, c.bounded);
        if (!c.bounded)
            continue;
        // The batch may come out wider than the vertices one by one but not narrower; the
        // hundredth of a pixel allows for rounding on the two different paths.
        EXPECT_LE(all[0], each[0] + 0.01f);
        EXPECT_LE(all[1], each[1] + 0.01f);
        EXPECT_GE(all[2], each[2] - 0.01f);
        EXPECT_GE(all[3], each[3] - 0.01f);
        // Where depth moves x, a corner may pair a y and a depth that no vertex has together, so
        // the batch's bounds may rightly be wider and are not held to equality.
        if (!c.screen && c.transform.m[2][3] == 0.0f && c.transform.m[2][0] == 0.0f) {
            // Flat on the screen, the corners are the vertices' own.
            EXPECT_NEAR(all[0], each[0], 0.01f);
            EXPECT_NEAR(all[3], each[3], 0.01f);
        }
    }
}

namespace {

// A record of a clear and one draw of the box, its vertices one value.
void RecordDraw(FrameRecord* record, const FrameRecord::Box& box, int vertices)
{
    record->Reset();
    // The start goes before the values, since a call begins at the size the record has at that
    // moment. Only the last value varies between records of the same box, and no shape is given,
    // so a change counts for the whole box.
    record->StartCall();
    record->Put(uint32_t(1));
    record->StartDraw(box);
    record->Put(uint32_t(2));
    record->Put(vertices);
}

} // namespace

TEST(FrameRecordCompare, AFrameWhoseChangesCoverTheWholeDiffersEverywhereAndOneThatChangesInPartDiffersWithin)
{
    const FrameRecord::Box whole{0, 0, 1024, 768};
    struct Case
    {
        const char* what;
        FrameRecord::Box drawn;
        FrameRecord::Box whole;
        // The frame compared is recorded with 7 throughout, so 7 here means the same draw and 8 a
        // changed one.
        int verticesThen;
        FrameRecord::Difference difference;
        bool boxesAsked = true;
    };
    const Case cases[] = {
        {"the same draw", {0, 0, 1024, 768}, whole, 7, FrameRecord::Difference::kNone},
        {"a draw over everything changed", {0, 0, 1024, 768}, whole, 8, FrameRecord::Difference::kAll},
        {"the same, the whole not told", {0, 0, 1024, 768}, {}, 8, FrameRecord::Difference::kWithin},
        {"a draw over most changed", {0, 0, 1024, 700}, whole, 8, FrameRecord::Difference::kWithin},
        {"a small draw changed, no boxes asked",
         {0, 0, 10, 10},
         whole,
         8,
         FrameRecord::Difference::kAll,
         false},
        {"the same draw, no boxes asked", {0, 0, 10, 10}, whole, 7, FrameRecord::Difference::kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRecord shown;
        RecordDraw(&shown, c.drawn, c.verticesThen);
        FrameRecord now;
        RecordDraw(&now, c.drawn, 7);
        std::vector<FrameRecord::Box> damage;
        EXPECT_EQ(now.Compare(shown, c.whole, c.boxesAsked ? &damage : nullptr), c.difference);
        // The list must come back empty for kAll too, even when the comparison had a draw's box to
        // put in it.
        EXPECT_EQ(damage.empty(), c.difference != FrameRecord::Difference::kWithin);
    }
}

namespace {

// A call of a frame: a setting (no box) or a draw of its box, with a value.
struct Made
{
    FrameRecord::Box box; // empty for a setting
    int value;
};

void RecordCalls(FrameRecord* record, const std::vector<Made>& calls)
{
    record->Reset();
    // Put before any call starts, so these bytes belong to no call; they are equal in both frames.
    record->Put(uint32_t(9)); // the settings the frame starts from
    for (const Made& call : calls) {
        if (call.box.Empty())
            record->StartCall();
        else
            record->StartDraw(call.box);
        record->Put(call.value);
    }
}

} // namespace

TEST(FrameRecordCompare, ADrawMadeInOneFrameAloneChangesItsBoxAndASettingMadeInOneAloneChangesEverything)
{
    const FrameRecord::Box whole{0, 0, 1024, 768};
    // The three boxes lie far enough apart not to be joined, so damage to one can be told from
    // damage to the others.
    const FrameRecord::Box far{700, 500, 740, 540};
    const FrameRecord::Box near{10, 10, 40, 40};
    const FrameRecord::Box other{300, 100, 340, 140};
    const Made setting{{}, 1};
    const Made anotherSetting{{}, 2};
    const std::vector<Made> shownCalls = {setting, {near, 10}, anotherSetting, {far, 20}, {other, 30}};
    struct Case
    {
        const char* what;
        std::vector<Made> calls;
        FrameRecord::Difference difference;
        std::vector<FrameRecord::Box> changed; // each lies in the damage
        std::vector<FrameRecord::Box> kept;    // none meets the damage
        bool boxesAsked = true;
    };
    // A draw that is gone damages its box though the new frame has no call there: the box comes
    // from the record on show. A setting that comes or goes makes everything differ, even one that
    // repeats an earlier value, as does a draw whose box is the whole target.
    const Case cases[] = {
        {"a draw gone",
         {setting, anotherSetting, {far, 20}, {other, 30}},
         FrameRecord::Difference::kWithin,
         {near},
         {far, other}},
        {"a draw come at the end",
         {setting, {near, 10}, anotherSetting, {far, 20}, {other, 30}, {far, 40}},
         FrameRecord::Difference::kWithin,
         {far},
         {near, other}},
        {"a draw come between two draws",
         {setting, {near, 10}, anotherSetting, {far, 20}, {near, 50}, {other, 30}},
         FrameRecord::Difference::kWithin,
         {near},
         {far, other}},
        {"a draw gone and the next changed",
         {setting, {near, 10}, anotherSetting, {other, 31}},
         FrameRecord::Difference::kWithin,
         {far, other},
         {near}},
        {"a setting gone with its draw",
         {setting, {far, 20}, {other, 30}},
         FrameRecord::Difference::kAll,
         {},
         {}},
        {"a setting come",
         {setting, {near, 10}, anotherSetting, setting, {far, 20}, {other, 30}},
         FrameRecord::Difference::kAll,
         {},
         {}},
        {"a draw gone, no boxes asked",
         {setting, anotherSetting, {far, 20}, {other, 30}},
         FrameRecord::Difference::kAll,
         {},
         {},
         false},
        {"a draw over everything come",
         {setting, {near, 10}, anotherSetting, {far, 20}, {other, 30}, {whole, 1}},
         FrameRecord::Difference::kAll,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRecord shown;
        RecordCalls(&shown, shownCalls);
        FrameRecord now;
        RecordCalls(&now, c.calls);
        std::vector<FrameRecord::Box> damage;
        EXPECT_EQ(now.Compare(shown, whole, c.boxesAsked ? &damage : nullptr), c.difference);
        EXPECT_EQ(damage.empty(), c.difference != FrameRecord::Difference::kWithin);
        // The damage may cover a changed box with several parts together. The loop after this one
        // checks the other side, that the damage does not spill over draws that stayed the same.
        for (const FrameRecord::Box& box : c.changed)
            EXPECT_TRUE(FrameRecord::Cover(damage, box)) << box.left << "," << box.top;
        for (const FrameRecord::Box& box : c.kept) {
            for (const FrameRecord::Box& part : damage)
                EXPECT_FALSE(part.Meets(box)) << box.left << "," << box.top;
        }
    }
}
