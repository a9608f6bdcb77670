#pragma once

namespace zandor_interactive {

// Puts the scene logic's parts into the game. The logical items register
// nothing of their own: the game window makes the logical sequence that owns
// them. Safe to call more than once.
void InstallGameSceneLogic();

} // namespace zandor_interactive
