#pragma once

#include "core/script/window.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TTexture;

// The window that shows one texture: scripts create it as "Bitmap", buttons
// and sliders use it for their pictures. The window takes the texture's size
// times the image's scale, with width and height exchanged while the image
// is turned a quarter turn.
class TImage : public TWindow
{
public:
    static TWindow* Create();
    static TClassId GetClassId();

    // tagged sets the window's tag flag; every maker of images passes true.
    explicit TImage(bool tagged);
    ~TImage() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;

    // Sizes the window by the texture (when there is one) and the scale.
    void SetImage(std::shared_ptr<TTexture> texture, float scale);
    void SetRotated(bool rotated);
    // TDrawParams flags added to every draw.
    void SetDrawFlags(uint32_t flags);
    void SetAlpha(float alpha) { m_alpha = alpha; }

    const std::shared_ptr<TTexture>& GetTexture() const { return m_texture; }
    float GetScale() const { return m_scale; }
    float GetAlpha() const { return m_alpha; }
    uint32_t GetDrawFlags() const { return m_drawFlags; }
    bool IsRotated() const { return m_rotated; }

private:
    void SizeToTexture();

    std::shared_ptr<TTexture> m_texture;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    uint32_t m_drawFlags = 0;
    bool m_rotated = false;
};

// The texture of an image name with a separate alpha mask: the mask's red
// channel becomes the image's alpha.
std::shared_ptr<TTexture> GetTextureWithMask(const str& image, const str& mask);

// The window as an image window when it is one, else null.
TImage* AsImage(TWindow* window);

} // namespace QL50
