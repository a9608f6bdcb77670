#pragma once

#include <cmath>
#include <cstdint>

namespace QL50 {

// Float-to-integer steps of text layout and drawing. They saturate (and
// read NaN as 0), so that absurd sizes or scales from content give absurd
// positions rather than undefined conversions.

inline int32_t SaturateToInt(double v)
{
    if (!(v == v)) {
        return 0;
    }
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// Toward zero.
inline int32_t TruncToInt(float v)
{
    return SaturateToInt(static_cast<double>(v));
}

// Halves away from zero.
inline int32_t RoundToInt(float v)
{
    return SaturateToInt(std::round(static_cast<double>(v)));
}

// A layout position in quarter pixels as whole pixels: rounded, then
// divided toward zero.
inline int32_t QuarterToPixels(float x)
{
    return RoundToInt(x) / 4;
}

} // namespace QL50
