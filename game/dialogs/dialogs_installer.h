#pragma once

namespace zandor_interactive {

// Puts the dialogs library's parts into the game: its window classes, and
// its answer to what the surfaces need of the windows and the cursor. Safe to
// call more than once.
void InstallGameDialogs();

// Puts this platform's desktop functions behind GetDesktopInterface.
void InstallDesktopFunctions();

// Registers the surface types "debug_overlay_surface", "pause_surface", the
// main menu's, "strategy_guide_surface" and "scene_list_surface"; a second
// call is fatal, as for any type registered twice.
void RegisterDialogSurfaceTypes();

// Registers the window classes "BasicWindow", "AnimatedWindow", "GameWindow",
// "PauseWindow", "ReallyExitWindow", "WrapperWindow", "ProfilesWindow" and
// "CheatWindow"; a second call is fatal, as for any class registered twice.
void RegisterDialogWindowClasses();

} // namespace zandor_interactive
