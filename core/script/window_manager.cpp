/*
 * Keeps the stack of modal windows, the overlays, the focus and the windows waiting to be deleted,
 * and installs the functions through which the engine reaches them. PushModal makes the new window
 * a child of the previous top, so the stack is also a chain of parents; PopModal detaches the top
 * and queues it through SafeDestroyWindow. Queued windows stay alive until DestroyPendingWindows
 * deletes them, and OnWindowDestroyed clears the pointers still held to a window. The script is
 * owned elsewhere, so it is reached through GetScript.
 */
#include "core/script/window_manager.h"

#include "core/platform/engine_services.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/screen.h"
#include "core/script/script_export.h"
#include "core/script/window.h"
#include "core/script/window_script.h"
#include "core/script/window_spider.h"

#include <algorithm>

namespace QL50 {

namespace {

TWindowManager* g_manager = nullptr;

bool NamesWindow(const TWindow* window, const str& name)
{
    return window != nullptr && (window->GetName() == name || window->GetIdText() == name);
}

bool IsAncestorOf(const TWindow* ancestor, const TWindow* window)
{
    for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

TWindowManager* GetWindowManager()
{
    return g_manager;
}

TWindowManager::TWindowManager()
{
    g_manager = this;
}

TWindowManager::~TWindowManager()
{
    // Runs while g_manager is still set, so code called during the teardown can still find the
    // manager.
    Shutdown();
    if (g_manager == this) {
        g_manager = nullptr;
    }
}

void TWindowManager::SetScreen(TWindow* screen)
{
    m_root = screen;
    PushModal(screen);
    if (TRenderer* renderer = TRenderer::GetInstance()) {
        const TRect viewport = renderer->GetViewport();
        screen->SetSize(viewport.Width(), viewport.Height());
    }
    // PushModal has already called OnAttach once, before the viewport size was applied; this call
    // comes after it.
    screen->OnAttach();
}

TWindowScriptInterface* TWindowManager::GetScript() const
{
    // The platform's task list owns the script and may delete it first; the liveness flag tells
    // whether the raw pointer can still be used.
    return m_scriptAlive && *m_scriptAlive ? m_script : nullptr;
}

bool TWindowManager::SetScriptFlag(bool on)
{
    TWindowScriptInterface* script = GetScript();
    return script != nullptr && script->SetLabelSwitch(on);
}

void TWindowManager::RegisterWindowClass(const str& name, TWindowCreator creator)
{
    if (TWindowScriptInterface* script = GetScript()) {
        script->RegisterWindowClass(name, creator);
    } else {
        LogLine(Format("TWindowManager::RegisterWindowClass(%s): there is no window script", name));
    }
}

void TWindowManager::SetScreenTexture(std::shared_ptr<TTexture> texture)
{
    m_screenTexture = std::move(texture);
}

TWindow* TWindowManager::GetTopModal() const
{
    return m_modalStack.empty() ? nullptr : m_modalStack.back();
}

// Topmost first, the reverse of m_modalStack, and a copy, so the stack may change while the caller
// walks it.
std::vector<TWindow*> TWindowManager::GetModalStack() const
{
    return std::vector<TWindow*>(m_modalStack.rbegin(), m_modalStack.rend());
}

void TWindowManager::PushModal(TWindow* window)
{
    TWindow* previous = GetTopModal();
    if (TModalWindow* modal = AsModalWindow(previous)) {
        // Whatever the mouse was over in the dialog below stops being hovered.
        std::vector<TWindow*> hovered;
        // Copied first, because OnMouseLeave may take windows off the hover list being walked.
        for (TVnList<TWindow*>::TIterator it = modal->GetHoverList().Begin();
             it != modal->GetHoverList().End(); ++it) {
            hovered.push_back(*it);
        }
        for (TWindow* w : hovered) {
            if (w->GetModalParent() != nullptr) {
                w->OnMouseLeave();
            }
        }
    }
    m_modalStack.push_back(window);
    if (previous != nullptr && window != nullptr) {
        // Attach is false because OnAttach is called below, once the focus and the script's
        // parents have been moved to the new window.
        previous->AddChild(window, false);
    }
    if (TModalWindow* modal = AsModalWindow(previous)) {
        modal->GetClock()->Pause();
    }
    SetFocus(window);
    if (TWindowScriptInterface* script = GetScript()) {
        script->ResetParents(window);
    }
    if (window != nullptr) {
        window->OnAttach();
        // Checked after OnAttach, so a window that sizes itself there keeps its size; a width of
        // zero takes both dimensions from the parent.
        if (window->GetWidth() == 0 && window->GetParent() != nullptr) {
            window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
        }
    }
    Invalidate();
}

// The stack must not be empty, which both callers here check. The popped window is only queued for
// deletion, so its tasks can be deleted and its children visited after it has left the stack. The
// clock of the window below is left as it is; PopModalUntil resumes it after its last pop.
void TWindowManager::PopModal()
{
    TWindow* top = GetTopModal();
    if (top != nullptr) {
        if (TWindow* parent = top->GetParent()) {
            parent->RemoveChild(top);
        }
        SafeDestroyWindow(top);
    }
    m_modalStack.pop_back();
    if (TModalWindow* modal = AsModalWindow(top)) {
        modal->DeleteTasks();
    }
    TWindow* newTop = GetTopModal();
    if (TWindowScriptInterface* script = GetScript()) {
        script->ResetParents(newTop);
    }
    if (newTop != nullptr) {
        SetFocus(newTop);
    }
    if (top != nullptr) {
        TModalPoppedSpider spider;
        top->RunSpider(spider, false);
    }
    Invalidate();
    m_drawAbort = true;
}

// Pops down to and including the named window, and pops nothing when neither the top window nor
// one of its parents has that name or id text. With the screen, A and B stacked, the name of A
// removes B, then A, and leaves the screen on top.
void TWindowManager::PopModalUntil(const str& name)
{
    TWindow* found = nullptr;
    for (TWindow* w = GetTopModal(); w != nullptr; w = w->GetParent()) {
        if (NamesWindow(w, name)) {
            found = w;
            break;
        }
    }
    while (found != nullptr && !m_modalStack.empty()) {
        const bool last = NamesWindow(GetTopModal(), name);
        PopModal();
        if (last) {
            break;
        }
    }
    if (TModalWindow* modal = AsModalWindow(GetTopModal())) {
        modal->GetClock()->Resume();
    }
}

void TWindowManager::AddOverlay(TWindow* window)
{
    m_overlays.PushFront(window);
    window->OnAttach();
}

bool TWindowManager::RemoveOverlay(TWindow* window)
{
    for (TVnList<TWindow*>::TIterator it = m_overlays.Begin(); it != m_overlays.End(); ++it) {
        if (*it == window) {
            m_overlays.Erase(it);
            return true;
        }
    }
    return false;
}

bool TWindowManager::IsPendingDestruction(const TWindow* window) const
{
    for (TVnList<TWindow*>::TIterator it = m_pending.Begin(); it != m_pending.End(); ++it) {
        if (*it == window) {
            return true;
        }
    }
    return false;
}

// Deletion waits, but messages aimed at the window or its descendants lose their target at once,
// and the hover lists drop the window. A second call while it is still queued logs a warning and
// does not queue it again.
void TWindowManager::SafeDestroyWindow(TWindow* window)
{
    if (window == nullptr) {
        return;
    }
    if (IsPendingDestruction(window)) {
        LogLine(Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]", window,
                       window->GetName()));
    } else {
        m_pending.PushBack(window);
    }
    for (TMessage* message : m_messages) {
        if (IsAncestorOf(window, message->GetTarget())) {
            message->SetTarget(nullptr);
        }
    }
    ForgetWindow(window);
}

// Call it where no handler, drawing or script callback of the queued windows is still running,
// since they are freed here.
void TWindowManager::DestroyPendingWindows()
{
    if (m_pending.IsEmpty()) {
        return;
    }
    // One at a time: a window's destructor takes its scheduled descendants
    // off the list along with it.
    while (!m_pending.IsEmpty()) {
        TWindow* window = m_pending.Front();
        m_pending.PopFront();
        delete window;
    }
    Invalidate();
}

void TWindowManager::ForgetWindow(TWindow* window)
{
    for (TWindow* entry : m_modalStack) {
        if (TModalWindow* modal = AsModalWindow(entry)) {
            modal->HoverRemove(window);
        }
    }
    // The window's own modal parent may have been popped already, in which case the walk over the
    // stack has missed it.
    if (TModalWindow* modal = window->GetModalParent()) {
        modal->HoverRemove(window);
    }
}

void TWindowManager::OnWindowDestroyed(TWindow* window)
{
    if (m_focus == window) {
        SetFocus(nullptr);
    }
    ForgetWindow(window);
    for (TWindow* entry : m_modalStack) {
        if (TModalWindow* modal = AsModalWindow(entry)) {
            modal->ForgetFocusWindow(window);
        }
    }
    // No list keeps a pointer to a window that is gone.
    for (TVnList<TWindow*>::TIterator it = m_pending.Begin(); it != m_pending.End();) {
        // The iterator steps on before the erase, so the loop does not continue from an erased
        // entry.
        TVnList<TWindow*>::TIterator current = it++;
        if (*current == window) {
            m_pending.Erase(current);
        }
    }
    RemoveOverlay(window);
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), window), m_modalStack.end());
    if (m_root == window) {
        m_root = nullptr;
    }
    for (TMessage* message : m_messages) {
        if (message->GetTarget() == window) {
            message->SetTarget(nullptr);
        }
    }
    if (TWindowScriptInterface* script = GetScript()) {
        script->RemoveParent(window);
    }
}

// Leaves the lists empty, so the destructor can run it again after the teardown service has done
// so. PopModal adds to the pending list, which is why that list is emptied after the stack.
void TWindowManager::Shutdown()
{
    while (!m_modalStack.empty()) {
        PopModal();
    }
    DestroyPendingWindows();
    while (!m_overlays.IsEmpty()) {
        TWindow* overlay = m_overlays.Front();
        m_overlays.PopFront();
        delete overlay;
    }
    while (!m_messages.empty()) {
        TMessage* message = m_messages.front();
        m_messages.pop_front();
        delete message;
    }
    if (TWindowScriptInterface* script = GetScript()) {
        // The exported function holds this manager's address.
        lua_State* L = script->GetState();
        lua_pushnil(L);
        lua_setglobal(L, "SetTopModalOnly");
    }
    m_root = nullptr;
    m_focus = nullptr;
}

void TWindowManager::SetScript(TWindowScriptInterface* script)
{
    m_script = script;
    m_scriptAlive = script != nullptr ? script->GetLiveness() : nullptr;
    if (script == nullptr) {
        return;
    }
    // Windows pushed before the script existed were not reported to it, so it starts with the
    // current top as parent.
    if (TWindow* top = GetTopModal()) {
        script->PushParent(top);
    }
    RegisterScriptFunction(script->GetState(), "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
    if (TPlatform* platform = TPlatform::Instance()) {
        platform->AdoptTask(script);
    } else {
        LogLine("TWindowManager::SetScript: no platform to run the window script");
    }
}

// The lambdas capture nothing and look the manager up when called, so all but create do nothing
// while there is no manager.
void InstallWindowManagerServices()
{
    TEngineServices::WindowManager& slots = EngineServices().windowManager;
    slots.create = [] {
        if (GetWindowManager() == nullptr) {
            // The constructor records the object in g_manager, so the result of new is not kept
            // here.
            new TWindowManager();
        }
    };
    // The one window script of the run: the platform's task list owns it.
    slots.createWindowScript = [] {
        if (TWindowManager* manager = GetWindowManager()) {
            manager->SetScript(new TWindowScript());
        }
    };
    slots.setScriptFlag = [] {
        if (TWindowManager* manager = GetWindowManager()) {
            manager->SetScriptFlag(true);
        }
    };
    slots.endScriptThread = [] {
        TWindowManager* manager = GetWindowManager();
        if (manager == nullptr || manager->IsScriptThreadKeptOnClose()) {
            return;
        }
        if (TWindowScriptInterface* script = manager->GetScript()) {
            script->EndCoroutine();
        }
    };
    slots.setMoviePlaying = [](bool playing) {
        if (TWindowManager* manager = GetWindowManager()) {
            manager->SetMoviePlaying(playing);
            // What the movie covered is drawn again.
            if (!playing) {
                manager->Invalidate();
            }
        }
    };
    slots.ensureScreen = [](int width, int height) {
        TWindowManager* manager = GetWindowManager();
        if (manager == nullptr) {
            return;
        }
        // A screen is made only while there is no root; later calls just resize the existing one.
        if (manager->GetRoot() == nullptr) {
            manager->SetScreen(new TScreen());
        }
        manager->GetRoot()->SetSize(width, height);
    };
    slots.teardown = [] {
        if (TWindowManager* manager = GetWindowManager()) {
            manager->Shutdown();
        }
    };
    // The destructor calls Shutdown itself, so teardown need not come first; deleting null does
    // nothing.
    slots.destroy = [] { delete GetWindowManager(); };
}

} // namespace QL50
