#pragma once

namespace zandor_interactive {

// Makes the session create the characters' inventory containers. Safe to call
// more than once.
void InstallGameInventory();

} // namespace zandor_interactive
