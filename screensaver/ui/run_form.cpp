#include "host/os/quit_signals.h"
#include "host/window/keys.h"
#include "host/window/video.h"
#include "screensaver/ui/movie_commands.h"
#include "screensaver/ui/password_model.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/ui_shell.h"

#include <sys/stat.h>

namespace saver {

using namespace shell;

namespace {

// At most one primary and four more displays are covered.
constexpr std::size_t kMaxDisplays = 5;
// How often the movie is checked when nothing else happens.
constexpr int kTickMilliseconds = 100;

struct Screen
{
    Rect area; // global pixels
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<MoviePlayer> player;
};

std::vector<Rect> DisplaysToCover(const UiHooks& hooks)
{
    std::vector<Rect> displays;
    for (const UiHooks::Display& d : hooks.displays)
        displays.push_back({d.x, d.y, d.width, d.height});
    if (displays.empty())
        displays = host::canvas::Displays();
    if (displays.size() > kMaxDisplays)
        displays.resize(kMaxDisplays);
    return displays;
}

void DrawPanel(Canvas& canvas, const RunSettings& settings, const RunInput& input, int originX, int originY)
{
    const MovieRect global = input.PanelRect();
    const Rect panel{global.x - originX, global.y - originY, global.width, global.height};
    canvas.FillRect(panel, host::canvas::kWhite);
    canvas.DrawFrame(panel, kEdge);
    host::canvas::TextStyle prompt = Text(0.85);
    canvas.DrawText(settings.passwordPrompt, {panel.x + 8, panel.y + 6, panel.width - 16, 16}, prompt);
    DrawEdit(canvas, {panel.x + 8, panel.y + 26, panel.width - 16, 22}, Stars(input.Entry()), true,
             input.EntryRed() ? kRed : host::canvas::kWhite, 1.0);
    // The two keys that answer the panel, drawn as key caps.
    const Rect enter{panel.x + 20, panel.y + 56, 54, 26};
    const Rect escape{panel.x + panel.width - 20 - 54, panel.y + 56, 54, 26};
    host::canvas::TextStyle cap = Text(0.9);
    cap.align = host::canvas::Align::kCenter;
    for (const auto& key : {std::make_pair(enter, "Enter"), std::make_pair(escape, "Esc")}) {
        canvas.FillRect(key.first, kFace);
        canvas.DrawFrame(key.first, kDark);
        canvas.DrawText(key.second, {key.first.x, key.first.y + 6, key.first.width, 16}, cap);
    }
    canvas.DrawText(settings.enterCaption, {enter.x - 12, enter.y + 30, enter.width + 24, 16}, cap);
    canvas.DrawText(settings.escapeCaption, {escape.x - 12, escape.y + 30, escape.width + 24, 16}, cap);
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

int RunRunForm(const ModeData& data, const UiHooks& hooks)
{
    Video video(hooks);
    if (!video.Ok())
        return 1;
    const SaverValues values = StoreValues(data.store, data.folderName);
    RunSettings settings = LoadRunSettings(data.items, values);
    if (settings.transparentColor >= 0)
        Log(hooks, "a transparent colour is not supported here; the screen stays black around the movie");

    std::vector<Rect> displays = DisplaysToCover(hooks);
    if (displays.empty()) {
        Log(hooks, "no display to cover");
        return 1;
    }
    std::vector<Screen> screens;
    for (const Rect& area : displays) {
        Canvas::Options options;
        options.title = settings.title;
        options.x = area.x;
        options.y = area.y;
        options.width = area.width;
        options.height = area.height;
        options.borderless = true;
        options.topmost = true;
        options.skipTaskbar = true;
        std::string error;
        Screen screen;
        screen.area = area;
        screen.canvas = Canvas::Create(options, &error);
        if (!screen.canvas) {
            Log(hooks, "cannot open a window: " + error);
            return 1;
        }
        screen.canvas->Clear(host::canvas::kBlack);
        screen.canvas->Present();
        screens.push_back(std::move(screen));
    }
    Screen& primary = screens[0];

    // The display changes only to a smaller mode, and comes back on every
    // way out below, the quit signals included.
    bool modeChanged = false;
    host::canvas::Mode desktop;
    if (ShouldChangeMode(settings.resWidth, settings.resHeight, primary.area.width, primary.area.height) &&
        host::canvas::CurrentMode(0, desktop)) {
        modeChanged =
            primary.canvas->EnterFullScreenMode({settings.resWidth, settings.resHeight, desktop.refreshRate});
        if (!modeChanged)
            Log(hooks, "the display cannot switch to " + std::to_string(settings.resWidth) + "x" +
                           std::to_string(settings.resHeight) + "; it stays as it is");
    }
    const int primaryWidth = primary.canvas->Width();
    const int primaryHeight = primary.canvas->Height();

    RunInput::Config config;
    config.mouseQuit = settings.mouseQuit;
    config.keybQuit = settings.keybQuit;
    config.escapeQuits = settings.escapeQuits;
    const std::string hash = ReadPasswordHash(data.store);
    config.locked = !hash.empty();
    config.check = [hash](const std::string& entry) { return CheckPassword(entry, hash); };
    config.displayX = primary.area.x;
    config.displayY = primary.area.y;
    config.displayWidth = primaryWidth;
    config.displayHeight = primaryHeight;
    RunInput input(config);
    int startX = 0, startY = 0;
    host::canvas::GlobalPointer(startX, startY);
    input.Start(startX, startY);

    bool quit = false;
    primary.player = hooks.players ? hooks.players() : nullptr;
    if (!primary.player)
        Log(hooks, "no movie player; the screen stays black");
    std::unique_ptr<RunCommands> commands;
    auto onInput = [&](const MovieInput& event) {
        RunInput::Result result = RunInput::Result::kNone;
        switch (event.kind) {
        case MovieInput::Kind::kMotion:
            result = input.Motion(event.x, event.y);
            break;
        case MovieInput::Kind::kButtonDown:
            result = input.ButtonDown(event.button);
            break;
        case MovieInput::Kind::kWheel:
            result = input.Wheel();
            break;
        case MovieInput::Kind::kKeyDown:
        case MovieInput::Kind::kKeyUp:
            result = input.Key(event.key, event.kind == MovieInput::Kind::kKeyDown);
            break;
        case MovieInput::Kind::kButtonUp:
            break;
        }
        quit = quit || result == RunInput::Result::kQuit;
    };
    if (primary.player) {
        MoviePlayer& player = *primary.player;
        commands = std::make_unique<RunCommands>(
            player, settings, input, values, data.moviePath,
            RunCommands::Hooks{hooks.openUrl, FileExists,
                               [](bool visible) { host::window::ShowCursor(visible); },
                               [&hooks](const std::string& line) { Log(hooks, line); }});
        player.OnCommand([&](const std::string& command, const std::string& args) {
            if (commands->Handle(command, args) == RunCommands::Result::kQuit)
                quit = true;
        });
        player.OnInput(onInput);
        player.Place({primary.canvas->NativeWindow(), primary.canvas.get()},
                     {0, 0, primaryWidth, primaryHeight});
        player.SetScaleMode(settings.scaleMode);
        player.SetMenu(false);
        if (!player.Load(data.moviePath, StartVariables(values)))
            Log(hooks, "cannot play " + data.moviePath);
        player.SetScaleMode(settings.scaleMode);
    }
    for (std::size_t i = 1; i < screens.size(); ++i) {
        Screen& screen = screens[i];
        if (!settings.allMonitors || !hooks.players)
            continue;
        screen.player = hooks.players();
        if (!screen.player)
            continue;
        // A mirror: its commands are not the movie's to give twice.
        screen.player->OnCommand([](const std::string&, const std::string&) {});
        screen.player->OnInput(onInput);
        screen.player->Place({screen.canvas->NativeWindow(), screen.canvas.get()},
                             {0, 0, screen.area.width, screen.area.height});
        screen.player->SetScaleMode(ScaleMode::kExactFit);
        screen.player->SetMenu(false);
        screen.player->SetMuted(true);
        screen.player->Load(data.moviePath, StartVariables(values));
    }

    if (settings.mouseQuit)
        host::window::ShowCursor(false);
    primary.canvas->Raise();
    primary.canvas->GrabKeyboard(true);
    host::window::StartTextInput();

    bool panelShown = false;
    bool dirty = true;
    Pass pass;
    while (!quit && NextPass(hooks, kTickMilliseconds, pass)) {
        if (pass.quitSignal)
            break;
        if (pass.peerQuit && input.PeerQuit() == RunInput::Result::kQuit)
            break;
        for (const host::window::Event& event : pass.events) {
            RunInput::Result result = RunInput::Result::kNone;
            // Pointer positions count on the desktop, whichever window saw them.
            int originX = 0, originY = 0;
            for (const Screen& screen : screens)
                if (screen.canvas->Id() == event.windowId) {
                    originX = screen.area.x;
                    originY = screen.area.y;
                }
            switch (event.kind) {
            case host::window::EventKind::Motion:
                result = input.Motion(originX + event.x, originY + event.y);
                break;
            case host::window::EventKind::ButtonDown:
                result = input.ButtonDown(event.button);
                break;
            case host::window::EventKind::Wheel:
                result = input.Wheel();
                break;
            case host::window::EventKind::KeyDown:
            case host::window::EventKind::KeyUp:
                if (!event.repeat)
                    result = input.Key(event.virtualKey, event.kind == host::window::EventKind::KeyDown);
                break;
            case host::window::EventKind::Text: {
                std::string utf8;
                for (int i = 0; i < event.textCount; ++i) {
                    const uint32_t c = event.text[i];
                    if (c < 0x80) {
                        utf8 += char(c);
                    } else if (c < 0x800) {
                        utf8 += char(0xC0 | (c >> 6));
                        utf8 += char(0x80 | (c & 0x3F));
                    } else if (c < 0x10000) {
                        utf8 += char(0xE0 | (c >> 12));
                        utf8 += char(0x80 | ((c >> 6) & 0x3F));
                        utf8 += char(0x80 | (c & 0x3F));
                    } else {
                        utf8 += char(0xF0 | (c >> 18));
                        utf8 += char(0x80 | ((c >> 12) & 0x3F));
                        utf8 += char(0x80 | ((c >> 6) & 0x3F));
                        utf8 += char(0x80 | (c & 0x3F));
                    }
                }
                input.Text(utf8);
                break;
            }
            default:
                break;
            }
            dirty = true;
            if (result == RunInput::Result::kQuit)
                quit = true;
        }
        for (Screen& screen : screens)
            if (screen.player) {
                screen.player->Pump();
                if (settings.loopMovie && !screen.player->IsPlaying())
                    screen.player->Play();
            }
        if (quit)
            break;
        if (input.PanelVisible() != panelShown) {
            panelShown = input.PanelVisible();
            // The panel is drawn on the window; the movie's view would cover
            // it, so it goes while the panel shows (the movie plays on).
            if (primary.player)
                primary.player->SetVisible(!panelShown);
            dirty = true;
        }
        for (Screen& screen : screens)
            if (screen.canvas->TakeExposed())
                dirty = true;
        if (dirty) {
            for (Screen& screen : screens) {
                screen.canvas->Clear(host::canvas::kBlack);
                if (screen.player)
                    screen.player->Render();
                if (&screen == &primary && panelShown)
                    DrawPanel(*screen.canvas, settings, input, screen.area.x, screen.area.y);
                screen.canvas->Present();
            }
            dirty = false;
        }
    }

    for (Screen& screen : screens)
        if (screen.player)
            screen.player->Stop();
    primary.canvas->GrabKeyboard(false);
    if (modeChanged)
        primary.canvas->LeaveFullScreenMode();
    host::window::ShowCursor(true);
    return 0;
}

} // namespace saver
