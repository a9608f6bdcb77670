#pragma once

namespace zandor_interactive {

// Puts the surfaces library's parts into the game core: the game's own text
// graphic for text tables and the maker of the shared item managers of the
// persistent assets. Safe to call more than once.
void InstallGameSurfaces();

} // namespace zandor_interactive
