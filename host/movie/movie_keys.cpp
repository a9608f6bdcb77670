/*
 * Translates X keysyms into virtual-key numbers by ranges first and then by a table of single
 * keys. A keysym names the symbol a key produced, while a virtual key names the key itself, so
 * several keysyms lead to one result. The function keeps no state and can be called in any order.
 */
#include "host/movie/movie_keys.h"

#include "host/window/keys.h"

#include <X11/keysym.h>

namespace host::movie {

int VirtualKeyFromKeysym(unsigned long keysym)
{
    namespace vk = host::window::VirtualKey;
    // Lower case is folded onto the capital, whose character code is also the virtual key: XK_c is
    // 2 past XK_a and gives 'C'.
    if (keysym >= XK_a && keysym <= XK_z)
        return int('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return int(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return int(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return int(vk::kF1 + (keysym - XK_F1));
    // The keypad sends these digits while Num Lock is on; otherwise it sends keysyms such as
    // XK_KP_Home, which share the results of the ordinary navigation keys below.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return int(vk::kPad0 + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_BackSpace:
        return vk::kBackspace;
    case XK_Tab:
    // X commonly reports Tab with Shift held as this keysym, so it has to lead to the same key.
    case XK_ISO_Left_Tab:
        return vk::kTab;
    case XK_Return:
    case XK_KP_Enter:
        return vk::kEnter;
    // Left and right are merged for Shift, Control and Alt, but kept apart for the Super keys
    // further down.
    case XK_Shift_L:
    case XK_Shift_R:
        return vk::kShift;
    case XK_Control_L:
    case XK_Control_R:
        return vk::kControl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return vk::kAlt;
    case XK_Pause:
        return vk::kPause;
    case XK_Caps_Lock:
        return vk::kCapsLock;
    case XK_Escape:
        return vk::kEscape;
    case XK_space:
        return vk::kSpace;
    case XK_Prior:
    case XK_KP_Prior:
        return vk::kPageUp;
    case XK_Next:
    case XK_KP_Next:
        return vk::kPageDown;
    case XK_End:
    case XK_KP_End:
        return vk::kEnd;
    case XK_Home:
    case XK_KP_Home:
        return vk::kHome;
    case XK_Left:
    case XK_KP_Left:
        return vk::kLeft;
    case XK_Up:
    case XK_KP_Up:
        return vk::kUp;
    case XK_Right:
    case XK_KP_Right:
        return vk::kRight;
    case XK_Down:
    case XK_KP_Down:
        return vk::kDown;
    case XK_Print:
        return vk::kPrintScreen;
    case XK_Insert:
    case XK_KP_Insert:
        return vk::kInsert;
    case XK_Delete:
    case XK_KP_Delete:
        return vk::kDelete;
    case XK_Super_L:
        return vk::kLeftSystem;
    case XK_Super_R:
        return vk::kRightSystem;
    case XK_Menu:
        return vk::kApplication;
    case XK_KP_Multiply:
        return vk::kPadMultiply;
    case XK_KP_Add:
        return vk::kPadAdd;
    case XK_KP_Separator:
        return vk::kPadSeparator;
    case XK_KP_Subtract:
        return vk::kPadSubtract;
    case XK_KP_Decimal:
        return vk::kPadDecimal;
    case XK_KP_Divide:
        return vk::kPadDivide;
    case XK_Num_Lock:
        return vk::kNumLock;
    case XK_Scroll_Lock:
        return vk::kScrollLock;
    // From here on, the plain and the shifted symbol of one key are paired as on a US keyboard. On
    // another layout the result follows the symbol, not the place of the key.
    case XK_semicolon:
    case XK_colon:
        return vk::kSemicolon;
    case XK_equal:
    case XK_plus:
        return vk::kPlus;
    case XK_comma:
    case XK_less:
        return vk::kComma;
    case XK_minus:
    case XK_underscore:
        return vk::kMinus;
    case XK_period:
    case XK_greater:
        return vk::kPeriod;
    case XK_slash:
    case XK_question:
        return vk::kSlash;
    case XK_grave:
    case XK_asciitilde:
        return vk::kGrave;
    case XK_bracketleft:
    case XK_braceleft:
        return vk::kLeftBracket;
    case XK_backslash:
    case XK_bar:
        return vk::kBackslash;
    case XK_bracketright:
    case XK_braceright:
        return vk::kRightBracket;
    case XK_apostrophe:
    case XK_quotedbl:
        return vk::kApostrophe;
    // The shifted digit row of a US keyboard: '!' sits on the 1 key. Digit keys use their
    // character codes, as in the XK_0 to XK_9 range above.
    case XK_exclam:
        return '1';
    case XK_at:
        return '2';
    case XK_numbersign:
        return '3';
    case XK_dollar:
        return '4';
    case XK_percent:
        return '5';
    case XK_asciicircum:
        return '6';
    case XK_ampersand:
        return '7';
    case XK_asterisk:
        return '8';
    case XK_parenleft:
        return '9';
    case XK_parenright:
        return '0';
    default:
        return 0;
    }
}

} // namespace host::movie
