/*
 * Translates host virtual keys into the codes that platform events carry, and those codes into
 * readable names. A key press has two independent translations: one to a key code, which takes no
 * account of modifiers, and one to the control character it types, which depends on Alt and
 * Control. Naming starts from the finished key code, not from the virtual key. Nothing here keeps
 * state, so the order of calls does not matter.
 */
#include "core/platform/platform_event.h"

#include "host/window/keys.h"

namespace QL50 {

namespace VK = host::window::VirtualKey;

// The ranges are tested before the switch. A key that no rule names keeps its virtual key number,
// which is how letters and digits pass as their own characters.
int EngineKeyCode(int virtualKey)
{
    if (virtualKey >= VK::kF1 && virtualKey < VK::kF1 + 12)
        return kKeyF1 + (virtualKey - VK::kF1);
    // F13 to F24 give 0; the default case would pass them on as if they were character codes.
    if (virtualKey >= VK::kF1 + 12 && virtualKey < VK::kF1 + 24)
        return 0;
    if (virtualKey >= VK::kPad0 && virtualKey <= VK::kPad0 + 9)
        return '0' + (virtualKey - VK::kPad0);
    switch (virtualKey) {
    case VK::kUp:
        return kKeyUp;
    case VK::kDown:
        return kKeyDown;
    case VK::kLeft:
        return kKeyLeft;
    case VK::kRight:
        return kKeyRight;
    case VK::kInsert:
        return kKeyPaste;
    case VK::kPageUp:
        return kKeyPageUp;
    case VK::kPageDown:
        return kKeyPageDown;
    case VK::kShift:
        return kKeyShift;
    case VK::kControl:
        return kKeyControl;
    case VK::kAlt:
        return kKeyAlt;
    case VK::kDelete:
        return kKeyDelete;
    case VK::kPadMultiply:
        return '*';
    case VK::kPadAdd:
        return '+';
    case VK::kPadSubtract:
        return '-';
    case VK::kPadDecimal:
        return '.';
    case VK::kPadDivide:
        return '/';
    case VK::kPadSeparator:
        return 10;
    case VK::kPlus:
        return '+';
    case VK::kMinus:
        return '-';
    case VK::kPeriod:
        return '.';
    case VK::kSlash:
        return '/';
    case VK::kSemicolon:
        return ';';
    case VK::kComma:
        return ',';
    case VK::kGrave:
        return '`';
    case VK::kLeftBracket:
        return '[';
    case VK::kBackslash:
        return '\\';
    case VK::kRightBracket:
        return ']';
    case VK::kApostrophe:
        return '\'';
    default:
        return virtualKey;
    }
}

unsigned ControlCharacterOf(int virtualKey, int modifiers)
{
    // Tested first, so a letter with both Control and Alt gives 0 as well.
    if (modifiers & kModifierAlt)
        return 0;
    // With Control held the decision ends here: C gives 'C' - 'A' + 1 = 3, while Enter gives 0 and
    // not 13.
    if (modifiers & kModifierControl)
        return virtualKey >= 'A' && virtualKey <= 'Z' ? unsigned(virtualKey - 'A' + 1) : 0;
    switch (virtualKey) {
    case VK::kBackspace:
    case VK::kTab:
    case VK::kEnter:
    case VK::kEscape:
        return unsigned(virtualKey);
    default:
        return 0;
    }
}

str GetKeyName(int code)
{
    switch (code) {
    case 13:
        return "Enter";
    case 27:
        return "Escape";
    case 9:
        return "Tab";
    case 8:
        return "Backspace";
    case kKeyUp:
        return "Up";
    case kKeyDown:
        return "Down";
    case kKeyLeft:
        return "Left";
    case kKeyRight:
        return "Right";
    case kKeyPaste:
        return "Paste";
    case kKeyPageUp:
        return "PageUp";
    case kKeyPageDown:
        return "PageDown";
    case kKeyShift:
        return "ShiftKey";
    case kKeyControl:
        return "ControlKey";
    case kKeyAlt:
        return "AltKey";
    case kKeyDelete:
        return "Delete";
    default:
        break;
    }
    // Codes -100 to -89 become F1 to F12: -96 gives -96 + 100 + 1 = 5, so "F5".
    if (code >= kKeyF1 && code < kKeyF1 + 12)
        return StrPrintf("F%d", code - kKeyF1 + 1);
    // Other negative codes have no character of their own.
    return code > 0 ? str(unsigned(code)) : str();
}

} // namespace QL50
