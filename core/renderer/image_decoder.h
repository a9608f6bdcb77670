#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QL50 {

// The image readers and writers of the texture family. Readers take an engine
// path (virtual roots and packs work) and hand out a new buffer of engine
// pixels: 4 bytes each, blue, green, red, alpha, rows of width × 4 bytes, top
// row first; on failure they hand out nothing. Each reader's buffers are
// released with its own Free operation.

// A buffer of engine pixels released the way its maker allocated it: with a
// reader's own Free operation, or as an array of 32-bit words.
struct TPixelRelease
{
    void (*release)(void*) = nullptr;
    void operator()(uint32_t* pixels) const;
};
using TPixelBuffer = std::unique_ptr<uint32_t[], TPixelRelease>;

// width × height zeroed pixels; empty when the size is refused or memory
// runs out.
TPixelBuffer NewPixelBuffer(uint32_t width, uint32_t height);

// Larger sides are refused before anything is allocated.
constexpr int kMaxImageSide = 16384;

// width × height × 4 in bytes; false for an empty side, a side above
// kMaxImageSide or a product that does not fit.
bool ImageByteCount(uint32_t width, uint32_t height, size_t* bytes);

bool LoadPngImage(const char* path, void** pixels, int* width, int* height, int* hasAlpha);
// quality is ignored: PNG is lossless.
bool SavePngImage(const char* path, float quality, int width, int height, int pitch, const void* pixels);

bool LoadJpegImage(const char* path, void** pixels, int* width, int* height);
void FreeJpegPixels(void* pixels);
// quality runs from 0 to 1; the fourth byte of each pixel is ignored. False
// when the file cannot be written completely.
bool SaveJpegImage(const char* path, float quality, int width, int height, int pitch, const void* pixels);
// The encoder's quality for a quality from 0 to 1: truncated, not rounded.
int JpegQualityPercent(float quality);

// JP2 files and bare code streams, told apart by their signature.
bool LoadJpeg2000Image(const char* path, void** pixels, int* width, int* height, int* hasAlpha);
void FreeJpeg2000Pixels(void* pixels);

} // namespace QL50
