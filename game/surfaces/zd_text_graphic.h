#pragma once

#include "game/surfaces/text_picture_cache.h"

#include "core/platform/color.h"
#include "core/text/text_graphic.h"

#include <cstdint>

namespace zandor_interactive {

// The game's text label: the engine's text graphic with a drawing style that
// puts a drop shadow or an engraved edge under the glyphs. Layout, fonts and
// markup stay the base's. Drawn to the screen unchanged draw after draw, it
// is drawn from a picture of itself (see TextPictureCache).
class ZdTextGraphic : public QL50::TTextGraphic
{
public:
    enum Style
    {
        kPlain = 0,
        kShadowed = 1,
        kEngraved = 2,
    };

    ZdTextGraphic(const QL50::str& text, int width, int height, int flags, const QL50::str& font,
                  int fontSize, const QL50::TColor& colour);
    ~ZdTextGraphic() override;

    // The extra layers of the style first, then the text; the colour is the
    // text's own again afterwards. An unknown style is fatal.
    void Draw(const QL50::TVec2& position, int heightLimit, float scale, float alpha,
              const std::shared_ptr<QL50::TTexture>& target) override;

    int GetStyle() const { return m_style; }
    void SetStyle(int style) { ChangeStyle(m_style, style); }
    const QL50::TColor& GetShadowColor() const { return m_shadowColour; }
    void SetShadowColor(const QL50::TColor& colour) { ChangeStyle(m_shadowColour, colour); }
    // The engraved edge: the first colour is the lit edge, drawn first and
    // pushed down-right by the spread; the second the dark one, pushed up-left.
    const QL50::TColor& GetEngravedFirstColor() const { return m_reliefLightColour; }
    void SetEngravedFirstColor(const QL50::TColor& colour) { ChangeStyle(m_reliefLightColour, colour); }
    const QL50::TColor& GetEngravedSecondColor() const { return m_reliefDarkColour; }
    void SetEngravedSecondColor(const QL50::TColor& colour) { ChangeStyle(m_reliefDarkColour, colour); }
    float GetEngravedSpread() const { return m_reliefOffset; }
    void SetEngravedSpread(float spread) { ChangeStyle(m_reliefOffset, spread); }

    // Changes with everything that changes what Draw draws: the base's
    // revision and the style's settings.
    uint64_t GetDrawingRevision() const { return uint64_t(m_styleRevision) << 32 | GetRevision(); }
    // The picture the text is drawn from; empty while it draws its glyphs.
    const std::shared_ptr<QL50::TTexture>& GetPicture() const { return m_picture.GetPicture(); }

protected:
    // One draw of the base; tests see the layers here.
    virtual void DrawText(const QL50::TVec2& position, int heightLimit, float scale, float alpha,
                          const std::shared_ptr<QL50::TTexture>& target);

private:
    friend class TextPictureCache;

    template <class T> void ChangeStyle(T& field, const T& value)
    {
        if (!(field == value)) {
            field = value;
            ++m_styleRevision;
        }
    }

    // Every layer of the style, as Draw describes, at the position.
    void DrawLayers(const QL50::TVec2& position, int heightLimit, float scale, float alpha,
                    const std::shared_ptr<QL50::TTexture>& target);
    // Draws one layer of the base in the colour.
    void DrawLayer(const QL50::TColor& colour, const QL50::TVec2& position, int heightLimit, float scale,
                   float alpha, const std::shared_ptr<QL50::TTexture>& target);
    // The widest reach of the style's layers beyond the text, in pixels.
    float GetStyleReach() const;

    QL50::TColor m_shadowColour{0.0f, 0.0f, 0.0f, 0.9f};
    float m_reliefOffset = 1.0f;
    QL50::TColor m_reliefDarkColour{0.1f, 0.1f, 0.1f, 0.42f};
    QL50::TColor m_reliefLightColour{1.0f, 1.0f, 1.0f, 0.19f};
    int m_style = kPlain;
    uint32_t m_styleRevision = 0;
    TextPictureCache m_picture;
};

} // namespace zandor_interactive
