#pragma once

namespace zandor_interactive {

// Registers the code lock, the cube menu and the scrolling puzzle with the
// surface factory, and lets the scene scripts reach the scrolling puzzle.
void InstallGameMinigamesBoard();

} // namespace zandor_interactive
