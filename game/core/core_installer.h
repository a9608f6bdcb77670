#pragma once

namespace zandor_interactive {

// Registers what the game's core puts into the session's set-up. Safe to call
// more than once.
void InstallGameCore();

} // namespace zandor_interactive
