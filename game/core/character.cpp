/*
 * Turns character and act numbers into fixed names and text keys, checking the range before a
 * number indexes a table.
 */
#include "game/core/character.h"

#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"

namespace zandor_interactive {

using namespace QL50;

const char* GetCharacterName(int character)
{
    static const char* const kNames[Character::kCount] = {"roland", "edith", "silas"};
    if (character < 0 || character >= Character::kCount)
        FatalError("Invalid character");
    return kNames[character];
}

str GetActTextKey(int act)
{
    static const char* const kKeys[GameAct::kLast] = {"hub@msg@mesopotamia", "hub@msg@indus_valley",
                                                      "hub@msg@tibet"};
    if (act < 1 || act > GameAct::kLast)
        FatalError("Invalid act");
    // Acts count from 1 and the table from 0, so act 3 reads kKeys[2].
    return kKeys[act - 1];
}

str GetActTitle(int act)
{
    return GetLocalizedText(GetActTextKey(act));
}

} // namespace zandor_interactive
