#pragma once

namespace zandor_interactive {

// Registers the placement puzzles' surface types. Safe to call more than once.
void InstallGameMinigamesPlacement();

} // namespace zandor_interactive
