#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace QL50 {

// Kinds of platform event, as the game's event callback switches on them.
enum PlatformEventType : int
{
    kEventClose = 0,
    kEventLeftDown = 1,
    kEventExtendedMouse = 2, // data: TPlatform::ExtendedMouseEvents
    kEventLeftUp = 3,
    kEventMouseMove = 4,
    kEventMouseLeave = 5,
    kEventMouseHover = 6,
    kEventKeyDown = 7, // data: engine key code
    kEventKeyUp = 8,
    kEventCharacter = 9,    // data: code point
    kEventActivate = 12,    // data: 1 active, 0 inactive
    kEventFullScreen = 13,  // data: 1 now full screen
    kEventWindowSized = 14, // point: the windowed window's new client size (width, height)
};

// Modifier bits of an event.
enum PlatformModifier : int
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierExtended = 8,
};

// Engine key codes: negative for special keys, character codes otherwise.
enum EngineKey : int
{
    kKeyUp = -128,
    kKeyDown = -127,
    kKeyLeft = -126,
    kKeyRight = -125,
    kKeyPaste = -124,
    kKeyPageUp = -123,
    kKeyPageDown = -122,
    kKeyShift = -121,
    kKeyControl = -120,
    kKeyAlt = -119,
    kKeyF1 = -100, // F1 to F12 run up to -89
    kKeyDelete = -1,
};

struct PlatformEvent
{
    int type = 0;
    int data = 0;
    TPoint point;      // in game coordinates
    int modifiers = 0; // PlatformModifier bits
    std::shared_ptr<void> attachment;
};

// The engine key code of a virtual key (host/window/keys.h).
int EngineKeyCode(int virtualKey);

// The character that typing the key also gives where text input does not:
// Backspace 8, Tab 9, Enter 13, Escape 27 and Control with a letter 1 to 26;
// 0 for every other key. Keys typed with Alt give none.
unsigned ControlCharacterOf(int virtualKey, int modifiers);

// The name of a key code in hot-key texts: "Enter", "F5", "PageUp", or the
// code's own character.
str GetKeyName(int code);

} // namespace QL50
