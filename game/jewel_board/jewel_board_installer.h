#pragma once

namespace zandor_interactive {

// Registers the jewel board's surface type and its Lua functions. Safe to
// call more than once.
void InstallGameJewelBoard();

} // namespace zandor_interactive
