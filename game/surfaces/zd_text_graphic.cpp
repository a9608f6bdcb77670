/*
 * Draws a text label with tinted, shifted copies of its glyphs underneath. Given a target texture,
 * Draw paints the layers straight into it; without one it hands the label itself to the picture
 * cache. Both the tinted copies and the final text go through the virtual DrawText, the single way
 * to the base's drawing. A layer is tinted by changing the label's own colour, so DrawLayers has
 * to put that colour back before the text is drawn.
 */
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/fatal_error.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

ZdTextGraphic::ZdTextGraphic(const str& text, int width, int height, int flags, const str& font, int fontSize,
                             const TColor& colour)
    : TTextGraphic(text, width, height, flags, font, fontSize, &colour)
{
}

ZdTextGraphic::~ZdTextGraphic() = default;

// Leaves the layer's colour set on the label; the caller restores the text's own.
void ZdTextGraphic::DrawLayer(const TColor& colour, const TVec2& position, int heightLimit, float scale,
                              float alpha, const std::shared_ptr<TTexture>& target)
{
    SetColor(colour);
    DrawText(position, heightLimit, scale, alpha, target);
}

void ZdTextGraphic::DrawText(const TVec2& position, int heightLimit, float scale, float alpha,
                             const std::shared_ptr<TTexture>& target)
{
    TTextGraphic::Draw(position, heightLimit, scale, alpha, target);
}

void ZdTextGraphic::Draw(const TVec2& position, int heightLimit, float scale, float alpha,
                         const std::shared_ptr<TTexture>& target)
{
    if (target)
        DrawLayers(position, heightLimit, scale, alpha, target);
    else
        m_picture.Draw(*this, position, heightLimit, scale, alpha);
}

// The offset may be negative, which swaps the sides of the two edges, so its size is what counts.
float ZdTextGraphic::GetStyleReach() const
{
    switch (m_style) {
    case kShadowed:
        return 1.0f;
    case kEngraved:
        return std::fabs(m_reliefOffset);
    default:
        return 0.0f;
    }
}

void ZdTextGraphic::DrawLayers(const TVec2& position, int heightLimit, float scale, float alpha,
                               const std::shared_ptr<TTexture>& target)
{
    // Kept as a copy, because DrawLayer overwrites the label's colour.
    const TColor own = GetColor();
    switch (m_style) {
    case kPlain:
        break;
    case kShadowed:
        // A shadow alpha of 0.9 under a text alpha of 0.5, drawn at alpha 1, passes on 0.45, so
        // the shadow fades with its text.
        DrawLayer(m_shadowColour, TVec2(position.x + 1.0f, position.y + 1.0f), heightLimit, scale,
                  m_shadowColour.a * own.a * alpha, target);
        SetColor(own);
        break;
    case kEngraved:
        DrawLayer(m_reliefLightColour, TVec2(position.x + m_reliefOffset, position.y + m_reliefOffset),
                  heightLimit, scale, m_reliefLightColour.a * own.a * alpha, target);
        DrawLayer(m_reliefDarkColour, TVec2(position.x - m_reliefOffset, position.y - m_reliefOffset),
                  heightLimit, scale, m_reliefDarkColour.a * own.a * alpha, target);
        SetColor(own);
        break;
    default:
        FatalError("Unknown style");
    }
    DrawText(position, heightLimit, scale, alpha, target);
}

} // namespace zandor_interactive
