/*
 * Routes each platform event to the windows that should see it. HandleEvent first delivers
 * messages, resumes a waiting script on a close request and deletes pending windows, and only then
 * picks the top modal window. Mouse events pass the hovered windows, the overlays and the top
 * window's tree until one takes them; keys go to the focus window, or to the top window when there
 * is none. Handlers may change the stack and the hover list at any step, so lists are copied and
 * the top is compared again.
 */
#include "core/script/window_manager.h"

#include "core/assets/asset_manager.h"
#include "core/platform/platform.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/window.h"

#include <algorithm>

namespace QL50 {

namespace {

// Platform event kinds the router knows beyond those of PlatformEventType.
constexpr int kEventDropScreenTexture = 11;

int MouseMode()
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? platform->GetMouseMode() : 0;
}

// Handlers may edit the list while it is walked; the copy keeps the iteration valid.
std::vector<TWindow*> CopyOf(TVnList<TWindow*>& list)
{
    std::vector<TWindow*> copy;
    for (TVnList<TWindow*>::TIterator it = list.Begin(); it != list.End(); ++it) {
        copy.push_back(*it);
    }
    return copy;
}

} // namespace

bool TWindowManager::Dispatch(TWindow* window, const PlatformEvent& event)
{
    return window->HandleEvent(event, false);
}

bool TWindowManager::SetFocus(TWindow* window)
{
    TWindow* previous = m_focus;
    // Set before the callback, which may move the focus again. The answer compares the final
    // state, so a callback that gives the focus back to the previous window yields false.
    m_focus = window;
    if (window != nullptr) {
        window->OnFocusGained(previous);
    }
    return m_focus != previous;
}

bool TWindowManager::OnHover(TWindow*, const TPoint&)
{
    return false;
}

void TWindowManager::HandleEvent(const PlatformEvent& event)
{
    if (TAssetManager* assets = GetAssetManager()) {
        assets->ReleaseFinishedLoads();
    }
    ProcessMessages();
    if (event.type == kEventDropScreenTexture) {
        m_screenTexture.reset();
    }
    if (event.type == kEventClose) {
        // Only a dialog coroutine that waits can be resumed.
        TWindowScriptInterface* script = GetScript();
        if (script != nullptr && script->IsYielded()) {
            script->Resume(0);
        }
    }
    // Comes after the messages and the resumed script, so windows they scheduled are gone before
    // the event is routed.
    DestroyPendingWindows();
    if (m_modalStack.empty()) {
        return;
    }
    TWindow* top = GetTopModal();
    // An empty stack merely ignores the event, whereas a null entry on top ends the program.
    if (top == nullptr) {
        if (TPlatform* platform = TPlatform::Instance()) {
            platform->Quit(0);
        }
        return;
    }
    switch (event.type) {
    case kEventMouseLeave:
        RouteLeave(AsModalWindow(top));
        ProcessMessages();
        break;
    case kEventLeftDown:
    case kEventExtendedMouse:
    case kEventLeftUp:
    case kEventMouseMove:
    case kEventMouseHover:
        RouteMouse(top, event);
        break;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventCharacter:
        RouteKey(top, event);
        break;
    case kEventActivate:
        break;
    default:
        ProcessMessages();
        Dispatch(top, event);
        break;
    }
}

// After a handler changed the real hover list, the rest of the walk keeps
// only the windows that are still hovered.
void TWindowManager::ResyncHoverWalk(TModalWindow* modal, std::vector<TWindow*>& walk, size_t& next)
{
    // Entries before next have been visited and stay, so next remains valid: with a, b, c and next
    // at 1, dropping b leaves a, c and c comes next. Windows hovered since the copy are not added.
    walk.erase(std::remove_if(walk.begin() + static_cast<std::ptrdiff_t>(next), walk.end(),
                              [modal](TWindow* w) { return !modal->IsHovered(w); }),
               walk.end());
}

void TWindowManager::RouteLeave(TModalWindow* modal)
{
    if (modal == nullptr || modal->GetHoverList().IsEmpty()) {
        return;
    }
    TWindow* top = GetTopModal();
    modal->SetHoverChanged(false);
    std::vector<TWindow*> walk = CopyOf(modal->GetHoverList());
    for (size_t next = 0; next < walk.size();) {
        TWindow* window = walk[next++];
        window->OnMouseLeave();
        // A leave handler that opens or closes a modal window ends the walk.
        if (GetTopModal() != top) {
            return;
        }
        if (modal->IsHoverChanged()) {
            modal->SetHoverChanged(false);
            ResyncHoverWalk(modal, walk, next);
        }
    }
}

void TWindowManager::RouteMouse(TWindow* top, const PlatformEvent& event)
{
    const int mouseMode = MouseMode();
    TModalWindow* modal = AsModalWindow(top);
    if (modal != nullptr && !modal->GetHoverList().IsEmpty()) {
        modal->SetHoverChanged(false);
        std::vector<TWindow*> walk = CopyOf(modal->GetHoverList());
        for (size_t next = 0; next < walk.size();) {
            TWindow* window = walk[next++];
            // In mouse mode 0 a window the pointer has left is told so. If it then drops out of
            // the hover list it gets nothing more; if it stays hovered, it still receives the
            // event below.
            if (!window->GetAbsoluteRect().Contains(event.point) && mouseMode == 0) {
                window->OnMouseLeave();
                if (!modal->IsHovered(window)) {
                    if (GetTopModal() != top) {
                        // Ends only the hover pass; the event goes on to the overlays and to the
                        // window that was on top at the start.
                        break;
                    }
                    continue;
                }
            }
            PlatformEvent local = event;
            // Moves in a nonzero mouse mode keep their point as it came. Otherwise a point 30,40
            // reaches a window at 10,10 as 20,30.
            if (!(event.type == kEventMouseMove && mouseMode != 0)) {
                local.point = window->ScreenToLocal(event.point);
            }
            if (Dispatch(window, local) || GetTopModal() != top) {
                return;
            }
            if (modal->IsHoverChanged()) {
                modal->SetHoverChanged(false);
                ResyncHoverWalk(modal, walk, next);
            }
        }
    }
    // In this mode moves are meant for hovered windows alone.
    if (event.type == kEventMouseMove && mouseMode == 1) {
        return;
    }
    for (TWindow* overlay : CopyOf(m_overlays)) {
        // Both flags are needed: clearing kEnabled alone takes an overlay out of the routing.
        if (!overlay->HasFlags(TWindow::kEnabled | TWindow::kVisible)) {
            continue;
        }
        TWindow* target = overlay->FindWindowAt(overlay->ScreenToLocal(event.point), -1);
        PlatformEvent local = event;
        // Converted for the window found, which may be a child of the overlay with an origin of
        // its own.
        local.point = target->ScreenToLocal(event.point);
        if (Dispatch(target, local)) {
            ProcessMessages();
            return;
        }
    }
    TWindow* target = top->FindWindowAt(top->ScreenToLocal(event.point), -1);
    PlatformEvent local = event;
    local.point = target->ScreenToLocal(event.point);
    if (!Dispatch(target, local) && event.type == kEventLeftUp) {
        // The message has no target, so DeliverMessage gives it to the focus window or the top
        // modal window, in the ProcessMessages call just below.
        PostMessage(new TMessage(TMessage::kPressAnyKey, str("mouse:up"), nullptr));
    }
    ProcessMessages();
}

void TWindowManager::RouteKey(TWindow* top, const PlatformEvent& event)
{
    if (m_focus != nullptr) {
        if (!Dispatch(m_focus, event) && event.type == kEventKeyDown) {
            // Keys with a name of their own (Escape and Enter among them) are
            // posted by that name, all others as their character.
            const str character(static_cast<unsigned>(event.data));
            const str keyName = GetKeyName(event.data);
            // For 'q' the key name equals the character, giving "raw:q"; code 27 is named Escape,
            // giving "key:Escape". Negative codes always count as named.
            const bool named = event.data < 0 || keyName != character;
            PostMessage(new TMessage(TMessage::kPressAnyKey,
                                     named ? str("key:") + keyName : str("raw:") + character, nullptr));
        }
    } else {
        Dispatch(top, event);
    }
    ProcessMessages();
}

} // namespace QL50
