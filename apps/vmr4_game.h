#pragma once

// The game's libraries as the program puts them together.
namespace zandor_interactive {

// Calls every game library's installer, lowest first. Safe to call more than
// once.
void InstallGame();

} // namespace zandor_interactive
