#pragma once

#include "core/platform/str.h"
#include "core/script/window_script_interface.h"

// The game's window classes, registered by the libraries that hold them and
// made known to the window manager at start-up, so window scripts can make
// them by name. A class's creator is also its identity, by which the game
// finds windows of the class.
namespace zandor_interactive {

// Fatal for a name registered twice.
void RegisterGameWindowClass(const QL50::str& name, QL50::TWindowCreator creator);
// Null when no library registered the class.
QL50::TWindowCreator FindGameWindowClass(const QL50::str& name);
// Registers every class with the window manager: the game's own classes in
// their fixed order, then any others in the order they came.
void RegisterGameWindowClassesWithWindowManager();

// The first window of the class in a depth-first walk from root (root
// included), or null.
QL50::TWindow* FindChildWindow(QL50::TWindow* root, const QL50::str& className);

void ClearGameWindowClasses();

} // namespace zandor_interactive
