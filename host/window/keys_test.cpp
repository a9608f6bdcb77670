/*
 * Checks the scancode translation and the extended block against small tables of sample keys,
 * without opening a window or starting SDL.
 */
#include "host/window/keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

using namespace host::window;

TEST(VirtualKeys, KeysTranslateByTheirPlaceOnAUsKeyboard)
{
    // The samples include ends of the runs translated by offset, where a base that is off by one
    // would show, and both zeros, which are handled apart from their runs. Mute stands for the
    // keys without a virtual key.
    struct Case
    {
        int scancode;
        int virtualKey;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_F1, VirtualKey::kF1},
        {SDL_SCANCODE_F12, VirtualKey::kF1 + 11},
        {SDL_SCANCODE_F13, VirtualKey::kF1 + 12},
        {SDL_SCANCODE_KP_0, VirtualKey::kPad0},
        {SDL_SCANCODE_KP_7, VirtualKey::kPad0 + 7},
        {SDL_SCANCODE_KP_ENTER, VirtualKey::kEnter},
        {SDL_SCANCODE_RETURN, VirtualKey::kEnter},
        {SDL_SCANCODE_EQUALS, VirtualKey::kPlus},
        {SDL_SCANCODE_APOSTROPHE, VirtualKey::kApostrophe},
        {SDL_SCANCODE_RSHIFT, VirtualKey::kShift},
        {SDL_SCANCODE_RCTRL, VirtualKey::kControl},
        {SDL_SCANCODE_LALT, VirtualKey::kAlt},
        {SDL_SCANCODE_INSERT, VirtualKey::kInsert},
        {SDL_SCANCODE_PAUSE, VirtualKey::kPause},
        {SDL_SCANCODE_MUTE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.virtualKey) << "scancode " << c.scancode;
}

TEST(VirtualKeys, OnlyTheExtendedBlockCarriesTheExtendedBit)
{
    for (int scancode : {SDL_SCANCODE_RCTRL, SDL_SCANCODE_RALT, SDL_SCANCODE_UP, SDL_SCANCODE_DELETE,
                         SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_DIVIDE})
        EXPECT_TRUE(IsExtendedScancode(scancode)) << scancode;
    // Left Control, left Alt and Return are the partners of extended keys above with the same
    // virtual key; keypad 8 shares its key cap with an Up arrow.
    for (int scancode :
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_8, SDL_SCANCODE_A})
        EXPECT_FALSE(IsExtendedScancode(scancode)) << scancode;
}
