#pragma once

#include "core/platform/vec.h"

#include <algorithm>
#include <cstdint>

namespace QL50 {

// A pixel rectangle; right and bottom lie just outside it.
struct TRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y)
    {
    }

    bool operator==(const TRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }

    bool Contains(const TPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool IsEmpty() const { return left >= right || top >= bottom; }

    // Empty rectangles take part like any other: the union of a rectangle
    // with (0, 0, 0, 0) reaches out to the origin.
    static TRect Union(const TRect& a, const TRect& b)
    {
        return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom));
    }

    // The result of two disjoint rectangles is empty (see IsEmpty), not zeroed.
    static TRect Intersect(const TRect& a, const TRect& b)
    {
        return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
    }
};

} // namespace QL50
