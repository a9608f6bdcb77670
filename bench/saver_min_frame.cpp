// The least an SDL program does to show one black frame over the desktop:
// the floor of the screensaver's first frame. It fills the window's own
// surface and shows it, with no renderer and no drawing context: without
// the hint, SDL would first make a hidden OpenGL window and context only to
// ask the driver's vendor whether to draw the surface through it, which
// loads and starts the whole driver before the frame. It stays until it is
// ended, as the screensaver does.
#include <SDL.h>

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal frame", 0, 0, mode.w, mode.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface)
        return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (SDL_UpdateWindowSurface(window) != 0)
        return 1;
    for (int i = 0; i < 1000; ++i) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 10) && event.type == SDL_QUIT)
            break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
