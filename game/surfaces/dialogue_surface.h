#pragma once

#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include <list>
#include <memory>

namespace zandor_interactive {

class BorderSurface;
class DialogueSurfaceContent;
class SurfaceContainer;

// The surface that shows the game's dialogs, in the dialogue slot of a game
// window's container. It holds a stack of contents and shows the top one
// centred on the screen: it sizes itself to the content, hands it the frame
// step, the drawing and the mouse, dims what lies beneath a modal content
// with its background picture, and keeps the border laid over it in step
// (title, Close button, clock). A content with the surface takes every press
// of the screen.
//
// Its item table must hold exactly one set whose name contains
// "pr_background".
//
// A content's handlers may replace or close it while the surface is inside a
// call to it: the surface holds the content it calls until the call returns.
class DialogueSurface : public VisualItemSurface
{
public:
    static constexpr int kKind = SurfaceKind::kDialogue;

    explicit DialogueSurface(const QL50::str& root);
    // Stops listening to the contents it still holds.
    ~DialogueSurface() override;

    bool IsOfKind(int kind) const override;
    // Empties the closed, activated and deactivated events, then the stack.
    void ClearEvents() override;
    void LoadConfig() override;
    void Update() override;
    // Nothing without a content. A modal content is drawn over the surface's
    // items and the background tiled over the rectangle; the surface's
    // effects come last.
    void DrawContent() override;
    void Activate() override;
    void Deactivate() override;
    // The content sees every move and each press or release that the
    // surface's items did not take; each then counts as handled.
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void OnExtendedMouseEvent(const QL50::TPoint& point, QL50::TPlatform::ExtendedMouseEvents kind) override;
    // The top content's choice; false without one.
    bool IsModalBlocking() const override;

    // Replaces the whole stack with the content (empty: none; nothing plays),
    // playing "dialog_in", and hands it and the border's animations the
    // surface's clock.
    void SetContent(std::shared_ptr<DialogueSurfaceContent> content);
    // Lets every content go, quietly.
    void ClearContents();
    // Shows the content above the current one (empty: nothing): activates
    // it, gives the border its title, centres the surface on the screen at
    // the content's size, places the content on it, shows or hides Close,
    // and listens to the content's requests.
    void PushContent(std::shared_ptr<DialogueSurfaceContent> content);
    // Close of the border, when the over-surface is one.
    void SetCloseButtonVisible(bool visible);
    // The border's Close (the source is the border) closes a content that
    // closes back to the one beneath (DialogueSurfaceContent::OpenSubContent)
    // and shows that one again; any other close is the surface's.
    void Close(std::shared_ptr<BasicSurface> source) override;
    // Hides the surface and fires its closed event; the stack stays until
    // the next SetContent.
    void Close();

    // The top content; empty when there is none.
    std::shared_ptr<DialogueSurfaceContent> GetCurrentContent() const;
    const std::list<std::shared_ptr<DialogueSurfaceContent>>& GetContents() const { return m_contents; }
    VisualItemSet* GetBackground() const { return m_background; }

private:
    // The over-surface as a border, or null.
    BorderSurface* GetBorder() const;
    void Place(DialogueSurfaceContent& content);
    // A content's request to close, as the border's Close.
    void OnContentFinished();
    // Drops the top content and shows the one beneath again, when the top
    // one closes back to it; false otherwise.
    bool CloseBack();
    void Listen(DialogueSurfaceContent& content);
    void StopListening(DialogueSurfaceContent& content);
    // Stops listening to the content and clears its link to this surface.
    void Drop(DialogueSurfaceContent& content);

    VisualItemSet* m_background = nullptr;
    std::list<std::shared_ptr<DialogueSurfaceContent>> m_contents;
};

// The dialogue surface of the container's dialogue slot; empty when the
// slot's surface is not one. An empty slot is fatal "Can not locate surface
// by type".
std::shared_ptr<DialogueSurface> GetDialogueSurface(const SurfaceContainer& container);

} // namespace zandor_interactive
