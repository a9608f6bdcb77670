#pragma once

#include "host/window/video.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host::window {

// The one application window: in a window the player may resize (a new one
// is made small enough for the desktop's work area), or desktop full
// screen, where the drawing is scaled to the whole desktop instead of
// changing the monitor's mode. The picture is scaled into the window with
// black bands (scaling.h). Made for OpenGL 3.3 core.
class Window
{
public:
    struct Options
    {
        std::string title;
        int width = 0;
        int height = 0;
        bool fullScreen = false;
        // A PNG image for the window icon; none keeps the system's.
        const unsigned char* iconPng = nullptr;
        size_t iconPngSize = 0;
    };

    static std::unique_ptr<Window> Create(const Options& options, std::string* error);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Sizes the window (when windowed) and switches between window and
    // desktop full screen.
    bool SetMode(int width, int height, bool fullScreen, std::string* error);
    bool IsFullScreen() const { return m_fullScreen; }
    // Gives the window, when windowed, a client area of the size, kept
    // within the desktop's work area; nothing in full screen.
    void SetWindowedSize(int width, int height);
    bool IsResizable() const;

    // The smallest client area the player may size the window to.
    static constexpr int kMinimumWidth = 256;
    static constexpr int kMinimumHeight = 192;

    // The drawable area in pixels: the desktop in full screen, else the
    // window's client area.
    Size GetClientSize() const;

    // Identity of the window in events; the SDL window for host/gpu.
    uint32_t GetId() const;
    void* GetNativeHandle() const { return m_window; }

    // The X11 window behind it, for a program that shows itself inside it
    // (the movie host); 0 under any other video driver.
    unsigned long GetX11Window() const;
    // Where the client area's top-left corner is on the desktop.
    void GetClientPosition(int* x, int* y) const;
    // Takes the keyboard focus back from a window embedded into it.
    void TakeFocus();

private:
    explicit Window(void* window) : m_window(window) {}

    void* m_window;
    bool m_fullScreen = false;
};

// The video driver SDL runs on ("x11", "offscreen", ...); empty before any
// window exists.
std::string VideoDriverName();

// Keeps every shared library loaded now in memory until the process ends.
// Graphics drivers are loaded behind the window and the context and are not
// made to be unloaded: their caches stay reachable only from their own data.
void KeepLoadedLibraries();

// Decodes a PNG into 8-bit RGBA rows, top row first; false on a bad image.
bool DecodePngRgba(const unsigned char* data, size_t size, std::string* rgba, int* width, int* height);

} // namespace host::window
