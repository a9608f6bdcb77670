#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Windows that are drawn with plain 2D calls: filled rectangles, frames,
// text in one typeface and pictures. Made for small tools and dialogs that
// need no OpenGL: every window has a renderer of its own on SDL's software
// back end, and its text is set in DejaVu Sans. Video must be started with
// host::window::InitVideo first.
namespace host::canvas {

struct Color
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const Rect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// A decoded picture: 8-bit RGBA rows, top row first.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool Empty() const { return width <= 0 || height <= 0; }
};

// Decode a BMP or a JPEG held in memory; false, with the reason, for bytes
// that are not a picture of that kind.
bool DecodeBmp(const std::string& bytes, Picture& picture, std::string* error);
bool DecodeJpeg(const std::string& bytes, Picture& picture, std::string* error);

enum class FontStyle
{
    kRegular,
    kBold,
};

enum class Align
{
    kLeft,
    kCenter,
};

struct TextStyle
{
    int pixelSize = 13;
    FontStyle style = FontStyle::kRegular;
    Color color = kBlack;
    Align align = Align::kLeft;
    // Break lines to stay inside the box's width.
    bool wrap = false;
};

// The displays of the desktop in the system's order, the primary one first;
// positions in global desktop pixels. Empty without video.
std::vector<Rect> Displays();
// The display's pixels per inch across; 0 when the system does not say.
double DisplayDpi(int display);
// The display's current mode.
struct Mode
{
    int width = 0;
    int height = 0;
    int refreshRate = 0; // 0: unknown
};
bool CurrentMode(int display, Mode& mode);

// The pointer's position on the desktop, in global pixels.
void GlobalPointer(int& x, int& y);

// Waits up to timeoutMilliseconds until an event is pending (it stays
// queued for host::window::PollEvent); false when none came. A signal may
// end the wait early.
bool WaitForEvents(int timeoutMilliseconds);

// A modal question with Yes and No; true for Yes. False when no box can be
// shown.
bool AskYesNo(const std::string& caption, const std::string& text);

class Canvas
{
public:
    struct Options
    {
        std::string title;
        // Position on the desktop; a negative x centres the window on the
        // primary display.
        int x = -1;
        int y = -1;
        int width = 1;
        int height = 1;
        bool borderless = false;
        bool topmost = false;
        // Not in the task bar (and, on X11, a utility window).
        bool skipTaskbar = false;
        // Made hidden; Show() maps it.
        bool hidden = false;
    };

    static std::unique_ptr<Canvas> Create(const Options& options, std::string* error);
    // Draws into a window that another program made (an X11 window id);
    // the window is not destroyed with the canvas.
    static std::unique_ptr<Canvas> CreateForForeign(unsigned long nativeWindow, std::string* error);
    ~Canvas();

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The identity of the window in host::window events.
    uint32_t Id() const;
    // The X11 window; 0 on other displays.
    unsigned long NativeWindow() const;
    // The drawable size in pixels.
    int Width() const;
    int Height() const;
    // The window's position on the desktop.
    void Position(int& x, int& y) const;

    void SetTitle(const std::string& title);
    void Show();
    void Hide();
    void Raise();
    void Move(int x, int y);
    void Resize(int width, int height);
    // Keeps every key press for this window, so that no combination reaches
    // the desktop while it shows.
    void GrabKeyboard(bool grab);
    // Switches the window to exclusive full screen in the given mode on the
    // display it is on; false when the system refuses. Leaving() restores
    // the desktop's own mode.
    bool EnterFullScreenMode(const Mode& mode);
    void LeaveFullScreenMode();

    void Clear(Color color);
    void FillRect(const Rect& rect, Color color);
    void DrawFrame(const Rect& rect, Color color, int thickness = 1);
    void DrawLine(int x1, int y1, int x2, int y2, Color color);
    // Text in UTF-8 inside a box: one line unless the style wraps; clipped
    // to the box.
    void DrawText(const std::string& utf8, const Rect& box, const TextStyle& style);
    // Width and height of one line of text; of the lines it breaks into
    // when the style wraps and a width is given.
    void MeasureText(const std::string& utf8, const TextStyle& style, int& width, int& height,
                     int wrapWidth = 0);
    // The picture scaled into the rectangle.
    void DrawPicture(const Picture& picture, const Rect& rect);
    void Present();
    // Whether the system lost what was presented (the window was shown,
    // uncovered or resized) since the last call: it needs drawing again.
    bool TakeExposed();

    // The pixels last drawn, as 0xAARRGGBB, row by row; false outside the
    // canvas.
    bool ReadPixels(const Rect& rect, std::vector<uint32_t>& argb);

private:
    struct Impl;
    explicit Canvas(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::canvas
