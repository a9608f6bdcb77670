/*
 * Makes new textures from a picture: a plain copy, or one whose colours are replaced by their
 * brightness. Both go through Copy, which hands the source itself back when it cannot make a copy,
 * so callers can tell failure by comparing pointers. The grey version then rewrites the copy's
 * pixels in place under a lock.
 */
#include "game/surfaces/texture_modifications.h"

#include "game/core/fatal_error.h"

#include "core/renderer/texture.h"

#include <cstdint>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kLockReadWrite = 0;

std::shared_ptr<TTexture> Copy(const std::shared_ptr<TTexture>& source)
{
    if (!source)
        return source;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    if (width <= 0 || height <= 0) {
        LogWarning("SURFACE", "A picture without pixels cannot be modified; it stays as it is");
        return source;
    }
    std::shared_ptr<TTexture> copy = TTexture::Create(width, height, source->HasAlpha(), 0);
    if (!copy) {
        LogWarning("SURFACE", "No texture could be made for a modified picture; it stays as it is");
        return source;
    }
    const TRect all(0, 0, width, height);
    source->CopyTo(0, 0, &all, copy);
    return copy;
}

} // namespace

std::shared_ptr<TTexture> MakeTextureCopy(const std::shared_ptr<TTexture>& source)
{
    return Copy(source);
}

std::shared_ptr<TTexture> MakeGrayscaleTexture(const std::shared_ptr<TTexture>& source)
{
    std::shared_ptr<TTexture> copy = Copy(source);
    // An equal pointer means that no copy was made, null included; going on would grey the
    // caller's own picture or lock through a null pointer.
    if (copy == source)
        return copy;
    void* bits = nullptr;
    int pitch = 0;
    if (!copy->Lock(&bits, &pitch, kLockReadWrite)) {
        LogWarning("SURFACE", "A picture could not be locked to turn it grey; it keeps its colours");
        return copy;
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    const int width = copy->GetWidth();
    const int height = copy->GetHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = pixels[size_t(y) * size_t(pitch) + size_t(x)];
            const float red = float((pixel >> 16) & 0xFF);
            const float green = float((pixel >> 8) & 0xFF);
            const float blue = float(pixel & 0xFF);
            // The weights add up to 1, so the sum stays within a byte; the cast drops the
            // fraction. Pure red gives 0.30 * 255 = 76.5, stored as 76.
            const uint32_t grey = uint32_t(0.30f * red + 0.59f * green + 0.11f * blue);
            pixel = (pixel & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
        }
    }
    copy->Unlock();
    return copy;
}

} // namespace zandor_interactive
