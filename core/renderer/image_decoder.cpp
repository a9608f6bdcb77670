/*
 * Bounds image sizes, makes and releases pixel buffers, and passes PNG loading and saving on to
 * the PNG file functions.
 */
#include "core/renderer/image_decoder.h"

#include "core/renderer/png_file.h"

#include <limits>
#include <new>

namespace QL50 {

void TPixelRelease::operator()(uint32_t* pixels) const
{
    if (release)
        release(pixels);
    else
        delete[] pixels;
}

TPixelBuffer NewPixelBuffer(uint32_t width, uint32_t height)
{
    size_t bytes = 0;
    if (!ImageByteCount(width, height, &bytes))
        return TPixelBuffer();
    return TPixelBuffer(new (std::nothrow) uint32_t[bytes / 4]());
}

bool ImageByteCount(uint32_t width, uint32_t height, size_t* bytes)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    // Both sides are at most 16384 here, so the largest total is 1073741824 bytes; the widened
    // first factor keeps the product out of 32-bit arithmetic.
    const uint64_t total = uint64_t{width} * height * 4u;
    if (total > std::numeric_limits<size_t>::max())
        return false;
    *bytes = static_cast<size_t>(total);
    return true;
}

bool LoadPngImage(const char* path, void** pixels, int* width, int* height, int* hasAlpha)
{
    // Collects the buffer apart from the caller's pointer, which stays as it was when reading
    // fails.
    void* buffer = nullptr;
    int channels = 0;
    if (!ReadPngFile(path, &buffer, width, height, &channels, hasAlpha))
        return false;
    *pixels = buffer;
    return true;
}

bool SavePngImage(const char* path, float, int width, int height, int pitch, const void* pixels)
{
    return WritePngFile(path, pixels, width, height, pitch);
}

} // namespace QL50
