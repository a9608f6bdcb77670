#pragma once

namespace zandor_interactive {

// Puts the surfaces library's parts into the game core: the game's own text
// graphic, the maker of the shared item managers of the persistent assets,
// the surface types of this library and the surface factory's set-up step.
// Safe to call more than once.
void InstallGameSurfaces();

// Only the text graphic and the persistent item managers: what reading item
// tables needs, without touching the session's set-up. Safe to call more than
// once.
void InstallGameSurfaceReaders();

// Registers the surface types of this library with the surface factory
// ("basic_surface", "visual_item_surface", "image_overlay_surface",
// "ho_pick_surface", "border_surface", "dialogue_surface", "flash_surface",
// "gameplay_surface", "paralax_surface", "zoomin_surface"); a second call is
// fatal, as for any type registered twice.
void RegisterGameSurfaceTypes();

} // namespace zandor_interactive
