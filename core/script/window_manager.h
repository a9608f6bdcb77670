#pragma once

#include "core/platform/platform_event.h"
#include "core/platform/str.h"
#include "core/platform/vn_list.h"
#include "core/script/window_script_interface.h"

#include <deque>
#include <memory>
#include <vector>

namespace QL50 {

class TLuaFunction;
class TMessage;
class TModalWindow;
class TTexture;
class TWindow;

// The single owner of the window system at run time: the root window (the
// screen) at the bottom of the stack of modal windows through which every
// event and every frame's drawing pass, the overlay windows above the stack,
// the windows waiting to be deleted, the focus window, the global window
// script, the message queue and the texture the screen draws behind all
// windows.
//
// A window leaves through SafeDestroyWindow: it stays in its tree and alive
// until DestroyPendingWindows (at the start of the next event, the end of
// the next update, or shutdown), so that code running inside event
// handling, drawing or script callbacks never meets a deleted window. When
// a window is deleted, every pointer to it goes: focus, hover lists, the
// modal windows' focus windows, the modal stack, the overlays, the pending
// list and the window script's parent stack.
class TWindowManager
{
public:
    // Becomes the manager that GetWindowManager returns.
    TWindowManager();
    virtual ~TWindowManager();

    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // Installation.
    // Pushes the root window as the first modal window, sized to the
    // renderer's viewport.
    void SetScreen(TWindow* screen);
    TWindow* GetRoot() const { return m_root; }
    // Installs the window script and adopts it as a per-frame task of the
    // platform, which then owns it.
    void SetScript(TWindowScriptInterface* script);
    TWindowScriptInterface* GetScript() const;
    // The label switch of the window script; answers its previous value.
    bool SetScriptFlag(bool on);
    void RegisterWindowClass(const str& name, TWindowCreator creator);
    void SetScreenTexture(std::shared_ptr<TTexture> texture);
    std::shared_ptr<TTexture> GetScreenTexture() const { return m_screenTexture; }

    // The modal stack.
    TWindow* GetTopModal() const;
    void PushModal(TWindow* window);
    // Pops and schedules the top modal window (the stack must not be empty).
    void PopModal();
    // Pops the modal windows down to and including the one, at or below the
    // top, whose name or id text is the given text; nothing when none is.
    void PopModalUntil(const str& name);
    // Top first.
    std::vector<TWindow*> GetModalStack() const;

    // Overlays, drawn above the modal stack and offered mouse events first.
    void AddOverlay(TWindow* window);
    bool RemoveOverlay(TWindow* window);

    // Window lifetime.
    void SafeDestroyWindow(TWindow* window);
    void DestroyPendingWindows();
    bool IsPendingDestruction(const TWindow* window) const;
    // From the window destructor.
    void OnWindowDestroyed(TWindow* window);
    void Shutdown();

    // Input.
    void HandleEvent(const PlatformEvent& event);
    // True when the focus window changed.
    bool SetFocus(TWindow* window);
    TWindow* GetFocus() const { return m_focus; }
    bool OnHover(TWindow* window, const TPoint& point);

    // Frames.
    bool Update(float seconds);
    void Draw();
    void Invalidate() { m_redraw = true; }
    // Whether a movie plays inline over the windows.
    void SetMoviePlaying(bool playing) { m_moviePlaying = playing; }
    bool IsMoviePlaying() const { return m_moviePlaying; }
    bool NeedsRedraw() const { return m_redraw; }
    void SetTopModalOnly(bool only) { m_topModalOnly = only; }
    // A close request of the host ends the script thread, so that a script
    // waiting in a dialog cannot hold the program; a game that answers the
    // request with a dialog of its own keeps the thread, which runs it.
    void SetScriptThreadKeptOnClose(bool kept) { m_scriptThreadKeptOnClose = kept; }
    bool IsScriptThreadKeptOnClose() const { return m_scriptThreadKeptOnClose; }

    // Messages.
    void PostMessage(TMessage* message);
    void ProcessMessages();
    void DeliverMessage(TMessage* message);
    // The last stop of a message that no window took.
    void OnScriptMessage(TMessage* message, TLuaFunction* command);
    // Opens a script-defined dialog: the Lua "DisplayDialog" with a table of
    // the dialog script and the body, title and name texts.
    void DisplayDialog(const str& dialog, const str& body, const str& title, const str& name);

private:
    void ForgetWindow(TWindow* window);
    void DrawModalStack();
    bool CanDraw() const;
    void RouteLeave(TModalWindow* top);
    void RouteMouse(TWindow* top, const PlatformEvent& event);
    void RouteKey(TWindow* top, const PlatformEvent& event);
    // Dispatches the event to the window with focus changes allowed.
    static bool Dispatch(TWindow* window, const PlatformEvent& event);
    void ResyncHoverWalk(TModalWindow* modal, std::vector<TWindow*>& walk, size_t& next);

    std::shared_ptr<TTexture> m_screenTexture;
    TWindow* m_root = nullptr;
    bool m_drawAbort = false;
    std::vector<TWindow*> m_modalStack; // the back is the top
    TVnLinkList<TWindow*> m_pending;
    TVnLinkList<TWindow*> m_overlays;
    bool m_topModalOnly = false;
    bool m_scriptThreadKeptOnClose = false;
    bool m_redraw = true;
    bool m_moviePlaying = false;
    TWindow* m_focus = nullptr;
    TWindowScriptInterface* m_script = nullptr;
    std::shared_ptr<const bool> m_scriptAlive;
    std::deque<TMessage*> m_messages;
};

// The window manager of the run; null before it is made and after it is
// gone.
TWindowManager* GetWindowManager();

// Fills the platform's window-manager slots: the manager is made with the
// platform, the screen on the first display mode, and both go at the
// platform's exit.
void InstallWindowManagerServices();

} // namespace QL50
