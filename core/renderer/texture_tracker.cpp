#include "core/renderer/texture_tracker.h"

#include "core/platform/settings.h"
#include "core/renderer/texture.h"

namespace QL50 {

namespace {

// The texture that holds the pixels a draw of this one samples: an animated
// texture's current frame, a region's atlas page; null for none.
TTexture* PixelHolder(TTexture& texture, std::shared_ptr<TTexture>& page)
{
    TTexture* drawn = texture.GetBindable();
    if (!drawn)
        return nullptr;
    page = drawn->GetAtlasPage();
    return page ? page.get() : drawn;
}

uint32_t StorageBytes(const TTexture* texture)
{
    if (!texture)
        return 0;
    TPoint size = texture->GetTextureSize();
    return uint32_t(size.x) * uint32_t(size.y) * 4u;
}

} // namespace

TTextureTracker& TTextureTracker::Instance()
{
    static TTextureTracker tracker;
    return tracker;
}

void TTextureTracker::BeginFrame()
{
    int32_t capacity = GetSetting("virtualvram").ToInt();
    if (capacity != m_capacity) {
        m_capacity = capacity;
        Reset();
    }
    m_frameThrash = 0;
}

void TTextureTracker::Reset()
{
    m_residentBytes = 0;
    m_uses.clear();
    m_index.clear();
}

void TTextureTracker::RecordUse(const std::shared_ptr<TTexture>& texture)
{
    if (!texture)
        return;
    std::shared_ptr<TTexture> page;
    TTexture* holder = PixelHolder(*texture, page);
    // Without simulated memory nothing stays resident: every use comes in
    // whole and goes again at once.
    if (m_capacity <= 0) {
        m_frameThrash += StorageBytes(holder);
        return;
    }
    std::weak_ptr<TTexture> weakKey;
    if (holder)
        weakKey = page ? page : holder == texture.get() ? texture : holder->SharedTexture();

    auto found = m_index.find(weakKey);
    if (found != m_index.end()) {
        // A hit keeps the size stored when the texture came in, so that its
        // eviction takes off exactly what was added.
        m_uses.splice(m_uses.begin(), m_uses, found->second);
        return;
    }

    uint32_t size = StorageBytes(holder);
    m_uses.push_front(Entry{weakKey, size});
    m_index.emplace(weakKey, m_uses.begin());
    m_residentBytes += int32_t(size);
    m_frameThrash += size;
    while (m_residentBytes > m_capacity && !m_uses.empty()) {
        const Entry& last = m_uses.back();
        m_residentBytes -= int32_t(last.size);
        m_index.erase(last.texture);
        m_uses.pop_back();
    }
}

} // namespace QL50
