#pragma once

namespace zandor_interactive {

// Puts the dialogs library's parts into the game: its window classes, and
// its answer to what the surfaces need of the windows and the cursor. Safe to
// call more than once.
void InstallGameDialogs();

// Registers the surface types "debug_overlay_surface" and "pause_surface"; a
// second call is fatal, as for any type registered twice.
void RegisterDialogSurfaceTypes();

// Registers the window classes "BasicWindow", "AnimatedWindow", "GameWindow",
// "PauseWindow", "ReallyExitWindow", "WrapperWindow" and "ProfilesWindow"; a
// second call is fatal, as for any class registered twice.
void RegisterDialogWindowClasses();

} // namespace zandor_interactive
