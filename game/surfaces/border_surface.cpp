/*
 * Lays out and draws the decorated frame around a rectangle and runs its header, title, Close and
 * Skip parts. LoadConfig fetches the sets, builds both buttons and runs the first LayOut; after
 * that, SetRect and OnLinkedRectChanged run it again. LayOut places everything from m_frameRect,
 * which is separate from the surface's own rectangle, while m_laidOut holds back layout and frame
 * drawing until the pictures and buttons exist. Clicks pass through private handlers to the
 * virtual OnClose and OnSkip, which fire events and leave the reaction to subscribers.
 */
#include "game/surfaces/border_surface.h"

#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// In the order of FramePiece.
constexpr const char* kFrameSets[kFramePieceCount] = {
    "border_pr_bordertopleft",    "border_pr_bordertop",         "border_pr_bordertopright",
    "border_pr_borderright",      "border_pr_borderbottomright", "border_pr_borderbottom",
    "border_pr_borderbottomleft", "border_pr_borderleft",
};

// kClose and kSkip name buttons in the container; the constants after them name sets in the item
// table.
constexpr const char* kClose = "Close";
constexpr const char* kSkip = "Skip";
constexpr const char* kCloseNormal = "border_pr_buttonclose";
constexpr const char* kClosePressed = "border_pr_buttonclosecl";
constexpr const char* kCloseHover = "border_pr_buttonclosehover";
constexpr const char* kCloseBackground = "border_ef_buttonbackground";
constexpr const char* kSkipPanel = "border_pr_skippanel";
constexpr const char* kStatusPanel = "border_pr_statuspanel";
constexpr const char* kHeader = "border_pr_header";
constexpr const char* kCloseText = "txtClose";
constexpr const char* kSkipText = "txtSkip";
constexpr const char* kSkipHoverText = "txtSkipMo";
constexpr const char* kTitleText = "txtTitle";

// A pivot of a rectangle (see GetRectPivot).
constexpr int kTopMiddle = 6;

// The header sits this far below the frame's top edge; both panels start
// this far above the Close button's centre.
constexpr int kHeaderDrop = 17;
constexpr float kPanelRise = 6.0f;

VisualItem* FirstItem(const VisualItemSet& set)
{
    VisualItem* item = set.GetItem(0);
    // Ending here with the set's name lets callers dereference the result without a check.
    if (item == nullptr)
        FatalError(Format("Border set '%s' has no item", set.GetName()));
    return item;
}

Image* FirstPicture(const VisualItemSet& set)
{
    Image* picture = FirstItem(set)->GetImage();
    if (picture == nullptr)
        FatalError(Format("Border set '%s' has no picture", set.GetName()));
    return picture;
}

// Opposite edges shift alike, so the size stays. Negated corner coordinates turn a screen
// rectangle into one relative to that corner, which is how m_titleOnHeader is made.
TRect Moved(const TRect& rect, int dx, int dy)
{
    return TRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

// The text of the set's first item is laid out in the rectangle.
void FitText(const VisualItemSet& set, const TRect& rect)
{
    VisualItem* item = FirstItem(set);
    if (item->GetTextGraphic() == nullptr)
        FatalError(Format("Border set '%s' has no text", set.GetName()));
    item->SetTextRect(rect);
    // The item and its text graphic are told separately: the rectangle gives the place, this the
    // extent.
    item->GetTextGraphic()->SetSize(rect.Width(), rect.Height());
}

} // namespace

BorderSurface::BorderSurface(const str& root) : ButtonSurfaceTemplate<VisualItemSurface>(root)
{
}

BorderSurface::~BorderSurface() = default;

bool BorderSurface::IsOfKind(int kind) const
{
    return kind == kKind || ButtonSurfaceTemplate<VisualItemSurface>::IsOfKind(kind);
}

void BorderSurface::SetRect(const TRect& rect)
{
    // The base moves all items with the surface, including those LayOut places on m_frameRect,
    // which this call leaves alone. So LayOut must come second to put them back: with a frame of
    // (100, 100, 300, 300), Close returns to (200, 303) wherever the surface goes.
    ButtonSurfaceTemplate<VisualItemSurface>::SetRect(rect);
    if (m_laidOut)
        LayOut();
}

void BorderSurface::OnLinkedRectChanged(const TRect& rect)
{
    m_frameRect = rect;
    // Before its content has loaded there is nothing to lay out; loading
    // lays the frame out from the rectangle kept here.
    if (m_laidOut)
        LayOut();
}

void BorderSurface::LoadConfig()
{
    // A second load makes the items afresh; the buttons drew with the old ones.
    GetButtons().Clear();
    // Keeps a rectangle change from laying out half-loaded content until the end of this method.
    m_laidOut = false;
    ButtonSurfaceTemplate<VisualItemSurface>::LoadConfig();
    m_frameRect = GetRect();
    // The frame, the Close button and the panels lie outside the rectangle.
    SetInputEverywhere(true);
    VisualItemManager& items = *GetItemManager();
    for (int piece = 0; piece < kFramePieceCount; ++piece)
        m_framePictures[piece] = FirstPicture(*items.GetSet(kFrameSets[piece], false));
    // The title keeps its designed place on the header, where each frame's
    // content puts it (a close-up's title over the plate its picture draws
    // for it, say).
    const TRect header = FirstPicture(*items.GetSet(kHeader, false))->GetScreenRect();
    // Must be read before the first LayOut, which overwrites the title's rectangle. A header at
    // top 100 and a title at top 109 give a relative top of 9.
    m_titleOnHeader =
        Moved(FirstItem(*items.GetSet(kTitleText, false))->GetTextRect(), -header.left, -header.top);

    VisualItemSetList own;
    items.FindSetsWithPrefix(own, "border");
    // The prefix covers frame pieces, Close looks, background, header and panels, but not the
    // "txt" sets. The frame pieces are drawn from m_framePictures instead, the background comes
    // back in LayOut and the header in SetTitle, so this has to run before both.
    SetSetListEnabled(own, false);

    using ClickHandler = ParametricHandler<BorderSurface, const std::shared_ptr<ItemButton>&>;
    std::shared_ptr<ItemButton> close = GetButtons().AddTextButton(
        kClose, true, items, kCloseNormal, kClosePressed, kCloseHover, str(), str(), str(),
        new ClickHandler(this, &BorderSurface::OnCloseClicked), kCloseText);
    close->GetLook(ItemButton::kLookSpare).push_back(items.GetSet(kCloseBackground, false));
    // Skip's looks are text sets, the hover text serving for pressed as well. The panel behind it
    // is a set of its own, which HideSkip has to switch separately.
    GetButtons().AddTextButton(kSkip, true, items, kSkipText, kSkipHoverText, kSkipHoverText, str(), str(),
                               str(), new ClickHandler(this, &BorderSurface::OnSkipClicked), str());
    // Needs both buttons in the container, since it reads Close's visibility and hides Skip.
    LayOut();
    m_laidOut = true;
}

void BorderSurface::LayOut()
{
    VisualItemManager& items = *GetItemManager();
    const TRect& frame = m_frameRect;
    // Halving the width in integers and subtracting from the right rounds the centre up: from 100
    // to 401 it is 401 - 150 = 251.
    const TVec2 closeAt(float(frame.right - (frame.right - frame.left) / 2), float(frame.bottom + 3));

    VisualItemSet* close = items.GetSet(kCloseNormal, false);
    VisualItemSet* background = items.GetSet(kCloseBackground, false);
    const TVec2 backgroundCentre = FirstItem(*background)->GetCenter();
    const TVec2 closeCentre = FirstItem(*close)->GetCenter();
    // Measured before either set moves, so the designed distance between the two survives each
    // layout.
    const TVec2 backgroundOffset(backgroundCentre.x - closeCentre.x, backgroundCentre.y - closeCentre.y);
    // All three looks share one centre, so the button does not jump when its state changes.
    for (const char* look : {kCloseNormal, kCloseHover, kClosePressed})
        items.GetSet(look, false)->SetPosition(closeAt);
    background->SetPosition(closeAt + backgroundOffset);
    ShowCloseBackground();
    // Follows the move above, because the text takes its place from the normal look's picture.
    items.AdjustTextPosition(kCloseText, kCloseNormal);

    const TPoint topMiddle = GetRectPivot(frame, kTopMiddle);
    VisualItemSet* header = items.GetSet(kHeader, false);
    FirstItem(*header)->SetPosition(TVec2(float(topMiddle.x), float(frame.top + kHeaderDrop)));
    // Read only after the header has moved, as the title is placed from its new corner.
    const TRect headerRect = FirstPicture(*header)->GetScreenRect();
    FitText(*items.GetSet(kTitleText, false), Moved(m_titleOnHeader, headerRect.left, headerRect.top));

    for (const char* panel : {kSkipPanel, kStatusPanel}) {
        VisualItemSet* set = items.GetSet(panel, false);
        const float height = FirstPicture(*set)->GetSize().y;
        // Positions are centres, so half the height is added to fix the top edge whatever the
        // panel's size. For a frame bottom of 400 and a height of 40, the centre is 403 + 20 - 6 =
        // 417 and the top 397.
        set->SetPosition(closeAt + TVec2(0.0f, height / 2 - kPanelRise));
    }
    const TRect skipRect = FirstPicture(*items.GetSet(kSkipPanel, false))->GetScreenRect();
    FitText(*items.GetSet(kSkipText, false), skipRect);
    FitText(*items.GetSet(kSkipHoverText, false), skipRect);
    // Each layout ends with Skip hidden, so whoever showed it must show it again after a rectangle
    // change.
    HideSkip();
}

void BorderSurface::DrawContent()
{
    // The frame straddles the rectangle's lines and the buttons hang below
    // it: the whole screen is ours while the border draws.
    const ClipRectScope clip(TRect(0, 0, kScreenWidth, kScreenHeight));
    // The frame goes first, so that header, buttons and panels are drawn over it.
    DrawFrameAround(m_frameRect);
    ButtonSurfaceTemplate<VisualItemSurface>::DrawContent();
}

// Leaves m_frameRect alone and sets its own clip, so it can be called for another rectangle
// outside DrawContent.
void BorderSurface::DrawFrameAround(const TRect& rect)
{
    // Before loading there are no pictures to draw.
    if (!m_laidOut)
        return;
    // The frame straddles the rectangle's lines.
    const ClipRectScope clip(TRect(0, 0, kScreenWidth, kScreenHeight));
    DrawFrame(rect, m_framePictures);
}

void BorderSurface::OnClose()
{
    PlaySoundFromDatabase("dialog_out", 1.0f, false, 0, 0);
    // shared_from_this needs the surface to be owned by a shared_ptr. The pointer passed also
    // keeps the surface alive while the handlers run.
    FireParametric<std::shared_ptr<BasicSurface>>(ClosedEvent, shared_from_this());
}

void BorderSurface::OnSkip()
{
    FireSimple(SkipEvent);
}

void BorderSurface::OnCloseClicked(const std::shared_ptr<ItemButton>&)
{
    // Goes through the virtual method, so a derived class that overrides OnClose receives the
    // clicks too; Skip works alike.
    OnClose();
}

void BorderSurface::OnSkipClicked(const std::shared_ptr<ItemButton>&)
{
    OnSkip();
}

void BorderSurface::SetCloseButtonVisible(bool visible)
{
    GetButtons().GetButton(kClose, true)->SetVisibilityImmediately(visible);
    // Must follow the change above, since it reads the button's visibility.
    ShowCloseBackground();
}

void BorderSurface::ShowCloseBackground()
{
    const std::shared_ptr<ItemButton> close = GetButtons().GetButton(kClose, false);
    // A missing button counts as hidden, and any state but kHidden as shown.
    const bool shown = close && close->GetVisibility() != ItemButton::kHidden;
    GetItemManager()->GetSet(kCloseBackground, false)->SetEnabled(shown);
}

void BorderSurface::SetTitle(const str& title)
{
    VisualItemManager& items = *GetItemManager();
    const bool shown = title.IsNotEmpty();
    items.GetSet(kHeader, false)->SetEnabled(shown);
    VisualItemSet* text = items.GetSet(kTitleText, false);
    text->SetEnabled(shown);
    // Set even when empty, so no earlier title stays in the item.
    FirstItem(*text)->SetText(title);
}

void BorderSurface::HideSkip()
{
    GetButtons().GetButton(kSkip, true)->SetVisibilityImmediately(false);
    VisualItemManager& items = *GetItemManager();
    // The panels are not part of the button, so hiding it alone would leave them standing.
    items.GetSet(kSkipPanel, false)->SetEnabled(false);
    items.GetSet(kStatusPanel, false)->SetEnabled(false);
}

} // namespace zandor_interactive
