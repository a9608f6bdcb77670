#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// A save file that could not be written. The log gets the file and why every
// time; the player is told once a run, without stopping play, that progress
// is not being kept and in which folder: on the HUD's status line while a HUD
// is shown, else in the window script's message "save_failed"
// (scripts/window/save_failed_window.lua). Any writer of the player's files
// (stores, profiles, preferences) reports its failures here.
void NoticeSaveFailure(const QL50::str& fileName, const QL50::str& why);

// Whether the player has been told in this run, and forgetting it (a new
// run).
bool IsSaveFailureNoticed();
void ResetSaveFailureNotice();

// The text the player is shown for the folder.
QL50::str SaveFailureText(const QL50::str& folder);

} // namespace zandor_interactive
