/*
 * Checks the outline builder by choosing the per-vertex values it will compute and comparing the
 * quads that come out. Vertices are made so that their normals yield the wanted values, Build runs
 * through the renderer over the recording device, and the tests look at the vertex count,
 * positions, colour, log text and array capacity. The output arrays are shared by all silhouettes
 * and outlive a test, so the fixture releases them before and after; without that, the capacity
 * tests would depend on which tests ran earlier.
 */
#include "core/renderer/silhouette.h"

#include "core/renderer/renderer_test_support.h"

#include <cmath>

namespace QL50 {
namespace {

// Width and height differ, so mixing up the two axes would move the expected points.
constexpr float kViewportWidth = 200.0f;
constexpr float kViewportHeight = 100.0f;

// The corners every triangle of the tests sits on, in front of the eye at
// the origin. Under identity transforms they project to (0, 50), (200, 50)
// and (100, 0) of the 200 x 100 viewport.
const TVec3 kCorners[3] = {TVec3(-1.0f, 0.0f, 10.0f), TVec3(1.0f, 0.0f, 10.0f), TVec3(0.0f, 1.0f, 10.0f)};

// Vertex i on corner i % 3 with a normal that gives it the wanted value:
// the cosine between the normal and the direction from the eye.
std::vector<TVertex> MakeVertices(const std::vector<float>& values)
{
    std::vector<TVertex> vertices(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        TVec3 p = kCorners[i % 3];
        // Scaled so that Build gets the value back: dot(p, n) / |p| = value x |p| x |p| / (|p| x
        // |p|). The normal's length is the size of the value, so it is not a unit normal for 0.5
        // or -3; Build does not normalise it, which allows values outside -1 to 1.
        TVec3 n = p * (values[i] / p.Length());
        vertices[i].x = p.x, vertices[i].y = p.y, vertices[i].z = p.z;
        vertices[i].nx = n.x, vertices[i].ny = n.y, vertices[i].nz = n.z;
    }
    return vertices;
}

// The expected mapping from projected to pixel positions, with y pointing down. It does no divide
// by w, so it fits just the tests that keep identity transforms.
TVec2 OnScreen(const TVec3& p)
{
    return TVec2((p.x + 1.0f) * 0.5f * kViewportWidth, (1.0f - p.y) * 0.5f * kViewportHeight);
}

class SilhouetteTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Puts the capacity back to 0, so the next build starts from the initial size.
        TSilhouette::ReleaseScratch();
        // Must follow the base SetUp, which creates the device.
        m_device->viewport = TRect(0, 0, int(kViewportWidth), int(kViewportHeight));
    }
    void TearDown() override
    {
        TSilhouette::ReleaseScratch();
        RendererTest::TearDown();
    }

    // The silhouette is a local, but the returned pointer refers to the shared output, so it stays
    // good after the return, until the next Build or ReleaseScratch.
    const T2dVertex* Build(const std::vector<TVertex>& vertices, const std::vector<uint16_t>* indices,
                           unsigned* count, float width = 4.0f)
    {
        TSilhouette silhouette(width, TColor(255, 0, 0, 255), *m_renderer);
        return silhouette.Build(vertices.data(), unsigned(vertices.size()),
                                indices ? indices->data() : nullptr, indices ? unsigned(indices->size()) : 0,
                                count);
    }
};

struct OutlineCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold no spaces.
    const char* name;
    std::vector<float> values;
    // When false, Build gets a null index pointer and takes vertices three by three; the indices
    // field is then ignored.
    bool indexed;
    std::vector<uint16_t> indices;
    bool built;
    unsigned count;
    // A line the build logs, or empty.
    std::string logged;
};

class SilhouetteCaseTest : public SilhouetteTest, public ::testing::WithParamInterface<OutlineCase>
{
};

TEST_P(SilhouetteCaseTest, BuildsOneQuadPerTriangleWhoseValuesChangeSign)
{
    const OutlineCase& c = GetParam();
    std::vector<TVertex> vertices = MakeVertices(c.values);
    // A value no case expects, so a count of 0 in the table proves that Build stored it.
    unsigned count = 12345;
    const T2dVertex* out = Build(vertices, c.indexed ? &c.indices : nullptr, &count);
    EXPECT_EQ(out != nullptr, c.built);
    EXPECT_EQ(count, c.count);
    // Cases without an expected line also fail if the build logs any silhouette message.
    if (c.logged.empty())
        EXPECT_FALSE(m_log.Contains("Silhouette"));
    else
        EXPECT_TRUE(m_log.Contains(c.logged)) << m_log.Text();
}

// A triangle adds six vertices when two of its edges change sign, with zero on the positive side.
// For values 1, -1, -1, 1 and indices 0 1 2, 1 2 3, the first triangle crosses on edges 0-1 and
// 2-0 and the second on 2-3 and 3-1: two segments, 12 vertices. With four indices, 4 / 3 leaves
// one triangle, so the 999 is not reached by the range check.
INSTANTIATE_TEST_SUITE_P(
    Table, SilhouetteCaseTest,
    ::testing::Values(
        OutlineCase{"AllFacingAway", {1.0f, 0.5f, 0.2f}, false, {}, true, 0, ""},
        OutlineCase{"AllFacingTheEye", {-1.0f, -0.5f, -0.2f}, false, {}, true, 0, ""},
        OutlineCase{"ZeroCountsAsFacingAway", {0.0f, 0.0f, 0.0f}, false, {}, true, 0, ""},
        OutlineCase{"TwoZerosAndANegative", {0.0f, 0.0f, -1.0f}, false, {}, true, 6, ""},
        OutlineCase{
            "AMeshWhollyFacingTheEye", {-1.0f, -0.3f, -0.7f, -0.2f}, true, {0, 1, 2, 2, 1, 3}, true, 0, ""},
        OutlineCase{"TwoIndexedTrianglesBothCrossing",
                    {1.0f, -1.0f, -1.0f, 1.0f},
                    true,
                    {0, 1, 2, 1, 2, 3},
                    true,
                    12,
                    ""},
        OutlineCase{"AnIndexPastTheVerticesRefusesTheMesh",
                    {0.0f, 0.0f, -1.0f},
                    true,
                    {0, 1, 2, 0, 1, 3},
                    false,
                    0,
                    "Silhouette: index 3 at 5 lies past the mesh's 3 vertices; no outline"},
        OutlineCase{"IndicesBeyondTheLastWholeTriangleAreLeftOut",
                    {0.0f, 0.0f, -1.0f},
                    true,
                    {0, 1, 2, 0, 1},
                    true,
                    6,
                    "Silhouette: 5 indices do not make whole triangles; the last 2 are left out"},
        OutlineCase{"AnIndexPastTheVerticesInTheLeftOutTailIsNeverRead",
                    {0.0f, 0.0f, -1.0f},
                    true,
                    {0, 1, 2, 999},
                    true,
                    6,
                    "Silhouette: 4 indices do not make whole triangles"},
        OutlineCase{"VerticesBeyondTheLastWholeTriangleAreLeftOut",
                    {0.0f, 0.0f, -1.0f, -1.0f},
                    false,
                    {},
                    true,
                    6,
                    ""}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

// Build returns here before it touches the count, unlike the refusal of a bad index, which stores
// 0.
TEST_F(SilhouetteTest, NoVerticesGiveNullAndLeaveTheCountAsItWas)
{
    unsigned count = 77;
    EXPECT_EQ(Build({}, nullptr, &count), nullptr);
    EXPECT_EQ(count, 77u);
}

struct SegmentCase
{
    std::vector<float> values;
    // The crossings, in model space, in the order the edges are walked.
    TVec3 first;
    TVec3 second;
};

class SilhouetteSegmentTest : public SilhouetteTest, public ::testing::WithParamInterface<SegmentCase>
{
};

TEST_P(SilhouetteSegmentTest, ASegmentIsAQuadOfTheInkWidthAroundItsProjectedCrossings)
{
    const SegmentCase& c = GetParam();
    std::vector<TVertex> vertices = MakeVertices(c.values);
    unsigned count = 0;
    const T2dVertex* out = Build(vertices, nullptr, &count, 6.0f);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(count, 6u);

    TVec2 a = OnScreen(c.first);
    TVec2 b = OnScreen(c.second);
    // A - o, A + o, B + o, B + o, B - o, A - o.
    auto at = [&](int i) { return TVec2(out[i].x, out[i].y); };
    // The offsets cancel in the middle of two opposite corners, leaving the projected crossing.
    // For the far end these are corners 2 and 4, because corner 3 repeats corner 2.
    TVec2 midA = (at(0) + at(1)) * 0.5f;
    TVec2 midB = (at(2) + at(4)) * 0.5f;
    EXPECT_NEAR(midA.x, a.x, 1e-3f);
    EXPECT_NEAR(midA.y, a.y, 1e-3f);
    EXPECT_NEAR(midB.x, b.x, 1e-3f);
    EXPECT_NEAR(midB.y, b.y, 1e-3f);
    TVec2 offset = at(1) - midA;
    // Half of the ink width of 6, since the quad reaches equally far to both sides.
    EXPECT_NEAR(offset.Length(), 3.0f, 1e-4f);
    EXPECT_NEAR(Dot(offset, b - a), 0.0f, 1e-2f) << "across the segment";
    EXPECT_EQ(at(3).x, at(2).x);
    EXPECT_EQ(at(5).x, at(0).x);
    for (int i = 0; i < 6; ++i) {
        // The colour packed as alpha, red, green, blue: opaque red.
        EXPECT_EQ(out[i].color, 0xFFFF0000u);
        // Identity transforms keep w at 1, so z passes through unchanged.
        EXPECT_FLOAT_EQ(out[i].z, 10.0f) << "the projected depth";
        EXPECT_EQ(out[i].u, 0.0f);
        EXPECT_EQ(out[i].v, 0.0f);
    }
}

// In the last row, edge 0-1 has values -3 and 1, so the crossing is 3/4 of corner 1 plus 1/4 of
// corner 0: x = 0.75 - 0.25 = 0.5. Edge 2-0 takes 3/4 of corner 2 and 1/4 of corner 0, giving
// (-0.25, 0.75).
INSTANTIATE_TEST_SUITE_P(
    Table, SilhouetteSegmentTest,
    ::testing::Values(
        // The crossings on edges (1, 2) and (2, 0) fall on the first two
        // vertices.
        SegmentCase{{0.0f, 0.0f, -1.0f}, kCorners[1], kCorners[0]},
        // Values of equal size cross halfway along their edge.
        SegmentCase{{1.0f, -1.0f, -1.0f}, TVec3(0.0f, 0.0f, 10.0f), TVec3(-0.5f, 0.5f, 10.0f)},
        // A three times larger value lies three times farther from the zero.
        SegmentCase{{-3.0f, 1.0f, 1.0f}, TVec3(0.5f, 0.0f, 10.0f), TVec3(-0.25f, 0.75f, 10.0f)}));

TEST_F(SilhouetteTest, TheEyeComesFromTheRendererWorldAndViewTransforms)
{
    // Every normal points along +x: from the origin the first corner faces
    // the eye and the others do not; from x = 2 (either transform) all do.
    std::vector<TVertex> vertices = MakeVertices({1.0f, 1.0f, 1.0f});
    for (TVertex& v : vertices)
        v.nx = 1.0f, v.ny = 0.0f, v.nz = 0.0f;
    // The signs follow x minus the eye's x: -1, 1 and 0 from the origin, which cross on edges 0-1
    // and 2-0.
    unsigned count = 0;
    Build(vertices, nullptr, &count);
    EXPECT_EQ(count, 6u) << "eye at the origin";

    // Row 3 holds the translation. Moving the scene by -2 puts the eye at x = 2 in model space,
    // and the differences become -3, -1 and -2, all negative.
    m_device->view.row[3] = TVec4(-2.0f, 0.0f, 0.0f, 1.0f);
    Build(vertices, nullptr, &count);
    EXPECT_EQ(count, 0u) << "the view moves the eye";

    // The view is reset first; left in place, it would give 0 by itself and hide a world matrix
    // that was ignored.
    m_device->view = TMat4();
    m_device->world.row[3] = TVec4(-2.0f, 0.0f, 0.0f, 1.0f);
    Build(vertices, nullptr, &count);
    EXPECT_EQ(count, 0u) << "the world moves the mesh";
}

TEST_F(SilhouetteTest, CrossingsAreProjectedWithTheTransformOfConstructionAndDividedByW)
{
    std::vector<TVertex> vertices = MakeVertices({0.0f, 0.0f, -1.0f});
    // w = z / 5: the first crossing, corner 1 at (1, 0, 10), lands at
    // (0.5, 0, 5) after the divide.
    TMat4 projection;
    // Makes w = 10 x 0.2 = 2 for the corners at z = 10; the 1 in the last row has to go, or w
    // would be 3.
    projection.row[2].w = 0.2f;
    projection.row[3].w = 0.0f;
    m_device->projection = projection;
    TSilhouette silhouette(2.0f, TColor(0, 0, 255, 255), *m_renderer);
    // Put back before Build, so a projection read that late would place the crossing at x = 200
    // and depth 10 instead of 150 and 5. The fixture's Build helper cannot show this, as it
    // constructs and builds in one step.
    m_device->projection = TMat4();
    unsigned count = 0;
    const T2dVertex* out = silhouette.Build(vertices.data(), 3, nullptr, 0, &count);
    ASSERT_EQ(count, 6u);
    EXPECT_NEAR((out[0].x + out[1].x) * 0.5f, 1.5f * 0.5f * kViewportWidth, 1e-3f);
    EXPECT_NEAR((out[0].y + out[1].y) * 0.5f, 0.5f * kViewportHeight, 1e-3f);
    EXPECT_FLOAT_EQ(out[0].z, 5.0f);
    EXPECT_EQ(out[0].color, 0xFF0000FFu);
}

struct GrowthCase
{
    unsigned segments;
    unsigned capacity;
};

class SilhouetteGrowthTest : public SilhouetteTest, public ::testing::WithParamInterface<GrowthCase>
{
};

// The array grows as soon as the needed size equals or passes its size, to one and a half times
// the need. Eight segments need 48 of 50 and fit; thirteen would need 78 of 81 and fit as well.
TEST_P(SilhouetteGrowthTest, TheSharedOutputGrowsByHalfWhenASegmentReachesItsRoom)
{
    std::vector<float> values;
    for (unsigned i = 0; i < GetParam().segments; ++i)
        values.insert(values.end(), {0.0f, 0.0f, -1.0f});
    std::vector<TVertex> vertices = MakeVertices(values);
    EXPECT_EQ(TSilhouette::GetOutputCapacity(), 0u);
    unsigned count = 0;
    ASSERT_NE(Build(vertices, nullptr, &count), nullptr);
    EXPECT_EQ(count, GetParam().segments * 6);
    EXPECT_EQ(TSilhouette::GetOutputCapacity(), GetParam().capacity);
}

// The 54 vertices the 9th segment needs reach the 50 first made: 54 x 1.5;
// the 14th needs 84 of the 81: 84 x 1.5.
INSTANTIATE_TEST_SUITE_P(Table, SilhouetteGrowthTest,
                         ::testing::Values(GrowthCase{1, TSilhouette::kInitialCapacity},
                                           GrowthCase{8, TSilhouette::kInitialCapacity}, GrowthCase{9, 81},
                                           GrowthCase{10, 81}, GrowthCase{14, 126}));

TEST_F(SilhouetteTest, TheOutputKeepsWhatAnEarlierBuildMadeItHold)
{
    std::vector<float> many;
    for (int i = 0; i < 20; ++i)
        many.insert(many.end(), {0.0f, 0.0f, -1.0f});
    unsigned count = 0;
    Build(MakeVertices(many), nullptr, &count);
    // 20 segments need 120 vertices; the array has grown from 50 to 81 to 126 by then, and the
    // one-segment build after it must leave the 126 alone.
    unsigned grown = TSilhouette::GetOutputCapacity();
    Build(MakeVertices({0.0f, 0.0f, -1.0f}), nullptr, &count);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(TSilhouette::GetOutputCapacity(), grown) << "never shrunk";
}

} // namespace
} // namespace QL50
