#pragma once

namespace zandor_interactive {

// Registers the HUD's surface types and session hooks. Safe to call more than
// once.
void InstallGameHud();

} // namespace zandor_interactive
