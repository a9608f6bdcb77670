#include "host/os/quit_signals.h"
#include "host/x11/x11.h"
#include "screensaver/ui/movie_commands.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/ui_shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace saver {

using namespace shell;

namespace {

// How often the window is checked once the movie plays.
constexpr int kCheckMilliseconds = 10;

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

int RunEmbedded(const ModeData& data, const UiHooks& hooks, bool root)
{
    std::string error;
    std::unique_ptr<host::x11::Display> display = host::x11::Display::Open(&error);
    if (!display) {
        Log(hooks, "cannot show the movie in another window: " + error);
        return 1;
    }
    // "-root" without a window of the locker's plays on the desktop itself.
    const unsigned long window = data.window ? data.window : display->Root();
    // The desktop may hand the window over before it shows it.
    Pass waiting;
    for (;;) {
        const host::x11::Display::WindowState state = display->State(window);
        if (state == host::x11::Display::WindowState::kGone) {
            Log(hooks, "the window to play in is gone");
            return 0;
        }
        if (state == host::x11::Display::WindowState::kMapped)
            break;
        if (host::os::QuitRequested())
            return 0;
        ++waiting.number;
        if (hooks.maxPasses > 0 && waiting.number > hooks.maxPasses)
            return 0;
        if (hooks.onPass)
            hooks.onPass(-waiting.number);
        std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMilliseconds));
    }

    // Setting up the drawing takes seconds on a busy machine, and the desktop
    // may end us meanwhile: its quit signal comes first, then its window
    // goes, and the drawing library, caught setting up on a window that has
    // gone, brings the program down. Until the canvas is up a quit signal
    // ends the program at once: nothing is drawn or kept yet, and the movie
    // host ends with us.
    host::os::SetQuitSignalListener([] { _exit(0); });
    Video video(hooks);
    const bool windowThere = display->State(window) == host::x11::Display::WindowState::kMapped;
    std::unique_ptr<Canvas> canvas;
    if (video.Ok() && windowThere && !host::os::QuitRequested())
        canvas = Canvas::CreateForForeign(window, &error);
    host::os::SetQuitSignalListener(nullptr);
    if (host::os::QuitRequested())
        return 0;
    if (!video.Ok())
        return 1;
    if (!windowThere) {
        Log(hooks, "the window to play in is gone");
        return 0;
    }
    if (!canvas) {
        Log(hooks, "cannot draw in window " + std::to_string(window) + ": " + error);
        return 1;
    }
    // The window is another program's and may go at any moment; the errors
    // that brings are ours to count, never SDL's to handle.
    host::x11::CountErrors();

    const SaverValues values = StoreValues(data.store, data.folderName);
    RunSettings settings = LoadRunSettings(data.items, values);
    if (!root) {
        // The preview's own scale mode: the block's, where "noscale" shows
        // all of the movie in the small window instead.
        settings.scaleMode = ScaleMode::kShowAll;
        const std::string& blockScale = ItemText(data.items, item::kScaleMode);
        if (blockScale == "exactfit")
            settings.scaleMode = ScaleMode::kExactFit;
    }
    // The desktop's own locker owns input and the password around this
    // window: nothing here quits on input.
    RunInput input(RunInput::Config{});
    input.SetMouseQuit(false);
    input.SetKeybQuit(false);

    int width = 0, height = 0;
    display->Size(window, width, height);
    std::unique_ptr<MoviePlayer> player = hooks.players ? hooks.players() : nullptr;
    std::unique_ptr<RunCommands> commands;
    bool quit = false;
    if (player) {
        if (root) {
            commands = std::make_unique<RunCommands>(
                *player, settings, input, values, data.moviePath,
                RunCommands::Hooks{hooks.openUrl, FileExists, nullptr,
                                   [&hooks](const std::string& line) { Log(hooks, line); }});
            player->OnCommand([&](const std::string& command, const std::string& args) {
                if (commands->Handle(command, args) == RunCommands::Result::kQuit)
                    quit = true;
            });
        }
        player->Place({window, canvas.get()}, {0, 0, width, height});
        player->SetScaleMode(settings.scaleMode);
        player->SetMenu(false);
        if (!player->Load(data.moviePath, StartVariables(values)))
            Log(hooks, "cannot play " + data.moviePath);
    }

    bool dirty = true;
    int64_t lastDraw = 0;
    Pass pass;
    while (!quit && NextPass(hooks, kCheckMilliseconds, pass)) {
        // The preview answers no other copy, nor does a movie in a window
        // the locker handed over (nobody asks it); the movie on the root
        // window makes way as the run form does (the locker owns the
        // password).
        if (pass.quitSignal || (root && pass.peerQuit))
            break;
        if (display->State(window) != host::x11::Display::WindowState::kMapped)
            break;
        int newWidth = 0, newHeight = 0;
        if (display->Size(window, newWidth, newHeight) && (newWidth != width || newHeight != height)) {
            width = newWidth;
            height = newHeight;
            if (player)
                player->Place({window, canvas.get()}, {0, 0, width, height});
            dirty = true;
        }
        if (player) {
            player->Pump();
            if (settings.loopMovie && !player->IsPlaying())
                player->Play();
        }
        // Other programs may draw over a window that is not ours; it is
        // painted again now and then, not on every pass.
        const int64_t now = Now(hooks);
        if (canvas->TakeExposed())
            dirty = true;
        if (dirty || now - lastDraw >= 500) {
            canvas->Clear(host::canvas::kBlack);
            if (player)
                player->Render();
            canvas->Present();
            lastDraw = now;
            dirty = false;
        }
    }
    if (player)
        player->Stop();
    return 0;
}

} // namespace saver
