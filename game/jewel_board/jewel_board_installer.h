#pragma once

namespace zandor_interactive {

class HudBoardFace;

// Registers the jewel board's surface type and its Lua functions. Safe to
// call more than once.
void InstallGameJewelBoard();
// What the HUD asks of the board; the installer puts it in place.
HudBoardFace& GetJewelBoardHudFace();

} // namespace zandor_interactive
