/*
 * Fills two kinds of dialogue content, a message with an optional icon and voiceover and a plain
 * text page, and fits their panel to the height of the text. Build finds the text items, the
 * setters fill them, and AdjustLayout measures the result, sets m_bounds and stacks the panel
 * pieces. The layout must therefore run after the text or icon changes; the two Create functions
 * do this last, and SetPosition repeats it. A voiceover waits until the dialogue surface is shown,
 * through a subscription that is dropped on playing, deactivation or destruction.
 */
#include "game/dialogs/info_content.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"
#include "core/script/sprite.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

using VisibilityHandler = ParametricHandler<InfoContent, ElementVisibility::Visibility>;

// The text stands this far right of the icon.
constexpr int kIconGap = 30;
// Text boxes are laid out this high; the text's own height is measured.
constexpr int kInfoTextBoxHeight = 768;
constexpr int kTextualTextBoxHeight = 800;
// A page keeps this margin below its text and is never lower.
constexpr int kTextualBottomMargin = 50;
// A voiceover still playing when the dialogue goes away is faded over this time instead of being
// cut off.
constexpr uint32_t kVoiceoverFadeMs = 200;
// A line kept on one row is never set smaller than this.
constexpr int kSmallestRowSize = 11;

// A region is an item of the layout that serves only to mark an area with its picture. A missing
// item or picture gives an empty rectangle at the origin, so the layout goes on with zeros.
TRect RegionRect(const VisualItemManager& items, const str& setName)
{
    VisualItem* item = GetFirstItemOfSet(items, setName);
    if (item == nullptr || item->GetImage() == nullptr)
        return TRect(0, 0, 0, 0);
    return item->GetImage()->GetScreenRect();
}

// Lays the item's text out in the box.
void SetTextBox(VisualItem& item, const TRect& box)
{
    item.SetTextRect(box);
    if (ZdTextGraphic* text = item.GetTextGraphic())
        text->SetSize(box.Width(), box.Height());
}

// Stacks the board drawn in three pieces, "<prefix>_ef_paneltop",
// "..._panelmiddle" and "..._panelbottom", to the bounds: the top stays
// where it stands, the bottom sits on the bounds' lower edge and the middle
// stretches over the rows between. A content without the pieces keeps
// whatever it draws.
void StackPanel(const VisualItemManager& items, const str& prefix, const TRect& bounds)
{
    // A missing set comes back as null here, and the whole panel is then left as it is: no piece
    // moves unless all three have pictures.
    const auto piece = [&](const char* name) {
        VisualItemSet* set = items.GetSet(prefix + name, true);
        return set != nullptr ? set->GetItem(0) : nullptr;
    };
    VisualItem* top = piece("_ef_paneltop");
    VisualItem* middle = piece("_ef_panelmiddle");
    VisualItem* bottom = piece("_ef_panelbottom");
    if (top == nullptr || middle == nullptr || bottom == nullptr || top->GetImage() == nullptr ||
        middle->GetImage() == nullptr || bottom->GetImage() == nullptr)
        return;
    const TRect topRect = top->GetImage()->GetScreenRect();
    const float bottomHeight = bottom->GetImage()->GetSize().y;
    const float centreX = 0.5f * float(bounds.left + bounds.right);
    // Positions are centres, so half the height is taken off: with the bounds ending at 400 and a
    // bottom piece 40 high, its centre goes to 380.
    bottom->SetPosition(TVec2(centreX, float(bounds.bottom) - 0.5f * bottomHeight));
    // Undoes the stretch of an earlier layout before the height is read, so that repeated layouts
    // start from the same row.
    middle->SetScale(TVec2(1.0f, 1.0f));
    const float rowHeight = middle->GetImage()->GetSize().y;
    // A box lower than its top and bottom together shows no middle.
    const float gap = std::max(0.0f, float(bounds.bottom) - bottomHeight - float(topRect.bottom));
    // With the top piece ending at 100, the bounds at 400 and a bottom piece of 40, the gap is
    // 260. A row 10 high is then scaled by 26 and centred at 230. A row without height gets scale
    // 0, which avoids a division by zero.
    middle->SetScale(TVec2(1.0f, rowHeight > 0.0f ? gap / rowHeight : 0.0f));
    middle->SetPosition(TVec2(centreX, float(topRect.bottom) + 0.5f * gap));
}

} // namespace

InfoContent::InfoContent() : VisualItemContent("dialog/kinds/info/")
{
}

InfoContent::~InfoContent()
{
    // The handler holds a plain pointer to this object, so it must be gone from the surface's
    // event before the object is.
    StopWaiting();
}

void InfoContent::SetPosition(const TPoint& topLeft)
{
    VisualItemContent::SetPosition(topLeft);
    // Runs after the move because it reads the regions' screen rectangles, from which the bounds
    // and the icon's place are worked out.
    AdjustLayout();
}

void InfoContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();
    items.AdjustTextPosition("txtCaption", "info_rg_caption");
    // The setters and the layout reach the text through this pointer. Before Build it leads to no
    // item, and setting the text then does nothing.
    m_textSet = items.GetSet("txtContent", false);
}

void InfoContent::Draw()
{
    DrawItems();
    if (!m_icon)
        return;
    // An icon whose picture did not load has no size and draws nothing.
    const TVec2 size = m_icon->GetSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    // The icon takes the opacity of the text, so the two fade together.
    m_icon->DrawAt(TVec2(1.0f, 1.0f), m_iconPosition, TextOpacity(), 0.0f, 0);
}

// Uses the alpha of the item's picture if it has one, otherwise that of its text colour. With
// neither the answer is 0, which keeps the icon invisible too.
float InfoContent::TextOpacity() const
{
    VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr;
    if (item == nullptr)
        return 0.0f;
    if (item->GetImage() != nullptr)
        return item->GetImage()->GetSprite() ? item->GetImage()->GetSprite()->GetParams().alpha : 0.0f;
    if (item->GetTextGraphic() != nullptr)
        return item->GetTextGraphic()->GetColor().a;
    return 0.0f;
}

void InfoContent::OnActivate()
{
    if (m_appearHandlerSubscribed || m_voiceoverName.IsEmpty())
        return;
    // Stays set after the wait is over, so a later activation neither subscribes again nor starts
    // the voiceover again.
    m_appearHandlerSubscribed = true;
    // Without a surface there is nothing to wait for either, and the voiceover starts at once.
    const std::shared_ptr<DialogueSurface> surface = GetSurface();
    // Shown already, the dialog has no appearance left to wait for.
    if (!surface || surface->GetVisibleStatus() == ElementVisibility::kShown) {
        OnAppeared();
        return;
    }
    // Whatever transition the surface appears with (or none), it reports
    // being shown through its visibility.
    Subscribe(new VisibilityHandler(this, &InfoContent::OnSurfaceVisibility), surface->VisibilityEvent);
    // Held weakly: waiting does not keep the surface alive.
    m_waitingOn = surface;
}

void InfoContent::OnSurfaceVisibility(ElementVisibility::Visibility status)
{
    // Other states leave the subscription in place, so the wait goes on until the surface is
    // shown.
    if (status == ElementVisibility::kShown)
        OnAppeared();
}

void InfoContent::OnAppeared()
{
    // An instance that already exists is not started a second time.
    if (!m_voiceover && m_voiceoverName.IsNotEmpty())
        m_voiceover = PlayVoiceover(m_voiceoverName);
    StopWaiting();
}

void InfoContent::StopWaiting()
{
    // The new handler stands for the one subscribed in OnActivate, so it must name the same object
    // and method. If the surface is already gone, its event went with it and only the reference is
    // cleared.
    if (const std::shared_ptr<DialogueSurface> surface = m_waitingOn.lock())
        Unsubscribe(new VisibilityHandler(this, &InfoContent::OnSurfaceVisibility), surface->VisibilityEvent);
    m_waitingOn.reset();
}

void InfoContent::OnDeactivate()
{
    // Ends the wait first, so that a dialogue closed before it was fully shown does not start
    // speaking afterwards.
    StopWaiting();
    if (m_voiceover)
        m_voiceover->FadeOut(kVoiceoverFadeMs);
}

void InfoContent::SetCaption(const str& caption)
{
    if (VisualItem* item = GetFirstItemOfSet(GetItemManager(), "txtCaption"))
        item->SetText(caption);
}

// An empty name removes the icon. Otherwise the name completes the file path: "warning" loads
// dialog_icons_pr_warning.png. The icon gets its place only at the next AdjustLayout.
void InfoContent::SetIcon(const str& name)
{
    m_icon.reset();
    if (name.IsNotEmpty())
        m_icon =
            std::make_unique<Image>(Format("dialog/dialog_icons/images/dialog_icons_pr_%s.png", name), str());
}

void InfoContent::SetText(const str& text)
{
    if (VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr)
        item->SetText(text);
}

void InfoContent::AdjustLayout()
{
    const TVec2 iconSize = m_icon ? m_icon->GetSize() : TVec2(0.0f, 0.0f);
    const int iw = int(iconSize.x);
    const int ih = int(iconSize.y);
    const VisualItemManager& items = GetItemManager();
    const TRect area = RegionRect(items, "info_rg_contentarea");
    const TRect background = RegionRect(items, "info_rg_bg");
    // A wide icon leaves the text a sliver, never a negative width.
    const int width = std::max(1, area.Width() - iw - kIconGap);
    int textHeight = 0;
    if (VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr) {
        // With the area from 100 to 600 and an icon 64 wide, the text starts at 194 and is 406
        // wide, ending at 600 again. Without an icon the gap still applies and the text starts at
        // 130.
        const int left = area.left + iw + kIconGap;
        SetTextBox(*item, TRect(left, area.top, left + width, area.top + kInfoTextBoxHeight));
        // Measured only after the box is set, since the width decides how many rows the text
        // takes.
        textHeight = MeasureTextHeight(*item);
    }
    const int contentHeight = std::max(textHeight, ih);
    // Keeps the background's margin below the content area. With the area from 100 to 400, a
    // background ending at 420 and content 200 high, the bounds end at 100 + 200 + 20 = 320.
    m_bounds = TRect(background.left, background.top, background.right,
                     area.top + contentHeight + (background.bottom - area.bottom));
    StackPanel(items, "info", m_bounds);
    // DrawAt gets the icon's centre, hence half its size is added to the corner of the area.
    if (m_icon)
        m_iconPosition = TVec2(float(area.left) + 0.5f * iconSize.x, float(area.top) + 0.5f * iconSize.y);
}

// Returns markup that shows the line in one row, set smaller if need be, and broken before slashes
// only when the smallest size is still too wide. Without a text graphic there is no font to
// measure with, and only the escaped line comes back.
str InfoContent::OnOneRow(const str& line) const
{
    // The line is text, not markup.
    std::string escaped;
    // A backslash goes before each character that markup would read as its own, so a<b becomes
    // a\<b.
    for (const char* c = line.c_str(); *c != '\0'; ++c) {
        if (*c == '<' || *c == '>' || *c == '\\')
            escaped += '\\';
        escaped += *c;
    }
    VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr;
    ZdTextGraphic* text = item != nullptr ? item->GetTextGraphic() : nullptr;
    if (text == nullptr)
        return str(escaped.c_str());
    // Measures with a temporary graphic in the same font that does not wrap, so the extent gives
    // the full width of the row, right edge minus left edge.
    const auto wide = [text](const std::string& row, int size) {
        TTextGraphic graphic(str(row.c_str()), text->GetWidth(), kInfoTextBoxHeight, TTextGraphic::kNoWrap,
                             text->GetFont(), size, nullptr);
        const int32_t* extent = graphic.GetExtent();
        return extent[2] - extent[0];
    };
    int size = text->GetFontSize();
    // Goes down one size at a time and stops at the first that fits. Size 11 is accepted without a
    // test, and a font that is already that small or smaller keeps its size.
    for (; size > kSmallestRowSize; --size)
        if (wide(escaped, size) <= text->GetWidth())
            break;
    // Too long even so, it is broken only before a slash, never at a space:
    // each row a whole stretch of a path, none running past the box.
    std::string rows;
    std::string row;
    for (size_t at = 0; at < escaped.size();) {
        // The search starts one past the current place, so a slash opens its piece and each round
        // moves on: C:/games/save splits into C:, /games and /save.
        size_t next = escaped.find('/', at + 1);
        if (next == std::string::npos)
            next = escaped.size();
        const std::string piece = escaped.substr(at, next - at);
        if (!row.empty() && piece[0] == '/' && wide(row + piece, size) > text->GetWidth()) {
            rows += row + "\n";
            row.clear();
        }
        row += piece;
        at = next;
    }
    rows += row;
    // The size goes into the markup so that the text is drawn at the size the rows were measured
    // with.
    return Format("<font size=\"%d\">%s</font>", size, str(rows.c_str()));
}

TextualContent::TextualContent() : VisualItemContent("dialog/kinds/textual/")
{
}

void TextualContent::SetPosition(const TPoint& topLeft)
{
    VisualItemContent::SetPosition(topLeft);
    AdjustLayout();
}

void TextualContent::Build()
{
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    // The region sets must exist, as their result is used unchecked, while the text items may be
    // missing. Disabling a set does not remove it, so its rectangle can still be read for the
    // layout.
    for (const char* region : {"textual_rg_bg", "textual_rg_textarea", "textual_rg_caption"})
        items.GetSet(region, false)->SetEnabled(false);
    const auto fit = [&items](const char* text, const char* region) {
        if (VisualItem* item = GetFirstItemOfSet(items, text))
            SetTextBox(*item, items.GetSet(region, false)->GetBounds());
    };
    fit("txtCaption", "textual_rg_caption");
    fit("txtContent", "textual_rg_textarea");
    m_textSet = items.GetSet("txtContent", false);
}

void TextualContent::SetCaption(const str& caption)
{
    if (VisualItem* item = GetFirstItemOfSet(GetItemManager(), "txtCaption"))
        item->SetText(caption);
}

void TextualContent::SetText(const str& text)
{
    VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr;
    if (item == nullptr)
        return;
    const TRect area = RegionRect(GetItemManager(), "textual_rg_textarea");
    // The box keeps the area's width but gets a generous fixed height; the page's real height
    // comes from measuring in AdjustLayout.
    SetTextBox(*item, TRect(area.left, area.top, area.right, area.top + kTextualTextBoxHeight));
    item->SetText(text);
}

void TextualContent::AdjustLayout()
{
    const VisualItemManager& items = GetItemManager();
    const TRect area = RegionRect(items, "textual_rg_textarea");
    const TRect background = RegionRect(items, "textual_rg_bg");
    VisualItem* item = m_textSet != nullptr ? m_textSet->GetItem(0) : nullptr;
    const int textHeight = item != nullptr ? MeasureTextHeight(*item) : 0;
    // With the text area 40 below the background's top and a text of 200, the page is 40 + 200 +
    // 50 = 290 high. The lower limit matters only if the text area begins above the background.
    const int height =
        std::max(kTextualBottomMargin, (area.top - background.top) + textHeight + kTextualBottomMargin);
    m_bounds = TRect(background.left, background.top, background.right, background.top + height);
    StackPanel(items, "textual", m_bounds);
}

// The layout comes last because it needs both the icon's size and the text. An empty icon name
// gives a box without a picture, and an empty voiceover name one that stays silent.
std::shared_ptr<InfoContent> CreateMessageBox(const str& caption, const str& text, const str& icon,
                                              const str& voiceover)
{
    std::shared_ptr<InfoContent> content = MakeDialogueContent<InfoContent>();
    content->SetCaption(caption);
    content->SetIcon(icon);
    content->SetText(text);
    content->SetVoiceover(voiceover);
    content->AdjustLayout();
    return content;
}

std::shared_ptr<TextualContent> CreateTextualContent(const str& caption, const str& text)
{
    std::shared_ptr<TextualContent> content = MakeDialogueContent<TextualContent>();
    content->SetCaption(caption);
    content->SetText(text);
    content->AdjustLayout();
    return content;
}

} // namespace zandor_interactive
