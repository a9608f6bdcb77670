#pragma once

#include "host/window/video.h"

// How a back buffer is shown in a window of another size: scaled by one
// factor for both axes, centred, the rest of the window black.
namespace host::window {

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Rect FitToWindow(Size window, Size backBuffer);

// The client size a new window of the wanted size gets so that it and its
// frame (borders and title bar, `frameWidth` and `frameHeight` in all) fit
// the desktop's work area: the wanted size when it fits, else the largest
// size of the same proportions that does.
Size FitToWorkArea(Size wanted, Size workArea, int frameWidth, int frameHeight);

// A point in window pixels as a point of the back buffer shown by FitToWindow.
void WindowToBackBuffer(Size window, Size backBuffer, int* x, int* y);

} // namespace host::window
