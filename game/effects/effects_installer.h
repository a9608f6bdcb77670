#pragma once

namespace zandor_interactive {

// Puts the effects library's parts into the game core: the hint stars'
// shared picture is freed with the session's shared pictures. Safe to call
// more than once.
void InstallGameEffects();

} // namespace zandor_interactive
