#pragma once

// What the tests of the movie host share: an X server of their own with a
// private home, windows to play in, pictures read back from the server, and
// small movies written on the spot.

#include "private_x_server.h"
#include "process_test_support.h"
#include "tools/make_sample_content/saver_movies.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace movie_test {

inline void RemoveTree(const std::string& path)
{
    if (path.size() < 6)
        return;
    const pid_t child = fork();
    if (child == 0) {
        execlp("rm", "rm", "-rf", "--", path.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A folder of the test's own under /tmp, removed at the end.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vmr4_movie_XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempFolder() { RemoveTree(m_path); }
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_path;
};

// An Xvfb of the test's own, and a private home and XDG folders, set in this
// process's environment (the programs the test starts inherit them) and put
// back at the end.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(const char* screen = "1024x768x24")
    {
        for (const char* name :
             {"DISPLAY", "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            m_saved[name] = value ? value : std::string("\x01");
        }
        m_server = std::make_unique<test::PrivateXServer>(screen);
        if (m_server->Display().empty())
            return;
        m_display = m_server->Display();
        const std::string home = m_home.Path();
        for (const char* sub : {"/run", "/config", "/cache", "/data"})
            mkdir((home + sub).c_str(), 0700);
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        m_x = XOpenDisplay(m_display.c_str());
        // Windows of the programs under test come and go while the test
        // looks at them; a look at one that went is no failure of the test.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~PrivateDisplay()
    {
        if (m_x)
            XCloseDisplay(m_x);
        m_server.reset();
        for (const auto& entry : m_saved) {
            if (entry.second == "\x01")
                unsetenv(entry.first.c_str());
            else
                setenv(entry.first.c_str(), entry.second.c_str(), 1);
        }
    }
    bool Ok() const { return m_x != nullptr; }
    ::Display* X() const { return m_x; }
    const std::string& Home() const { return m_home.Path(); }

    // A plain mapped top-level window, dark blue so that the movie's black
    // shows against it.
    Window CreateWindow(int x, int y, int width, int height)
    {
        const Window window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), x, y, unsigned(width),
                                                  unsigned(height), 0, 0, 0x202040);
        XMapWindow(m_x, window);
        XSync(m_x, False);
        return window;
    }

    struct Box
    {
        int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
        bool Empty() const { return right < left; }
    };

    // The box around the pixels of the window that the test picks.
    Box Find(Window window, const std::function<bool(int r, int g, int b)>& pick)
    {
        Box box;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_x, window, &attributes))
            return box;
        XImage* image = XGetImage(m_x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return box;
        box.left = attributes.width;
        box.top = attributes.height;
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int r = int((pixel >> 16) & 0xff), g = int((pixel >> 8) & 0xff), b = int(pixel & 0xff);
                if (!pick(r, g, b))
                    continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
        XDestroyImage(image);
        if (box.right < 0)
            box = Box();
        return box;
    }

    static bool Red(int r, int g, int b) { return r > 160 && g < 90 && b < 90; }
    // The lamp-lit windows of the sample screensaver's house at night.
    static bool LampLit(int r, int g, int b)
    {
        const unsigned char* lit = sample_movies::kSaverLampLit;
        return std::abs(r - lit[0]) <= 24 && std::abs(g - lit[1]) <= 24 && std::abs(b - lit[2]) <= 24;
    }
    // Anything of a movie on the black of a screen with none.
    static bool Lit(int r, int g, int b) { return r + g + b > 48; }

private:
    std::unique_ptr<test::PrivateXServer> m_server;
    std::string m_display;
    TempFolder m_home;
    ::Display* m_x = nullptr;
    std::map<std::string, std::string> m_saved;
};

// Waits until the check holds, looking every 50 ms; false when time ran out.
inline bool WaitUntil(const std::function<bool()>& check, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

// How many seconds the check took to hold, looking every 50 ms for up to
// `seconds`; -1 when it never did. For a failure's message: how late it held.
inline double SecondsUntil(const std::function<bool()>& check, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    if (!WaitUntil(check, seconds))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using test::Alive;
using test::Descendants;
using test::ProcessName;

} // namespace movie_test
