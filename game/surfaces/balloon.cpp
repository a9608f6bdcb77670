/*
 * Lays out a framed text beside an anchor point, fades it in and out, and reports clicks on it.
 * The constructor measures the pictures once and SetTextKey the text; GetLayout derives the
 * rectangles from these sizes and the anchor whenever Draw or HitTest asks, so both agree on where
 * the parts are. One sequencer runs both fades, and m_visibility decides how its progress is read.
 * A click does not start the fade-out here: it goes to the game window interface, and Hide starts
 * the fade.
 */
#include "game/surfaces/balloon.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_error.h"
#include "game/core/font_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kCentre = 0;
// The logical screen's middle, which the body always faces.
constexpr int kMiddleX = 512;
constexpr int kMiddleY = 384;
// The body's centre lies this far beyond its half width from the anchor; the
// arrow's centre this far from the anchor toward the body.
constexpr int kBodyGap = 55;
constexpr int kArrowShiftX = 48;
constexpr int kArrowShiftY = 40;
// The text stands this far inside the content on either side.
constexpr int kTextMargin = 18;
constexpr int kTextBoxHeight = 614;
const TColor kTextColour(0.69f, 0.49f, 0.05f, 1.0f);

// Stops with a fatal error for a set whose item 0 is missing or has no image, so callers use the
// result unchecked.
Image* FirstPicture(const VisualItemSet& set)
{
    VisualItem* item = set.GetItem(0);
    Image* picture = item != nullptr ? item->GetImage() : nullptr;
    if (picture == nullptr)
        FatalError(Format("Balloon set '%s' has no picture", set.GetName()));
    return picture;
}

TPoint PictureSize(const VisualItemSet& set)
{
    const TRect rect = FirstPicture(set)->GetScreenRect();
    return TPoint(rect.Width(), rect.Height());
}

TVec2 CentreOf(const TRect& rect)
{
    const TPoint centre = GetRectPivot(rect, kCentre);
    return TVec2(float(centre.x), float(centre.y));
}

void DrawPart(const VisualItemSet& set, const TRect& rect, float opacity, int flags)
{
    FirstPicture(set)->DrawAt(TVec2(1.0f, 1.0f), CentreOf(rect), opacity, 0.0f, flags);
}

} // namespace

Balloon::Balloon(VisualItemManager& items)
    : m_sequencer(CreateBasicSequencer(kFadeMs, true, true)),
      m_topBorder(items.GetSet("balloons_pr_topborder", false)),
      m_bottomBorder(items.GetSet("balloons_pr_bottomborder", false)),
      m_middleContent(items.GetSet("balloons_pr_middlecontent", false)),
      m_arrow(items.GetSet("balloons_pr_arrow", false)),
      m_closeButton(items.GetSet("balloons_pr_closebutton", false))
{
    const TPoint middleSize = PictureSize(*m_middleContent);
    m_text = TTextGraphic::Create(str(), middleSize.x - 2 * kTextMargin, kTextBoxHeight, 0,
                                  GetFontFamily("balloon_font"), GetFontSize("balloon_font"), &kTextColour);
    m_topSize = PictureSize(*m_topBorder);
    m_bottomSize = PictureSize(*m_bottomBorder);
    m_arrowSize = PictureSize(*m_arrow);
    m_closeSize = PictureSize(*m_closeButton);
    const TVec2 closeCentre = m_closeButton->GetItem(0)->GetCenter();
    const TVec2 bottomCentre = m_bottomBorder->GetItem(0)->GetCenter();
    // The distance between the close button and the bottom border as loaded, cut to whole pixels;
    // GetLayout applies it wherever the border lands.
    m_closeOffset = TPoint(int(closeCentre.x - bottomCentre.x), int(closeCentre.y - bottomCentre.y));
    // Subscribed before the restart, so the end of the first fade cannot go unnoticed.
    Subscribe(new ParametricHandler<Balloon, std::shared_ptr<Sequencer>>(this, &Balloon::OnFadeFinished),
              m_sequencer->Finished);
    m_sequencer->Restart();
}

Balloon::~Balloon()
{
    // The surface that runs the timeline may hold it a little longer.
    Unsubscribe(new ParametricHandler<Balloon, std::shared_ptr<Sequencer>>(this, &Balloon::OnFadeFinished),
                m_sequencer->Finished);
}

// GetLayout takes just the height from the measured bounds, so a longer text makes the body
// taller, not wider.
void Balloon::SetTextKey(const str& key)
{
    m_textKey = key;
    m_text->SetText(GetLocalizedText(key));
    TRect bounds;
    m_text->GetTextBounds(bounds, 1.0f);
    m_textSize = TPoint(bounds.Width(), bounds.Height());
}

// Works outward from the anchor. Take an anchor at (612, 500), a top border 200 wide, a bottom
// border 30 high, an arrow 40 high and a text 100 high: dx and dy are 1, the centre is x = 612 -
// (100 + 55) = 457 and y = 500 - 40 - 30 - 50 = 380, and the content spans (357, 330) to (557,
// 430). The arrow's centre is at (564, 460), unmirrored.
void Balloon::GetLayout(TRect& top, TRect& bottom, TRect& content, TRect& arrow, TRect& close,
                        int& mirror) const
{
    // An anchor exactly on 512 or 384 counts as left of or above the middle.
    const int dx = m_anchor.x > kMiddleX ? 1 : -1;
    const int dy = m_anchor.y > kMiddleY ? 1 : -1;
    const int halfWidth = m_topSize.x / 2;
    const int halfHeight = m_textSize.y / 2;
    const int centreX = m_anchor.x - (halfWidth + kBodyGap) * dx;
    int centreY;
    mirror = 0;
    if (dy == 1) {
        centreY = m_anchor.y - m_arrowSize.y - m_bottomSize.y - halfHeight;
    } else {
        centreY = m_anchor.y + m_arrowSize.y + m_topSize.y + halfHeight;
        mirror |= kMirrorVertical;
    }
    if (dx == -1)
        mirror |= kMirrorHorizontal;
    content = TRect(centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight);
    // The top border starts at the content's left edge and the bottom border ends at its right
    // edge, so borders of different widths line up on different sides.
    top = AlignRectToPivot(m_topSize, TPoint(content.left + m_topSize.x / 2, content.top - m_topSize.y / 2),
                           kCentre);
    bottom = AlignRectToPivot(m_bottomSize,
                              TPoint(content.right - m_bottomSize.x / 2, content.bottom + m_bottomSize.y / 2),
                              kCentre);
    arrow = AlignRectToPivot(m_arrowSize,
                             TPoint(m_anchor.x - kArrowShiftX * dx, m_anchor.y - kArrowShiftY * dy), kCentre);
    const TPoint bottomCentre = GetRectPivot(bottom, kCentre);
    close = AlignRectToPivot(
        m_closeSize, TPoint(bottomCentre.x + m_closeOffset.x, bottomCentre.y + m_closeOffset.y), kCentre);
}

// During a fade-out progress still runs forward, so a quarter of the way means an opacity of 0.75.
float Balloon::GetOpacity() const
{
    switch (m_visibility) {
    case ElementVisibility::kHidden:
        return 0.0f;
    case ElementVisibility::kShown:
        return 1.0f;
    case ElementVisibility::kAppearing:
        return float(m_sequencer->GetProgress());
    case ElementVisibility::kDisappearing:
        return float(1.0 - m_sequencer->GetProgress());
    }
    FatalError("Unknown visibility flag");
}

void Balloon::Draw()
{
    const float opacity = GetOpacity();
    TRect top, bottom, content, arrow, close;
    int mirror = 0;
    GetLayout(top, bottom, content, arrow, close, mirror);
    DrawPart(*m_topBorder, top, opacity, 0);
    DrawPart(*m_bottomBorder, bottom, opacity, 0);
    FirstPicture(*m_middleContent)->DrawTiled(content, opacity);
    m_text->Draw(TVec2(float(content.left + kTextMargin), float(content.top)), content.Height(), 1.0f,
                 opacity, nullptr);
    if (m_showsArrow)
        DrawPart(*m_arrow, arrow, opacity, mirror);
    if (m_showsCloseButton)
        DrawPart(*m_closeButton, close, opacity, 0);
}

// Tests whole rectangles, including those of the arrow and the close button when these are not
// drawn.
bool Balloon::HitTest(const TPoint& point) const
{
    TRect parts[5];
    int mirror = 0;
    GetLayout(parts[0], parts[1], parts[2], parts[3], parts[4], mirror);
    for (const TRect& part : parts) {
        if (part.Contains(point))
            return true;
    }
    return false;
}

void Balloon::OnMouseUp(const TPoint& point, bool& handled)
{
    if (handled || m_visibility != ElementVisibility::kShown || !HitTest(point))
        return;
    // Set before the scene check, so the click counts as handled even when the balloon stays open.
    handled = true;
    if (m_keptOpenBySceneItem && !m_sceneItemName.IsEmpty() &&
        GetSceneLogicInterface().GetLOState(m_sceneItemName) == 1)
        return;
    NotifyClicked();
}

// The local pointer also keeps the balloon alive until the call returns, even if its holder lets
// go meanwhile.
void Balloon::NotifyClicked()
{
    // Only a balloon that someone holds can be handed on.
    if (std::shared_ptr<Balloon> self = weak_from_this().lock())
        GetGameWindowInterface().OnBalloonClosed(self);
}

void Balloon::Hide()
{
    // Hiding again would restart the fade-out from full opacity and flash a
    // closing balloon back.
    if (m_visibility == ElementVisibility::kHidden || m_visibility == ElementVisibility::kDisappearing)
        return;
    m_visibility = ElementVisibility::kDisappearing;
    if (m_sequencer->IsRunning()) {
        // The timeline keeps whole milliseconds and drops the fraction: aim
        // at the middle of the millisecond, so that the float cannot lose one.
        const double duration = double(m_sequencer->GetDuration());
        // Opacity now reads as 1 - progress, so the fade-out must start at the complement to avoid
        // a jump: interrupted at 0.3, it resumes at 0.7, still 0.3 opaque. With a duration of 200
        // ms the rest is 140 ms, and the seek aims at 140.5 / 200 = 0.7025.
        const double rest = 1.0 - m_sequencer->GetProgress();
        m_sequencer->Seek(float(duration > 0.0 ? rest + 0.5 / duration : rest));
    } else
        m_sequencer->Restart();
}

// Both fades end here, and the state tells which one it was. A finish in any other state is fatal.
void Balloon::OnFadeFinished(std::shared_ptr<Sequencer>)
{
    switch (m_visibility) {
    case ElementVisibility::kAppearing:
        m_visibility = ElementVisibility::kShown;
        return;
    case ElementVisibility::kDisappearing:
        m_visibility = ElementVisibility::kHidden;
        return;
    default:
        FatalError("Unknown visibility flag");
    }
}

} // namespace zandor_interactive
