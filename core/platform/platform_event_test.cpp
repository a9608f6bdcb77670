/*
 * Checks the key translations against tables of expected results, one table for each function. The
 * loops use non-fatal expectations, so one run reports every row that disagrees, and the streamed
 * key or code tells which row it was.
 */
#include "core/platform/platform_event.h"

#include "host/window/keys.h"

#include <gtest/gtest.h>

using namespace QL50;
namespace VK = host::window::VirtualKey;

// The literal -89 pins F12 to its number, -100 + 11, so shifting kKeyF1 fails here even though the
// row for F1 would still agree. F13 and F24 mark both ends of the range that gives 0. The rows
// from 'A' on have no rule and must come back unchanged.
TEST(EngineKeyCodes, VirtualKeysTranslateByTheKeyTable)
{
    struct Case
    {
        int virtualKey;
        int code;
    } cases[] = {
        {VK::kUp, kKeyUp},
        {VK::kDown, kKeyDown},
        {VK::kLeft, kKeyLeft},
        {VK::kRight, kKeyRight},
        {VK::kInsert, kKeyPaste},
        {VK::kPageUp, kKeyPageUp},
        {VK::kPageDown, kKeyPageDown},
        {VK::kShift, kKeyShift},
        {VK::kControl, kKeyControl},
        {VK::kAlt, kKeyAlt},
        {VK::kDelete, kKeyDelete},
        {VK::kF1, kKeyF1},
        {VK::kF1 + 11, -89},
        {VK::kF1 + 12, 0},
        {VK::kF1 + 23, 0},
        {VK::kPad0, '0'},
        {VK::kPad0 + 9, '9'},
        {VK::kPadMultiply, '*'},
        {VK::kPadAdd, '+'},
        {VK::kPadSubtract, '-'},
        {VK::kPadDecimal, '.'},
        {VK::kPadDivide, '/'},
        {VK::kPadSeparator, 10},
        {VK::kPlus, '+'},
        {VK::kMinus, '-'},
        {VK::kPeriod, '.'},
        {VK::kSlash, '/'},
        {VK::kSemicolon, ';'},
        {VK::kComma, ','},
        {VK::kGrave, '`'},
        {VK::kLeftBracket, '['},
        {VK::kBackslash, '\\'},
        {VK::kRightBracket, ']'},
        {VK::kApostrophe, '\''},
        {'A', 'A'},
        {'7', '7'},
        {VK::kEnter, 13},
        {VK::kEscape, 27},
        {VK::kTab, 9},
        {VK::kBackspace, 8},
        {VK::kSpace, 32},
        {VK::kHome, VK::kHome},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineKeyCode(c.virtualKey), c.code) << "virtual key " << c.virtualKey;
}

// Rows for the same key separate the modifier rules: 'A' gives 1 with Control, 0 alone and 0 again
// with Control and Alt. Shift changes nothing, as Tab and Control+Shift+Z show.
TEST(EngineKeyCodes, KeysThatTypeControlCharactersGiveThemAsTextFieldsExpect)
{
    struct Case
    {
        int virtualKey;
        int modifiers;
        unsigned character;
    } cases[] = {
        {VK::kBackspace, 0, 8},
        {VK::kTab, 0, 9},
        {VK::kTab, kModifierShift, 9},
        {VK::kEnter, 0, 13},
        {VK::kEscape, 0, 27},
        {'A', kModifierControl, 1},
        {'C', kModifierControl, 3},
        {'Z', kModifierControl | kModifierShift, 26},
        {'A', 0, 0},
        {'1', kModifierControl, 0},
        {VK::kEnter, kModifierAlt, 0},
        {'A', kModifierControl | kModifierAlt, 0},
        {VK::kDelete, 0, 0},
        {VK::kSpace, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlCharacterOf(c.virtualKey, c.modifiers), c.character)
            << "virtual key " << c.virtualKey << " modifiers " << c.modifiers;
}

// Special codes stand beside plain characters: -100 + 4 must read "F5", while 65 has no special
// name and gives its own character, "A".
TEST(EngineKeyCodes, KeyNamesForHotKeyTexts)
{
    struct Case
    {
        int code;
        const char* name;
    } cases[] = {
        {13, "Enter"},
        {27, "Escape"},
        {9, "Tab"},
        {8, "Backspace"},
        {kKeyUp, "Up"},
        {kKeyPaste, "Paste"},
        {kKeyPageDown, "PageDown"},
        {kKeyShift, "ShiftKey"},
        {kKeyControl, "ControlKey"},
        {kKeyAlt, "AltKey"},
        {kKeyDelete, "Delete"},
        {kKeyF1 + 4, "F5"},
        {kKeyF1 + 11, "F12"},
        {65, "A"},
        {'+', "+"},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on the two pointers would compare addresses.
    for (const Case& c : cases)
        EXPECT_STREQ(GetKeyName(c.code).c_str(), c.name) << c.code;
}
