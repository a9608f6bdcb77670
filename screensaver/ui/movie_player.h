#pragma once

#include <functional>
#include <memory>
#include <string>

namespace host::canvas {
class Canvas;
}

// What the screensaver's windows need of a movie player: a view that plays
// one movie file in a rectangle of one of their windows, raises the movie's
// commands, and reports the input that reaches the view instead of the
// window around it. Players are made by the factory in
// movie_player_factory.h.
namespace saver {

// How a movie fills the rectangle it is placed in.
enum class ScaleMode
{
    kShowAll,  // whole movie, aspect kept, bars around it
    kExactFit, // stretched to the rectangle
    kNoScale,  // at its own size, centred
};

// "showall", "exactfit" and "noscale", compared exactly; false for anything
// else.
bool ParseScaleMode(const std::string& text, ScaleMode& mode);
// "showall", "exactfit" or "noscale".
const char* ScaleModeName(ScaleMode mode);

struct MovieRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const MovieRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// The window a player shows its view in.
struct MovieWindow
{
    // The X11 window the view goes into; 0 when the display is not X11.
    unsigned long x11Window = 0;
    // The canvas that draws the same window, for players that draw on it
    // rather than in a view of their own.
    host::canvas::Canvas* canvas = nullptr;
};

// Input that reached the movie's view.
struct MovieInput
{
    enum class Kind
    {
        kMotion,
        kButtonDown,
        kButtonUp,
        kWheel,
        kKeyDown,
        kKeyUp,
    };
    Kind kind = Kind::kMotion;
    // The pointer on the desktop, in global pixels.
    int x = 0;
    int y = 0;
    int button = 0; // host::window::MouseButton
    int key = 0;    // host::window::VirtualKey
};

class MoviePlayer
{
public:
    using CommandHandler = std::function<void(const std::string& command, const std::string& args)>;
    using InputHandler = std::function<void(const MovieInput& input)>;

    virtual ~MoviePlayer() = default;

    // Loads a movie file (the current one ends) with its start variables
    // ("name=value&..."); a loaded movie plays at once and loops by itself.
    // False when the file cannot be played.
    virtual bool Load(const std::string& path, const std::string& flashVars) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetScaleMode(ScaleMode mode) = 0;
    // The movie's own context menu on or off.
    virtual void SetMenu(bool enabled) = 0;
    // Hands the movie variables while it plays: how commands are answered.
    virtual void SetFlashVars(const std::string& flashVars) = 0;
    // Puts the view into a window at a rectangle in the window's pixels.
    virtual void Place(const MovieWindow& window, const MovieRect& rect) = 0;
    virtual void SetVisible(bool visible) = 0;

    // Delivers what arrived from the movie since the last call; the windows
    // call it on every pass of their loop.
    virtual void Pump() {}
    // Draws on the canvas of its window, for players that draw there; the
    // windows call it once a frame before they present.
    virtual void Render() {}
    // Silences the movie's sound (a mirror on another display plays it too).
    virtual void SetMuted(bool) {}
    // Whether the loaded movie has shown its first picture (or never will):
    // a player that needs seconds to start says so here, so that limits on
    // a movie's silence count from when it runs.
    virtual bool HasPicture() const { return true; }

    // The movie called its command function ("FSCommand").
    void OnCommand(CommandHandler handler) { m_onCommand = std::move(handler); }
    // Input reached the view.
    void OnInput(InputHandler handler) { m_onInput = std::move(handler); }

protected:
    void RaiseCommand(const std::string& command, const std::string& args)
    {
        if (m_onCommand)
            m_onCommand(command, args);
    }
    void RaiseInput(const MovieInput& input)
    {
        if (m_onInput)
            m_onInput(input);
    }

private:
    CommandHandler m_onCommand;
    InputHandler m_onInput;
};

} // namespace saver
