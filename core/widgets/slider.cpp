/*
 * Implements a slider: a rail of up to three pictures with an image window as its thumb, holding a
 * value from 0 to 1. The value and the thumb's position are tied together through the travel, the
 * length the thumb leaves free. Pressing the thumb starts a drag, moves turn the pointer into a
 * value through SetValue, and releasing ends it; the parent hears of each step by message. Draw
 * paints the rail, while the thumb is a child window of its own.
 */
#include "core/widgets/slider.h"

#include "core/renderer/effect.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/renderer/vertex_array.h"
#include "core/script/message.h"
#include "core/script/window_style.h"
#include "core/widgets/image.h"

#include <cstdlib>

namespace QL50 {

TWindow* TSlider::Create()
{
    return new TSlider();
}

TClassId TSlider::GetClassId()
{
    return reinterpret_cast<TClassId>(&TSlider::Create);
}

// The thumb exists from the start because the other methods use it without a null check; it joins
// the children later, in SetThumbImages or Init.
TSlider::TSlider() : m_thumb(new TImage(true))
{
}

TSlider::~TSlider()
{
    // A thumb that never joined the slider is not deleted with its children.
    if (m_thumb != nullptr && m_thumb->GetParent() == nullptr) {
        delete m_thumb;
    }
}

const char* TSlider::GetClassName() const
{
    return "TSlider";
}

bool TSlider::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TSlider::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TSlider::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    // A repeated Init reaches the base class but leaves the value, pictures and direction as they
    // are.
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    const int w = style.GetInt("w", 0);
    const int h = style.GetInt("h", 0);
    // The default of -1 marks a missing option, and then the shape decides: 200 by 20 is
    // horizontal, while a square is vertical.
    if (style.GetNumber("hslider", -1.0) >= 0.0) {
        m_horizontal = style.GetBool("hslider", false);
    } else {
        m_horizontal = w > h;
    }
    const str railTop = style.GetString("railtop", str(""));
    const str railMiddle = style.GetString("railmid", str(""));
    const str railBottom = style.GetString("railbot", str(""));
    const str thumb = style.GetString("sliderimage", str(""));
    const str thumbRollover = style.GetString("sliderrollimage", str(""));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    m_crossOffset = style.GetInt("yoffset", 0);
    const float value = static_cast<float>(style.GetNumber("value", 0.0));

    // Silent, so the parent gets no change message while the slider is being built.
    SetValue(value, true);
    auto texture = [](const str& name) { return name.IsEmpty() ? nullptr : TTexture::Get(name); };
    // Must precede the two calls below, which size the rail and thumb by it.
    m_scale = scale;
    SetRails(texture(railTop), texture(railMiddle), texture(railBottom));
    SetThumbImages(texture(thumb), texture(thumbRollover));
    // SetValue placed the thumb before it had its picture; its size, and with it the travel, is
    // known only now.
    PositionThumb();
    if (m_thumb->GetParent() == nullptr) {
        AddChild(m_thumb, true);
        UpdateSize();
    }
}

int TSlider::GetLength() const
{
    return m_horizontal ? GetWidth() : GetHeight();
}

// The pixels the thumb can move: a slider 200 long with a thumb of 20 gives 180. A thumb longer
// than the slider gives 0, never a negative travel.
int TSlider::GetTravel() const
{
    const int thumbLength = m_horizontal ? m_thumb->GetWidth() : m_thumb->GetHeight();
    const int travel = GetLength() - thumbLength;
    return travel > 0 ? travel : 0;
}

TRect TSlider::GetThumbRect() const
{
    return m_thumb->GetRect();
}

void TSlider::SetValue(float value, bool silent)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(value >= 0.0f)) {
        value = 0.0f;
    } else if (value > 1.0f) {
        value = 1.0f;
    }
    m_value = value;
    PositionThumb();
    if (!silent) {
        // Sent even when the value is the same as before.
        Send(TMessage::kSliderValChanged);
    }
}

void TSlider::PositionThumb()
{
    // Rounds down to whole pixels: a travel of 180 at 0.5 puts the thumb at 90.
    const int along = static_cast<int>(static_cast<float>(GetTravel()) * m_value);
    if (m_horizontal) {
        m_thumb->SetPosition(along, m_crossOffset);
    } else {
        m_thumb->SetPosition(m_crossOffset, along);
    }
}

void TSlider::SetRails(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                       std::shared_ptr<TTexture> bottom)
{
    m_railTop = std::move(top);
    m_railMiddle = std::move(middle);
    m_railBottom = std::move(bottom);
    UpdateSize();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover)
{
    m_thumbNormal = std::move(normal);
    m_thumbRollover = std::move(rollover);
    m_thumb->SetImage(m_thumbNormal, m_scale);
    if (m_thumb->GetParent() == nullptr) {
        AddChild(m_thumb, true);
    }
    UpdateSize();
}

// Sets only the size across the slider and keeps its length. The widest rail picture, scaled,
// competes with the thumb plus its offset: a 16 pixel rail at 1.5 needs 24, a thumb 20 across with
// an offset of -6 needs 26, so 26 wins.
void TSlider::UpdateSize()
{
    int cross = 0;
    for (const std::shared_ptr<TTexture>* rail : {&m_railTop, &m_railMiddle, &m_railBottom}) {
        if (*rail) {
            // The picture's width counts in both directions, because rail pictures are drawn
            // upright and turned for a horizontal slider.
            const float c = static_cast<float>((*rail)->GetWidth()) * m_scale;
            if (c > static_cast<float>(cross)) {
                cross = static_cast<int>(c);
            }
        }
    }
    const TRect thumb = m_thumb->GetAbsoluteRect();
    const int t = std::abs(m_crossOffset) + (m_horizontal ? thumb.Height() : thumb.Width());
    if (cross < t) {
        cross = t;
    }
    m_crossSize = cross;
    if (m_horizontal) {
        SetSize(GetWidth(), cross);
    } else {
        SetSize(cross, GetHeight());
    }
}

// Fills two triangles for one rail piece and returns the length it takes along the slider, which
// Draw adds up to place the next piece. Without a texture it returns 0 and leaves the vertices
// alone.
int TSlider::BuildRailQuad(const std::shared_ptr<TTexture>& texture, int offset, TLitVertex vertices[6],
                           bool stretch)
{
    if (!texture) {
        return 0;
    }
    float width = static_cast<float>(texture->GetWidth());
    float height = static_cast<float>(texture->GetHeight());
    // Centres the piece across the slider: a 16 pixel picture in a window 26 across starts at 5.
    const int across = ((m_horizontal ? GetHeight() : GetWidth()) - texture->GetWidth()) / 2;
    const float cornerX = static_cast<float>(m_horizontal ? offset : across);
    const float cornerY = static_cast<float>(m_horizontal ? across : offset);
    if (stretch) {
        const int caps =
            (m_railTop ? m_railTop->GetHeight() : 0) + (m_railBottom ? m_railBottom->GetHeight() : 0);
        // The middle piece fills what the end pieces leave: a length of 200 with two ends of 10
        // gives 180.
        height = static_cast<float>(GetLength() - caps);
    }
    // Corners of a unit square, which serve both as position factors and as texture coordinates.
    static const int kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        const float cx = static_cast<float>(kCorners[i][0]);
        const float cy = static_cast<float>(kCorners[i][1]);
        TLitVertex& v = vertices[i];
        if (m_horizontal) {
            // For a horizontal slider the axes are exchanged, so the picture's height runs along x
            // and its top lies at the left.
            v.x = cornerX + cy * height;
            v.y = cornerY + cx * width;
        } else {
            v.x = cornerX + cx * width;
            v.y = cornerY + cy * height;
        }
        v.z = 0.1f;
        v.color = 0xFFFFFFFFu;
        v.u = cx;
        v.v = cy;
    }
    return static_cast<int>(height);
}

void TSlider::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr) {
        return;
    }
    const bool began = renderer->Begin2d();
    T2dVertex vertices[6];
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    // The effect is the renderer's shared default, so its blend mode is remembered here and put
    // back at the end.
    const int blendMode = effect ? effect->GetBlendMode() : 0;
    int offset = 0;
    for (int segment = 0; segment < 3; ++segment) {
        const std::shared_ptr<TTexture>& texture =
            segment == 0 ? m_railTop : (segment == 1 ? m_railMiddle : m_railBottom);
        const int length = BuildRailQuad(texture, offset, vertices, segment == 1);
        // A segment without a picture builds nothing and draws nothing.
        if (texture && effect) {
            effect->SetBlendMode(0);
            // Exchanging the axes for a horizontal slider reverses the winding of the triangles,
            // so culling would drop the rail in one of the two directions.
            effect->SetCullMode(TEffect::kCullNone);
            effect->SetTexture(texture);
            TVertexArray array = TVertexArray::From2dVertices(vertices, 6);
            renderer->DrawVertices(kTriangleList, array);
        }
        offset += length;
    }
    if (effect) {
        // Queued rail pieces must go out before the texture and blend mode they rely on are
        // changed.
        renderer->Flush();
        effect->SetTexture(nullptr);
        effect->SetBlendMode(blendMode);
    }
    // A 2D pass that was already open belongs to the caller and stays open.
    if (began) {
        renderer->End2d();
    }
}

void TSlider::ShowThumb(bool rollover)
{
    // Without a rollover picture the normal one is used in both states.
    const std::shared_ptr<TTexture>& picture = rollover && m_thumbRollover ? m_thumbRollover : m_thumbNormal;
    // Setting an image also sizes the thumb, so this is skipped while the right picture is already
    // shown; mouse moves call here constantly.
    if (m_thumb->GetTexture() != picture) {
        m_thumb->SetImage(picture, m_scale);
    }
}

void TSlider::Send(int type)
{
    if (TWindow* parent = GetParent()) {
        // The message carries the slider's name, so a parent with several sliders can tell them
        // apart.
        parent->SendMessage(new TMessage(type, GetName(), nullptr));
    }
}

bool TSlider::OnMouseDown(const TPoint& point)
{
    const TRect thumb = GetThumbRect();
    if (thumb.Contains(point)) {
        // Remembers where inside the thumb it was grabbed, so it does not jump to the pointer: a
        // thumb at 90 pressed at 97 stores 7.
        m_grab = m_thumb->ParentToLocal(point);
        m_dragging = true;
        SetHover(true);
        return true;
    }
    const bool before = m_horizontal ? point.x < thumb.left : point.y < thumb.top;
    // A press on the rail moves nothing here; the parent gets the page message and decides on a
    // new value.
    Send(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point)
{
    // During a drag the rollover picture and hover stay on even when the pointer leaves the
    // slider.
    ShowThumb(GetThumbRect().Contains(point) || m_dragging);
    if (GetLocalRect().Contains(point) || m_dragging) {
        SetHover(true);
    } else {
        SetHover(false);
        ShowThumb(false);
    }
    if (!m_dragging) {
        return false;
    }
    const int travel = GetTravel();
    // A thumb as long as the slider cannot travel: the value stays.
    float value = m_value;
    if (travel > 0) {
        // Continuing the example, a pointer at 127 with a grab of 7 gives 120, and 120 / 180 is
        // about 0.67. Positions beyond either end are held at 0 or 1.
        const int along = m_horizontal ? point.x - m_grab.x : point.y - m_grab.y;
        value = static_cast<float>(static_cast<double>(along) / travel);
        if (value >= 1.0f) {
            value = 1.0f;
        }
        if (value <= 0.0f) {
            value = 0.0f;
        }
    }
    SetValue(value, false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point)
{
    // A release that ends no drag, such as one after a page press, sends nothing.
    if (!m_dragging) {
        return false;
    }
    // Cleared before the message goes out, so a receiver finds the drag already over.
    m_dragging = false;
    ShowThumb(GetThumbRect().Contains(point));
    if (!GetLocalRect().Contains(point)) {
        SetHover(false);
        ShowThumb(false);
    }
    Send(TMessage::kSliderMouseUp);
    m_grab = TPoint();
    return true;
}

bool TSlider::OnMouseLeave()
{
    // Leaving in the middle of a drag changes nothing; OnMouseUp restores the thumb and hover if
    // the release falls outside.
    if (!m_dragging) {
        ShowThumb(false);
        SetHover(false);
    }
    return true;
}

} // namespace QL50
