#include "game/core/character.h"

namespace zandor_interactive {

const char* GetCharacterName(int character)
{
    static const char* const kNames[Character::kCount] = {"roland", "edith", "silas"};
    return character >= 0 && character < Character::kCount ? kNames[character] : "";
}

} // namespace zandor_interactive
