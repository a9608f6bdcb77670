#pragma once

#include "core/platform/platform_data.h"

#include "host/window/video.h"

namespace QL50 {

// The desktop that display modes are fitted to. Tests put a size of their
// own in place of the system's; (0, 0) gives the system's back.
host::window::Size GetDesktopSize();
void OverrideDesktopSize(int width, int height);

// Whether a decorated window whose client area is width x height fits on the
// desktop.
bool WindowFitsDesktop(int width, int height, host::window::Size desktop);

// Whether the game of width x height may run in a window on the desktop:
// always where the setting "alwaysallowwindowed" holds (a window larger than
// the desktop's work area is made small enough for it, the picture scaled
// into it), else where the window fits whole.
bool WindowedAllowed(int width, int height, host::window::Size desktop);

// The back buffer of a full-screen mode that keeps the desktop's aspect: as
// wide (or as tall) as the desktop's shape needs, the game area centred in it.
host::window::Size KeepAspectBackBuffer(int width, int height, host::window::Size desktop);

// Where the game area sits in the back buffer.
TPoint DrawOffset(int backBufferWidth, int backBufferHeight, int gameWidth, int gameHeight);
TPoint DrawOffset(const TPlatformData& data);

// The window the player sized: a windowed window gets the client size (kept
// within the desktop's work area, never below the window's minimum); nothing
// happens in full screen or before there is a window. The game scales its
// picture into whatever size the window has.
void SetWindowedSize(int width, int height);

// The multisample count that a device is made with: 2, 4 or 6, else none.
int MultisampleType(int count);

} // namespace QL50
