#pragma once

#include "game/core/stored_enum_range.h"

#include "core/platform/str.h"

namespace zandor_interactive {

// The playable characters. None stands for "no character" wherever a
// character is optional.
namespace Character {
enum Type : int32_t
{
    Roland = 0,
    Edith = 1,
    Silas = 2,
    None = 3,
};
constexpr int kCount = 3;
} // namespace Character

template <> struct StoredEnumRange<Character::Type>
{
    static constexpr int32_t first = Character::Roland, last = Character::None;
};

// The acts of the story; 0 is none.
namespace GameAct {
enum Type
{
    None = 0,
    Mesopotamia = 1,
    IndusValley = 2,
    Tibet = 3,
};
constexpr int kLast = 3;
} // namespace GameAct

// "roland", "edith", "silas"; fatal "Invalid character" for anything else.
const char* GetCharacterName(int character);
// The text key of the act's title; fatal "Invalid act" outside 1 to 3.
QL50::str GetActTextKey(int act);
// The act's title in the player's language.
QL50::str GetActTitle(int act);

} // namespace zandor_interactive
