#pragma once

#include "core/platform/rect.h"

#include <cstdint>

namespace QL50 {

// Pure rules of texture storage: allocated sizes, how an image is laid into
// larger storage, and which rectangle a copy may touch.

// The storage size for an image: each side rounded up to a power of two (at
// least 2) when the device needs it, then squared when the device needs
// that. Slow textures keep the exact size.
TPoint ComputeTextureSize(uint32_t width, uint32_t height, bool slow, bool pow2, bool square);

// Lays width × height pixels into storage of storageWidth pixels per row.
// When the storage is larger the last column and row are repeated once, so
// filtering at the image's edge never samples undefined texels.
void LayImageIntoStorage(const uint32_t* pixels, uint32_t width, uint32_t height, int sourcePitch,
                         uint32_t* storage, uint32_t storageWidth, uint32_t storageHeight);

// The part of source (the whole image when null) that a copy to (x, y) of a
// targetWidth × targetHeight texture may take from a width × height image,
// with the destination moved on by what was cut at the left and top. False
// when nothing is left to copy.
bool ClampCopyRect(const TRect* source, int width, int height, int* x, int* y, int targetWidth,
                   int targetHeight, TRect* clamped);

} // namespace QL50
