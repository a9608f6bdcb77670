/*
 * Draws one item of a surface and answers where it is and whether a point hits it. An item owns up
 * to three stacked pictures, a mask, particles and a text. Setters push scale, offset and position
 * into those parts at once, while the hit rectangle is kept unscaled and without offset and is
 * worked out when asked for. Move shifts the parts, SetPosition places them, and SetOffset stores
 * a displacement kept apart from the position. Pictures should be in place before AttachParticles,
 * which starts from the item's centre.
 */
#include "game/surfaces/visual_item.h"

#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/image.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/sprite.h"
#include "core/text/lua_particle_system.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zandor_interactive {

using namespace QL50;

namespace {

TRect Moved(const TRect& rect, int dx, int dy)
{
    return TRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

// The centre of a rectangle as the geometry of items measures it.
TVec2 RectCentre(const TRect& rect)
{
    return TVec2(float(rect.left) + float(rect.Width()) * 0.5f,
                 float(rect.top) + float(rect.Height()) * 0.5f);
}

// The picture's rectangle at its own size, without the item's scale and
// offset: what the hit rectangle is measured from.
TRect UnscaledRect(const Image& image)
{
    const TVec2 size = image.GetSize();
    const TVec2& display = image.GetDisplayScale();
    // Dividing by the display scale undoes it; a zero scale gives a size of 0 instead of a
    // division by zero, and fabs keeps mirrored pictures from turning the rectangle inside out.
    const float w = display.x != 0.0f ? std::fabs(size.x / display.x) : 0.0f;
    const float h = display.y != 0.0f ? std::fabs(size.y / display.y) : 0.0f;
    const TVec2& centre = image.GetPosition();
    return TRect(int(centre.x - w / 2), int(centre.y - h / 2), int(centre.x + w / 2), int(centre.y + h / 2));
}

} // namespace

TRect ScaleRectAboutCenter(const TRect& rect, const TVec2& scale)
{
    TRect out = rect;
    // A unit factor leaves the axis alone: halving and doubling an odd size
    // would otherwise lose a pixel.
    if (scale.x != 1.0f) {
        // Half sizes are whole numbers: 10 to 21 at scale 2 has w / 2 = 5 and centre 15, so it
        // becomes 5 to 25.
        const int w = rect.Width();
        const int cx = rect.left + w / 2;
        const int hw = int((float(w / 2)) * scale.x);
        out.left = cx - hw;
        out.right = cx + hw;
    }
    if (scale.y != 1.0f) {
        const int h = rect.Height();
        const int cy = rect.top + h / 2;
        const int hh = int((float(h / 2)) * scale.y);
        out.top = cy - hh;
        out.bottom = cy + hh;
    }
    return out;
}

VisualItem::VisualItem(const str& name) : m_name(name)
{
}

// Text and particles are not copied; the pictures and the mask are cloned, so that both items have
// their own.
VisualItem::VisualItem(const VisualItem& other)
    : m_enabled(other.m_enabled), m_rotation(other.m_rotation), m_visible(other.m_visible),
      m_selectable(other.m_selectable), m_hitPassThrough(other.m_hitPassThrough), m_name(other.m_name),
      m_index(other.m_index), m_layers(other.m_layers), m_hitBase(other.m_hitBase),
      m_textOffset(other.m_textOffset), m_scale(other.m_scale), m_offset(other.m_offset),
      m_clippingEnabled(other.m_clippingEnabled), m_clippingRect(other.m_clippingRect),
      m_doubleDraw(other.m_doubleDraw)
{
    // The mask comes first, as the copied pictures are pointed at it below rather than at the
    // source's mask, which goes with the source.
    m_mask = Image::Clone(other.m_mask.get());
    m_underImage = Image::Clone(other.m_underImage.get());
    m_image = Image::Clone(other.m_image.get());
    m_overImage = Image::Clone(other.m_overImage.get());
    // Copied pictures start without an offset; they take the item's so that
    // the copy lies exactly over its source, hit rectangle and all.
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()}) {
        if (image == nullptr)
            continue;
        ApplyOffset(*image);
        if (image->GetMask() != nullptr)
            image->SetMask(m_mask.get());
    }
}

VisualItem::~VisualItem() = default;

void VisualItem::ApplyScale(Image& image) const
{
    const TVec2& current = image.GetDisplayScale();
    if (current.x == m_scale.x && current.y == m_scale.y)
        return;
    image.SetDisplayScale(m_scale);
    // The sprite has its own matrix, which has to follow the display scale: base 0.5 at item scale
    // 2 gives 1.
    if (const std::shared_ptr<TSprite>& sprite = image.GetSprite()) {
        TMat3& transform = sprite->GetParams().transform;
        transform.row[0].x = image.GetBaseScale().x * m_scale.x;
        transform.row[1].y = image.GetBaseScale().y * m_scale.y;
    }
}

void VisualItem::ApplyOffset(Image& image) const
{
    image.SetOffset(m_offset);
}

void VisualItem::ReferMask(Image* image) const
{
    if (image != nullptr)
        image->SetMask(m_mask.get());
}

void VisualItem::DrawImage(Image* image)
{
    if (image == nullptr)
        return;
    if (m_rotation == 0.0f)
        image->Draw();
    else
        image->DrawRotated(m_rotation);
}

void VisualItem::Draw(uint32_t layers, bool underAndOver, uint8_t flags)
{
    // Fired before the tests, so subscribers hear of the draw of a hidden item too, and a change
    // they make to the item counts in this draw.
    if ((flags & kDrawSilently) == 0)
        FireSimple(RenderEvent);
    if (!m_enabled && (flags & kDrawWhenDisabled) == 0)
        return;
    if (!m_visible && (flags & kDrawWhenInvisible) == 0)
        return;
    if ((m_layers & layers) == 0)
        return;

    // Lives until Draw returns, so the particles, pictures and text below are drawn within it.
    std::optional<ClipRectScope> clip;
    if (m_clippingEnabled)
        clip.emplace(m_clippingRect);
    // What is drawn later covers what came before: particles lie at the back, then the under
    // picture, the picture, the text and the over picture.
    if ((flags & kDrawWithoutParticles) == 0 && m_particles)
        m_particles->Draw(m_particleDraw);
    if (underAndOver)
        DrawImage(m_underImage.get());
    DrawImage(m_image.get());
    if (m_text)
        m_text->Draw(TVec2(float(m_textRect.left + m_textOffset.x), float(m_textRect.top + m_textOffset.y)),
                     m_textRect.Height(), 1.0f, 1.0f, nullptr);
    if (underAndOver)
        DrawImage(m_overImage.get());
}

TRect VisualItem::GetHitRect() const
{
    // The base rectangle is left as it is, so repeated scaling does not add up rounding; the
    // offset loses its fraction.
    return Moved(ScaleRectAboutCenter(m_hitBase, m_scale), int(m_offset.x), int(m_offset.y));
}

// Answers like HitTest but without asking whether the item is enabled or selectable. A picture's
// answer is final: with one present the text is not tried.
bool VisualItem::Covers(const TPoint& point) const
{
    if (GetHitRect().Contains(point))
        return true;
    if (m_image)
        return m_image->HitTest(point, 0);
    if (m_text)
        return Moved(m_textRect, m_textOffset.x, m_textOffset.y).Contains(point);
    return false;
}

bool VisualItem::HitTest(const TPoint& point, uint8_t flags) const
{
    if (!m_enabled && (flags & kHitWhenDisabled) == 0)
        return false;
    if (!m_selectable && (flags & kHitWhenNotSelectable) == 0)
        return false;
    // The rectangle decides first; the picture is asked just for points outside it. Visibility
    // plays no part in this method.
    if (GetHitRect().Contains(point))
        return true;
    if (m_image)
        return m_image->HitTest(point, (flags & kHitBoundsOnly) != 0 ? Image::kBoundsOnly : 0);
    if (m_text)
        return Moved(m_textRect, m_textOffset.x, m_textOffset.y).Contains(point);
    return false;
}

bool VisualItem::Overlaps(const VisualItem* other) const
{
    if (other == nullptr)
        return false;
    const TRect a = GetBounds();
    const TRect b = other->GetBounds();
    // Bounds come from pictures, so an item that has just text overlaps nothing.
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    if (b.left > a.right || b.top > a.bottom || a.left > b.right || a.top > b.bottom)
        return false;
    const TVec2 ca = GetCenter();
    const TVec2 cb = other->GetCenter();
    // Half the heights act as radii, less 8 pixels in total. Two items 100 high overlap at a
    // distance of 91 but not at 92, as 50 + 50 - 8 = 92 must be greater.
    const int distance = int(std::hypot(ca.x - cb.x, ca.y - cb.y));
    // Signed: two flat items have a negative reach and never overlap by it.
    return a.Height() / 2 + b.Height() / 2 - 8 > distance;
}

void VisualItem::Move(const TVec2& delta)
{
    for (Image* image : {m_underImage.get(), m_image.get(), m_mask.get(), m_overImage.get()})
        if (image != nullptr)
            image->Move(delta);
    // The home point stays, so ResetPosition can undo the move.
    if (m_particles) {
        m_particleBase = TVec3(m_particleBase.x + delta.x, m_particleBase.y + delta.y, m_particleBase.z);
        m_particleDraw = TVec3(m_particleDraw.x + delta.x, m_particleDraw.y + delta.y, m_particleDraw.z);
    }
    // Rectangles move in whole pixels while pictures take the fraction: 1.7 shifts a rectangle by
    // 1. Whole deltas keep them together.
    const int dx = int(delta.x);
    const int dy = int(delta.y);
    if (m_text) {
        m_textBaseRect = Moved(m_textBaseRect, dx, dy);
        m_textRect = Moved(m_textRect, dx, dy);
    }
    m_hitBase = Moved(m_hitBase, dx, dy);
    m_clippingRect = Moved(m_clippingRect, dx, dy);
}

void VisualItem::SetOffset(const TVec2& offset)
{
    m_offset = offset;
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        if (image != nullptr)
            ApplyOffset(*image);
    // Measured from the base, not from the last drawn point, so a new offset replaces the old one.
    if (m_particles)
        m_particleDraw = TVec3(m_particleBase.x + offset.x, m_particleBase.y + offset.y, m_particleDraw.z);
    if (m_text)
        m_textOffset = TPoint(int(offset.x), int(offset.y));
}

void VisualItem::SetPosition(const TVec2& point)
{
    for (Image* image : {m_underImage.get(), m_image.get(), m_mask.get(), m_overImage.get()})
        if (image != nullptr)
            image->SetPosition(point);
    if (m_particles)
        m_particleDraw = TVec3(point.x, point.y, m_particleDraw.z);
    const int x = int(point.x);
    const int y = int(point.y);
    // The point is the text's top left corner but the middle of the hit rectangle; the base
    // rectangle gives the size alone.
    if (m_text)
        m_textRect = TRect(x, y, x + m_textBaseRect.Width(), y + m_textBaseRect.Height());
    const int w = m_hitBase.Width();
    const int h = m_hitBase.Height();
    // An 11 pixel wide rectangle at x = 100 runs from 95 to 106; adding w to left, not half of it
    // to x, keeps the odd pixel.
    const int left = x - w / 2;
    const int top = y - h / 2;
    m_hitBase = TRect(left, top, left + w, top + h);
}

void VisualItem::SetScale(const TVec2& scale)
{
    m_scale = scale;
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        if (image != nullptr)
            ApplyScale(*image);
}

TVec2 VisualItem::GetCenter() const
{
    TVec2 c(0.0f, 0.0f);
    // A centre of (0, 0) stands for none yet. Later centres are averaged in one after another, so
    // the last weighs half: x of 100, 200 and 100 give 150, then 125.
    auto blend = [&c](const TVec2& next) {
        if (c.x == 0.0f && c.y == 0.0f)
            c = next;
        else
            c = TVec2((c.x + next.x) / 2, (c.y + next.y) / 2);
    };
    if (m_image)
        c = TVec2(m_image->GetPosition().x + m_image->GetOffset().x,
                  m_image->GetPosition().y + m_image->GetOffset().y);
    if (m_text)
        blend(RectCentre(m_textRect));
    const TRect hit = GetHitRect();
    if (!hit.IsEmpty())
        blend(RectCentre(hit));
    return c;
}

TRect VisualItem::GetBounds() const
{
    TRect r(0, 0, 0, 0);
    if (m_image)
        r = m_image->GetScreenRect();
    for (Image* image : {m_underImage.get(), m_overImage.get()}) {
        if (image == nullptr)
            continue;
        r = r.IsEmpty() ? image->GetScreenRect() : TRect::Union(r, image->GetScreenRect());
    }
    return r;
}

TPoint VisualItem::GetTextCenter() const
{
    return TPoint((m_textRect.left + m_textRect.right) / 2 + m_textOffset.x,
                  (m_textRect.top + m_textRect.bottom) / 2 + m_textOffset.y);
}

TRect VisualItem::GetTextBounds() const
{
    if (!m_text)
        return TRect(0, 0, 0, 0);
    TRect bounds;
    m_text->GetTextBounds(bounds, 1.0f);
    return Moved(bounds, m_textRect.left + m_textOffset.x, m_textRect.top + m_textOffset.y);
}

void VisualItem::SetClippingRectangle(const TRect& rect)
{
    // Clamped as signed numbers: a rectangle reaching off the screen's left
    // or top edge still clips to the part that is on it.
    m_clippingRect = TRect(
        std::clamp<int32_t>(rect.left, 0, kScreenWidth), std::clamp<int32_t>(rect.top, 0, kScreenHeight),
        std::clamp<int32_t>(rect.right, 0, kScreenWidth), std::clamp<int32_t>(rect.bottom, 0, kScreenHeight));
}

// The value goes in as alpha, so a higher one makes the item more opaque. The text's colour is
// read back first to keep its red, green and blue.
void VisualItem::SetTransparency(float opacity)
{
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        if (image != nullptr && image->GetSprite())
            image->GetSprite()->GetParams().alpha = opacity;
    if (m_particles)
        m_particles->SetAlpha(opacity);
    if (m_text) {
        TColor colour = m_text->GetColor();
        colour.a = opacity;
        m_text->SetColor(colour);
    }
}

void VisualItem::SetTint(const TColor& colour)
{
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        if (image != nullptr && image->GetSprite())
            image->GetSprite()->GetParams().colour = colour;
    if (m_text) {
        TColor textColour = m_text->GetColor();
        textColour.r = colour.r;
        textColour.g = colour.g;
        textColour.b = colour.b;
        m_text->SetColor(textColour);
    }
}

void VisualItem::SetText(const str& text)
{
    if (m_text)
        m_text->SetText(text);
}

str VisualItem::GetText() const
{
    return m_text ? m_text->GetText() : str();
}

// Takes ownership of the picture. Null removes the present one and leaves the hit rectangle as it
// was.
void VisualItem::SetImage(Image* image)
{
    if (image != nullptr) {
        // Done before the reset lets go of the old picture: the new one takes over its looks and
        // offset.
        if (m_image) {
            image->CopyAppearance(*m_image);
            image->SetOffset(m_image->GetOffset());
        } else {
            // The first picture takes the item's scale and offset, which the
            // hit rectangle is about to be measured with.
            ApplyScale(*image);
            ApplyOffset(*image);
        }
    }
    m_image.reset(image);
    if (m_image)
        m_hitBase = UnscaledRect(*m_image);
}

void VisualItem::SetUnderImage(Image* image)
{
    m_underImage.reset(image);
    if (m_underImage) {
        ApplyScale(*m_underImage);
        ApplyOffset(*m_underImage);
    }
}

void VisualItem::SetOverImage(Image* image)
{
    m_overImage.reset(image);
    if (m_overImage) {
        ApplyScale(*m_overImage);
        ApplyOffset(*m_overImage);
    }
}

void VisualItem::SetMask(Image* mask)
{
    m_mask.reset(mask);
    // The pictures hold bare pointers to the mask, so they must be pointed at the new one as soon
    // as the old is gone; null clears them.
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        ReferMask(image);
}

void VisualItem::AttachParticles(const str& fileName, const TVec2& offset)
{
    m_particles = std::make_unique<TLuaParticleSystem>(nullptr);
    if (!m_particles->Load(fileName))
        FatalError(Format("Initialization of particle system from file '%s' failed", fileName));
    const TVec2 c = GetCenter();
    // Home is where ResetPosition goes back to, base shifts with Move, and draw is the point used
    // for drawing, which SetOffset sets to base plus offset.
    m_particleBase = m_particleDraw = m_particleHome = TVec3(c.x + offset.x, c.y + offset.y, 0.0f);
}

void VisualItem::SetParticleSystem(TLuaParticleSystem* particles, const TVec3& position)
{
    m_particles.reset(particles);
    m_particleBase = m_particleDraw = m_particleHome = position;
}

void VisualItem::SetTextGraphic(ZdTextGraphic* text, const TRect& box)
{
    m_text.reset(text);
    m_textBaseRect = m_textRect = box;
}

void VisualItem::RotateText(float radians)
{
    // The text graphic counts in degrees.
    constexpr float kDegreesPerRadian = 57.2957795130823208768f;
    // Turns about the middle of the text rectangle; pi / 2 arrives as 90 degrees.
    if (m_text)
        m_text->SetRotation(radians * kDegreesPerRadian, m_textRect.Width() / 2, m_textRect.Height() / 2);
}

// Pictures and particles go back; the text, the mask and the hit rectangle stay where they are.
void VisualItem::ResetPosition()
{
    for (Image* image : {m_underImage.get(), m_image.get(), m_overImage.get()})
        if (image != nullptr)
            image->SetPosition(image->GetInitialPosition());
    m_particleBase = m_particleDraw = m_particleHome;
}

} // namespace zandor_interactive
