// The screensaver program: plays the movies appended to its own file.
#include "host/canvas/canvas.h"
#include "host/os/instance_records.h"
#include "host/os/quit_signals.h"
#include "host/window/video.h"
#include "host/x11/x11.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_main.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/ui/movie_player_factory.h"
#include "screensaver/ui/window_modes.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The name under which running copies record themselves.
constexpr const char* kInstanceName = "BrimletScreensaver";
// How long a newcomer waits for the copies it asked to end.
constexpr int kMakeWayMilliseconds = 2000;

bool HaveDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

saver::ModeData ModeFor(const saver::WindowRequest& request)
{
    saver::ModeData data;
    data.items.assign(1, std::string());
    for (int number = 1; number <= saver::kSettingsItemCount; ++number)
        data.items.push_back(request.block->Item(number));
    data.store = request.store;
    data.folderName = request.folderName;
    data.moviePath = request.moviePath;
    data.picture = request.picture;
    data.pictureIsBmp = request.pictureIsBmp;
    data.hasPicture = request.hasPicture;
    data.window = request.window;
    return data;
}

// "-root" plays in the window the desktop's locker hands over. Without one
// it draws on the root window only where no window manager owns it; under a
// window manager a child of the root would be framed as an ordinary window,
// so the movie covers the screen as the run form does.
bool PlaysOnRootWindow(const saver::WindowRequest& request)
{
    if (!request.root || request.window)
        return request.root;
    std::string error;
    const std::unique_ptr<host::x11::Display> display = host::x11::Display::Open(&error);
    return !display || !display->WindowManagerRunning();
}

int ShowWindow(saver::WindowRequest request, const saver::SaverHost& host)
{
    if (request.which == saver::Switch::kRun && host::x11::HaveDisplay())
        request.root = PlaysOnRootWindow(request);
    // The real player is looked for only when the store left it open:
    // looking starts a movie host.
    const std::string& playerOverride = request.playerOverride;
    const bool lookForPlayer = playerOverride != "present" && playerOverride != "absent";
    const saver::PlayerBackend backend =
        saver::ChooseBackend(playerOverride, lookForPlayer && saver::RealPlayerAvailable());
    const saver::UiHooks hooks = saver::SystemHooks(saver::FactoryFor(backend));
    const saver::ModeData data = ModeFor(request);
    const bool embedded = request.which == saver::Switch::kPreview || request.root;
    if (embedded && !host::x11::HaveDisplay()) {
        *host.err << "playing inside another window needs an X11 display; DISPLAY is not set\n";
        return 1;
    }
    if (!embedded && !HaveDisplay()) {
        *host.err << "no display to show the screensaver on\n";
        return 1;
    }

    // Every copy that answers a request to make way records itself; the
    // preview, the detector and a copy in a window another program handed
    // over answer none, so nobody waits for them. That program ends its own
    // copies; one ended by a newcomer it would start again.
    host::os::InstanceRecord record;
    const bool handedWindow = request.root && request.window != 0;
    const bool answers = request.which != saver::Switch::kPreview &&
                         request.which != saver::Switch::kDetector && !handedWindow;
    if (answers) {
        host::os::InstallPeerQuitSignal();
        record.Add(kInstanceName);
    }
    host::os::InstallQuitSignals();

    switch (request.which) {
    case saver::Switch::kRun:
        if (request.root)
            return saver::RunEmbedded(data, hooks, true);
        return request.playerPresent ? saver::RunRunForm(data, hooks)
                                     : saver::RunFallbackRunForm(data, hooks);
    case saver::Switch::kSettings:
        return request.playerPresent ? saver::RunSettingsDialog(data, hooks)
                                     : saver::RunFallbackSettings(data, hooks);
    case saver::Switch::kPassword:
        return saver::RunPasswordDialog(data, hooks);
    case saver::Switch::kPreview:
        return saver::RunEmbedded(data, hooks, false);
    case saver::Switch::kDetector:
        return saver::RunDetector(data, hooks);
    default:
        return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    saver::SaverHost host = saver::ProcessHost(std::cout, std::cerr);
    host.screenSize = [](int& width, int& height) {
        // Only the run mode asks, and only when it may pick a movie by the
        // screen's shape; without a display the main movie plays, and no
        // time goes into looking for one.
        if (!HaveDisplay())
            return;
        std::string error;
        if (!host::window::InitVideo(&error))
            return;
        const host::window::Size size = host::window::DesktopSize();
        width = size.width;
        height = size.height;
        host::window::QuitVideo();
    };
    host.playerAvailable = saver::RealPlayerAvailable;
    host.showWindow = [&host](const saver::WindowRequest& request) { return ShowWindow(request, host); };
    if (HaveDisplay())
        host.askYesNo = [](const std::string& caption, const std::string& text) {
            std::string error;
            if (!host::window::InitVideo(&error))
                return false;
            const bool yes = host::canvas::AskYesNo(caption, text);
            host::window::QuitVideo();
            return yes;
        };

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A copy already running makes way for this one, unless this one only
    // tells how it is used or plays in a window another program runs it in.
    if (saver::AsksRunningCopiesToMakeWay(arguments, host.environment))
        host::os::AskRecordedInstancesToQuit(kInstanceName, kMakeWayMilliseconds);
    const int code = saver::ScreensaverMain(arguments, host);
    std::cout.flush();
    return code;
}
