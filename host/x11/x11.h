#pragma once

#include <memory>
#include <string>

// Windows of other programs on an X11 display: whether one is there and
// shown, how large it is, and (for tests) making such windows.
namespace host::x11 {

// Whether $DISPLAY names a display to connect to.
bool HaveDisplay();

// Makes X errors (a window of another program that went) counted here
// again, after a library took them over: SDL's own handler asks the server
// for its display modes from inside the handler, which hangs the program.
void CountErrors();

class Display
{
public:
    // Connects to $DISPLAY; null, with the reason, when it cannot.
    static std::unique_ptr<Display> Open(std::string* error);
    ~Display();

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    enum class WindowState
    {
        kGone,     // no such window (any more)
        kUnmapped, // there, not shown
        kMapped,   // shown (its parents may still hide it)
    };
    WindowState State(unsigned long window);
    // The window's size; false when it is gone.
    bool Size(unsigned long window, int& width, int& height);
    unsigned long Root() const;
    // Whether a window manager runs on the default screen: one owns the
    // screen's manager selection or names its check window on the root.
    bool WindowManagerRunning();

    // A plain top-level window of that size, not yet mapped.
    unsigned long CreateWindow(int width, int height);
    void Map(unsigned long window);
    void Unmap(unsigned long window);
    void Destroy(unsigned long window);
    // The colour of one pixel of a mapped window, 0xRRGGBB; -1 when it
    // cannot be read.
    long Pixel(unsigned long window, int x, int y);
    // The first top-level window (or child of one) with that title; 0 for
    // none.
    unsigned long FindWindow(const std::string& title);
    // Sends everything queued to the server and waits for its answers.
    void Sync();

private:
    explicit Display(void* display) : m_display(display) {}
    void* m_display;
};

} // namespace host::x11
