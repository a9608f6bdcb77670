#pragma once

namespace zandor_interactive {

// Puts the controls library's parts into the game core: the check boxes' and
// sliders' shared pictures are freed first thing in the session's tear-down;
// the game's cursor is made in the set-up, put on the screen by the game's
// init and deleted in the tear-down, and puts the system's arrow back on the
// mouse events that ask for it. Safe to call more than once.
void InstallGameControls();

} // namespace zandor_interactive
