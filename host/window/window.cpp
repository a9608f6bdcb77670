#include "host/window/window.h"

#include "host/window/gl_driver_preload.h"
#include "host/window/scaling.h"
#include "host/x11/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace host::window {
namespace {

SDL_Window* Sdl(void* window)
{
    return static_cast<SDL_Window*>(window);
}

void SetIcon(SDL_Window* window, const unsigned char* png, size_t size)
{
    std::string pixels;
    int width = 0;
    int height = 0;
    if (!png || !DecodePngRgba(png, size, &pixels, &width, &height))
        return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(&pixels[0], width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

int KeepLibrary(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0])
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Whether a window manager runs on the window's X screen: one owns the
// screen's manager selection or names its check window on the root. Other
// systems are taken to have one.
bool WindowManagerRuns(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    return host::x11::WindowManagerRunsOn(info.info.x11.display);
#else
    (void)window;
    return true;
#endif
}

// The frame the window manager draws around the window. It says so a moment
// after the window shows or leaves full screen: until then the frame reads
// as none, and a window fitted without it would stand out of the work area
// by its title bar. So a frame of none is asked again for a short while.
// Without a window manager (or under a video driver without frames) no frame
// comes, and none is waited for: the start would only show its first frame
// that much later.
void FrameOf(SDL_Window* window, int* top, int* left, int* bottom, int* right)
{
    constexpr Uint32 kFrameWaitMs = 300;
    const Uint32 until = SDL_GetTicks() + kFrameWaitMs;
    const bool frameMayCome = WindowManagerRuns(window);
    for (;;) {
        if (SDL_GetWindowBordersSize(window, top, left, bottom, right) != 0) {
            *top = *left = *bottom = *right = 0;
            return;
        }
        if (!frameMayCome || *top != 0 || *left != 0 || *bottom != 0 || *right != 0 ||
            (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0 ||
            SDL_TICKS_PASSED(SDL_GetTicks(), until))
            return;
        SDL_Delay(10);
        // The frame comes as a property change, read while events are
        // pumped; the events themselves stay queued for the game.
        SDL_PumpEvents();
    }
}

// A window and its frame taller or wider than the desktop's work area (a
// 768-pixel screen with its panel) shrinks in the same proportions and is
// centred with its frame, so that its title bar and its whole picture show.
void FitWindowToWorkArea(SDL_Window* window)
{
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect usable;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    FrameOf(window, &top, &left, &bottom, &right);
    Size wanted;
    SDL_GetWindowSize(window, &wanted.width, &wanted.height);
    const Size fitted = FitToWorkArea(wanted, {usable.w, usable.h}, left + right, top + bottom);
    if (fitted.width == wanted.width && fitted.height == wanted.height)
        return;
    SDL_SetWindowSize(window, fitted.width, fitted.height);
    // The client's corner, so that the frame around it is centred.
    SDL_SetWindowPosition(window, usable.x + (usable.w - fitted.width - left - right) / 2 + left,
                          usable.y + (usable.h - fitted.height - top - bottom) / 2 + top);
}

} // namespace

void KeepLoadedLibraries()
{
    dl_iterate_phdr(&KeepLibrary, nullptr);
}

bool DecodePngRgba(const unsigned char* data, size_t size, std::string* rgba, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, &(*rgba)[0], 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

std::unique_ptr<Window> Window::Create(const Options& options, std::string* error)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The back buffer that is drawn to is an offscreen target of its own; the
    // window's buffers are only scaled into.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // The player may size the window; the picture is scaled into it with
    // black bands where the proportions differ.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (options.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, options.width, options.height, flags);
    FinishGlDriverPreload();
    if (!window) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    KeepLoadedLibraries();
    SetIcon(window, options.iconPng, options.iconPngSize);
    SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
    SDL_ShowWindow(window);
    if (!options.fullScreen)
        FitWindowToWorkArea(window);
    std::unique_ptr<Window> result(new Window(window));
    result->m_fullScreen = options.fullScreen;
    return result;
}

Window::~Window()
{
    SDL_DestroyWindow(Sdl(m_window));
}

bool Window::SetMode(int width, int height, bool fullScreen, std::string* error)
{
    SDL_Window* window = Sdl(m_window);
    if (!fullScreen && m_fullScreen && SDL_SetWindowFullscreen(window, 0) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    if (!fullScreen) {
        SDL_SetWindowSize(window, width, height);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        FitWindowToWorkArea(window);
    }
    if (fullScreen && !m_fullScreen && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    m_fullScreen = fullScreen;
    return true;
}

void Window::SetWindowedSize(int width, int height)
{
    if (m_fullScreen || width < kMinimumWidth || height < kMinimumHeight)
        return;
    SDL_SetWindowSize(Sdl(m_window), width, height);
    FitWindowToWorkArea(Sdl(m_window));
}

bool Window::IsResizable() const
{
    return (SDL_GetWindowFlags(Sdl(m_window)) & SDL_WINDOW_RESIZABLE) != 0;
}

Size Window::GetClientSize() const
{
    Size size;
    SDL_GL_GetDrawableSize(Sdl(m_window), &size.width, &size.height);
    return size;
}

uint32_t Window::GetId() const
{
    return SDL_GetWindowID(Sdl(m_window));
}

} // namespace host::window

namespace host::window {

unsigned long Window::GetX11Window() const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(Sdl(m_window), &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

void Window::GetClientPosition(int* x, int* y) const
{
    int left = 0, top = 0;
    SDL_GetWindowPosition(Sdl(m_window), &left, &top);
    if (x)
        *x = left;
    if (y)
        *y = top;
}

void Window::TakeFocus()
{
    SDL_SetWindowInputFocus(Sdl(m_window));
}

std::string VideoDriverName()
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

} // namespace host::window
