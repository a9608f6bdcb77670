/*
 * Presents a rectangle of a page texture as a texture of its own. Create works out the UV
 * transform once, registers the proxy by name and marks it loaded. After that, questions about
 * size and rotation are answered from the stored rectangle, those about pixels go to the page, and
 * Draw passes through MapDraw to reach the page in page coordinates.
 */
#include "core/renderer/proxy_texture.h"

#include "core/assets/asset_manager.h"

#include <string>
#include <utility>

namespace QL50 {

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const str& name, const TRect& source,
                                                     std::shared_ptr<TTexture> page, bool rotated)
{
    if (!page)
        return {};
    auto proxy = std::make_shared<TProxyTexture>();
    // The word counts only after the first '?': "a.png?alpha,norotate" sets the flag,
    // "norotate/a.png?x" does not.
    const std::string text = name.c_str();
    const size_t options = text.find('?');
    proxy->m_noRotate = options != std::string::npos && text.find("norotate", options) != std::string::npos;
    proxy->m_page = std::move(page);
    proxy->m_source = source;
    proxy->m_rotated = rotated;

    // A page without storage of its own (not a surface texture) is measured
    // by its image size, so the transform never divides by zero.
    TPoint size = proxy->m_page->GetTextureSize();
    if (size.x <= 0 || size.y <= 0)
        size = TPoint(proxy->m_page->GetWidth(), proxy->m_page->GetHeight());
    // If the image size is empty too, m_uv keeps its default of the whole page, 0, 0, 1, 1.
    if (size.x > 0 && size.y > 0) {
        const float w = static_cast<float>(size.x);
        const float h = static_cast<float>(size.y);
        proxy->m_uv[0] = static_cast<float>(source.left) / w;
        proxy->m_uv[1] = static_cast<float>(source.top) / h;
        // The last two values are extents, not the far corner: 64 to 192 on a page 512 wide gives
        // offset 0.125 and extent 0.25.
        proxy->m_uv[2] = static_cast<float>(source.Width()) / w;
        proxy->m_uv[3] = static_cast<float>(source.Height()) / h;
    }

    if (TAssetManager* manager = GetAssetManager())
        manager->RegisterAsset(name, proxy, true);
    proxy->m_name = name;
    proxy->SetLoadState(kLoaded);
    return proxy;
}

TClassId TProxyTexture::GetClassId()
{
    return reinterpret_cast<TClassId>(&TProxyTexture::GetClassId);
}

const char* TProxyTexture::GetClassName() const
{
    return "TProxyTexture";
}

bool TProxyTexture::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TTexture::IsKindOf(id);
}

bool TProxyTexture::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

int TProxyTexture::GetWidth() const
{
    // m_source is kept as stored in the page, so a turned rectangle 50 wide and 100 high reports
    // 100 by 50.
    return m_rotated ? m_source.Height() : m_source.Width();
}

int TProxyTexture::GetHeight() const
{
    return m_rotated ? m_source.Width() : m_source.Height();
}

str TProxyTexture::GetName() const
{
    return m_name;
}

bool TProxyTexture::IsSlow() const
{
    // Create refuses an empty page, so the calls passed on to m_page need no check.
    return m_page->IsSlow();
}

bool TProxyTexture::IsRenderTarget() const
{
    return m_page->IsRenderTarget();
}

bool TProxyTexture::HasAlpha()
{
    return m_page->HasAlpha();
}

bool TProxyTexture::IsRotated() const
{
    return m_rotated;
}

bool TProxyTexture::IsNoRotate() const
{
    return m_noRotate;
}

bool TProxyTexture::GetUVTransform(float out[4], bool* rotated) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = m_uv[i];
    if (rotated)
        *rotated = m_rotated;
    return true;
}

std::shared_ptr<TTexture> TProxyTexture::GetAtlasPage() const
{
    return m_page;
}

bool TProxyTexture::Draw(const TDrawParams& params)
{
    TDrawParams mapped = params;
    MapDraw(&mapped.flags, &mapped.source);
    return m_page->Draw(mapped);
}

void TProxyTexture::ComputeQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2])
{
    if (!m_rotated) {
        TTexture::ComputeQuad(params, corners, uv);
        return;
    }
    // Only the flag is added; the source rectangle stays as the caller gave it, unlike in Draw.
    TDrawParams turned = params;
    turned.flags |= kDrawRotated;
    TTexture::ComputeQuad(turned, corners, uv);
}

void TProxyTexture::MapDraw(uint32_t* flags, TRect* source) const
{
    if (*flags & kDrawSourceRect) {
        if (m_rotated) {
            // The swap comes before the offset, because m_source is already in page axes. With a
            // page corner of (100, 200), (1, 2, 3, 4) becomes (2, 1, 4, 3) and then (102, 201,
            // 104, 203).
            std::swap(source->left, source->top);
            std::swap(source->right, source->bottom);
        }
        source->left += m_source.left;
        source->right += m_source.left;
        source->top += m_source.top;
        source->bottom += m_source.top;
    } else {
        *source = m_source;
    }
    *flags |= kDrawSourceRect | (m_rotated ? kDrawRotated : 0u);
}

} // namespace QL50
