#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace QL50 {

// Everything that places and colours one textured quad: what sprites and the
// game's image objects hand to texture drawing.
struct TDrawParams
{
    enum Flags : uint32_t
    {
        kMirrorX = 0x01,
        kMirrorY = 0x02,
        kUseSourceRect = 0x04, // draw only the source rectangle
        kUseOrigin = 0x08,     // place by the origin point instead of the centre
        kMirrorInPlace = 0x10, // mirror within the image's own rectangle
        kRotatedSource = 0x20, // the source rectangle holds the image turned a quarter
    };
    static constexpr int kInheritBlend = -1;

    // A point p of the image maps to p times the transform (row vectors; the
    // translation is the third row).
    TMat3 transform;
    TVec2 origin;
    // Red, green and blue tint the quad; its opacity is alpha.
    TColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    TRect source;
    uint32_t flags = 0;
    // A blend mode of the renderer for this draw, or kInheritBlend.
    int blendMode = kInheritBlend;

    TDrawParams() = default;

    // Placed at the position, uniformly scaled.
    TDrawParams(const TVec2& position, float alphaValue, float scale, uint32_t flagBits)
        : alpha(alphaValue), flags(flagBits)
    {
        if (scale != 1.0f) {
            transform.Scale(scale);
        }
        transform.row[2] = TVec3(position.x, position.y, 1.0f);
    }

    // The parameters of a child drawn under these parent parameters: the
    // child's transform applies first, alphas multiply, the parent's
    // mirroring toggles the child's, and the child inherits the parent's
    // blend mode unless it has one of its own.
    TDrawParams Concatenate(const TDrawParams& parent) const
    {
        TDrawParams out = *this;
        out.transform = transform * parent.transform;
        out.alpha = alpha * parent.alpha;
        out.flags = flags ^ (parent.flags & (kMirrorX | kMirrorY));
        out.blendMode = blendMode != kInheritBlend ? blendMode : parent.blendMode;
        return out;
    }

    // Whether Concatenate under these parameters gives the child's own: no
    // transform, full alpha, no mirroring, no blend mode.
    bool IsNeutralParent() const
    {
        return alpha == 1.0f && (flags & (kMirrorX | kMirrorY)) == 0 && blendMode == kInheritBlend &&
               transform == TMat3();
    }

    TVec2 GetTranslation() const { return TVec2(transform.row[2].x, transform.row[2].y); }
    void SetTranslation(const TVec2& position)
    {
        transform.row[2].x = position.x;
        transform.row[2].y = position.y;
    }
};

// Whether a quad drawn with the transform, one of its corners at corner, lays
// each texel exactly on one pixel: unscaled, turned by quarters at most, on
// whole pixels.
inline bool LaysTexelOnPixel(const TMat3& transform, const TVec2& corner)
{
    const auto near = [](float v, float to) { return std::fabs(v - to) < 1.0f / 1024.0f; };
    const auto unit = [&](float v) { return near(std::fabs(v), 1.0f); };
    const float a = transform.row[0].x, b = transform.row[0].y, c = transform.row[1].x,
                d = transform.row[1].y;
    const bool upright = near(b, 0.0f) && near(c, 0.0f) && unit(a) && unit(d);
    const bool quarter = near(a, 0.0f) && near(d, 0.0f) && unit(b) && unit(c);
    return (upright || quarter) && near(corner.x, std::round(corner.x)) &&
           near(corner.y, std::round(corner.y));
}

// The four screen corners of the quad that an image of the given size draws
// with the parameters, and, when uv is given, the texture coordinates of its
// top-left and bottom-right corners. mirrorInPlace stands for the
// engine-wide switch that mirrors every image within its own rectangle.
inline void ComputeDrawQuad(const TDrawParams& params, int imageWidth, int imageHeight, bool mirrorInPlace,
                            TVec2 corners[4], TVec2* uv = nullptr)
{
    TRect source(0, 0, imageWidth, imageHeight);
    float w = static_cast<float>(imageWidth);
    float h = static_cast<float>(imageHeight);
    if (params.flags & TDrawParams::kUseSourceRect) {
        source = params.source;
        w = static_cast<float>(source.Width());
        h = static_cast<float>(source.Height());
        if (params.flags & TDrawParams::kRotatedSource) {
            std::swap(w, h);
        }
    }
    const TVec2 o = (params.flags & TDrawParams::kUseOrigin) ? -params.origin : TVec2(-w * 0.5f, -h * 0.5f);
    if (params.flags & TDrawParams::kRotatedSource) {
        corners[0] = o + TVec2(w, 0);
        corners[1] = o + TVec2(w, h);
        corners[2] = o + TVec2(0, h);
        corners[3] = o;
    } else {
        corners[0] = o;
        corners[1] = o + TVec2(w, 0);
        corners[2] = o + TVec2(w, h);
        corners[3] = o + TVec2(0, h);
    }
    if ((params.flags & TDrawParams::kMirrorInPlace) || mirrorInPlace) {
        if (params.flags & TDrawParams::kMirrorY) {
            std::swap(corners[0].y, corners[2].y);
            std::swap(corners[1].y, corners[3].y);
        }
        if (params.flags & TDrawParams::kMirrorX) {
            std::swap(corners[0].x, corners[2].x);
            std::swap(corners[1].x, corners[3].x);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (params.flags & TDrawParams::kMirrorY) {
                corners[i].y = -corners[i].y;
            }
            if (params.flags & TDrawParams::kMirrorX) {
                corners[i].x = -corners[i].x;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        corners[i] = corners[i] * params.transform;
    }
    if (uv != nullptr && imageWidth > 0 && imageHeight > 0) {
        const float tw = static_cast<float>(static_cast<unsigned>(imageWidth));
        const float th = static_cast<float>(static_cast<unsigned>(imageHeight));
        // A rectangle of a larger picture (an atlas entry, a sheet's frame or
        // tile) that is not laid texel on pixel is filtered across its edges:
        // its coordinates stop half a texel inside, so that the pictures
        // beside it never bleed in. Laid texel on pixel it stays exact.
        const float inset =
            (params.flags & TDrawParams::kUseSourceRect) && !LaysTexelOnPixel(params.transform, corners[0])
                ? 0.5f
                : 0.0f;
        uv[0] = TVec2((source.left + inset) / tw, (source.top + inset) / th);
        uv[1] = TVec2((source.right - inset) / tw, (source.bottom - inset) / th);
    }
}

} // namespace QL50
