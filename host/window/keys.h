#pragma once

// Keys in the classic PC virtual-key numbering, on which the engine's own key
// codes are defined: letters and digits are their upper-case ASCII codes,
// the rest the numbers below.
namespace host::window {

namespace VirtualKey {
constexpr int kBackspace = 0x08;
constexpr int kTab = 0x09;
constexpr int kEnter = 0x0D;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kAlt = 0x12;
constexpr int kPause = 0x13;
constexpr int kCapsLock = 0x14;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPageUp = 0x21;
constexpr int kPageDown = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kPrintScreen = 0x2C;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int kLeftSystem = 0x5B;
constexpr int kRightSystem = 0x5C;
constexpr int kApplication = 0x5D;
constexpr int kPad0 = 0x60; // to kPad0 + 9
constexpr int kPadMultiply = 0x6A;
constexpr int kPadAdd = 0x6B;
constexpr int kPadSeparator = 0x6C;
constexpr int kPadSubtract = 0x6D;
constexpr int kPadDecimal = 0x6E;
constexpr int kPadDivide = 0x6F;
constexpr int kF1 = 0x70; // to kF1 + 23 (F24)
constexpr int kNumLock = 0x90;
constexpr int kScrollLock = 0x91;
// Main-keyboard punctuation, by its place on a US keyboard.
constexpr int kSemicolon = 0xBA;
constexpr int kPlus = 0xBB;
constexpr int kComma = 0xBC;
constexpr int kMinus = 0xBD;
constexpr int kPeriod = 0xBE;
constexpr int kSlash = 0xBF;
constexpr int kGrave = 0xC0;
constexpr int kLeftBracket = 0xDB;
constexpr int kBackslash = 0xDC;
constexpr int kRightBracket = 0xDD;
constexpr int kApostrophe = 0xDE;
} // namespace VirtualKey

// The virtual key of an SDL scancode; 0 for keys that have none. Keys are
// taken by their place on the keyboard, as a US layout names them.
int VirtualKeyFromScancode(int scancode);

// Keys that sit in the extended block of a PC keyboard: the right-hand
// Control and Alt, the navigation block, the arrows, keypad Enter and divide,
// Num Lock, Print Screen and the system keys.
bool IsExtendedScancode(int scancode);

} // namespace host::window
