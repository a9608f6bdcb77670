/*
 * Gives the byte layout of each vertex kind and fills the four vertices of a 2D quad. Both quad
 * builders end in FillQuad, which packs one colour for all corners and spreads the four texture
 * bounds over them; they differ only in whether the corners are transformed and moved first.
 */
#include "core/renderer/vertex_array.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace QL50 {

int GetVertexStride(int kind)
{
    switch (kind) {
    case kLitVertex:
    case k2dVertex:
        return int(sizeof(TLitVertex));
    case kScreenVertex:
        return int(sizeof(TScreenVertex));
    default:
        return int(sizeof(TVertex));
    }
}

int GetVertexUVOffset(int kind)
{
    switch (kind) {
    case kLitVertex:
    case k2dVertex:
        return int(offsetof(TLitVertex, u));
    case kScreenVertex:
        return int(offsetof(TScreenVertex, u));
    default:
        return int(offsetof(TVertex, u));
    }
}

namespace {

// Scaled and rounded to the nearest integer, then cut to the low byte: a
// channel outside 0..1 wraps rather than saturates.
uint32_t ChannelByte(float channel)
{
    // The conversion to unsigned wraps negatives, so the mask works for them too: -26 becomes 230.
    return uint32_t(std::lrint(double(channel) * 255.0)) & 0xFFu;
}

uint32_t AlphaByte(float alpha)
{
    float scaled = std::trunc(alpha * 255.0f);
    // Written as a negated test so that NaN also gives 0 and never reaches the integer conversion.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

void FillQuad(T2dVertex out[4], const TVec2 positions[4], const float uv[4], float alpha,
              const TColor* colour)
{
    // Indices into uv for corners 0 to 3: corner 2, the bottom right, takes uv[2] and uv[3].
    static const int kUCorner[4] = {0, 2, 2, 0};
    static const int kVCorner[4] = {1, 1, 3, 3};

    std::memset(static_cast<void*>(out), 0, sizeof(T2dVertex) * 4);
    // Most quads are drawn untinted, which needs no rounding.
    uint32_t rgb = 0xFFFFFFu;
    // The colour's own alpha is not used; opacity comes from the alpha argument alone.
    if (colour && !(colour->r == 1.0f && colour->g == 1.0f && colour->b == 1.0f))
        rgb = (ChannelByte(colour->r) << 16) | (ChannelByte(colour->g) << 8) | ChannelByte(colour->b);
    const uint32_t packed = (AlphaByte(alpha) << 24) | rgb;
    for (int i = 0; i < 4; ++i) {
        out[i].x = positions[i].x;
        out[i].y = positions[i].y;
        out[i].z = 0.1f;
        out[i].color = packed;
        out[i].u = uv[kUCorner[i]];
        out[i].v = uv[kVCorner[i]];
    }
}

} // namespace

void BuildQuadVertices(TVec2 offset, T2dVertex out[4], TVec2 corners[4], const float uv[4],
                       const TMat3* transform, float alpha, const TColor* colour)
{
    TVec2 positions[4];
    for (int i = 0; i < 4; ++i) {
        if (transform)
            corners[i] = corners[i] * *transform;
        // The offset goes into a separate array, so the caller's corners come back transformed but
        // not moved.
        positions[i] = corners[i] + offset;
    }
    FillQuad(out, positions, uv, alpha, colour);
}

void BuildQuadVerticesUntransformed(T2dVertex out[4], const TVec2 corners[4], const float uv[4], float alpha,
                                    const TColor* colour)
{
    FillQuad(out, corners, uv, alpha, colour);
}

} // namespace QL50
