/*
 * Turns SDL scancodes, which name a key's place on the keyboard, into virtual keys, and tells
 * which keys belong to the extended block. Both functions depend on nothing but the scancode. They
 * complement each other: the two Control keys share one virtual key, as do the two Alt keys and
 * the main and keypad Enter, and the extended answer is what tells such a pair apart.
 */
#include "host/window/keys.h"

#include <SDL_scancode.h>

namespace host::window {

// Runs in which both numberings count upwards together are translated by their offset from the
// first key; everything else goes through the switch.
int VirtualKeyFromScancode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    // Zero is left to the switch: SDL numbers it after 9, while in ASCII it comes before 1.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VirtualKey::kF1 + (scancode - SDL_SCANCODE_F1);
    // SDL's F13 does not follow directly on F12, so this run needs its own base. The virtual keys
    // do run on: F13 gives 0x70 + 12 = 0x7C.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VirtualKey::kF1 + 12 + (scancode - SDL_SCANCODE_F13);
    // Keypad digits also start at 1 in SDL, with 0 after 9. Keypad 7 gives 0x60 + 1 + 6 = 0x67.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VirtualKey::kPad0 + 1 + (scancode - SDL_SCANCODE_KP_1);

    using namespace VirtualKey;
    switch (scancode) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_KP_0:
        return kPad0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        return kEnter;
    case SDL_SCANCODE_ESCAPE:
        return kEscape;
    case SDL_SCANCODE_BACKSPACE:
        return kBackspace;
    case SDL_SCANCODE_TAB:
        return kTab;
    case SDL_SCANCODE_SPACE:
        return kSpace;
    case SDL_SCANCODE_MINUS:
        return kMinus;
    case SDL_SCANCODE_EQUALS:
        return kPlus;
    case SDL_SCANCODE_LEFTBRACKET:
        return kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
        return kRightBracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
        return kBackslash;
    case SDL_SCANCODE_SEMICOLON:
        return kSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return kApostrophe;
    case SDL_SCANCODE_GRAVE:
        return kGrave;
    case SDL_SCANCODE_COMMA:
        return kComma;
    case SDL_SCANCODE_PERIOD:
        return kPeriod;
    case SDL_SCANCODE_SLASH:
        return kSlash;
    case SDL_SCANCODE_CAPSLOCK:
        return kCapsLock;
    case SDL_SCANCODE_PRINTSCREEN:
        return kPrintScreen;
    case SDL_SCANCODE_SCROLLLOCK:
        return kScrollLock;
    case SDL_SCANCODE_PAUSE:
        return kPause;
    case SDL_SCANCODE_INSERT:
        return kInsert;
    case SDL_SCANCODE_HOME:
        return kHome;
    case SDL_SCANCODE_PAGEUP:
        return kPageUp;
    case SDL_SCANCODE_DELETE:
        return kDelete;
    case SDL_SCANCODE_END:
        return kEnd;
    case SDL_SCANCODE_PAGEDOWN:
        return kPageDown;
    case SDL_SCANCODE_RIGHT:
        return kRight;
    case SDL_SCANCODE_LEFT:
        return kLeft;
    case SDL_SCANCODE_DOWN:
        return kDown;
    case SDL_SCANCODE_UP:
        return kUp;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return kNumLock;
    case SDL_SCANCODE_KP_DIVIDE:
        return kPadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return kPadMultiply;
    case SDL_SCANCODE_KP_MINUS:
        return kPadSubtract;
    case SDL_SCANCODE_KP_PLUS:
        return kPadAdd;
    case SDL_SCANCODE_KP_PERIOD:
        return kPadDecimal;
    case SDL_SCANCODE_KP_COMMA:
        return kPadSeparator;
    case SDL_SCANCODE_APPLICATION:
        return kApplication;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return kControl;
    // Neither Shift is in the extended block, so after translation left and right cannot be told
    // apart.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return kShift;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return kAlt;
    case SDL_SCANCODE_LGUI:
        return kLeftSystem;
    case SDL_SCANCODE_RGUI:
        return kRightSystem;
    // Scancodes outside the table, negative ones included, end here too.
    default:
        return 0;
    }
}

// Keypad digits and the keypad's period are not extended, whereas the arrows and navigation keys
// that share their legends are.
bool IsExtendedScancode(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

} // namespace host::window
