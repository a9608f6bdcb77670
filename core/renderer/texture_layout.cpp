/*
 * Works out storage sizes, pads images laid into larger storage and trims copy rectangles, using
 * plain numbers and memory without a device.
 */
#include "core/renderer/texture_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace QL50 {
namespace {

// Starts at 2, so sides 0 and 1 also give 2; 100 gives 128 and 128 stays 128.
uint32_t PowerOfTwo(uint32_t side)
{
    uint32_t result = 2;
    while (result < side)
        result <<= 1;
    return result;
}

} // namespace

TPoint ComputeTextureSize(uint32_t width, uint32_t height, bool slow, bool pow2, bool square)
{
    // Rounding comes before squaring: 100 x 30 becomes 128 x 32, then 128 x 128.
    if (!slow) {
        if (pow2) {
            width = PowerOfTwo(width);
            height = PowerOfTwo(height);
        }
        if (square)
            width = height = std::max(width, height);
    }
    return TPoint(static_cast<int>(width), static_cast<int>(height));
}

void LayImageIntoStorage(const uint32_t* pixels, uint32_t width, uint32_t height, int sourcePitch,
                         uint32_t* storage, uint32_t storageWidth, uint32_t storageHeight)
{
    if (width == 0 || height == 0)
        return;
    const bool padColumn = storageWidth > width;
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* to = storage + size_t{row} * storageWidth;
        // The signed cast keeps a negative pitch negative instead of letting it turn into a huge
        // unsigned step.
        const uint32_t* from = pixels + static_cast<std::ptrdiff_t>(row) * sourcePitch;
        std::memcpy(to, from, size_t{width} * 4);
        if (padColumn)
            to[width] = from[width - 1];
    }
    if (storageHeight > height) {
        const uint32_t* last = storage + size_t{height - 1} * storageWidth;
        // The last row already has its padding pixel, so copying width + 1 pixels fills the corner
        // too.
        std::memcpy(storage + size_t{height} * storageWidth, last, size_t{width + (padColumn ? 1 : 0)} * 4);
    }
}

bool ClampCopyRect(const TRect* source, int width, int height, int* x, int* y, int targetWidth,
                   int targetHeight, TRect* clamped)
{
    TRect rect = source ? *source : TRect(0, 0, width, height);
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, width);
    rect.bottom = std::min(rect.bottom, height);
    // A start left of the target skips that many source columns: x = -5 moves left on by 5 and x
    // to 0.
    if (*x < 0) {
        rect.left -= *x;
        *x = 0;
    }
    if (*y < 0) {
        rect.top -= *y;
        *y = 0;
    }
    // 64-bit so that a far-off destination cannot wrap the comparison.
    if (int64_t{rect.Width()} + *x > targetWidth)
        rect.right = static_cast<int32_t>(int64_t{targetWidth} - *x + rect.left);
    // As with the width, where 10 columns at x = 60 in a target of 64 keep 64 - 60 = 4.
    if (int64_t{rect.Height()} + *y > targetHeight)
        rect.bottom = static_cast<int32_t>(int64_t{targetHeight} - *y + rect.top);
    *clamped = rect;
    // A destination beyond the target leaves a negative size, which counts as nothing to copy; the
    // outputs are written even then.
    return rect.Width() > 0 && rect.Height() > 0;
}

} // namespace QL50
