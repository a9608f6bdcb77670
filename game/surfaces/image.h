#pragma once

#include "game/surfaces/dynamic_texture_info.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace QL50 {
class TLuaTable;
class TSprite;
class TTexture;
} // namespace QL50

namespace zandor_interactive {

class TextureAlpha;

// The game's drawable picture: a texture, or a part of one, shown through an
// engine sprite, with a position, a display offset, a base scale (from its
// table) and a display scale (from the visual item that owns it), a blend
// mode, an optional mask and a hit test that can look at the alpha under a
// point.
class Image
{
public:
    // Hit-test flag: the bounds alone decide.
    static constexpr int kBoundsOnly = 1;

    // From an image table of a surface; bad content is fatal.
    Image(QL50::TLuaTable& table, const TextureLookup& textures);
    // From an image file and an optional alpha-mask file; its top-left corner
    // is at (0, 0).
    Image(const QL50::str& imageName, const QL50::str& alphaName);
    // Over a texture, centred at (0, 0) until drawn somewhere.
    explicit Image(std::shared_ptr<QL50::TTexture> texture);
    // A copy starts at the source's place with no offset and no name.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    static std::unique_ptr<Image> Clone(const Image* source);

    void Draw();
    void DrawRotated(float radians);
    void DrawAt(const QL50::TVec2& scale, const QL50::TVec2& position, float alphaFactor, float radians,
                int flags);
    void DrawAtScaled(const QL50::TVec2& position, float scale, float alphaFactor);
    void DrawAtPoint(const QL50::TPoint& point);
    // Fills the rectangle (clamped to the screen) with copies of the picture.
    void DrawTiled(const QL50::TRect& rect, float alphaFactor);

    bool HitTest(const QL50::TPoint& point, int flags) const;
    // The image as drawn at the position, turned by the angle in turns and
    // scaled by the scale on top of its own scale (base and display, which
    // its transform holds): (1, 1) tests it at the size it is drawn.
    bool HitTestAt(const QL50::TVec2& scale, const QL50::TVec2& position, const QL50::TPoint& point,
                   int flags, float turns) const;
    QL50::TRect GetScreenRect() const;
    QL50::TRect GetScreenRectAt(const QL50::TVec2& position, float scale) const;
    // The displayed size: source size times base and display scale.
    QL50::TVec2 GetSize() const;

    void Move(const QL50::TVec2& delta);
    // Samples the source rectangle moved by the offset; calls do not add up.
    void ShiftSourceRect(const QL50::TPoint& offset);
    void SetTextureOffset(const QL50::TVec2& offset);
    // Takes the other's look and place, keeping its own texture, source,
    // offset, mask and name.
    void CopyAppearance(const Image& other);
    std::shared_ptr<QL50::TTexture> GetTexture() const;

    const std::shared_ptr<QL50::TSprite>& GetSprite() const { return m_sprite; }
    int GetAlphaThreshold() const { return m_alphaThreshold; }
    void SetAlphaThreshold(int threshold) { m_alphaThreshold = threshold; }
    const QL50::TRect& GetSourceRect() const { return m_sourceRect; }
    // Not owned: the mask outlives the image or is cleared first.
    Image* GetMask() const { return m_mask; }
    void SetMask(Image* mask) { m_mask = mask; }
    const QL50::TVec2& GetDisplayScale() const { return m_displayScale; }
    // The owner rewrites the transform's diagonal when it changes this.
    void SetDisplayScale(const QL50::TVec2& scale) { m_displayScale = scale; }
    const QL50::TVec2& GetBaseScale() const { return m_baseScale; }
    const QL50::TVec2& GetPosition() const { return m_position; }
    void SetPosition(const QL50::TVec2& position);
    const QL50::TVec2& GetOffset() const { return m_offset; }
    void SetOffset(const QL50::TVec2& offset);
    const QL50::TVec2& GetInitialPosition() const { return m_initialPosition; }
    const QL50::TVec2& GetSetUpCentre() const { return m_setUpCentre; }
    const QL50::TVec2& GetInitialCentre() const { return m_initialCentre; }
    const QL50::str& GetName() const { return m_name; }

    // Pixel tests read a copy of the texture's alpha kept in memory; switched
    // off, every pixel test draws and reads back through the engine, as it
    // does for textures without such a copy. For comparisons and tests.
    static void SetAlphaCopiesEnabled(bool enabled);
    // The pixel tests that drew and read back through the engine so far.
    static int GetReadBackCount();

private:
    void SetUpSprite(const DynamicTextureInfo& entry, const QL50::TVec2& topLeft, const QL50::TRect* source,
                     const QL50::TVec2& scale);
    void SyncTranslation();
    void DrawMasked();
    // The sprite's pixel test: within its drawn bounds and over a drawn
    // pixel whose alpha, faded by the sprite's, reaches minAlpha (a negative
    // minAlpha passes the bounds alone).
    bool PixelTest(const QL50::TPoint& point, int minAlpha, int depth) const;
    // The alpha copy of the texture now drawn, taken at its first need.
    const TextureAlpha* AlphaCopy() const;

    std::shared_ptr<QL50::TSprite> m_sprite;
    int m_alphaThreshold = 32;
    QL50::TVec2 m_setUpCentre;
    QL50::TVec2 m_initialCentre;
    QL50::TRect m_sourceRect;
    Image* m_mask = nullptr;
    QL50::TVec2 m_displayScale{1.0f, 1.0f};
    QL50::TVec2 m_baseScale{1.0f, 1.0f};
    QL50::TVec2 m_position;
    QL50::TVec2 m_offset;
    QL50::TVec2 m_initialPosition;
    QL50::str m_name;
    mutable std::shared_ptr<const TextureAlpha> m_alphaCopy;
    mutable std::weak_ptr<QL50::TTexture> m_alphaCopyOf;
    mutable bool m_alphaCopyTaken = false;
};

// A number from content as a whole number: truncated toward zero, NaN giving
// the default and values beyond the range clamped to it.
int ContentInt(double value, int defaultValue, int lowest, int highest);

} // namespace zandor_interactive
