/*
 * Implements the input scope of a screen or dialog: it turns keys into button presses, answers
 * close and link messages, and keeps the focus window, the hovered and covering windows and the
 * timers. A key press travels from OnKeyDown, which builds its name, through NormalizeHotKey,
 * which gives it the form the bindings are stored under, to FireHotKey, which looks it up and
 * presses the button. The window manager can be absent, so it is checked for null before use. The
 * window pointers kept here are not owned, so a window that goes away has to be taken out of them.
 */
#include "core/script/modal_window.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/script/button_interface.h"
#include "core/script/message.h"
#include "core/script/window_manager.h"
#include "core/script/window_spider.h"

#include <cstring>
#include <string>

namespace QL50 {

namespace {

// Never null, so OnMessage calls it unchecked: SetUrlOpener puts the platform's opener back when
// given null.
TModalWindow::TUrlOpener g_urlOpener = &TPlatform::OpenURL;

const char* const kLinkPrefix = "http=";

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The length of the run of modifier prefixes at the start of a key name.
size_t ModifierRun(const std::string& text)
{
    static const char* const kPrefixes[] = {"shift-", "ctrl-", "control-", "alt-"};
    size_t at = 0;
    // Passes repeat until one matches nothing, so the prefixes may come in any order. For
    // "control-shift-s" the first pass skips "control-" (8), the second "shift-" (to 14), and the
    // third finds nothing and ends the loop.
    for (bool more = true; more;) {
        more = false;
        for (const char* prefix : kPrefixes) {
            const size_t length = std::strlen(prefix);
            if (text.compare(at, length, prefix) == 0) {
                at += length;
                more = true;
            }
        }
    }
    return at;
}

} // namespace

TClassId TModalWindow::GetClassId()
{
    // The function's own address is the id, which differs from that of another class's function
    // without a table of ids.
    return reinterpret_cast<TClassId>(&TModalWindow::GetClassId);
}

TModalWindow::TModalWindow() : m_clock(TClock::Create())
{
    AddConstructionFlags(kModalRoot);
}

TModalWindow::~TModalWindow()
{
    // The queued message outlives this window, so it carries the id text and no target instead of
    // a pointer back here.
    if (TWindowManager* manager = GetWindowManager()) {
        manager->PostMessage(new TMessage(TMessage::kModalClosed, GetIdText(), nullptr));
    }
    // The timers go while the windows they point at are still there.
    m_tasks.DeleteAll();
    m_hover.Clear();
    m_covering.clear();
    m_focus = nullptr;
}

const char* TModalWindow::GetClassName() const
{
    return "TModalWindow";
}

bool TModalWindow::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

// Gives the same answer as IsKindOf, so the id of a base class is accepted too.
bool TModalWindow::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TModalWindow::OnAttach()
{
    m_clock->Resume();
    return true;
}

void TModalWindow::PostChildrenInit(const TWindowStyle& style)
{
    Fit();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message)
{
    const str& name = message->GetName();
    if (message->GetType() == TMessage::kCloseWindow) {
        // The name says which modal window to pop down to, and that need not be this one. Without
        // a name there is nothing to look for, and the message is left to others.
        if (name.IsEmpty()) {
            return false;
        }
        if (TWindowManager* manager = GetWindowManager()) {
            manager->PopModalUntil(name);
        }
        return true;
    }
    if (std::strncmp(name.c_str(), kLinkPrefix, std::strlen(kLinkPrefix)) != 0) {
        return false;
    }
    const str link(name.c_str() + std::strlen(kLinkPrefix));
    if (link.IsEmpty()) {
        return true;
    }
    // Message names come from content and scripts: nothing but a web link
    // reaches the desktop's opener.
    if (IsWebLink(link)) {
        g_urlOpener(link);
    } else {
        LogLine(Format("TModalWindow: refused to open a link that is not http or https: %s", link));
    }
    return true;
}

bool TModalWindow::OnMouseDown(const TPoint&)
{
    TWindowManager* manager = GetWindowManager();
    // With no focus window, no manager, or the focus already in place there is nothing to give
    // back, and the press stays untaken.
    if (m_focus == nullptr || manager == nullptr || m_focus == manager->GetFocus()) {
        return false;
    }
    manager->SetFocus(m_focus);
    return true;
}

bool TModalWindow::OnChar(const str& character)
{
    str text = character;
    const unsigned code = text.CharAt(0);
    // 13 is Enter and 27 is Escape; other characters are left to others.
    if (code != 13 && code != 27) {
        return false;
    }
    FindDefault buttons;
    RunSpider(buttons, false);
    // A missing button and one whose Press returns false are treated alike: the key goes on to the
    // default action message below.
    if (code == 13 && buttons.GetDefault() != nullptr && buttons.GetDefault()->Press()) {
        return true;
    }
    if (code == 27 && buttons.GetCancel() != nullptr && buttons.GetCancel()->Press()) {
        return true;
    }
    TWindowManager* manager = GetWindowManager();
    // Sent from the window that has the focus, so that this window is offered the message before
    // the dialog; without one the dialog sends it itself.
    TWindow* from = manager != nullptr && manager->GetFocus() != nullptr ? manager->GetFocus() : this;
    from->SendMessage(new TMessage(TMessage::kDefaultAction, str(), nullptr));
    return true;
}

bool TModalWindow::OnKeyDown(int key, int modifiers)
{
    str name;
    if (modifiers & kModifierShift) {
        name += str("shift-");
    }
    if (modifiers & kModifierControl) {
        name += str("ctrl-");
    }
    if (modifiers & kModifierAlt) {
        name += str("alt-");
    }
    name += GetKeyName(key);
    // The exact name is tried first and the "@" form only when the exact one is unbound, so one
    // key press fires at most one binding.
    return FireHotKey(NormalizeHotKey(name)) || FireHotKey(NormalizeHotKey(str("@") + GetKeyName(key)));
}

bool TModalWindow::FireHotKey(const str& name)
{
    auto bound = m_hotKeys.find(name);
    if (bound == m_hotKeys.end()) {
        return false;
    }
    // A copy, because a click that rebinds or removes this key would leave a reference into the
    // map dangling.
    const str button = bound->second;
    PressHotKeyButton(button);
    // The character that follows the key press must not reach a text field.
    SwallowNextCharacter();
    // A bound key counts as taken even when its button was not found.
    return true;
}

void TModalWindow::OnFocusGained(TWindow*)
{
    TWindowManager* manager = GetWindowManager();
    // Hands the focus on to the window that takes the keys. The check against this keeps the
    // dialog from handing it to itself.
    if (m_focus != nullptr && m_focus != this && manager != nullptr) {
        manager->SetFocus(m_focus);
    }
}

void TModalWindow::RegisterHotKey(const str& key, const str& button)
{
    // Bindings are stored under the same form that OnKeyDown looks up, so "Ctrl-S" replaces or
    // removes what "ctrl-s" bound.
    const str name = NormalizeHotKey(key);
    if (button.IsEmpty()) {
        m_hotKeys.erase(name);
    } else {
        m_hotKeys[name] = button;
    }
}

void TModalWindow::AddTask(TTask* task)
{
    m_tasks.AddTask(task);
}

void TModalWindow::RunTasks(int pass)
{
    m_tasks.Run(pass);
}

void TModalWindow::DeleteTasks()
{
    m_tasks.DeleteAll();
}

void TModalWindow::SetFocusWindow(TWindow* window)
{
    m_focus = window;
    TWindowManager* manager = GetWindowManager();
    // The focus moves at once only if the dialog itself holds it. Otherwise the window is just
    // remembered, until OnFocusGained or OnMouseDown passes the focus to it.
    if (manager != nullptr && manager->GetFocus() == this && window != this) {
        manager->SetFocus(window);
    }
}

void TModalWindow::HoverAdd(TWindow* window)
{
    // A window is listed at most once, which lets HoverRemove stop at its first match.
    if (!IsHovered(window)) {
        m_hover.PushBack(window);
    }
}

void TModalWindow::HoverRemove(TWindow* window)
{
    for (TVnList<TWindow*>::TIterator it = m_hover.Begin(); it != m_hover.End(); ++it) {
        if (*it == window) {
            m_hoverChanged = true;
            m_hover.Erase(it);
            // Erasing ends the walk, since the iterator's element is gone.
            return;
        }
    }
}

bool TModalWindow::IsHovered(const TWindow* window) const
{
    for (TVnList<TWindow*>::TIterator it = m_hover.Begin(); it != m_hover.End(); ++it) {
        if (*it == window) {
            return true;
        }
    }
    return false;
}

void TModalWindow::SetCovering(TWindow* window, bool covers)
{
    if (covers) {
        m_covering.insert(window);
    } else {
        m_covering.erase(window);
    }
    const uint32_t flags = GetFlags();
    // The dialog stays opaque until the last covering window leaves: with two of them, removing
    // one keeps kOpaque set.
    SetFlags(m_covering.empty() ? flags & ~kOpaque : flags | kOpaque);
}

void TModalWindow::PressHotKeyButton(const str& button)
{
    if (TButtonInterface* found = AsButton(FindChild(button, -1))) {
        found->Click();
        return;
    }
    LogLine(Format("ERROR: Hot key button not found. Button:'%s'", button));
}

str TModalWindow::NormalizeHotKey(const str& key)
{
    std::string text = key.c_str();
    for (char& c : text) {
        // Only the letters A to Z are changed, so bytes of other characters pass through
        // untouched.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::string prefix;
    std::string rest;
    // A lone "@" is the key of that name, not a prefix, hence the length check.
    if (text.size() > 1 && text[0] == '@') {
        prefix = "@";
        rest = text.substr(1);
    } else {
        if (Contains(text, "shift-")) {
            prefix += "shift-";
        }
        if (Contains(text, "ctrl-") || Contains(text, "control-")) {
            prefix += "ctrl-";
        }
        if (Contains(text, "alt-")) {
            prefix += "alt-";
        }
        // The prefixes were rebuilt above in fixed order, so the typed ones are cut off:
        // "control-shift-s" gives "shift-ctrl-" and the rest "s", which becomes "S" below.
        rest = text.substr(ModifierRun(text));
    }
    str restText(rest.c_str(), static_cast<unsigned>(rest.size()));
    // Longer names such as "f5" stay in lower case, and an empty rest, as from "ctrl-", is never
    // indexed.
    if (restText.Length() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
        rest[0] = static_cast<char>(rest[0] - 'a' + 'A');
    }
    const std::string result = prefix + rest;
    return str(result.c_str(), static_cast<unsigned>(result.size()));
}

void TModalWindow::SetUrlOpener(TUrlOpener opener)
{
    g_urlOpener = opener != nullptr ? opener : &TPlatform::OpenURL;
}

} // namespace QL50
