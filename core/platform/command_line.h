#pragma once

#include "core/platform/str.h"

namespace QL50 {

// Readers of the program's command line. A switch is found by a plain search
// of the whole line, so its position does not matter.

bool HasSwitch(const str& commandLine, const char* name);

// The text right after the switch up to the first blank; empty when the
// switch is absent.
str SwitchValue(const str& commandLine, const char* name);

// The developer code of "--cheat <code>": the text one separator after the
// switch, up to the first blank.
str CheatCodeSwitch(const str& commandLine);

// Stores the key=value pairs after "options=" as settings, pairs separated by
// "&" (or a blank when no "&" follows), and then recomputes the cheat state.
// The keys the cheat code is checked against cannot be given this way.
void ApplyCommandLineOptions(const str& commandLine);

} // namespace QL50
