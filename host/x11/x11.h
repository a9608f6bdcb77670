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

// Whether a window manager runs on the default screen of an open Xlib
// connection (a `Display*`): one owns the screen's manager selection or
// names its check window on the root.
bool WindowManagerRunsOn(void* xDisplay);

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
    // Whether a window manager runs on the default screen.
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

    // A name that one window on the display holds at a time (a selection:
    // the server drops it when the window or its program goes). Claim takes
    // it for the window when no other window holds it; true when the window
    // holds it then.
    bool Claim(const std::string& name, unsigned long window);
    // Whether a window other than this one holds the name.
    bool HeldByOther(const std::string& name, unsigned long window);
    // Gives the name up when the window holds it.
    void Release(const std::string& name, unsigned long window);

    // Takes the keyboard for a window (of this program or another): every
    // key comes to this connection, to be read with NextKey, and none to any
    // window, whoever has the focus, until ReleaseKeyboard or the connection
    // closes. Nothing else on the display can take it meanwhile. False,
    // and nothing taken, while another client holds the keyboard or the
    // window is not shown.
    bool GrabKeyboard(unsigned long window);
    void ReleaseKeyboard();
    struct Key
    {
        bool down = false;
        unsigned long keysym = 0; // with the modifiers held applied
        std::string text;         // UTF-8: the character a press types, if any
        bool repeat = false;      // a press the held key repeats
    };
    // The next key taken, without waiting; false when none is queued.
    bool NextKey(Key& key);
    // Whether another top-level window lies above the window's own (its
    // window manager's frame, or itself), shown or not.
    bool Covered(unsigned long window);

private:
    explicit Display(void* display) : m_display(display) {}
    void* m_display;
};

} // namespace host::x11
