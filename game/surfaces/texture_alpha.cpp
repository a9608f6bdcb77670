/*
 * Answers how opaque a texture is at a point from a byte-per-texel copy in memory. Of turns away
 * textures whose pixels may change, then looks for a copy in the cache and, failing that, has Read
 * lock the texture and take one. The cache holds weak pointers, so the callers' shared pointers
 * decide how long a copy lives. Sample blends four lookups of At, which repeats the edge texels.
 */
#include "game/surfaces/texture_alpha.h"

#include "core/renderer/dx_texture_data.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kLockReadOnly = 1;

// Pixels that stay as loaded: text pictures and other dynamic textures are
// drawn into again, render targets at every frame, and memory-only
// textures are never drawn, so the drawn test is the only true answer there.
bool KeepsItsPixels(TSurfaceTexture& texture)
{
    const TDxTextureData& data = texture.GetData();
    return !texture.IsRenderTarget() && !texture.IsSlow() && (data.flags & TTextureData::kDynamic) == 0;
}

std::shared_ptr<const TextureAlpha> Read(TTexture& texture)
{
    void* bits = nullptr;
    int pitch = 0;
    if (!texture.Lock(&bits, &pitch, kLockReadOnly))
        return nullptr;
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    std::vector<uint8_t> alpha;
    // The pitch counts pixels here, not bytes, as it indexes 32-bit values. With width 3 and pitch
    // 4, texel (1, 2) is read from index 9 and stored at index 7.
    if (width > 0 && height > 0 && pitch >= width) {
        alpha.resize(size_t(width) * size_t(height));
        const auto* pixels = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alpha[size_t(y) * size_t(width) + size_t(x)] =
                    uint8_t(pixels[size_t(y) * size_t(pitch) + size_t(x)] >> 24);
    }
    // Unlocking comes before the empty test, so a refused size does not leave the texture locked.
    texture.Unlock();
    if (alpha.empty())
        return nullptr;
    return std::make_shared<const TextureAlpha>(width, height, std::move(alpha));
}

struct CacheEntry
{
    std::weak_ptr<TTexture> texture;
    std::weak_ptr<const TextureAlpha> alpha;
};

// Main thread only, as hit tests are.
std::map<const TTexture*, CacheEntry>& Cache()
{
    static std::map<const TTexture*, CacheEntry> cache;
    return cache;
}

} // namespace

std::shared_ptr<const TextureAlpha> TextureAlpha::Of(const std::shared_ptr<TTexture>& texture)
{
    if (!texture || !texture->IsKindOf(TSurfaceTexture::GetClassId()))
        return nullptr;
    auto& surface = static_cast<TSurfaceTexture&>(*texture);
    if (!KeepsItsPixels(surface))
        return nullptr;
    std::map<const TTexture*, CacheEntry>& cache = Cache();
    auto found = cache.find(texture.get());
    // A new texture can get the address of a freed one; comparing the owner as well keeps it from
    // taking the old one's alpha.
    if (found != cache.end() && found->second.texture.lock() == texture)
        if (std::shared_ptr<const TextureAlpha> kept = found->second.alpha.lock())
            return kept;
    std::shared_ptr<const TextureAlpha> alpha = Read(surface);
    if (!alpha)
        return nullptr;
    // Entries of textures or copies gone meanwhile go with this one's turn.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.texture.expired() || it->second.alpha.expired() ? cache.erase(it) : std::next(it);
    cache[texture.get()] = CacheEntry{texture, alpha};
    return alpha;
}

TextureAlpha::TextureAlpha(int width, int height, std::vector<uint8_t> alpha)
    : m_width(width), m_height(height), m_alpha(std::move(alpha))
{
}

uint8_t TextureAlpha::At(int x, int y) const
{
    // The size must be at least 1 by 1, since clamp needs its limits in order; Read makes no
    // smaller copy.
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    return m_alpha[size_t(y) * size_t(m_width) + size_t(x)];
}

float TextureAlpha::Sample(float x, float y) const
{
    // Half a texel less puts texel centres on whole numbers: x = 2.25 gives 1.75, a quarter of
    // column 1 and three quarters of column 2.
    const float fx = x - 0.5f;
    const float fy = y - 0.5f;
    // Floor, not a cast, for points before the first centre: x = 0.2 gives left -1 and weight 0.7,
    // where truncation would give a weight of -0.3.
    const float left = std::floor(fx);
    const float top = std::floor(fy);
    const float ax = fx - left;
    const float ay = fy - top;
    const int x0 = int(left);
    const int y0 = int(top);
    const float upper = float(At(x0, y0)) * (1.0f - ax) + float(At(x0 + 1, y0)) * ax;
    const float lower = float(At(x0, y0 + 1)) * (1.0f - ax) + float(At(x0 + 1, y0 + 1)) * ax;
    return upper * (1.0f - ay) + lower * ay;
}

} // namespace zandor_interactive
