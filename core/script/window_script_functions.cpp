// The engine functions of the window script's Lua library.

#include "core/assets/flash_host.h"
#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "core/renderer/renderer.h"
#include "core/script/button_interface.h"
#include "core/script/lua_table.h"
#include "core/script/lua_value.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/script_export.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/script/window_script.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace QL50 {
namespace {

// Gives null both without a manager and when the manager has no top window, so the loops below
// that start here simply do not run in either case.
TWindow* TopModal()
{
    TWindowManager* manager = GetWindowManager();
    return manager != nullptr ? manager->GetTopModal() : nullptr;
}

// Looks only below the top modal window. SetWindowVisible and the toggle functions climb to the
// parents as well, so a name that they find can be missing here.
TWindow* FindInTopModal(const str& name)
{
    TWindow* top = TopModal();
    return top != nullptr ? top->FindChild(name) : nullptr;
}

// Climbs the parent chain from the window, so a window counts as its own ancestor and a null
// window gives false. DestroyWindow uses it to protect modal windows.
bool IsAncestorOrSelf(const TWindow* ancestor, const TWindow* window)
{
    for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

// A number of a script table as an int: truncated toward zero, NaN as 0, the
// nearest int when out of range.
int TruncateToInt(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // whose result is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // A cast from a double outside the int range is undefined, so the limits are answered before
    // it: 3e9 gives 2147483647, while 2.9 falls through and becomes 2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The bytes of the last character of a UTF-8 text.
std::string LastCharacter(const std::string& text)
{
    // Steps back from the end over UTF-8 continuation bytes (binary 10xxxxxx) to the byte that
    // starts the character. "ctrl-S" gives "S", a two-byte letter gives both its bytes, and an
    // empty text gives an empty string.
    size_t start = text.size();
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            break;
        }
    }
    return text.substr(start);
}

// The caller keeps the whole character inside the text, so text[at] exists. Case is ignored for
// one-byte characters only; longer ones must match byte for byte.
bool SameCharacter(const std::string& text, size_t at, const std::string& character)
{
    if (text.compare(at, character.size(), character) == 0) {
        return true;
    }
    // The casts are needed because tolower accepts only unsigned char values and EOF, while a
    // plain char may be negative.
    return character.size() == 1 && std::tolower(static_cast<unsigned char>(text[at])) ==
                                        std::tolower(static_cast<unsigned char>(character[0]));
}

// The functions that answer for the platform object and the window manager.

int RandRange(int lo, int hi)
{
    // Without a platform object the answer is the lower bound, which still lies in the range the
    // script asked for.
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? platform->RandRange(lo, hi) : lo;
}

float RandFloat()
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? platform->RandFloat() : 0.0f;
}

unsigned GetTimer()
{
    return TPlatform::Timer();
}

str GetConfig(str key, str defaultValue)
{
    return GetSetting(key, defaultValue);
}

bool IsEnabled(str key)
{
    return GetSettingBool(key);
}

bool StringToClipboard(str text)
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr && platform->SetClipboardText(text);
}

// Passes the name on to PopModalUntil. This is the road by which modal windows leave, since
// DestroyWindow refuses them.
void DoPopModal(str name)
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->PopModalUntil(name);
    }
}

} // namespace

// Entries that pass "this" run as methods of this script, the others as free functions. The names
// here are the ones Lua code looks up, so renaming one breaks its callers. "_StartMovie" runs
// directly, whereas the library's "StartMovie" defers the call when a dialog coroutine makes it.
void TWindowScript::RegisterFunctions()
{
    lua_State* L = m_state;
    // In the order of the library's table; the widget functions join from
    // the widgets' side.
    RegisterScriptFunction(L, "RandRange", &RandRange);
    RegisterScriptFunction(L, "RandFloat", &RandFloat);
    RegisterScriptFunction(L, "LoaderReset", this, &TWindowScript::LoaderReset);
    RegisterScriptFunction(L, "_Load", this, &TWindowScript::Load);
    RegisterScriptFunction(L, "_Unload", this, &TWindowScript::Unload);
    RegisterScriptFunction(L, "PostCreate", this, &TWindowScript::PostCreate);
    RegisterScriptFunction(L, "_RegisterHotkey", this, &TWindowScript::RegisterHotkey);
    RegisterScriptFunction(L, "TagHotKey", this, &TWindowScript::TagHotKey);
    RegisterScriptFunction(L, "SetPosition", this, &TWindowScript::SetPosition);
    RegisterScriptFunction(L, "PlaySound", this, &TWindowScript::PlaySound);
    RegisterScriptFunction(L, "StripKeyFromLabel", this, &TWindowScript::StripKeyFromLabel);
    RegisterScriptFunction(L, "SetWindowName", this, &TWindowScript::SetWindowName);
    RegisterScriptFunction(L, "FillRect", this, &TWindowScript::FillRect);
    RegisterScriptFunction(L, "GetTimer", &GetTimer);
    RegisterScriptFunction(L, "GetConfig", &GetConfig);
    RegisterScriptFunction(L, "IsEnabled", &IsEnabled);
    RegisterScriptFunction(L, "SetWindowVisible", this, &TWindowScript::SetWindowVisible);
    RegisterScriptFunction(L, "GetButtonToggleState", this, &TWindowScript::GetButtonToggleState);
    RegisterScriptFunction(L, "SetButtonToggleState", this, &TWindowScript::SetButtonToggleState);
    RegisterScriptFunction(L, "PopWindow", this, &TWindowScript::PopWindow);
    RegisterScriptFunction(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
    RegisterScriptFunction(L, "StringToClipboard", &StringToClipboard);
    RegisterScriptFunction(L, "UpdateWindow", this, &TWindowScript::UpdateWindow);
    RegisterScriptFunction(L, "PushModal", this, &TWindowScript::PushModal);
    RegisterScriptFunction(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
    RegisterScriptFunction(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
    RegisterScriptFunction(L, "DoPopModal", &DoPopModal);
    RegisterScriptFunction(L, "HandleGetMessage", this, &TWindowScript::HandleGetMessage);
    RegisterScriptFunction(L, "GenericCreate", this, &TWindowScript::GenericCreate);
    RegisterScriptFunction(L, "CreateNamedMessage", &CreateNamedMessage);
    RegisterScriptFunction(L, "CreateCloseMessage", this, &TWindowScript::CreateCloseMessage);
    RegisterScriptFunction(L, "PostMessage", &LuaPostMessage);
    RegisterScriptFunction(L, "PostMessageToParent", &LuaPostMessageToParent);
    RegisterScriptFunction(L, "_GetString", this, &TWindowScript::GetString);
    RegisterScriptFunction(L, "_StartMovie", this, &TWindowScript::StartMovie);
    RegisterScriptFunction(L, "_IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
    RegisterScriptFunction(L, "IsMovieReady", this, &TWindowScript::IsMovieReady);
    RegisterScriptFunction(L, "StopMovie", this, &TWindowScript::StopMovie);
    RegisterScriptFunction(L, "_GetMovieVariable", this, &TWindowScript::GetMovieVariable);
    RegisterScriptFunction(L, "_SetMovieVariable", this, &TWindowScript::SetMovieVariable);
    RegisterScriptFunction(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
    RegisterScriptFunction(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

// The key belongs to the top modal window, not to the current parent. An empty key, or a top
// window that AsModalWindow does not accept, registers nothing.
void TWindowScript::RegisterHotkey(str key, str button)
{
    if (key.IsEmpty()) {
        return;
    }
    if (TModalWindow* modal = AsModalWindow(TopModal())) {
        modal->RegisterHotKey(key, button);
    }
}

// Underlines the first place in the label where the key's last character occurs: "alt-a" and "Load
// game" give "Lo<u>a</u>d game". A label without that character comes back unchanged.
str TWindowScript::TagHotKey(str key, str label, str)
{
    // An empty key has an empty last character, which would match at position 0 and put an empty
    // tag pair before the label.
    if (key.IsEmpty()) {
        return label;
    }
    const std::string character = LastCharacter(key.c_str());
    const std::string text = label.c_str();
    // The bound is written as a sum because the sizes are unsigned: a subtraction would wrap
    // around for a label shorter than the character.
    for (size_t i = 0; i + character.size() <= text.size(); ++i) {
        if (SameCharacter(text, i, character)) {
            const size_t length = character.size();
            // The tagged part is cut from the label, not from the key, so the label keeps its own
            // case when the match ignored it.
            return str((text.substr(0, i) + "<u>" + text.substr(i, length) + "</u>" + text.substr(i + length))
                           .c_str());
        }
    }
    return label;
}

// The coordinates pass through AlignAxis with the parent's size and are not always plain offsets:
// the window test gives 80000 for a 50 wide panel and finds it at 487, while 10 stays 10.
void TWindowScript::SetPosition(str name, int x, int y)
{
    TWindow* window = FindInTopModal(name);
    if (window == nullptr) {
        return;
    }
    TWindow* parent = window->GetParent();
    // Width and height are copies for AlignAxis to work with. Only x and y go back to the window,
    // so its size is not set here.
    int width = window->GetWidth();
    int height = window->GetHeight();
    TWindow::AlignAxis(x, width, parent != nullptr ? parent->GetWidth() : 0, parent != nullptr, false, false);
    TWindow::AlignAxis(y, height, parent != nullptr ? parent->GetHeight() : 0, parent != nullptr, false,
                       false);
    window->SetPosition(x, y);
}

void TWindowScript::PlaySound(str name)
{
    if (std::shared_ptr<TSound> sound = TSound::GetSound(name, false)) {
        sound->Play(false, 0.0f);
    }
}

// Returns two values to Lua, the label without its first ampersand and the key text: "&Quit" gives
// "Quit" and "@Q", while "Quit" gives "Quit" and an empty key.
int TWindowScript::StripKeyFromLabel(lua_State* L)
{
    std::string label = GetLuaString(L, 1).c_str();
    std::string key;
    const size_t amp = label.find('&');
    if (amp != std::string::npos) {
        // An ampersand at the end has no character to name. One before a non-ASCII character gives
        // no key either, since a single byte of it would be broken UTF-8. The ampersand is removed
        // in both cases.
        if (amp + 1 < label.size() && static_cast<unsigned char>(label[amp + 1]) < 0x80) {
            key = std::string("@") + label[amp + 1];
        }
        label.erase(amp, 1);
    }
    // The push order is the order of the Lua results, and the returned 2 must match the number of
    // pushes.
    LuaPushStr(L, str(label.c_str()));
    LuaPushStr(L, str(key.c_str()));
    return 2;
}

// Names the window under construction, since the current parent is the window that was added last
// and not yet popped.
void TWindowScript::SetWindowName(str name)
{
    if (TWindow* parent = GetCurrentParent()) {
        parent->SetName(name);
    }
}

// Both tables are read at indices 1 to 4. The rectangle's numbers go through TruncateToInt, so odd
// values from a script cannot make the conversion undefined; the colour's numbers are passed on
// unscaled.
void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* colour)
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (renderer == nullptr || rect == nullptr || colour == nullptr) {
        return;
    }
    TRect area(TruncateToInt(rect->GetNumberAt(1, 0)), TruncateToInt(rect->GetNumberAt(2, 0)),
               TruncateToInt(rect->GetNumberAt(3, 0)), TruncateToInt(rect->GetNumberAt(4, 0)));
    const TColor fill(
        static_cast<float>(colour->GetNumberAt(1, 0)), static_cast<float>(colour->GetNumberAt(2, 0)),
        static_cast<float>(colour->GetNumberAt(3, 0)), static_cast<float>(colour->GetNumberAt(4, 0)));
    TWindowManager* manager = GetWindowManager();
    // The same intersected area serves as clip rectangle and as fill area. Without a root window
    // it stays as the script gave it.
    if (TWindow* screen = manager != nullptr ? manager->GetRoot() : nullptr) {
        area = TRect::Intersect(area, screen->GetRect());
    }
    renderer->PushClipRect(area);
    renderer->FillRect(&area, &fill);
    renderer->PopClipRect();
}

// Searches from the top modal window up through its parents and changes the first match, so a
// dialog can show or hide windows beneath it. False means that no level had the name.
bool TWindowScript::SetWindowVisible(str name, bool visible)
{
    TWindow* target = nullptr;
    for (TWindow* w = TopModal(); w != nullptr && target == nullptr; w = w->GetParent()) {
        target = w->FindChild(name);
    }
    if (target == nullptr) {
        return false;
    }
    if (visible) {
        target->SetFlags(target->GetFlags() | TWindow::kVisible);
    } else {
        target->SetFlags(target->GetFlags() & ~TWindow::kVisible);
        // A hidden button drops its hover state.
        if (AsButton(target) != nullptr) {
            target->OnMouseLeave();
        }
    }
    // Asks for a redraw even when the flag already had the wanted value, because the old flags are
    // not compared.
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
    return true;
}

// The nearest window of the name decides. If it is not a button the answer is false, and the
// search does not go on to the parents.
bool TWindowScript::GetButtonToggleState(str name)
{
    for (TWindow* w = TopModal(); w != nullptr; w = w->GetParent()) {
        if (TWindow* found = w->FindChild(name)) {
            TButtonInterface* button = AsButton(found);
            return button != nullptr && button->IsChecked();
        }
    }
    return false;
}

// Unlike the getter this does not stop at a match: it goes on up to the root and sets the button
// that each level finds.
void TWindowScript::SetButtonToggleState(str name, bool state)
{
    for (TWindow* w = TopModal(); w != nullptr; w = w->GetParent()) {
        if (TButtonInterface* button = AsButton(w->FindChild(name))) {
            button->SetChecked(state);
        }
    }
}

// Searches below the current parent, not the top modal window. A name that is not found passes
// null to SetFocus.
void TWindowScript::RealSetFocus(str name)
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr) {
        return;
    }
    TWindow* parent = GetCurrentParent();
    manager->SetFocus(parent != nullptr ? parent->FindChild(name) : nullptr);
}

void TWindowScript::UpdateWindow()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

// The file becomes the window's name, and the script gets the id text, the form of address that
// CreateCloseMessage also uses. An empty string tells the script that no window was made.
str TWindowScript::PushModal(str file)
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr) {
        LogLine(Format("PushModal(%s): there is no window manager", file));
        return str();
    }
    auto* modal = new TModalWindow();
    modal->SetName(file);
    manager->PushModal(modal);
    return modal->GetIdText();
}

// Empties the top window without popping it: its tasks go before its children, and the same window
// stays on the modal stack at 0,0 with no size.
void TWindowScript::ClearModalChildren()
{
    TWindow* top = TopModal();
    if (top == nullptr) {
        return;
    }
    if (TModalWindow* modal = AsModalWindow(top)) {
        modal->DeleteTasks();
    }
    top->DeleteChildren();
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
}

// The top window counts itself: the bare screen gives 1, a dialog over it 2, and a missing manager
// 0.
int TWindowScript::GetWindowDepth()
{
    int depth = 0;
    for (TWindow* w = TopModal(); w != nullptr; w = w->GetParent()) {
        ++depth;
    }
    return depth;
}

// Addresses the message to the current parent at the time of the call, so a later change of the
// parent stack does not redirect it. The caller receives a newly allocated message.
TMessage* TWindowScript::CreateCloseMessage()
{
    TWindow* parent = GetCurrentParent();
    return new TMessage(TMessage::kCloseWindow, parent != nullptr ? parent->GetIdText() : str(), nullptr);
}

// A leading "#" marks literal text: "#Plain text" gives "Plain text" without a lookup, and the
// arguments go unused. Without a string table other keys give an empty string.
str TWindowScript::GetString(str key, str a1, str a2, str a3, str a4, str a5)
{
    if (key.c_str()[0] == '#') {
        return str(key.c_str() + 1);
    }
    TPlatform* platform = TPlatform::Instance();
    StringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
    return strings != nullptr ? strings->GetString(key, a1, a2, a3, a4, a5) : str();
}

bool TWindowScript::StartMovie(str movie, bool translate, bool allowInput)
{
    if (movie.IsEmpty()) {
        return false;
    }
    // A movie that still plays goes first: two hosts never run at once.
    StopMovie();
    m_movie = CreateMovieHost(movie);
    if (m_movie != nullptr && m_movie->Start(false, translate, allowInput)) {
        return true;
    }
    // A host that failed to start is dropped, so GetMovieHost gives null and the playing and ready
    // queries answer false.
    m_movie.reset();
    return false;
}

// Virtual so that a derived script can supply another host, as the tests do with one that needs no
// player.
std::unique_ptr<TFlashHost> TWindowScript::CreateMovieHost(const str& movie)
{
    return std::make_unique<TFlashHost>(movie);
}

bool TWindowScript::IsMoviePlaying()
{
    return m_movie != nullptr && m_movie->IsPlaying();
}

bool TWindowScript::IsMovieReady()
{
    return m_movie != nullptr && m_movie->IsReady();
}

// Stops the host before deleting it. A second call finds null and does nothing, so StartMovie can
// call it unconditionally.
void TWindowScript::StopMovie()
{
    if (m_movie != nullptr) {
        m_movie->Stop();
        m_movie.reset();
    }
}

// Works on GetState, which can be the dialog coroutine's own thread, and cuts off whatever
// stopping the movie left above the recorded top.
void TWindowScript::StopMovieKeepingStack()
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    StopMovie();
    lua_settop(L, top);
}

// The default stands in only while no movie plays. A playing host's answer is returned as it is,
// even when it is empty.
str TWindowScript::GetMovieVariable(str name, str defaultValue)
{
    return IsMoviePlaying() ? m_movie->GetVariable(name) : defaultValue;
}

bool TWindowScript::SetMovieVariable(str name, str value)
{
    if (!IsMoviePlaying()) {
        return false;
    }
    m_movie->SetVariable(name, value);
    return true;
}

// Searches from the current parent and ignores an unknown name silently; only a refusal is logged.
void TWindowScript::DestroyWindow(str name)
{
    TWindow* parent = GetCurrentParent();
    TWindow* window = parent != nullptr ? parent->FindChild(name) : nullptr;
    TWindowManager* manager = GetWindowManager();
    if (window == nullptr || manager == nullptr || window->GetParent() == nullptr) {
        return;
    }
    // Checks the ancestors of each modal window too: destroying a window that contains a modal one
    // would take it away while the manager's stack still lists it. The search can also return the
    // current parent itself, so a dialog's own name ends here.
    for (TWindow* modal : manager->GetModalStack()) {
        if (IsAncestorOrSelf(window, modal)) {
            LogLine(Format("DestroyWindow(%s) refused: a modal window leaves through PopModal", name));
            return;
        }
    }
    // Detached first, so that later searches by name no longer find the window, and only then
    // handed to the manager for destruction.
    window->GetParent()->RemoveChild(window);
    manager->SafeDestroyWindow(window);
}

void TWindowScript::DoFitToChildren()
{
    if (TWindow* parent = GetCurrentParent()) {
        parent->Fit();
    }
}

} // namespace QL50
