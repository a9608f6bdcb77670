/*
 * Runs a clickable widget as a small state machine: mouse handlers move m_state between normal,
 * pressed and rollover, and each change goes through SetState to OnStateChanged, which picks the
 * visible layer. A release while pressed goes to ClickButton, then Press, which runs the action
 * and posts the message, and only afterwards does the checked state change. Init must set the type
 * before the checked state and the images, since both depend on it. An action may take the button
 * off the screen, so Press and ClickButton report whether the rollover look may return.
 */
#include "core/widgets/button.h"

#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/texture.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"
#include "core/script/lua_value.h"
#include "core/script/message.h"
#include "core/script/modal_window.h"
#include "core/script/window_manager.h"
#include "core/script/window_spider.h"
#include "core/script/window_style.h"
#include "core/widgets/image.h"
#include "core/widgets/text_window.h"

namespace QL50 {

namespace {

constexpr unsigned kLayerCount = 4;
// Mask pixels darker than this in red, green and blue are holes.
constexpr uint32_t kMaskThreshold = 20;

void InvalidateWindows()
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->Invalidate();
    }
}

int ReturnUpvalue(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// "GetButtonName" of the window script answers the name. The name travels
// as a Lua value: no name can change what the script runs.
void SetButtonNameGlobal(lua_State* L, const str& name)
{
    // The closure takes the pushed string off the stack as its upvalue and lua_setglobal takes off
    // the closure, so the Lua stack ends at the height it had.
    LuaPushStr(L, name);
    lua_pushcclosure(L, &ReturnUpvalue, 1);
    lua_setglobal(L, "GetButtonName");
}

} // namespace

// LuaAction.

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> command) : m_command(std::move(command))
{
}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Do(TButton* button)
{
    auto* message = new TMessage(TMessage::kCommandOnly, str("LuaAction:") + button->GetName(), nullptr);
    TWindowManager* manager = GetWindowManager();
    // Without a manager nobody takes over the message, so it is freed here. Past this point it
    // belongs to the call to OnScriptMessage.
    if (manager == nullptr) {
        delete message;
        return;
    }
    // The name has to be set before OnScriptMessage, because the command may ask for it while it
    // runs.
    if (TWindowScriptInterface* script = manager->GetScript()) {
        SetButtonNameGlobal(script->GetState(), button->GetName());
    }
    manager->OnScriptMessage(message, m_command.get());
}

// TButton.

TWindow* TButton::Create()
{
    return new TButton();
}

TClassId TButton::GetClassId()
{
    // The address of the factory function serves as the class id, so no separate table of ids is
    // needed.
    return reinterpret_cast<TClassId>(&TButton::Create);
}

TButton::TButton() : TLayered<TButtonInterface>(kLayerCount)
{
    SetLayer(0);
}

TButton::~TButton()
{
    // The children still exist here; only the hover state has to go.
    if (m_state != kNormal) {
        SetHover(false);
    }
    m_state = kNormal;
}

const char* TButton::GetClassName() const
{
    return "TButton";
}

bool TButton::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TLayered<TButtonInterface>::IsKindOf(id);
}

bool TButton::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TButton::OnAttach()
{
    SetState(kNormal);
    return true;
}

void TButton::Init(const TWindowStyle& style)
{
    // The type is set ahead of SetChecked, which treats radio buttons differently, and ahead of
    // the graphics loop, which takes its image count from it.
    TWindow::Init(style);
    const str sound = style.GetString("sound", str(""));
    const str rolloverSound = style.GetString("rolloversound", str(""));
    const str mask = style.GetString("mask", str(""));
    SetType(style.GetInt("type", kPush));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));

    // The flags are gathered here and then OR-ed into the existing ones, so a key that is false or
    // absent never clears a flag set earlier.
    uint32_t flags = 0;
    if (style.GetBool("sendToParent", false)) {
        flags |= kSendToParent;
    }
    if (style.GetBool("beginGroup", false)) {
        flags |= kGroupStart;
    }
    if (style.GetBool("close", false)) {
        flags |= kCloseButton;
    }
    if (style.GetBool("default", false)) {
        flags |= kDefaultButton;
    }
    if (style.GetBool("cancel", false)) {
        flags |= kCancelButton;
    }
    // The flags go first: a radio button that starts checked must already
    // know whether it starts its group.
    SetFlags(GetFlags() | flags);
    if (style.GetBool("on", false)) {
        SetChecked(true);
    }

    if (!sound.IsEmpty()) {
        SetSound(sound, 1);
    }
    if (!rolloverSound.IsEmpty()) {
        SetSound(rolloverSound, 2);
    }
    if (!mask.IsEmpty()) {
        SetMask(TTexture::Get(mask));
    }

    if (std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics")) {
        // A push button has one image per state, normal, pressed and rollover. The other types use
        // four: unchecked, checked, rollover unchecked, rollover checked, in the order
        // OnStateChanged expects.
        const int states = m_type == kPush ? 3 : 4;
        uint32_t drawFlags = 0;
        if (style.GetBool("hflip", false)) {
            drawFlags |= 0x11;
        }
        if (style.GetBool("vflip", false)) {
            drawFlags |= 0x12;
        }
        const bool rotate = style.GetBool("rotate", false);
        TImage* last = nullptr;
        for (int i = 0; i < states; ++i) {
            // Lua tables count from 1, layers from 0. An empty name keeps the previous image: with
            // "a", "", "c" the layers 0 and 1 both get the window of "a". Empty names at the start
            // leave their layers without an image.
            const str name = graphics->GetStringAt(i + 1, str(""));
            if (!name.IsEmpty()) {
                last = new TImage(true);
                last->SetImage(TTexture::Get(name), scale);
                last->SetName(Format("image%d", i));
                last->SetDrawFlags(drawFlags);
                last->SetRotated(rotate);
            }
            // The layer is selected before AddChild so that the image lands in the layer of its
            // own state.
            SetLayer(i);
            if (last != nullptr) {
                AddChild(last, true);
            }
        }
        Fit();
    }

    if (std::unique_ptr<TLuaFunction> command = style.GetFunction("command")) {
        SetAction(new LuaAction(std::move(command)));
    }
    SetLayer(-1);
}

void TButton::PostChildrenInit(const TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetState(kNormal);
}

void TButton::SetType(int type)
{
    // A signed four-bit field.
    m_type = ((type & 0xF) ^ 0x8) - 0x8;
}

void TButton::SetAction(Action* action)
{
    // While Do runs, the action being replaced may be the one executing, and freeing it would
    // destroy its Lua function in mid-call. It is parked until the outermost Press has finished.
    // The button owns the new action; null just removes the old one.
    if (m_actionDepth > 0 && m_action) {
        m_retiredActions.push_back(std::move(m_action));
    }
    m_action.reset(action);
}

void TButton::SetSound(const str& name, int index)
{
    if (index < 0 || index > 2) {
        return;
    }
    m_sounds[index] = TSound::GetSound(name + str("?inmemory"), false);
}

void TButton::PlaySound(int index)
{
    if (m_sounds[index] && IsActive()) {
        m_sounds[index]->Play(false, 0.0f);
    }
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture)
{
    if (!texture) {
        return;
    }
    void* bits = nullptr;
    int pitch = 0;
    // A null texture or a failed lock leaves the former mask in place, while a locked texture
    // without pixels clears it.
    if (!texture->Lock(&bits, &pitch, 1)) {
        return;
    }
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    std::vector<uint32_t> pixels;
    if (width > 0 && height > 0 && bits != nullptr) {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        // The pitch is applied to 32-bit elements, so it counts pixels, not bytes. Copying row by
        // row drops any padding, and the stored mask is exactly width times height.
        const auto* rows = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    rows[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
            }
        }
    }
    texture->Unlock();
    m_mask = std::move(pixels);
    m_maskWidth = m_mask.empty() ? 0 : width;
    m_maskHeight = m_mask.empty() ? 0 : height;
}

bool TButton::IsOutside(const TPoint& point)
{
    // Leaving is part of the test: the caller finds the button already back to normal when this
    // returns true.
    if (!GetLocalRect().Contains(point)) {
        OnMouseLeave();
        return true;
    }
    if (m_maskWidth > 0 && m_maskHeight > 0) {
        // The mask is stretched over the button. With a button 200 wide and a mask 100 wide the
        // step is 2.0, so x = 51 reads mask column 25.
        const double stepX = static_cast<double>(GetWidth()) / m_maskWidth;
        const double stepY = static_cast<double>(GetHeight()) / m_maskHeight;
        const int mx = static_cast<int>(point.x / stepX);
        const int my = static_cast<int>(point.y / stepY);
        bool hole = mx < 0 || my < 0 || mx >= m_maskWidth || my >= m_maskHeight;
        if (!hole) {
            const uint32_t pixel =
                m_mask[static_cast<size_t>(my) * static_cast<size_t>(m_maskWidth) + static_cast<size_t>(mx)];
            // All three channels must be dark and the top byte is ignored: 0x131313 (19 each) is a
            // hole, 0x140000 (red 20) is solid.
            hole = ((pixel >> 16) & 0xFF) < kMaskThreshold && ((pixel >> 8) & 0xFF) < kMaskThreshold &&
                   (pixel & 0xFF) < kMaskThreshold;
        }
        if (hole) {
            OnMouseLeave();
            return true;
        }
    }
    return false;
}

bool TButton::OnMouseDown(const TPoint& point)
{
    // SetHover(true) goes with leaving kNormal and SetHover(false) with returning to it, so the
    // state must be tested before it changes.
    if (m_state == kNormal) {
        SetHover(true);
    }
    SetState(kPressed);
    // A press on a hole of the mask resets the button at once.
    IsOutside(point);
    return true;
}

bool TButton::OnMouseMove(const TPoint& point)
{
    if (IsOutside(point)) {
        return false;
    }
    // A pressed button stays pressed while the pointer moves inside it. Once the pointer has left,
    // coming back gives only rollover, so the release no longer clicks.
    if (m_state == kNormal) {
        SetState(kRollover);
        SetHover(true);
    }
    return true;
}

bool TButton::OnMouseUp(const TPoint& point)
{
    // Normal here means that the press was cancelled by leaving the button or hitting a hole.
    if (m_state == kNormal) {
        return true;
    }
    if (IsOutside(point)) {
        return true;
    }
    // ClickButton runs only from the pressed state. When it answers false it has already reset the
    // button, and setting rollover again would undo that.
    if (m_state == kPressed && !ClickButton()) {
        return true;
    }
    if (IsActive()) {
        SetState(kRollover);
    } else {
        OnMouseLeave();
    }
    return true;
}

bool TButton::OnMouseLeave()
{
    if (m_state != kNormal) {
        SetHover(false);
    }
    SetState(kNormal);
    return true;
}

void TButton::OnStateChanged(int newState, int oldState)
{
    if (newState == kRollover && (oldState == kNormal || oldState == kPressed)) {
        PlaySound(2);
    }
    if (m_type == kPush) {
        if (newState >= kNormal && newState <= kRollover) {
            SetLayer(newState);
        }
    } else if (m_type == kToggle || m_type == kRadio) {
        // Pressing previews the result of the click: an unchecked button shows layer 1 while held,
        // a checked one layer 0. Rollover uses layer 2 or 3.
        const int checked = m_checked ? 1 : 0;
        if (newState == kNormal) {
            SetLayer(checked);
        } else if (newState == kPressed) {
            SetLayer(1 - checked);
        } else if (newState == kRollover) {
            SetLayer(2 + checked);
        }
    }
}

void TButton::SetState(int state)
{
    // OnStateChanged is called even when the state stays the same; SetChecked and Toggle rely on
    // this to refresh the layer after m_checked changes.
    const int previous = m_state;
    m_state = state & 0x7;
    OnStateChanged(m_state, previous);
}

void TButton::SetChecked(bool checked)
{
    // Only checking a radio button that has a parent clears the others; unchecking never starts
    // that search.
    if (m_type == kRadio && checked && GetParent() != nullptr) {
        TRadioButtonSpider::UncheckOthers(this);
    }
    m_checked = checked;
    SetState(m_state);
    InvalidateWindows();
}

void TButton::Toggle()
{
    m_checked = !m_checked;
    SetState(m_state);
}

void TButton::Click()
{
    ClickButton();
}

bool TButton::ClickButton()
{
    // m_state stays as it is here. The built-in looks ignore kClicked, so the call only tells
    // overrides about the click.
    OnStateChanged(kClicked, kPressed);
    PlaySound(1);
    // True means the action removed the button from the screen, so its checked state is left
    // alone.
    if (Press()) {
        OnMouseLeave();
        return false;
    }
    if (m_type == kRadio) {
        SetChecked(true);
    } else if (m_type == kToggle) {
        Toggle();
    }
    TWindowManager* manager = GetWindowManager();
    // The click may have opened or closed a dialog. If the button's own modal window is no longer
    // on top, the hover look is dropped.
    if (manager == nullptr || GetModalParent() != manager->GetTopModal()) {
        OnMouseLeave();
        return false;
    }
    return true;
}

bool TButton::IsOnScreen() const
{
    TWindowManager* manager = GetWindowManager();
    TWindow* screen = manager != nullptr ? manager->GetRoot() : nullptr;
    if (screen == nullptr) {
        return false;
    }
    // Being on screen means that the chain of parents reaches the manager's root; a detached
    // subtree ends at null instead.
    for (const TWindow* w = this; w != nullptr; w = w->GetParent()) {
        if (w == screen) {
            return true;
        }
    }
    return false;
}

bool TButton::Press()
{
    TWindowManager* manager = GetWindowManager();
    TModalWindow* modal = GetModalParent();
    if (HasFlags(kCloseButton) && modal != nullptr && manager != nullptr) {
        // Closing is only posted, so the action below still runs with the dialog in place. The
        // script finds the name of the closing button in gReturnValue.
        manager->PostMessage(new TMessage(TMessage::kCloseWindow, modal->GetIdText(), nullptr));
        if (TWindowScriptInterface* script = manager->GetScript()) {
            script->SetGlobalString("gReturnValue", GetName());
        }
    }
    TWindow* target = GetParent();
    if (HasFlags(kSendToParent)) {
        // The target is worked out before the action runs, because the action may change which
        // modal window is on top.
        TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
        target = top != nullptr ? top->GetParent() : nullptr;
    }
    auto* message = new TMessage(TMessage::kButtonPress, GetName(), target);
    if (manager == nullptr) {
        delete message;
        return false;
    }
    if (!m_action) {
        manager->PostMessage(message);
        return false;
    }
    // A depth counter rather than a flag, since an action can press the same button again: the
    // depth goes 1, 2, 1, 0 and only the outermost return frees the retired actions. The button
    // itself must outlive Do, as its members are used right after.
    ++m_actionDepth;
    m_action->Do(this);
    if (--m_actionDepth == 0) {
        m_retiredActions.clear();
    }
    if (IsOnScreen()) {
        manager->PostMessage(message);
        return false;
    }
    // The action took the button off the screen (it closed its dialog).
    if (HasFlags(kSendToParent)) {
        // With kSendToParent the target lies outside the closed dialog, so the message still goes
        // out. Otherwise it was meant for the button's own parent and is dropped.
        manager->PostMessage(message);
    } else {
        delete message;
    }
    return true;
}

void TButton::SetLabel(const str& text)
{
    // A button without such a child ignores the call, and GetLabel then answers an empty string.
    if (TText* label = AsText(FindChild(str("label"), -1))) {
        label->SetLabel(text);
    }
}

str TButton::GetLabel()
{
    TText* label = AsText(FindChild(str("label"), -1));
    return label != nullptr ? label->GetLabel() : str();
}

TButton* AsButtonWidget(TWindow* window)
{
    // The kind is checked before the cast, so classes derived from TButton pass as well, and null
    // gives null.
    return window != nullptr && window->IsKindOf(TButton::GetClassId()) ? static_cast<TButton*>(window)
                                                                        : nullptr;
}

} // namespace QL50
