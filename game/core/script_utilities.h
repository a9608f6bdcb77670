#pragma once

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"

// Small services that many parts of the game use and that back its Lua
// globals.
namespace zandor_interactive {

// Opens the window script as a dialog window with that name (by which other
// code finds it), body and title.
void CallScriptFunction(const QL50::str& name, const QL50::str& script, const QL50::str& body,
                        const QL50::str& title);
// Opens the pause window; the flag tells it whether the player asked for it
// (true) or the game paused itself on losing focus (false).
void OpenPauseWindow(bool requestedByPlayer);
// Whether the open pause window was asked for by the player.
bool PauseOpenedNormally();

// The label's text with up to three arguments substituted.
QL50::str GetLocalizedText(const QL50::str& label, const QL50::str& first = QL50::str(),
                           const QL50::str& second = QL50::str(), const QL50::str& third = QL50::str());
// A plain rectangle in the colour; the caller is drawing in 2D.
void DrawColoredRect(const QL50::TRect& rect, const QL50::TColor& colour);
// The height of the text laid out in a box of that size, alignment and font.
unsigned GetRequesterTextHeight(const QL50::str& text, int width, int height, int alignment,
                                const QL50::str& font, int size);
unsigned GetRequesterLocalizedTextHeight(const QL50::str& text, int width, int height, int alignment,
                                         const QL50::str& font, int size);
bool FileExistsForScript(const QL50::str& path);
// Play a database sound from scripts, once a scene logic has set itself up.
void PlayActionSound(const QL50::str& name, float volume);
void PlayActionSoundFull(const QL50::str& name, float volume, bool looped, int tag, int fadeInMs);
// Copies the log to "user:<name>.txt". A name that is not a plain file name
// is refused with a log line.
void SaveBugReport(const QL50::str& name);
// Skips the mini-game on top of the game window; logs when the top surface is
// no mini-game.
void SkipCurrentTopMinigame();
// Closes the top modal window (never the root).
void StartFadeout();
// Brings the named window of the top modal window's tree to the front.
void MoveWindowToFront(const QL50::str& name);

// The early-quit flag: set once the game is being quit, never cleared.
bool ExitRequested();
void SetExitRequested();
// Puts the flags of a run back to their start: no quit, pause asked by the
// player, no system arrow.
void ResetRunFlags();
// Whether mouse events put the system's arrow back (the player's preference).
bool UsesSystemCursor();
void SetUsesSystemCursor(bool on);

} // namespace zandor_interactive
