#pragma once

namespace zandor_interactive {

// Puts the controls library's parts into the game core: the check boxes' and
// sliders' shared pictures are freed first thing in the session's tear-down.
// Safe to call more than once.
void InstallGameControls();

} // namespace zandor_interactive
