/*
 * Runs the frame side of the manager: Update advances tasks, delivers queued messages and deletes
 * pending windows, while Draw runs the drawing tasks and then paints the modal stack and the
 * overlays between BeginDraw and EndDraw. Tasks, messages and drawing can all change the stack, so
 * the top window is looked up afresh and the layers are walked as copies. A queued message belongs
 * to the manager until delivery hands it on or deletes it.
 */
#include "core/script/window_manager.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/renderer/renderer.h"
#include "core/script/lua_value.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/window.h"

namespace QL50 {

namespace {

// Shared edges count as covered: 0,0,1024,768 covers a screen of the same size, but a window whose
// left edge is 1 does not.
bool Covers(const TRect& outer, const TRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

bool TWindowManager::CanDraw() const
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr && platform->IsDeviceUsable() && TRenderer::GetInstance() != nullptr;
}

bool TWindowManager::Update(float)
{
    // Without a platform nothing runs, and queued messages and pending windows stay for a later
    // call.
    TPlatform* platform = TPlatform::Instance();
    if (platform == nullptr) {
        return false;
    }
    platform->GetTaskList()->Run(0);
    ProcessMessages();
    // Looked up after the messages, so if one of them changed the top window, the new one runs its
    // tasks in this update.
    if (TModalWindow* top = AsModalWindow(GetTopModal())) {
        top->RunTasks(0);
    }
    DestroyPendingWindows();
    return true;
}

void TWindowManager::Draw()
{
    m_drawAbort = false;
    if (m_modalStack.empty()) {
        return;
    }
    if (CanDraw()) {
        TPlatform::Instance()->GetTaskList()->Run(1);
        if (TModalWindow* top = AsModalWindow(GetTopModal())) {
            top->RunTasks(1);
        }
    }
    // Cleared again because a pop made by the tasks above would otherwise suppress the whole modal
    // stack in this frame.
    m_drawAbort = false;
    TRenderer* renderer = TRenderer::GetInstance();
    // A failed BeginDraw leaves m_redraw untouched, so the request for a redraw stands.
    if (renderer == nullptr || !renderer->BeginDraw()) {
        return;
    }
    renderer->ClearZBuffer(1.0f);
    // Cleared before the windows draw, so an Invalidate called while drawing asks for another
    // frame.
    m_redraw = false;
    DrawModalStack();
    std::vector<TWindow*> overlays;
    for (TVnList<TWindow*>::TIterator it = m_overlays.Begin(); it != m_overlays.End(); ++it) {
        overlays.push_back(*it);
    }
    for (TWindow* overlay : overlays) {
        overlay->DrawTree(0);
    }
    renderer->EndDraw(true);
}

// Draws from the highest modal window that hides the whole screen (else from
// the bottom) up to the top; a modal window popped while drawing ends it.
void TWindowManager::DrawModalStack()
{
    if (m_drawAbort || !CanDraw()) {
        return;
    }
    if (m_topModalOnly) {
        if (TWindow* top = GetTopModal()) {
            top->DrawTree(0);
        }
        return;
    }
    size_t lowest = 0;
    if (m_root != nullptr) {
        const TRect screen = m_root->GetAbsoluteRect();
        // The test comes before the decrement because the index is unsigned: four windows are
        // visited as 3, 2, 1, 0.
        for (size_t i = m_modalStack.size(); i-- > 0;) {
            TWindow* window = m_modalStack[i];
            if (window != nullptr && window->HasFlags(TWindow::kOpaque) &&
                Covers(window->GetAbsoluteRect(), screen)) {
                lowest = i;
                break;
            }
        }
    }
    // A copy, since a push or pop during drawing would invalidate iterators into the stack. A
    // window pushed now is first drawn in the next frame.
    const std::vector<TWindow*> layers(m_modalStack.begin() + static_cast<std::ptrdiff_t>(lowest),
                                       m_modalStack.end());
    for (TWindow* layer : layers) {
        if (!CanDraw()) {
            return;
        }
        if (layer != nullptr) {
            layer->DrawTree(0);
        }
        if (m_drawAbort) {
            return;
        }
    }
}

void TWindowManager::PostMessage(TMessage* message)
{
    if (message != nullptr) {
        m_messages.push_back(message);
    }
}

void TWindowManager::ProcessMessages()
{
    while (!m_messages.empty()) {
        // Taken off the queue before delivery, so a handler may post or process messages itself.
        // Those it posts are delivered in this same loop.
        TMessage* message = m_messages.front();
        m_messages.pop_front();
        DeliverMessage(message);
    }
}

void TWindowManager::DeliverMessage(TMessage* message)
{
    // Checked before the target, so quitting works whichever window the message names. Other
    // messages go to their target, else to the focus window, else to the top modal window.
    if (message->GetType() == TMessage::kQuitNow) {
        delete message;
        if (TPlatform* platform = TPlatform::Instance()) {
            platform->Quit(0);
        }
        return;
    }
    if (TWindow* target = message->GetTarget()) {
        target->SendMessage(message);
        return;
    }
    TWindow* receiver = m_focus != nullptr ? m_focus : GetTopModal();
    if (receiver != nullptr) {
        receiver->SendMessage(message);
    } else {
        delete message;
    }
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command)
{
    if (TWindowScriptInterface* script = GetScript()) {
        script->DeliverMessage(message, command);
        return;
    }
    LogLine(
        Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
               message, command));
    delete message;
}

// The texts travel as Lua values, whatever they hold. A call that arrives
// while a dialog waits is handed to that dialog as a command.
void TWindowManager::DisplayDialog(const str& dialog, const str& body, const str& title, const str& name)
{
    TWindowScriptInterface* script = GetScript();
    if (script == nullptr) {
        LogLine(Format("TWindowManager::DisplayDialog(%s): there is no window script", dialog));
        return;
    }
    lua_State* L = script->GetState();
    // The old stack height is restored at the end, which drops the result of the call and anything
    // else left on the Lua stack.
    const int top = lua_gettop(L);
    lua_getglobal(L, "DisplayDialog");
    // Builds { dialog, body = ..., title = ..., name = ... }: one array slot and three named
    // fields. Each value is pushed above the table, hence the index -2.
    lua_createtable(L, 1, 3);
    LuaPushStr(L, dialog);
    lua_rawseti(L, -2, 1);
    LuaPushStr(L, body);
    lua_setfield(L, -2, "body");
    LuaPushStr(L, title);
    lua_setfield(L, -2, "title");
    LuaPushStr(L, name);
    lua_setfield(L, -2, "name");
    script->RunFunction(1, 1);
    lua_settop(L, top);
}

} // namespace QL50
