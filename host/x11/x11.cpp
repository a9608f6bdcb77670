/*
 * Wraps an Xlib connection to look at, create and search for windows, to hold names as selections
 * and to read a grabbed keyboard. Windows may belong to other programs and go at any moment, so an
 * X error only raises a process-wide counter; calls that need to know about a failure compare it
 * before and after their request. That works because those requests wait for the server's reply,
 * by which time the error has been handled. Requests without a reply are followed by a sync or a
 * flush, as Xlib would otherwise keep them in its buffer.
 */
#include "host/x11/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace host::x11 {
namespace {

// Windows of other programs may vanish between two calls; the errors that
// brings are counted here instead of ending the program (Xlib's default).
std::atomic<int> g_errors{0};

// Xlib ignores the value returned; returning at all is what lets the program go on. An error
// handler must not send requests to the display, so this one does nothing but count.
int OnError(::Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

::Display* X(void* display)
{
    return static_cast<::Display*>(display);
}

} // namespace

bool HaveDisplay()
{
    // A variable that is set but empty counts as no display.
    const char* name = std::getenv("DISPLAY");
    return name && name[0];
}

void CountErrors()
{
    XSetErrorHandler(&OnError);
}

std::unique_ptr<Display> Display::Open(std::string* error)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (error)
            *error = HaveDisplay() ? "cannot connect to the X display" : "DISPLAY is not set";
        return nullptr;
    }
    // Xlib keeps one handler for the whole process, not one per connection, so this also replaces
    // a handler that a library set earlier.
    XSetErrorHandler(&OnError);
    return std::unique_ptr<Display>(new Display(display));
}

Display::~Display()
{
    // With the connection the server also drops what was made through it: its windows, the names
    // those held and a keyboard grab.
    XCloseDisplay(X(m_display));
}

Display::WindowState Display::State(unsigned long window)
{
    // The counter is never reset, only compared, so errors from earlier calls do not matter here.
    const int before = g_errors;
    XWindowAttributes attributes;
    const Status got = XGetWindowAttributes(X(m_display), window, &attributes);
    if (!got || g_errors != before)
        return WindowState::kGone;
    // A mapped window with an unmapped ancestor is reported by X as unviewable, which counts as
    // mapped here.
    return attributes.map_state == IsUnmapped ? WindowState::kUnmapped : WindowState::kMapped;
}

// On false, width and height keep the values they had.
bool Display::Size(unsigned long window, int& width, int& height)
{
    const int before = g_errors;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X(m_display), window, &attributes) || g_errors != before)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

unsigned long Display::Root() const
{
    return DefaultRootWindow(X(m_display));
}

bool WindowManagerRunsOn(void* xDisplay)
{
    ::Display* display = static_cast<::Display*>(xDisplay);
    // The selection is named after the screen number: screen 0 gives WM_S0.
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
    if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None)
        return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The call succeeds even when the root has no such property, and then reports no type; so the
    // type and the count are checked too. The length of 1 is in 32-bit units, enough for one
    // window id.
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &left, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return named;
}

bool Display::WindowManagerRunning()
{
    return WindowManagerRunsOn(m_display);
}

unsigned long Display::CreateWindow(int width, int height)
{
    ::Display* display = X(m_display);
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, Root(), 0, 0, unsigned(width), unsigned(height), 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    // Once this returns the server has made the window, so its id can be used from another
    // connection.
    XSync(display, False);
    return window;
}

void Display::Map(unsigned long window)
{
    XMapWindow(X(m_display), window);
    XSync(X(m_display), False);
}

void Display::Unmap(unsigned long window)
{
    XUnmapWindow(X(m_display), window);
    XSync(X(m_display), False);
}

void Display::Destroy(unsigned long window)
{
    XDestroyWindow(X(m_display), window);
    XSync(X(m_display), False);
}

long Display::Pixel(unsigned long window, int x, int y)
{
    const int before = g_errors;
    XImage* image = XGetImage(X(m_display), window, x, y, 1, 1, AllPlanes, ZPixmap);
    // The read fails when the window is gone or not viewable, or when the point lies outside it.
    if (!image || g_errors != before) {
        if (image)
            XDestroyImage(image);
        return -1;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Keeps the low 24 bits: 0xFF102030 becomes 0x102030. The result is thus never negative and
    // cannot be mistaken for the -1 of a failed read.
    return long(pixel & 0xFFFFFF);
}

namespace {

// Searches depth first, testing a window's own title before its children, and returns the first
// exact match or 0. A window that vanishes during the search merely fails its calls, and the
// search goes on with its siblings.
unsigned long Search(::Display* display, Window window, const std::string& title, int depth)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool found = title == name;
        XFree(name);
        if (found)
            return window;
    }
    // The root is depth 0, so titles are compared down to depth 4, but the children of a window at
    // depth 4 are not visited.
    if (depth > 3)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Search(display, children[i], title, depth + 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

unsigned long Display::FindWindow(const std::string& title)
{
    return Search(X(m_display), Root(), title, 0);
}

void Display::Sync()
{
    XSync(X(m_display), False);
}

bool Display::Claim(const std::string& name, unsigned long window)
{
    const Atom selection = XInternAtom(X(m_display), name.c_str(), False);
    const ::Window owner = XGetSelectionOwner(X(m_display), selection);
    // Claiming a name again for the window that holds it changes nothing and succeeds.
    if (owner == window)
        return true;
    if (owner != None)
        return false;
    XSetSelectionOwner(X(m_display), selection, window, CurrentTime);
    // Two that claim at once both find it free; the later one holds it, and
    // the other learns so here or at its next look.
    return XGetSelectionOwner(X(m_display), selection) == window;
}

bool Display::HeldByOther(const std::string& name, unsigned long window)
{
    const Atom selection = XInternAtom(X(m_display), name.c_str(), False);
    const ::Window owner = XGetSelectionOwner(X(m_display), selection);
    return owner != None && owner != window;
}

void Display::Release(const std::string& name, unsigned long window)
{
    const Atom selection = XInternAtom(X(m_display), name.c_str(), False);
    // Without this test the call would take the name away from another window that holds it.
    if (XGetSelectionOwner(X(m_display), selection) == window) {
        XSetSelectionOwner(X(m_display), selection, None, CurrentTime);
        XFlush(X(m_display));
    }
}

bool Display::GrabKeyboard(unsigned long window)
{
    // Not the window's own program's grab: a toolkit drops that one
    // whenever its window loses the focus. Owner events off: the keys come
    // here as the grabbed window's, whatever window they were meant for.
    const int status = XGrabKeyboard(X(m_display), window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(X(m_display));
    return status == GrabSuccess;
}

void Display::ReleaseKeyboard()
{
    XUngrabKeyboard(X(m_display), CurrentTime);
    // The ungrab has no reply to wait for; left in the buffer, it would keep the keyboard taken
    // until some later request.
    XFlush(X(m_display));
}

namespace {

// Appends one code point as one to four bytes: 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC. Values
// from 0x110000 up append nothing.
void AppendUtf8(std::string& text, unsigned long c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

} // namespace

bool Display::NextKey(Key& key)
{
    XEvent event;
    // Takes only key events and does not wait; events of other kinds stay queued.
    if (XCheckMaskEvent(X(m_display), KeyPressMask | KeyReleaseMask, &event)) {
        // A held key repeats as a release and a press at the same moment:
        // the pair is one repeated press.
        bool repeat = false;
        // XPeekEvent blocks on an empty queue, so it is called only when another event is known to
        // be there.
        if (event.type == KeyRelease && XEventsQueued(X(m_display), QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(X(m_display), &next);
            if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                next.xkey.time == event.xkey.time) {
                // Replaces the release with the press that follows it, so the pair is reported
                // once, as down and repeated.
                XNextEvent(X(m_display), &event);
                repeat = true;
            }
        }
        char bytes[8];
        KeySym symbol = NoSymbol;
        // Called for the keysym with the modifiers applied. The bytes it writes are not used; the
        // text is built as UTF-8 from the keysym below.
        XLookupString(&event.xkey, bytes, sizeof bytes, &symbol, nullptr);
        // Clears what the caller's key held before, as the text below is appended.
        key = Key();
        key.down = event.type == KeyPress;
        key.keysym = symbol;
        key.repeat = repeat;
        // Keysyms of the printable Latin-1 characters are their code
        // points; those of other characters carry theirs under 0x01000000.
        if (key.down && ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF)))
            AppendUtf8(key.text, symbol);
        else if (key.down && (symbol & 0xFF000000) == 0x01000000 && (symbol & 0xFFFFFF) >= 0xA0)
            AppendUtf8(key.text, symbol & 0xFFFFFF);
        return true;
    }
    return false;
}

bool Display::Covered(unsigned long window)
{
    ::Window root = 0, parent = 0, top = window;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // Climbs to the ancestor directly below the root, because a window manager may have put the
    // window inside a frame, and only children of the root are stacked against each other here. A
    // window that goes meanwhile counts as not covered.
    for (;;) {
        if (!XQueryTree(X(m_display), top, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        top = parent;
    }
    if (!XQueryTree(X(m_display), root, &root, &parent, &children, &count))
        return false;
    // XQueryTree lists children from bottom to top, so the last one is the topmost: with children
    // A, B, C, only C is not covered.
    const bool covered = count > 0 && children[count - 1] != top;
    if (children)
        XFree(children);
    return covered;
}

} // namespace host::x11
