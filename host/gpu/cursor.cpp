/*
 * Sets a colour cursor through SDL and turns the pointer's place from screen to back-buffer pixels
 * and back. g_cursor owns the cursor last set, and SetColorCursor replaces it.
 */
#include "host/gpu/cursor.h"

#include "host/window/scaling.h"
#include "host/window/window.h"

#include <SDL.h>

namespace host::gpu {
namespace {

// The colour cursor shown now; SDL keeps no reference of its own.
SDL_Cursor* g_cursor = nullptr;

SDL_Window* Sdl(host::window::Window& window)
{
    return static_cast<SDL_Window*>(window.GetNativeHandle());
}

} // namespace

// On failure the cursor in use stays and the reason goes to error, which may be null.
bool SetColorCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY, std::string* error)
{
    if (width <= 0 || height <= 0 || hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) {
        if (error)
            *error = "bad cursor image";
        return false;
    }
    // B,G,R,A bytes are one ARGB word on this little-endian layout.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_BGRA32);
    if (!surface) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // SDL copies the image into the cursor, so the surface, which only borrows the caller's
    // pixels, can go at once.
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_SetCursor(cursor);
    // Freed only now, since SDL falls back to its default cursor when the one in use is freed.
    if (g_cursor)
        SDL_FreeCursor(g_cursor);
    g_cursor = cursor;
    return true;
}

void GetCursorPosition(host::window::Window& window, host::window::Size backBuffer, int* x, int* y)
{
    int screenX = 0;
    int screenY = 0;
    SDL_GetGlobalMouseState(&screenX, &screenY);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(Sdl(window), &left, &top);
    *x = screenX - left;
    *y = screenY - top;
    host::window::WindowToBackBuffer(window.GetClientSize(), backBuffer, x, y);
}

void WarpCursor(host::window::Window& window, host::window::Size backBuffer, int x, int y)
{
    host::window::Rect shown = host::window::FitToWindow(window.GetClientSize(), backBuffer);
    if (backBuffer.width <= 0 || backBuffer.height <= 0)
        return;
    // Back-buffer pixels scale to the shown rectangle, rounding down: a back buffer 128 wide shown
    // 64 wide from 0 puts x = 101 at 50.
    int windowX = shown.x + x * shown.width / backBuffer.width;
    int windowY = shown.y + y * shown.height / backBuffer.height;
    SDL_WarpMouseInWindow(Sdl(window), windowX, windowY);
}

} // namespace host::gpu
