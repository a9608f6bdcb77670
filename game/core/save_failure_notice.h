#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

struct WriteFailure;

// A save file that could not be written. The log gets the file and why every
// time; the player is told once a run, at the first failure, that progress
// is not being kept and in which folder, and that the disk is full where it
// is: in the window script's message
// "save_failed" (scripts/window/save_failed_window.lua), which stays until
// the player closes it while the game goes on beneath. A failure before the
// game's window is up is told as soon as it is. Any writer of the player's
// files (stores, profiles, preferences) reports its failures here.
void NoticeSaveFailure(const QL50::str& fileName, const WriteFailure& failure);

// A save file that could not be read whole. The log gets the file every
// time (unless the caller `logged` it in its own words); the player is told
// once a run, in the same way, what was kept: the file's good copy in its
// place (`fromGoodCopy`), or what could be read of it, the rest starting
// afresh.
void NoticeDamagedSave(const QL50::str& fileName, bool fromGoodCopy, bool logged = false);

// Called every frame: tells a failure that came before there was a window
// to tell it in.
void ShowPendingSaveFailureNotice();

// Whether the player has been told in this run (or is about to be, once the
// window is up), and forgetting it (a new run).
bool IsSaveFailureNoticed();
void ResetSaveFailureNotice();
bool IsDamagedSaveNoticed();

// The text the player is shown for the folder.
QL50::str SaveFailureText(const QL50::str& folder, bool diskFull);

// The folder on disk a file of the player's goes to, whole (for the log),
// and as the player is told it: short enough to fit a message's box, the
// home folder as "~".
QL50::str SaveFolder(const QL50::str& fileName);
QL50::str SaveFolderForMessages(const QL50::str& fileName);

} // namespace zandor_interactive
