#pragma once

#include "core/renderer/texture.h"

#include <cstdint>

namespace QL50 {

// A named image that lives inside a larger texture, its page: a rectangle of
// an atlas page or one frame of an animation sheet. To its users it is a
// texture of its own size found by its own name; its pixels may be stored in
// the page turned by 90 degrees, which drawing undoes. It has no pixels or
// device resources of its own: pixel questions go to the page.
class TProxyTexture : public TTexture
{
public:
    // Source-rectangle and rotation bits of the sprite draw flags.
    static constexpr uint32_t kDrawSourceRect = 0x04;
    static constexpr uint32_t kDrawRotated = 0x20;

    // Registers the proxy under name (with aliases) as loaded; empty when
    // the page is empty.
    static std::shared_ptr<TProxyTexture> Create(const str& name, const TRect& source,
                                                 std::shared_ptr<TTexture> page, bool rotated);
    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    int GetWidth() const override;
    int GetHeight() const override;
    str GetName() const override;
    bool IsSlow() const override;
    bool IsRenderTarget() const override;
    bool HasAlpha() override;
    bool IsRotated() const override;
    bool IsNoRotate() const override;
    bool GetUVTransform(float out[4], bool* rotated) const override;
    std::shared_ptr<TTexture> GetAtlasPage() const override;
    // Draws its rectangle of the page, turned back upright when rotated.
    bool Draw(const TDrawParams& params) override;
    void ComputeQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2]) override;

    const std::shared_ptr<TTexture>& GetPage() const { return m_page; }
    const TRect& GetSource() const { return m_source; }

    // What a draw of the proxy asks of its page: the source rectangle in
    // page pixels (the caller's own rectangle, given in the proxy's upright
    // pixels when kDrawSourceRect is set, else the whole proxy) and the draw
    // flags with kDrawSourceRect, plus kDrawRotated for a turned proxy.
    void MapDraw(uint32_t* flags, TRect* source) const;

private:
    std::shared_ptr<TTexture> m_page;
    float m_uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TRect m_source;
    bool m_rotated = false;
    bool m_noRotate = false;
    str m_name;
};

} // namespace QL50
