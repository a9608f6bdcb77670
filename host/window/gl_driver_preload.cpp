#include "host/window/gl_driver_preload.h"

#include "host/window/window.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace host::window {
namespace {

// Only the thread that starts and finishes preloads calls these; the
// preload's own thread hands its results over through the join.
class Preload
{
public:
    // A program that ends before its window, a second copy say, waits for
    // the thread rather than being ended by it.
    ~Preload() { Finish(); }

    void Start()
    {
        if (m_thread.joinable())
            return;
        m_thread = std::thread([this] { Run(); });
    }

    bool Finish()
    {
        if (!m_thread.joinable())
            return false;
        m_thread.join();
        // Drivers are not made to be unloaded, and closing the connection
        // lets go of this one's.
        KeepLoadedLibraries();
        if (m_display)
            XCloseDisplay(m_display);
        if (m_library)
            dlclose(m_library);
        const bool answered = m_answered;
        m_display = nullptr;
        m_library = nullptr;
        m_answered = false;
        return answered;
    }

private:
    void Run()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        // The library SDL loads for a GL window on X11.
        const char* name = std::getenv("SDL_VIDEO_GL_DRIVER");
        m_library = dlopen(name && *name ? name : "libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            return;
        // A screen asked for its GLX extensions loads the driver behind it.
        using QueryExtensions = const char* (*)(Display*, int);
        const auto query = reinterpret_cast<QueryExtensions>(dlsym(m_library, "glXQueryExtensionsString"));
        m_answered = query && query(m_display, DefaultScreen(m_display)) != nullptr;
    }

    std::thread m_thread;
    Display* m_display = nullptr;
    void* m_library = nullptr;
    bool m_answered = false;
};

Preload& ThePreload()
{
    static Preload preload;
    return preload;
}

} // namespace

void StartGlDriverPreload()
{
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (display && *display && (!driver || !*driver || std::strcmp(driver, "x11") == 0))
        ThePreload().Start();
}

bool FinishGlDriverPreload()
{
    return ThePreload().Finish();
}

} // namespace host::window
