#pragma once

#include "game/core/events.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class DialogueSurface;

// What the dialogue surface needs of the dialog it shows: its size and
// place, its frame step and drawing, the mouse, activation, the border's
// title and Close button, and two requests to the surface. The game's dialog
// contents derive from it. Contents are held through shared pointers (their
// owner and the dialogue surface share them).
//
// Points are in screen pixels. Only the surface's top content is updated,
// drawn and given the mouse.
class DialogueSurfaceContent
{
public:
    DialogueSurfaceContent() = default;
    DialogueSurfaceContent(const DialogueSurfaceContent&) = delete;
    DialogueSurfaceContent& operator=(const DialogueSurfaceContent&) = delete;
    virtual ~DialogueSurfaceContent() = default;

    // A modal content dims what lies beneath it.
    virtual bool IsModal() const { return true; }
    // The border's title; empty hides the header.
    virtual QL50::str GetTitle() const { return QL50::str(); }
    // The content's screen rectangle where it stands now.
    virtual QL50::TRect GetBounds() const = 0;
    // Puts the content's top-left corner on the point.
    virtual void SetPosition(const QL50::TPoint& topLeft) = 0;
    virtual void Update() {}
    virtual void Draw() {}
    virtual void OnMouseMove(const QL50::TPoint&) {}
    virtual void OnMouseDown(const QL50::TPoint&) {}
    virtual void OnMouseUp(const QL50::TPoint&) {}
    virtual void OnMouseLeave() {}
    // When pushed, and whenever the surface is activated or deactivated.
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual bool ShowsCloseButton() const { return true; }
    // Escape: the answer that changes nothing. A dialog closes, as its
    // Close does; a question answers its No.
    virtual void Cancel() { RequestClose(); }
    // The clock the surface runs under, for the content's animations.
    virtual void SetClock(int clockId) { (void)clockId; }

    // Asks the surface to show the content above this one. Closed by the
    // player, a content opened to close back shows this one again, as a
    // message about what this one did should; any other closes the dialog.
    void OpenSubContent(std::shared_ptr<DialogueSurfaceContent> content, bool closesBack = false)
    {
        if (content)
            content->m_closesBack = closesBack;
        FireParametric<std::shared_ptr<DialogueSurfaceContent>>(SubContentEvent, std::move(content));
    }
    bool ClosesBack() const { return m_closesBack; }
    // Asks the surface to close.
    void RequestClose() { FireSimple(FinishedEvent); }

    // The dialogue surface that shows the content now; empty before it is
    // pushed, once the surface has dropped it, and once the surface is gone.
    std::shared_ptr<DialogueSurface> GetSurface() const { return m_surface.lock(); }

    Event SubContentEvent; // std::shared_ptr<DialogueSurfaceContent>: the content to show above
    Event FinishedEvent;   // none

private:
    friend class DialogueSurface;
    std::weak_ptr<DialogueSurface> m_surface;
    bool m_closesBack = false;
};

} // namespace zandor_interactive
