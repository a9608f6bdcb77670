#pragma once

namespace zandor_interactive {

// Puts the scene logic's parts into the game: the game core's view of the
// current logical sequence. The game window makes the sequence, which
// publishes the scene Lua functions itself. Safe to call more than once.
void InstallGameSceneLogic();

} // namespace zandor_interactive
