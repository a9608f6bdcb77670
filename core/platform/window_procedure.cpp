/*
 * Turns host window events into the engine's platform events. WindowProc picks a handler by event
 * kind; the handlers translate keys, buttons and coordinates and pass the result to
 * PostPlatformEvent. That either calls the registered event function at once or appends to
 * data.events, which DispatchPlatformEvents drains later. Key, mouse, hover and leave events go
 * out at once, while close, activation, full-screen and resize events are queued. Delivery needs a
 * platform instance, a living window manager and a registered event function.
 */
#include "core/platform/window_procedure.h"

#include "core/platform/display_mode.h"
#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/timer.h"

#include "host/window/keys.h"
#include "host/window/scaling.h"

namespace QL50 {
namespace {

namespace VK = host::window::VirtualKey;
using host::window::EventKind;

// Host modifier bits are masked with these engine constants directly, so both sets must use the
// same bits for Shift and Control.
constexpr int kShiftAndControl = kModifierShift | kModifierControl;

bool PlatformExists()
{
    return TPlatform::Instance() != nullptr;
}

// Asks the host where the pointer is now, which may differ from where it was when an event arose.
TPoint CurrentPointer(TPlatformData& data)
{
    int x = 0;
    int y = 0;
    host::window::CurrentPointer(&x, &y);
    return MapWindowPoint(data, x, y);
}

void PostKeyEvent(TPlatformData& data, const host::window::Event& event, int modifiers)
{
    int type = event.kind == EventKind::KeyDown ? kEventKeyDown : kEventKeyUp;
    PostPlatformEvent(data, type, EngineKeyCode(event.virtualKey), modifiers, kCurrentPointer, false);
}

// Blocked input drops releases as well as presses. The left button has event types of its own; the
// others share kEventExtendedMouse and name the button and its direction in the data field.
void HandleButton(TPlatformData& data, const host::window::Event& event)
{
    if (AskService(EngineServices().windowManager.isInputBlocked, false))
        return;
    bool down = event.kind == EventKind::ButtonDown;
    TPoint point = MapWindowPoint(data, event.x, event.y);
    int modifiers = event.modifiers & kShiftAndControl;
    switch (event.button) {
    case host::window::kButtonLeft:
        PostPlatformEvent(data, down ? kEventLeftDown : kEventLeftUp, 0, modifiers, point, false);
        break;
    case host::window::kButtonRight:
        PostPlatformEvent(data, kEventExtendedMouse,
                          down ? TPlatform::kRightButtonDown : TPlatform::kRightButtonUp, modifiers, point,
                          false);
        break;
    case host::window::kButtonMiddle:
        PostPlatformEvent(data, kEventExtendedMouse,
                          down ? TPlatform::kMiddleButtonDown : TPlatform::kMiddleButtonUp, modifiers, point,
                          false);
        break;
    case host::window::kButtonX1:
    case host::window::kButtonX2:
        // The side buttons report only the press. Their -1 takes the modifiers held now instead of
        // those in the event.
        if (down)
            PostPlatformEvent(data, kEventExtendedMouse,
                              event.button == host::window::kButtonX1 ? TPlatform::kXButton1Down
                                                                      : TPlatform::kXButton2Down,
                              -1, point, false);
        break;
    default:
        break;
    }
}

void HandleMotion(TPlatformData& data, const host::window::Event& event)
{
    PostPlatformEvent(data, kEventMouseMove, 0, event.modifiers & kShiftAndControl,
                      MapWindowPoint(data, event.x, event.y), false);
    // The first motion arms the hover timing and later ones report movement to it. Setting
    // leaveTracking lets the next Leave event through.
    unsigned now = PlatformTimer();
    if (data.hover.IsArmed())
        data.hover.Moved(now);
    else
        data.hover.Arm(now);
    data.leaveTracking = true;
}

void HandleKeyDown(TPlatformData& data, const host::window::Event& event)
{
    int modifiers = (event.modifiers & kShiftAndControl) | (event.extended ? kModifierExtended : 0);
    // Alt combinations end in this branch: Enter and F1 are consumed here, and other keys go out
    // with kModifierAlt and without a control character.
    if (event.modifiers & host::window::kModAlt) {
        if (event.virtualKey == VK::kEnter) {
            // A held key repeats; the mode switches once per press.
            if (event.repeat || (data.embedded && !IsHostedMode(data.commandLine)))
                return;
            TPlatform* platform = TPlatform::Instance();
            if (!platform)
                return;
            platform->SetFullScreen(!platform->IsFullScreen());
            // Reads the mode back after the switch, so the event reports the mode in force and not
            // the one asked for.
            PostPlatformEvent(data, kEventFullScreen, platform->IsFullScreen() ? 1 : 0, -1, kCurrentPointer,
                              true);
            return;
        }
        if (event.virtualKey == host::window::VirtualKey::kF1) {
            if (!event.repeat)
                CallService(EngineServices().renderer.toggleStatistics);
            return;
        }
        PostKeyEvent(data, event, modifiers | kModifierAlt);
        return;
    }
    // Insert alone is dropped: only Shift+Insert arrives, as the paste key.
    if (event.virtualKey == VK::kInsert && (modifiers & ~kModifierExtended) != kModifierShift)
        return;
    PostKeyEvent(data, event, modifiers);
    // The character follows its key-down event; zero means that this combination yields none.
    unsigned character = ControlCharacterOf(event.virtualKey, event.modifiers);
    if (character)
        PostPlatformEvent(data, kEventCharacter, int(character), modifiers, kCurrentPointer, false);
}

void HandleKeyUp(TPlatformData& data, const host::window::Event& event)
{
    int modifiers = (event.modifiers & kShiftAndControl) | (event.extended ? kModifierExtended : 0);
    if (event.modifiers & host::window::kModAlt) {
        // Their presses with Alt were consumed in HandleKeyDown, so no key-up is sent for them
        // either.
        if (event.virtualKey == VK::kEnter || event.virtualKey == VK::kF1)
            return;
        modifiers |= kModifierAlt;
    }
    PostKeyEvent(data, event, modifiers);
}

void HandleText(TPlatformData& data, const host::window::Event& event)
{
    int modifiers = host::window::CurrentModifiers() & kShiftAndControl;
    for (int i = 0; i < event.textCount; ++i) {
        uint32_t code = event.text[i];
        // Halves of surrogate pairs are no characters of their own.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        PostPlatformEvent(data, kEventCharacter, int(code), modifiers, kCurrentPointer, false);
    }
}

} // namespace

// Scales to back-buffer coordinates first and subtracts the offset second, because the offset is
// counted in back-buffer units. With an offset of (10, 20), back-buffer point (110, 70) becomes
// game point (100, 50).
TPoint WindowPointToGame(int x, int y, host::window::Size window, host::window::Size backBuffer,
                         TPoint drawOffset)
{
    host::window::WindowToBackBuffer(window, backBuffer, &x, &y);
    return TPoint(x - drawOffset.x, y - drawOffset.y);
}

TPoint MapWindowPoint(const TPlatformData& data, int x, int y)
{
    host::window::Window* window = data.framework.GetWindow();
    // Without a window there is no client size to scale by, so the point passes through unchanged.
    if (!window)
        return TPoint(x, y);
    return WindowPointToGame(x, y, window->GetClientSize(), {data.backBufferWidth, data.backBufferHeight},
                             DrawOffset(data));
}

void WindowProc(TPlatformData& data, const host::window::Event& event)
{
    if (!PlatformExists())
        return;
    switch (event.kind) {
    case EventKind::CloseRequest:
        CallService(EngineServices().windowManager.endScriptThread);
        // Only queued: the event function learns of the request at the next
        // DispatchPlatformEvents, after endScriptThread has been called.
        PostPlatformEvent(data, kEventClose, 0, -1, kCurrentPointer, true);
        break;
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::Wheel:
        if (event.kind == EventKind::Wheel) {
            if (AskService(EngineServices().windowManager.isInputBlocked, false))
                return;
            PostPlatformEvent(data, kEventExtendedMouse,
                              event.wheel > 0 ? TPlatform::kWheelForward : TPlatform::kWheelBackward,
                              event.modifiers & kShiftAndControl, kCurrentPointer, false);
        } else {
            HandleButton(data, event);
        }
        break;
    case EventKind::Motion:
        HandleMotion(data, event);
        break;
    case EventKind::Leave:
        // Reports a leave only if the pointer has moved over the window since the last one, so
        // repeated Leave events yield a single kEventMouseLeave.
        if (!data.leaveTracking)
            break;
        PostPlatformEvent(data, kEventMouseLeave, 0, -1, kCurrentPointer, false);
        data.hover.Disarm();
        data.leaveTracking = false;
        break;
    case EventKind::KeyDown:
        HandleKeyDown(data, event);
        break;
    case EventKind::KeyUp:
        HandleKeyUp(data, event);
        break;
    case EventKind::Text:
        HandleText(data, event);
        break;
    case EventKind::FocusGained:
        SetActive(data, true);
        break;
    case EventKind::FocusLost:
        SetActive(data, false);
        break;
    case EventKind::DisplayChanged:
        if (TPlatform* platform = TPlatform::Instance()) {
            // A display change can rule out windowed mode; a window is then switched to full
            // screen.
            if (!platform->IsFullScreen() && !platform->IsWindowedAllowed())
                platform->SetFullScreen(true);
        }
        break;
    case EventKind::Resized:
        // Only a window's own size is the player's to keep; full screen
        // takes the desktop's.
        if (TPlatform* platform = TPlatform::Instance()) {
            // The new width and height travel in the event's point field. Sizes of zero or less
            // are ignored.
            if (!platform->IsFullScreen() && event.x > 0 && event.y > 0)
                PostPlatformEvent(data, kEventWindowSized, 0, -1, TPoint(event.x, event.y), true);
        }
        break;
    case EventKind::Exposed:
    case EventKind::None:
        break;
    }
}

void PollHover(TPlatformData& data, unsigned now)
{
    if (!PlatformExists() || !data.hover.Poll(now))
        return;
    // Arms again before posting, so hover timing goes on without waiting for another motion.
    data.hover.Arm(now);
    PostPlatformEvent(data, kEventMouseHover, 0, -1, kCurrentPointer, false);
}

// The placeholders are resolved here and not at dispatch: kCurrentPointer becomes the pointer
// position and -1 the Shift and Control state. A queued event therefore keeps the values from the
// moment it was posted.
void PostPlatformEvent(TPlatformData& data, int type, int eventData, int modifiers, TPoint point, bool queued)
{
    PlatformEvent event;
    event.type = type;
    event.data = eventData;
    event.point = point == kCurrentPointer ? CurrentPointer(data) : point;
    event.modifiers = modifiers == -1 ? host::window::CurrentModifiers() & kShiftAndControl : modifiers;
    if (queued) {
        data.events.push_back(event);
        return;
    }
    // False means either that the event function said so or that the event could not be delivered;
    // both ask the framework to quit.
    if (!CallEventHandler(data, event))
        data.framework.PostQuit(0);
}

bool CallEventHandler(TPlatformData& data, const PlatformEvent& event)
{
    if (!data.event) {
        LogLine("No event function registered! ERROR! Abort!");
        return false;
    }
    if (!PlatformExists() || !data.windowManagerAlive)
        return false;
    return data.event(&event);
}

void DispatchPlatformEvents(TPlatformData& data)
{
    while (!data.events.empty()) {
        // Copied and removed before the call, so the event function may queue further events; this
        // same loop then delivers them. The result is not used, so false from a queued event does
        // not quit.
        PlatformEvent event = data.events.front();
        data.events.pop_front();
        CallEventHandler(data, event);
    }
}

void SetActive(TPlatformData& data, bool active)
{
    // Repeated focus events that change nothing stop here and post no second activation.
    if (!PlatformExists() || data.active == active)
        return;
    // Being queued, the event reaches the event function only after the flag and the sound state
    // below are updated.
    PostPlatformEvent(data, kEventActivate, active ? 1 : 0, -1, kCurrentPointer, true);
    data.active = active;
    ApplySoundPause(data);
}

void ApplySoundPause(const TPlatformData& data)
{
    // Inactivity or a lost device is enough to ask for the pause; false is passed only when the
    // window is active and the device is present.
    CallService(EngineServices().sound.pauseAll, !data.active || data.deviceLost);
}

} // namespace QL50
