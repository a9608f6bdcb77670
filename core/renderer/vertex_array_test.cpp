/*
 * Pins down the vertex layouts and the exact numbers the quad builders produce. The expected
 * values are written out by hand rather than computed with the code's own formulas, so a change in
 * rounding, packing or corner order shows up here.
 */
#include "core/renderer/vertex_array.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

TEST(VertexArrayTest, KindsHaveTheirStridesAndCoordinateOffsets)
{
    const int strides[4] = {32, 24, 24, 28};
    // Coordinates follow six floats in a mesh vertex (24 bytes), three floats and a colour in a
    // lit one (16), and four floats and a colour in a screen one (20).
    const int uvOffsets[4] = {24, 16, 16, 20};
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(GetVertexStride(kind), strides[kind]) << kind;
        EXPECT_EQ(GetVertexUVOffset(kind), uvOffsets[kind]) << kind;
    }
    // An unknown kind falls to the default, the mesh vertex.
    EXPECT_EQ(GetVertexStride(7), 32);

    T2dVertex data[2];
    TVertexArray array = TVertexArray::From2dVertices(data, 2);
    TVertexArray other(array, nullptr);
    EXPECT_EQ(other.GetKind(), k2dVertex);
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_EQ(other.GetData(), nullptr);
}

struct ColourCase
{
    TColor colour;
    float alpha;
    uint32_t packed;
};

TEST(QuadVerticesTest, ChannelsAreRoundedAndWrappedWhileAlphaIsClamped)
{
    const ColourCase cases[] = {
        {TColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0xFFFFFFFFu},
        {TColor(1.2f, 0.0f, 0.0f, 1.0f), 1.0f, 0xFF320000u},   // 306 cut to 50
        {TColor(0.0f, 0.5f, 0.2f, 1.0f), 1.5f, 0xFF008033u},   // 127.5 rounds to 128; 51
        {TColor(0.0f, 0.0f, 0.0f, 1.0f), -0.2f, 0x00000000u},  // alpha below 0
        {TColor(0.0f, 0.0f, 0.0f, 1.0f), 0.999f, 0xFE000000u}, // alpha truncated
        {TColor(-0.1f, 0.0f, 0.0f, 1.0f), 0.0f, 0x00E60000u},  // -26 wraps to 230
    };
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const ColourCase& c : cases) {
        // The positions do not matter here; only the packed colour is compared, and it must be the
        // same at all four corners.
        TVec2 corners[4];
        T2dVertex out[4];
        BuildQuadVerticesUntransformed(out, corners, uv, c.alpha, &c.colour);
        for (const T2dVertex& v : out)
            EXPECT_EQ(v.color, c.packed) << std::hex << c.packed;
    }
}

TEST(QuadVerticesTest, CornersAreTransformedMovedAndGivenTheFixedCoordinates)
{
    TVec2 corners[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 2), TVec2(0, 2)};
    TMat3 transform;
    transform.Scale(2.0f);
    // The last row holds the translation, applied after the scale: (4, 2) becomes (8, 4), then
    // (18, 24).
    transform.row[2] = TVec3(10.0f, 20.0f, 1.0f);
    // Four different values, so that a swapped bound cannot pass unnoticed.
    const float uv[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    T2dVertex out[4];
    BuildQuadVertices(TVec2(1.0f, 1.0f), out, corners, uv, &transform, 1.0f, nullptr);

    // The transformed corners are handed back without the offset.
    EXPECT_EQ(corners[2], TVec2(18.0f, 24.0f));
    // The offset of (1, 1) is added last: (18, 24) ends as (19, 25).
    const float xs[4] = {11, 19, 19, 11};
    const float ys[4] = {21, 21, 25, 25};
    const float us[4] = {0.1f, 0.3f, 0.3f, 0.1f};
    const float vs[4] = {0.2f, 0.2f, 0.4f, 0.4f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x, xs[i]) << i;
        EXPECT_EQ(out[i].y, ys[i]) << i;
        EXPECT_EQ(out[i].z, 0.1f);
        EXPECT_EQ(out[i].u, us[i]) << i;
        EXPECT_EQ(out[i].v, vs[i]) << i;
        EXPECT_EQ(out[i].color, 0xFFFFFFFFu);
    }
}

} // namespace
} // namespace QL50
