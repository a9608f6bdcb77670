#pragma once

#include "host/canvas/canvas.h"
#include "host/window/event.h"
#include "screensaver/ui/movie_player.h"
#include "screensaver/ui/window_modes.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// What the windows share: drawing the few controls they have, and the
// loop that takes events and signals.
namespace saver::shell {

using host::canvas::Canvas;
using host::canvas::Color;
using host::canvas::Rect;

constexpr Color kSilver{192, 192, 192, 255};
constexpr Color kFace{240, 240, 240, 255};
constexpr Color kEdge{122, 122, 122, 255};
constexpr Color kDark{60, 60, 60, 255};
constexpr Color kFocus{0, 120, 215, 255};
constexpr Color kRed{255, 96, 96, 255};

inline Rect ToRect(const MovieRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// A log line, with the program's prefix.
void Log(const UiHooks& hooks, const std::string& line);

// Starts video, and stops it when it goes out of scope.
class Video
{
public:
    explicit Video(const UiHooks& hooks);
    ~Video();
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Text of a control at the pixels per inch of the dialog.
host::canvas::TextStyle Text(double scale, bool bold = false, Color color = host::canvas::kBlack);

void DrawButton(Canvas& canvas, const Rect& rect, const std::string& caption, bool isDefault, double scale);
void DrawCheckBox(Canvas& canvas, const Rect& rect, const std::string& caption, bool checked, bool enabled,
                  double scale);
void DrawRadio(Canvas& canvas, const Rect& rect, const std::string& caption, bool selected, double scale);
void DrawEdit(Canvas& canvas, const Rect& rect, const std::string& shown, bool focused, Color background,
              double scale);
void DrawCombo(Canvas& canvas, const Rect& rect, const std::string& text, bool enabled, double scale);

// Text broken into lines and centred in the box, across and down.
void DrawCentredText(Canvas& canvas, const std::string& utf8, const Rect& box, host::canvas::TextStyle style);

// The stars a password field shows for its text.
std::string Stars(const std::string& utf8);

// One pass of a window's loop: what happened since the last one.
struct Pass
{
    std::vector<host::window::Event> events;
    bool quitSignal = false; // SIGINT, SIGTERM, SIGHUP
    bool peerQuit = false;   // another copy asked this one to make way
    int number = 0;
};

// Takes events for up to waitMilliseconds (fewer once one came) and the
// signals; false once the hooks' pass limit is reached.
bool NextPass(const UiHooks& hooks, int waitMilliseconds, Pass& pass);

int64_t Now(const UiHooks& hooks);

} // namespace saver::shell
