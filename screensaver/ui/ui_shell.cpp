/*
 * Provides what the screensaver's windows share: the hooks to the real system, start and end of
 * the video, drawing of simple controls, and the pass that feeds an event loop. The drawing
 * functions keep no state; a window calls them again with the current values whenever it repaints.
 * Hooks can replace the clock, limit the number of passes and run code at each, so a loop can be
 * driven without a user. A loop keeps one Pass and hands it to NextPass until that returns false.
 */
#include "screensaver/ui/ui_shell.h"

#include "host/os/open_url.h"
#include "host/os/quit_signals.h"
#include "host/window/video.h"
#include "host/window/window.h"
#include "screensaver/ui/saver_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#ifndef VMR4_SAVER_PLAYER_URL
// Used unless the build defines the address itself.
#define VMR4_SAVER_PLAYER_URL "https://ruffle.rs/"
#endif

namespace saver {

std::string PlayerDownloadUrl()
{
    return VMR4_SAVER_PLAYER_URL;
}

// Sets the hooks that reach the real system and leaves the others at their defaults. Without a
// clock hook, Now uses the steady clock.
UiHooks SystemHooks(MoviePlayerFactory players)
{
    UiHooks hooks;
    hooks.players = std::move(players);
    hooks.message = [](const std::string& caption, const std::string& text) {
        host::window::ShowMessageBox(caption, text);
    };
    hooks.askYesNo = [](const std::string& caption, const std::string& text) {
        return host::canvas::AskYesNo(caption, text);
    };
    hooks.openUrl = host::os::OpenWithDesktop;
    hooks.log = &std::cerr;
    return hooks;
}

namespace shell {

void Log(const UiHooks& hooks, const std::string& line)
{
    if (hooks.log)
        *hooks.log << "screensaver: " << line << "\n";
}

// Reports failure through the log and Ok rather than by throwing, so the caller must test Ok
// before it opens a window.
Video::Video(const UiHooks& hooks)
{
    std::string error;
    m_ok = host::window::InitVideo(&error);
    // The display's client libraries are loaded behind the video and are
    // not made to be unloaded.
    if (m_ok)
        host::window::KeepLoadedLibraries();
    if (!m_ok)
        Log(hooks, "no display: " + error);
}

Video::~Video()
{
    // Balances a successful InitVideo; after a failed one there is nothing to shut down. Windows
    // must be gone by then, so declare the Video before them.
    if (m_ok)
        host::window::QuitVideo();
}

host::canvas::TextStyle Text(double scale, bool bold, Color color)
{
    host::canvas::TextStyle style;
    // 12 pixels at scale 1, rounded to the nearest: scale 1.25 gives 15, and 0.85 gives 10.
    style.pixelSize = int(12 * scale + 0.5);
    style.style = bold ? host::canvas::FontStyle::kBold : host::canvas::FontStyle::kRegular;
    style.color = color;
    return style;
}

namespace {

Rect Inset(const Rect& r, int by)
{
    // Takes the margin off both sides, so a 13 pixel box inset by 3 leaves 7.
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

void CaptionAt(Canvas& canvas, const std::string& text, int x, const Rect& row, double scale, Color color)
{
    host::canvas::TextStyle style = Text(scale, false, color);
    int width = 0, height = 0;
    // Measures a fixed sample with a tall letter and a descender instead of the caption, so
    // captions sit at the same height whatever letters they contain. x is a canvas position, and
    // the text may run to the row's right edge.
    canvas.MeasureText("Ag", style, width, height);
    canvas.DrawText(text, {x, row.y + (row.height - height) / 2, row.x + row.width - x, height}, style);
}

} // namespace

void DrawButton(Canvas& canvas, const Rect& rect, const std::string& caption, bool isDefault, double scale)
{
    canvas.FillRect(rect, {225, 225, 225, 255});
    canvas.DrawFrame(rect, isDefault ? kFocus : kEdge, isDefault ? 2 : 1);
    host::canvas::TextStyle style = Text(scale);
    style.align = host::canvas::Align::kCenter;
    int width = 0, height = 0;
    canvas.MeasureText("Ag", style, width, height);
    // The two pixels left free at each side are the width of the default button's frame.
    canvas.DrawText(caption, {rect.x + 2, rect.y + (rect.height - height) / 2, rect.width - 4, height},
                    style);
}

void DrawCheckBox(Canvas& canvas, const Rect& rect, const std::string& caption, bool checked, bool enabled,
                  double scale)
{
    // 13 pixels at scale 1; in a 20 pixel row the box then starts 3 pixels down.
    const int side = int(13 * scale + 0.5);
    const Rect box{rect.x, rect.y + (rect.height - side) / 2, side, side};
    canvas.FillRect(box, host::canvas::kWhite);
    canvas.DrawFrame(box, enabled ? kDark : kEdge);
    if (checked) {
        const Color mark = enabled ? kDark : kEdge;
        // The tick runs from the middle of the left side to a third along the bottom, then up to
        // the top right corner. Both strokes are repeated one pixel lower to make it thicker.
        const Rect inner = Inset(box, std::max(2, side / 4));
        canvas.DrawLine(inner.x, inner.y + inner.height / 2, inner.x + inner.width / 3,
                        inner.y + inner.height, mark);
        canvas.DrawLine(inner.x + inner.width / 3, inner.y + inner.height, inner.x + inner.width, inner.y,
                        mark);
        canvas.DrawLine(inner.x, inner.y + inner.height / 2 + 1, inner.x + inner.width / 3,
                        inner.y + inner.height + 1, mark);
        canvas.DrawLine(inner.x + inner.width / 3, inner.y + inner.height + 1, inner.x + inner.width,
                        inner.y + 1, mark);
    }
    CaptionAt(canvas, caption, rect.x + side + int(5 * scale), rect, scale,
              enabled ? host::canvas::kBlack : kEdge);
}

void DrawRadio(Canvas& canvas, const Rect& rect, const std::string& caption, bool selected, double scale)
{
    const int side = int(13 * scale + 0.5);
    const Rect box{rect.x, rect.y + (rect.height - side) / 2, side, side};
    // A round button, row by row: a dark ring, white inside, a dark dot
    // when selected.
    const double radius = side / 2.0;
    const double cx = box.x + radius, cy = box.y + radius;
    for (int row = 0; row < side; ++row) {
        // Measured from the pixel's centre, hence the half. At scale 1 the radius is 6.5: pixels
        // beyond it keep the background, those beyond 5.3 form the ring, and those within about
        // 2.9 the dot.
        const double dy = row + 0.5 - radius;
        for (int column = 0; column < side; ++column) {
            const double dx = column + 0.5 - radius;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance > radius)
                continue;
            Color color = host::canvas::kWhite;
            if (distance > radius - 1.2 || (selected && distance < radius * 0.45))
                color = kDark;
            // The halves cancel out, which leaves the whole pixel at box.x + column, box.y + row.
            canvas.FillRect({int(cx + dx - 0.5), int(cy + dy - 0.5), 1, 1}, color);
        }
    }
    CaptionAt(canvas, caption, rect.x + side + int(4 * scale), rect, scale, host::canvas::kBlack);
}

void DrawEdit(Canvas& canvas, const Rect& rect, const std::string& shown, bool focused, Color background,
              double scale)
{
    canvas.FillRect(rect, background);
    canvas.DrawFrame(rect, focused ? kFocus : kEdge);
    // The bar stands for the text cursor, which is thus at the end of the text whenever the field
    // has the focus.
    CaptionAt(canvas, shown + (focused ? "|" : ""), rect.x + 4, rect, scale, host::canvas::kBlack);
}

void DrawCombo(Canvas& canvas, const Rect& rect, const std::string& text, bool enabled, double scale)
{
    canvas.FillRect(rect, enabled ? host::canvas::kWhite : kFace);
    canvas.DrawFrame(rect, kEdge);
    CaptionAt(canvas, text, rect.x + 4, rect, scale, enabled ? host::canvas::kBlack : kEdge);
    // The arrow of a drop-down list.
    const int cx = rect.x + rect.width - int(10 * scale);
    // The four lines below are 8, 6, 4 and 2 pixels long and form a triangle pointing down. Its
    // size is the same at every scale; its distance from the right edge grows.
    const int cy = rect.y + rect.height / 2 - 2;
    for (int i = 0; i < 4; ++i)
        canvas.DrawLine(cx - 4 + i, cy + i, cx + 4 - i, cy + i, enabled ? kDark : kEdge);
}

void DrawCentredText(Canvas& canvas, const std::string& utf8, const Rect& box, host::canvas::TextStyle style)
{
    style.align = host::canvas::Align::kCenter;
    style.wrap = true;
    int width = 0, height = 0;
    // Measured with wrapping at the box's width, so the height covers all the lines.
    canvas.MeasureText(utf8, style, width, height, box.width);
    // Text taller than the box starts at its top instead of above it, so the beginning stays
    // visible. A 40 pixel text in a 100 pixel box starts 30 down.
    const int top = box.y + std::max(0, (box.height - height) / 2);
    canvas.DrawText(utf8, {box.x, top, box.width, box.y + box.height - top}, style);
}

std::string Stars(const std::string& utf8)
{
    // One star for each code point, not each byte, so an accented letter of two bytes shows as one
    // star.
    return std::string(CharacterCount(utf8), '*');
}

int64_t Now(const UiHooks& hooks)
{
    if (hooks.now)
        return hooks.now();
    // Counts from an arbitrary start, so just differences between two calls mean something;
    // changes to the system's time do not disturb them.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool NextPass(const UiHooks& hooks, int waitMilliseconds, Pass& pass)
{
    // Counted before the limit is tested, so passes are numbered from 1. With maxPasses 3 the
    // fourth call returns false; 0 means no limit.
    ++pass.number;
    if (hooks.maxPasses > 0 && pass.number > hooks.maxPasses)
        return false;
    // Runs before the queue is read, so events it puts there belong to this same pass.
    if (hooks.onPass)
        hooks.onPass(pass.number);
    pass.events.clear();
    host::window::Event event;
    // Waits only when the queue is empty. The wait may end with nothing to fetch, and the pass
    // then has no events, which callers must accept.
    if (!host::window::PollEvent(&event)) {
        if (host::canvas::WaitForEvents(waitMilliseconds) && host::window::PollEvent(&event))
            pass.events.push_back(event);
    } else {
        pass.events.push_back(event);
    }
    // Empties the queue, so a burst of events is handled in one pass and followed by at most one
    // redraw in a loop that draws once per pass.
    while (host::window::PollEvent(&event))
        pass.events.push_back(event);
    pass.quitSignal = host::os::QuitRequested();
    pass.peerQuit = host::os::PeerQuitRequested();
    // Cleared as soon as it is reported, so a peer's request shows up in one pass and the caller
    // must act on it there. The quit signal is not cleared here.
    if (pass.peerQuit)
        host::os::ClearPeerQuitRequest();
    return true;
}

} // namespace shell
} // namespace saver
