#pragma once

#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/frame_drawing.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/core/events.h"

#include <memory>

namespace zandor_interactive {

class ItemButton;

// The decorated frame laid over a dialog or a close-up: eight pictures drawn
// around the framed rectangle, a header picture with the title above it, a
// Close button centred under the bottom edge over its background, and a Skip
// button with two panels hanging below it. It is the over-surface of the
// surface it frames and follows that surface's rectangle; the framed surface
// sets the title and shows or hides Close.
//
// Its item table must provide the sets "border_pr_bordertopleft",
// "border_pr_bordertop", "border_pr_bordertopright", "border_pr_borderright",
// "border_pr_borderbottomright", "border_pr_borderbottom",
// "border_pr_borderbottomleft", "border_pr_borderleft",
// "border_pr_buttonclose", "border_pr_buttonclosecl",
// "border_pr_buttonclosehover", "border_ef_buttonbackground",
// "border_pr_skippanel", "border_pr_statuspanel", "border_pr_header" and the
// texts "txtClose", "txtSkip", "txtSkipMo", "txtTitle"; a missing one ends
// the game.
class BorderSurface : public ButtonSurfaceTemplate<VisualItemSurface>
{
public:
    static constexpr int kKind = SurfaceKind::kBorder;

    explicit BorderSurface(const QL50::str& root);
    ~BorderSurface() override;

    bool IsOfKind(int kind) const override;
    // Moves the items by the change of the top-left corner, then lays the
    // frame out again once it has been laid out.
    void SetRect(const QL50::TRect& rect) override;
    void LoadConfig() override;
    void DrawContent() override;
    // The framed surface's new rectangle becomes the frame's.
    void OnLinkedRectChanged(const QL50::TRect& rect) override;

    // Plays "dialog_out" and fires the closed event with this surface: the
    // surface it frames closes with it. The Close button calls it.
    virtual void OnClose();
    // Fires SkipEvent. The Skip button calls it.
    virtual void OnSkip();

    // Shows or hides the Close button, with its background, at once.
    void SetCloseButtonVisible(bool visible);
    // An empty title hides the header and the title.
    void SetTitle(const QL50::str& title);
    // Hides the Skip button and both panels at once.
    void HideSkip();

    // Draws the frame's eight pictures round another rectangle, as round
    // its own: a dialog that stays in sight under a message keeps its frame.
    void DrawFrameAround(const QL50::TRect& rect);

    const QL50::TRect& GetFrameRect() const { return m_frameRect; }
    bool IsLaidOut() const { return m_laidOut; }

    // Fired without argument by OnSkip.
    Event SkipEvent;

private:
    void LayOut();
    void OnCloseClicked(const std::shared_ptr<ItemButton>& button);
    void OnSkipClicked(const std::shared_ptr<ItemButton>& button);
    // The Close button's background shows exactly while the button does.
    void ShowCloseBackground();

    QL50::TRect m_frameRect;
    // The title's rectangle relative to the header's top-left corner.
    QL50::TRect m_titleOnHeader;
    Image* m_framePictures[kFramePieceCount] = {};
    bool m_laidOut = false;
};

} // namespace zandor_interactive
