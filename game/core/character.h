#pragma once

namespace zandor_interactive {

// The playable characters. None stands for "no character" wherever a
// character is optional.
namespace Character {
enum Type
{
    Roland = 0,
    Edith = 1,
    Silas = 2,
    None = 3,
};
constexpr int kCount = 3;
} // namespace Character

// "roland", "edith", "silas"; "" for anything else.
const char* GetCharacterName(int character);

} // namespace zandor_interactive
