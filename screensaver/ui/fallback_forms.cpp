/*
 * Shows the no-player message as a black run form over the whole desktop or as a small settings
 * window, and runs the movie that reports the player's version. The two windowed forms work alike:
 * they set up Video before the canvas, then go from pass to pass, turn events into a done flag and
 * draw only when something has changed. The version check has its own loop, which feeds the
 * movie's commands and the clock to a DetectorModel until that is done. Failing to set up video or
 * a window returns 1; a normal end returns 0.
 */
#include "host/window/video.h"
#include "screensaver/ui/fallback_model.h"
#include "screensaver/ui/ui_shell.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace saver {

using namespace shell;

int RunFallbackRunForm(const ModeData& data, const UiHooks& hooks)
{
    Video video(hooks);
    if (!video.Ok())
        return 1;
    const int charset = CharsetNumber(data.items);
    const std::string message = CaptionToUtf8(ItemText(data.items, item::kNoPlayerMessage), charset);

    // One window over the whole desktop, however many displays it has.
    std::vector<Rect> displays;
    // Displays given by the hooks take the place of the real ones, which are asked for only when
    // the hooks list none.
    for (const UiHooks::Display& d : hooks.displays)
        displays.push_back({d.x, d.y, d.width, d.height});
    if (displays.empty())
        displays = host::canvas::Displays();
    if (displays.empty())
        return 1;
    // Grows the first display's rectangle until it covers them all. With 1920x1080 at 0,0 and
    // 1280x1024 at -1280,0 the result is 3200x1080 at -1280,0.
    Rect desktop = displays[0];
    for (const Rect& d : displays) {
        // Both far edges are worked out before x and y move: afterwards the old width and height
        // would be added to the new corner and give a wrong edge.
        const int right = std::max(desktop.x + desktop.width, d.x + d.width);
        const int bottom = std::max(desktop.y + desktop.height, d.y + d.height);
        desktop.x = std::min(desktop.x, d.x);
        desktop.y = std::min(desktop.y, d.y);
        desktop.width = right - desktop.x;
        desktop.height = bottom - desktop.y;
    }
    Canvas::Options options;
    options.title = CaptionToUtf8(ItemText(data.items, item::kTitle), charset);
    options.x = desktop.x;
    options.y = desktop.y;
    options.width = desktop.width;
    options.height = desktop.height;
    options.borderless = true;
    options.topmost = true;
    options.skipTaskbar = true;
    std::string error;
    std::unique_ptr<Canvas> canvas = Canvas::Create(options, &error);
    if (!canvas) {
        Log(hooks, "cannot open a window: " + error);
        return 1;
    }
    // The pointer's place on the desktop as the form opens; motion is measured from here, not from
    // the previous event, so slow movement adds up.
    int startX = 0, startY = 0;
    host::canvas::GlobalPointer(startX, startY);
    host::window::ShowCursor(false);
    canvas->Raise();
    canvas->GrabKeyboard(true);

    // The panel starts centred on the primary display and jumps from there.
    MovieRect panel{displays[0].x - desktop.x + (displays[0].width - kFallbackPanelWidth) / 2,
                    displays[0].y - desktop.y + (displays[0].height - kFallbackPanelHeight) / 2,
                    kFallbackPanelWidth, kFallbackPanelHeight};
    // The clock seeds the jumps, so the panel's path differs from run to run.
    JumpingPanel jumping(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    int64_t lastJump = Now(hooks);
    const std::string url = PlayerDownloadUrl();
    bool dirty = true;
    bool done = false;
    Pass pass;
    while (!done && NextPass(hooks, 100, pass)) {
        if (pass.quitSignal || pass.peerQuit)
            break;
        for (const host::window::Event& event : pass.events) {
            switch (event.kind) {
            case host::window::EventKind::KeyDown:
            case host::window::EventKind::KeyUp:
                done = true;
                break;
            case host::window::EventKind::ButtonDown:
                // The earlier value of done is kept: a later event of the same pass must not undo
                // an ending that a key or button already caused.
                done = done || FallbackButtonEnds(event.button);
                break;
            case host::window::EventKind::Motion:
                // Events count from the window's corner, the start from the desktop's origin, so
                // the corner is added first. With the desktop at x = -1280, an event at 1300 is
                // desktop position 20.
                done = done || FallbackMotionEnds(startX, startY, desktop.x + event.x, desktop.y + event.y);
                break;
            default:
                break;
            }
        }
        const int64_t now = Now(hooks);
        if (now - lastJump >= kFallbackJumpMilliseconds) {
            // The panel's place counts from the canvas's corner, as its first place does, so it
            // can be drawn without adding the desktop's offset.
            panel = jumping.Jump(canvas->Width(), canvas->Height());
            lastJump = now;
            dirty = true;
        }
        if (canvas->TakeExposed())
            dirty = true;
        if (done || !dirty)
            continue;
        canvas->Clear(host::canvas::kBlack);
        const Rect box = ToRect(panel);
        host::canvas::TextStyle style = Text(1.0, true, host::canvas::kWhite);
        // In the panel of 313x97 the message gets the rows from 4 to 73 and the address those from
        // 75 to 93, so the two do not overlap.
        DrawCentredText(*canvas, message, {box.x + 4, box.y + 4, box.width - 8, box.height - 28}, style);
        style.align = host::canvas::Align::kCenter;
        canvas->DrawText(url, {box.x + 4, box.y + box.height - 22, box.width - 8, 18}, style);
        canvas->Present();
        dirty = false;
    }
    // The loop has no return inside it, so each way of leaving it comes through here and gives
    // back the keyboard and the cursor.
    canvas->GrabKeyboard(false);
    host::window::ShowCursor(true);
    return 0;
}

int RunFallbackSettings(const ModeData& data, const UiHooks& hooks)
{
    Video video(hooks);
    if (!video.Ok())
        return 1;
    const int charset = CharsetNumber(data.items);
    const std::string message = CaptionToUtf8(ItemText(data.items, item::kNoPlayerMessage), charset);
    Canvas::Options options;
    options.title = CaptionToUtf8(ItemText(data.items, item::kTitle), charset);
    options.width = 360;
    options.height = 170;
    std::string error;
    std::unique_ptr<Canvas> canvas = Canvas::Create(options, &error);
    if (!canvas) {
        Log(hooks, "cannot open a window: " + error);
        return 1;
    }
    // Places inside the 360x170 window: the message ends at 88, the link starts at 92, and the
    // button ends at 348 and 158, 12 pixels from the right and bottom edges.
    const Rect text{12, 12, 336, 76};
    const Rect link{12, 92, 336, 20};
    const Rect close{258, 130, 90, 28};
    const std::string closeCaption = CaptionToUtf8(ItemText(data.items, item::kCloseCaption), charset);
    const std::string url = PlayerDownloadUrl();
    bool dirty = true;
    bool done = false;
    Pass pass;
    while (!done && NextPass(hooks, 50, pass)) {
        if (pass.quitSignal || pass.peerQuit)
            break;
        for (const host::window::Event& event : pass.events) {
            // An event with window id 0 names no window and is let through; one that names another
            // window is ignored.
            if (event.windowId && event.windowId != canvas->Id())
                continue;
            if (event.kind == host::window::EventKind::CloseRequest)
                done = true;
            // Just the press of these two keys closes the window. Other keys leave it open, unlike
            // in the run form, where any key ends it.
            if (event.kind == host::window::EventKind::KeyDown &&
                (event.virtualKey == 0x0D || event.virtualKey == 0x1B))
                done = true;
            if (event.kind == host::window::EventKind::ButtonDown && close.Contains(event.x, event.y))
                done = true;
        }
        if (canvas->TakeExposed())
            dirty = true;
        if (done || !dirty)
            continue;
        canvas->Clear(host::canvas::kWhite);
        host::canvas::TextStyle style = Text(1.0, false);
        DrawCentredText(*canvas, message, text, style);
        style.align = host::canvas::Align::kCenter;
        style.color = kFocus;
        canvas->DrawText(url, link, style);
        DrawButton(*canvas, close, closeCaption, true, 1.0);
        canvas->Present();
        dirty = false;
    }
    return 0;
}

// Plays the detector movie hidden and waits for its version report. The command callback and the
// clock both end the same model, and the user is asked about the download page only if the model
// finds the version too old.
int RunDetector(const ModeData& data, const UiHooks& hooks)
{
    const std::string question = ItemText(data.items, item::kDetectorMessage);
    const std::string requiredText = ItemText(data.items, item::kRequiredVersion);
    // The prefix gives the item the shape of a movie's report, so one parser reads both: "9,0,28"
    // becomes "WIN 9,0,28" and gives 9. An empty item requires 0, and no installed version is
    // below that.
    const int required = requiredText.empty() ? 0 : ReportedMajorVersion("WIN " + requiredText);
    DetectorModel model(required);
    std::unique_ptr<MoviePlayer> player = hooks.players ? hooks.players() : nullptr;
    if (player) {
        // The callback holds a reference to the model, which is declared before the player and
        // therefore outlives it.
        player->OnCommand(
            [&model](const std::string& command, const std::string&) { model.Command(command); });
        player->SetVisible(false);
        if (!player->Load(data.moviePath, ""))
            Log(hooks, "cannot play " + data.moviePath);
        player->Play();
    }
    // The movie's silence counts from its first picture: a player may take
    // seconds to start.
    bool started = false;
    Pass pass;
    while (!model.Done()) {
        // Passes are counted here because this loop does not use NextPass. Stopping at maxPasses
        // leaves the model undone, and then no question is asked.
        ++pass.number;
        if (hooks.maxPasses > 0 && pass.number > hooks.maxPasses)
            break;
        if (hooks.onPass)
            hooks.onPass(pass.number);
        if (player)
            player->Pump();
        // Without a player there is no picture to wait for: the wait starts at once and ends,
        // after the fail-safe time, as version 0.
        if (!started && (!player || player->HasPicture())) {
            model.Start(Now(hooks));
            started = true;
        }
        if (started && model.Tick(Now(hooks)))
            break;
        // A clock given by the hooks does not depend on real time passing, so the loop sleeps only
        // with the real clock.
        if (!hooks.now)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (player)
        player->Stop();
    if (model.TooOld()) {
        const int charset = CharsetNumber(data.items);
        if (hooks.askYesNo && hooks.askYesNo("", CaptionToUtf8(question, charset)) && hooks.openUrl)
            hooks.openUrl(PlayerDownloadUrl());
    }
    return 0;
}

} // namespace saver
