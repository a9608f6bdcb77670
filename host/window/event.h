#pragma once

#include <cstdint>

// Input and window events of the application window, in a form free of SDL.
namespace host::window {

// Modifier bits, as the engine numbers them.
enum Modifier : int
{
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
};

enum class EventKind
{
    None,
    CloseRequest, // the user asked to close the window
    ButtonDown,
    ButtonUp,
    Wheel,
    Motion,
    Leave, // the pointer left the window
    KeyDown,
    KeyUp,
    Text, // characters typed, as code points
    FocusGained,
    FocusLost,
    DisplayChanged, // a display was added, removed or turned
    Resized,        // the window's client area is now x by y pixels
    Exposed,        // the window was uncovered or shown again, and must be drawn
};

enum MouseButton : int
{
    kButtonLeft = 1,
    kButtonMiddle = 2,
    kButtonRight = 3,
    kButtonX1 = 4,
    kButtonX2 = 5,
};

struct Event
{
    EventKind kind = EventKind::None;
    uint32_t windowId = 0;
    // Pointer position in window pixels (buttons, wheel, motion).
    int x = 0;
    int y = 0;
    int button = 0;     // MouseButton
    int clicks = 0;     // 2 for a double click
    int wheel = 0;      // positive: turned away from the user
    int virtualKey = 0; // keys.h; 0 for keys without one
    bool extended = false;
    bool repeat = false;
    int modifiers = 0; // Modifier bits at the time of the event
    int textCount = 0;
    uint32_t text[32] = {};
};

// Takes the next pending event; false when none is waiting.
bool PollEvent(Event* event);

// Queues an event as if the system had sent it (tests, and the engine's own
// wake-ups). Safe from any thread.
bool PushEvent(const Event& event);

// The keyboard's modifier state now.
int CurrentModifiers();

// The pointer position now, in pixels of the window with the focus.
void CurrentPointer(int* x, int* y);

// Decodes typed UTF-8 into at most capacity Unicode scalar values and returns
// their count. Malformed bytes, overlong forms, surrogates and values above
// U+10FFFF are skipped, so a text of nothing else gives no event at all.
int DecodeTypedText(const char* text, uint32_t* out, int capacity);

// Turns the delivery of typed text on (it is off until asked for).
void StartTextInput();

} // namespace host::window
