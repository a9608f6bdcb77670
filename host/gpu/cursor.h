#pragma once

#include "host/window/video.h"

#include <cstdint>
#include <string>

namespace host::window {
class Window;
}

// The mouse cursor as the drawing device sees it: a colour image, and the
// pointer's place in the pixels of the back buffer shown in the window.
namespace host::gpu {

// Makes the image (32-bit B,G,R,A words, rows top first) the cursor of the
// application; the previous image is freed once the new one is in place.
bool SetColorCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY, std::string* error);

// The pointer relative to the window's drawing area, in back-buffer pixels.
void GetCursorPosition(host::window::Window& window, host::window::Size backBuffer, int* x, int* y);
void WarpCursor(host::window::Window& window, host::window::Size backBuffer, int x, int y);

} // namespace host::gpu
