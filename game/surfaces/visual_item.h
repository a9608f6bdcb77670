#pragma once

#include "game/core/events.h"

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TLuaParticleSystem;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class Image;
class SurfaceTextureList;
class ZdTextGraphic;

// One drawable, hit-testable element of a surface: up to three stacked
// pictures (under, main, over), a styled text, a particle system and a mask,
// with its set's name, its slot in the set, visibility layers, a hit
// rectangle and a clipping rectangle. Items of a surface are owned and drawn
// in order by its item manager and grouped by name into sets.
class VisualItem
{
public:
    // Draw flags.
    static constexpr uint8_t kDrawWhenDisabled = 1;
    static constexpr uint8_t kDrawWhenInvisible = 2;
    static constexpr uint8_t kDrawWithoutParticles = 4;
    static constexpr uint8_t kDrawSilently = 8;
    // Hit flags.
    static constexpr uint8_t kHitBoundsOnly = 1;
    static constexpr uint8_t kHitWhenDisabled = 2;
    static constexpr uint8_t kHitWhenNotSelectable = 4;

    // An empty item of the set of that name: slot -1, a picture (it hides
    // what lies beneath it from the hit search).
    explicit VisualItem(const QL50::str& name);
    // Everything but the particles, the text and the drawing hook; the
    // pictures are copies of their own.
    VisualItem(const VisualItem& other);
    VisualItem& operator=(const VisualItem&) = delete;
    // One entry of an item table (without "reference"); its pictures name
    // textures of the list. Bad content is fatal.
    VisualItem(QL50::TLuaTable& entry, SurfaceTextureList& textures);
    virtual ~VisualItem();

    // The render event fires first (unless kDrawSilently), even for an item
    // that then draws nothing. Bottom to top: particles, under-picture,
    // picture, text, over-picture.
    void Draw(uint32_t layers, bool underAndOver, uint8_t flags);
    bool HitTest(const QL50::TPoint& point, uint8_t flags) const;
    // Whether the other item lies on this one, by their bounds and centres.
    bool Overlaps(const VisualItem* other) const;
    // Whether the point lies on the item for the hit search: its hit
    // rectangle, its picture's pixels, or its text when it has no picture.
    // Flags, visibility and selectability do not enter.
    bool Covers(const QL50::TPoint& point) const;

    void Move(const QL50::TVec2& delta);
    // The display offset of pictures, particles, text and the hit rectangle;
    // calls replace each other.
    void SetOffset(const QL50::TVec2& offset);
    // Pictures centred on the point, the text's corner on it, the hit
    // rectangle centred on it.
    void SetPosition(const QL50::TVec2& point);
    // Pictures and hit rectangle at the scale; calls replace each other.
    void SetScale(const QL50::TVec2& scale);
    QL50::TVec2 GetCenter() const;
    QL50::TRect GetBounds() const;
    QL50::TPoint GetTextCenter() const;
    QL50::TRect GetTextBounds() const;
    // Clamped into the screen; whether it is used is the caller's choice.
    void SetClippingRectangle(const QL50::TRect& rect);

    // Opacity of the pictures, the particles and the text; the mask stays.
    void SetTransparency(float opacity);
    // The pictures' colour; the text takes red, green and blue.
    void SetTint(const QL50::TColor& colour);
    void SetText(const QL50::str& text);
    QL50::str GetText() const;
    // Takes the picture, which takes the look and place of the one it
    // replaces; the hit rectangle becomes the new picture's.
    void SetImage(Image* image);
    void SetUnderImage(Image* image);
    void SetOverImage(Image* image);
    // The mask that the item's pictures are drawn through.
    void SetMask(Image* mask);
    // A new particle system from the script, centred on the item plus the
    // offset; a script that does not load is fatal.
    void AttachParticles(const QL50::str& fileName, const QL50::TVec2& offset);
    // Takes the system, standing at the position.
    void SetParticleSystem(QL50::TLuaParticleSystem* particles, const QL50::TVec3& position);
    // Takes the text graphic, laid out in the box.
    void SetTextGraphic(ZdTextGraphic* text, const QL50::TRect& box);
    // Where the text is drawn, keeping the size it was loaded with.
    void SetTextRect(const QL50::TRect& rect) { m_textRect = rect; }
    // The unscaled hit rectangle without offset (item tables give it).
    void SetHitRect(const QL50::TRect& rect) { m_hitBase = rect; }
    // The hit rectangle in force: the unscaled one scaled about its centre,
    // then moved by the offset.
    QL50::TRect GetHitRect() const;
    const QL50::TRect& GetBaseHitRect() const { return m_hitBase; }
    // Images and particles back where they were made.
    void ResetPosition();

    Image* GetUnderImage() const { return m_underImage.get(); }
    Image* GetImage() const { return m_image.get(); }
    Image* GetOverImage() const { return m_overImage.get(); }
    Image* GetMask() const { return m_mask.get(); }
    ZdTextGraphic* GetTextGraphic() const { return m_text.get(); }
    QL50::TLuaParticleSystem* GetParticleSystem() const { return m_particles.get(); }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsSelectable() const { return m_selectable; }
    void SetSelectable(bool selectable) { m_selectable = selectable; }
    bool IsHitPassThrough() const { return m_hitPassThrough; }
    void SetHitPassThrough(bool passThrough) { m_hitPassThrough = passThrough; }
    float GetRotation() const { return m_rotation; }
    void SetRotation(float radians) { m_rotation = radians; }
    // Turns the text about the centre of its box by the angle, so that it
    // turns with the pictures.
    void RotateText(float radians);
    const QL50::str& GetName() const { return m_name; }
    void SetName(const QL50::str& name) { m_name = name; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    uint32_t GetVisibilityLayers() const { return m_layers; }
    void SetVisibilityLayers(uint32_t layers) { m_layers = layers; }
    const QL50::TVec2& GetScale() const { return m_scale; }
    const QL50::TVec2& GetOffset() const { return m_offset; }
    bool IsClippingEnabled() const { return m_clippingEnabled; }
    void EnableClipping(bool enabled) { m_clippingEnabled = enabled; }
    const QL50::TRect& GetClippingRectangle() const { return m_clippingRect; }
    bool IsDoubleDrawn() const { return m_doubleDraw; }
    void SetDoubleDraw(bool doubleDraw) { m_doubleDraw = doubleDraw; }
    const QL50::TVec2& GetFirstDrawOffset() const { return m_firstDrawOffset; }
    const QL50::TVec2& GetSecondDrawOffset() const { return m_secondDrawOffset; }
    void SetDrawOffsets(const QL50::TVec2& first, const QL50::TVec2& second)
    {
        m_firstDrawOffset = first;
        m_secondDrawOffset = second;
    }
    const QL50::TRect& GetTextRect() const { return m_textRect; }
    const QL50::TRect& GetTextBaseRect() const { return m_textBaseRect; }
    const QL50::TPoint& GetTextOffset() const { return m_textOffset; }
    const QL50::TVec3& GetParticlePosition() const { return m_particleDraw; }

    // Fired with no argument whenever the item is asked to draw.
    Event RenderEvent;

private:
    void DrawImage(Image* image);
    void ApplyScale(Image& image) const;
    void ApplyOffset(Image& image) const;
    void ReferMask(Image* image) const;

    bool m_enabled = true;
    float m_rotation = 0.0f;
    bool m_visible = true;
    bool m_selectable = false;
    bool m_hitPassThrough = false;
    QL50::str m_name;
    int32_t m_index = -1;
    uint32_t m_layers = 1;
    // The mask is declared first so that it outlives the pictures that
    // refer to it.
    std::unique_ptr<Image> m_mask;
    std::unique_ptr<Image> m_underImage;
    std::unique_ptr<Image> m_image;
    std::unique_ptr<QL50::TLuaParticleSystem> m_particles;
    std::unique_ptr<ZdTextGraphic> m_text;
    std::unique_ptr<Image> m_overImage;
    // Kept unscaled and without the offset, so that scale and offset, which
    // animations set every frame, never add up in it.
    QL50::TRect m_hitBase;
    QL50::TVec3 m_particleBase;
    QL50::TVec3 m_particleDraw;
    QL50::TVec3 m_particleHome;
    QL50::TRect m_textBaseRect;
    QL50::TPoint m_textOffset;
    QL50::TRect m_textRect;
    QL50::TVec2 m_scale{1.0f, 1.0f};
    QL50::TVec2 m_offset;
    bool m_clippingEnabled = false;
    QL50::TRect m_clippingRect;
    bool m_doubleDraw = false;
    QL50::TVec2 m_firstDrawOffset;
    QL50::TVec2 m_secondDrawOffset;
};

// The rectangle scaled about its centre, in whole pixels truncated toward
// zero.
QL50::TRect ScaleRectAboutCenter(const QL50::TRect& rect, const QL50::TVec2& scale);

} // namespace zandor_interactive
