#pragma once

namespace zandor_interactive {

// Registers the surface types of the difference mini-games. Safe to call more
// than once.
void InstallGameMinigamesDifference();

} // namespace zandor_interactive
