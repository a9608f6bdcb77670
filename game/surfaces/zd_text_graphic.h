#pragma once

#include "core/platform/color.h"
#include "core/text/text_graphic.h"

namespace zandor_interactive {

// The game's text label: the engine's text graphic with a drawing style that
// puts a drop shadow or an engraved edge under the glyphs. Layout, fonts and
// markup stay the base's.
class ZdTextGraphic : public QL50::TTextGraphic
{
public:
    enum Style
    {
        kPlain = 0,
        kShadowed = 1,
        kEngraved = 2,
    };

    ZdTextGraphic(const QL50::str& text, int width, int height, int flags, const QL50::str& font, int fontSize,
                  const QL50::TColor& colour);
    ~ZdTextGraphic() override;

    // The extra layers of the style first, then the text; the colour is the
    // text's own again afterwards. An unknown style is fatal.
    void Draw(const QL50::TVec2& position, int heightLimit, float scale, float alpha,
              const std::shared_ptr<QL50::TTexture>& target) override;

    int GetStyle() const { return m_style; }
    void SetStyle(int style) { m_style = style; }
    const QL50::TColor& GetShadowColor() const { return m_shadowColour; }
    void SetShadowColor(const QL50::TColor& colour) { m_shadowColour = colour; }
    // The engraved edge: the first colour is the lit edge, drawn first and
    // pushed down-right by the spread; the second the dark one, pushed up-left.
    const QL50::TColor& GetEngravedFirstColor() const { return m_reliefLightColour; }
    void SetEngravedFirstColor(const QL50::TColor& colour) { m_reliefLightColour = colour; }
    const QL50::TColor& GetEngravedSecondColor() const { return m_reliefDarkColour; }
    void SetEngravedSecondColor(const QL50::TColor& colour) { m_reliefDarkColour = colour; }
    float GetEngravedSpread() const { return m_reliefOffset; }
    void SetEngravedSpread(float spread) { m_reliefOffset = spread; }

protected:
    // One draw of the base; tests see the layers here.
    virtual void DrawText(const QL50::TVec2& position, int heightLimit, float scale, float alpha,
                          const std::shared_ptr<QL50::TTexture>& target);

private:
    // Draws one layer of the base in the colour.
    void DrawLayer(const QL50::TColor& colour, const QL50::TVec2& position, int heightLimit, float scale,
                   float alpha, const std::shared_ptr<QL50::TTexture>& target);

    QL50::TColor m_shadowColour{0.0f, 0.0f, 0.0f, 0.9f};
    float m_reliefOffset = 1.0f;
    QL50::TColor m_reliefDarkColour{0.1f, 0.1f, 0.1f, 0.42f};
    QL50::TColor m_reliefLightColour{1.0f, 1.0f, 1.0f, 0.19f};
    int m_style = kPlain;
};

} // namespace zandor_interactive
