/*
 * Covers the displays with black topmost windows, plays the movie in the first and, if the
 * settings ask, muted mirrors in the others, until something asks to quit. Window events, the
 * players' input and the keys of the separate keyboard connection all go to one RunInput, which
 * decides about quitting and about the password panel. Each pass of the loop takes events, then
 * held keys, then pumps the players, then settles panel and keyboard, and repaints only if
 * something changed. Windows must exist before players are placed in them, and players are placed
 * before they load.
 */
#include "host/movie/movie_keys.h"
#include "host/os/quit_signals.h"
#include "host/window/keys.h"
#include "host/window/video.h"
#include "host/x11/x11.h"
#include "screensaver/ui/movie_commands.h"
#include "screensaver/ui/password_model.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/ui_shell.h"

#include <sys/stat.h>

#include <algorithm>

namespace saver {

using namespace shell;

namespace {

// At most one primary and four more displays are covered.
constexpr std::size_t kMaxDisplays = 5;
// How often the movie is checked when nothing else happens.
constexpr int kTickMilliseconds = 100;

// One covered display. Members are destroyed in reverse order, so the player goes before the
// canvas whose window it is placed in; keep canvas declared first.
struct Screen
{
    Rect area; // global pixels
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<MoviePlayer> player;
};

// Displays given by the hooks replace the real ones entirely. The first entry becomes the primary
// screen, and with seven displays the last two stay uncovered. The result can be empty, which the
// caller has to handle.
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

// Where the password panel's parts lie, in the window's pixels. The panel
// grows to hold its prompt, on one line where the display allows and broken
// into lines where it does not; each of its two buttons carries its caption
// and stands for its key (Enter, Escape).
struct PanelLayout
{
    Rect panel, prompt, entry, enter, escape;
};

host::canvas::TextStyle PromptStyle()
{
    host::canvas::TextStyle style = Text(1.0);
    style.wrap = true;
    return style;
}

// Works out the panel from the inside: prompt and captions are measured, the widest of them sets
// the inner width, and RunInput places the resulting size on the desktop. Drawing and click
// handling both call this, so a button is hit exactly where it is drawn.
PanelLayout LayOutPanel(Canvas& canvas, const RunSettings& settings, const RunInput& input, int originX,
                        int originY)
{
    constexpr int kMargin = 8, kGap = 8, kEntryHeight = 22, kButtonHeight = 26, kButtonGap = 12;
    const host::canvas::TextStyle prompt = PromptStyle();
    // The widest line the prompt may take. On a canvas 400 wide this is min(400 - 32, 480) - 16 =
    // 352, on one 1920 wide 480 - 16 = 464, unless kPasswordPanelWidth is larger than the 368 or
    // 480 and takes their place.
    const int widest =
        std::max(kPasswordPanelWidth, std::min(canvas.Width() - 4 * kMargin, 480)) - 2 * kMargin;
    int textWidth = 0, textHeight = 0;
    canvas.MeasureText(settings.passwordPrompt, prompt, textWidth, textHeight);
    // The first measurement has no width limit. Only a prompt too wide for one line is measured
    // again with the limit, which makes textHeight the height of the broken lines.
    if (textWidth > widest)
        canvas.MeasureText(settings.passwordPrompt, prompt, textWidth, textHeight, widest);
    int buttonWidth = 64, captionHeight = 0;
    for (const std::string* caption : {&settings.enterCaption, &settings.escapeCaption}) {
        int width = 0;
        canvas.MeasureText(*caption, Text(1.0), width, captionHeight);
        // Both buttons get the width the wider caption needs, and at least 64: a caption 70 wide
        // makes both 86.
        buttonWidth = std::max(buttonWidth, width + 2 * kMargin);
    }
    const int inner = std::max(
        {std::min(textWidth, widest), 2 * buttonWidth + kButtonGap, kPasswordPanelWidth - 2 * kMargin});
    // Everything but the prompt adds up to 88 pixels in height, so a prompt 20 high asks for a
    // panel of 108. A part added to the panel must be added to this sum too, as the buttons are
    // placed from the bottom edge and the entry from the top.
    const MovieRect global = input.PanelRect(inner + 2 * kMargin, kMargin + textHeight + kGap + kEntryHeight +
                                                                      2 * kGap + kButtonHeight + kMargin);
    PanelLayout layout;
    // PanelRect answers in desktop pixels, while drawing and clicks use the window's own: a panel
    // at 2500 on a display that starts at 1920 lies at 580 in its window.
    layout.panel = {global.x - originX, global.y - originY, global.width, global.height};
    const Rect& p = layout.panel;
    layout.prompt = {p.x + kMargin, p.y + kMargin, p.width - 2 * kMargin, textHeight};
    layout.entry = {p.x + kMargin, layout.prompt.y + textHeight + kGap, p.width - 2 * kMargin, kEntryHeight};
    // Centres the pair. In a panel 304 wide with buttons of 64, (304 - 128 - 12) / 2 leaves 82
    // free on either side.
    const int buttonsX = p.x + (p.width - 2 * buttonWidth - kButtonGap) / 2;
    const int buttonsY = p.y + p.height - kMargin - kButtonHeight;
    layout.enter = {buttonsX, buttonsY, buttonWidth, kButtonHeight};
    layout.escape = {buttonsX + buttonWidth + kButtonGap, buttonsY, buttonWidth, kButtonHeight};
    return layout;
}

// Draws in window pixels, the ground first and the parts over it. The entry passes through Stars,
// so the typed password itself is not drawn, and the field turns red while RunInput reports
// EntryRed.
void DrawPanel(Canvas& canvas, const PanelLayout& layout, const RunSettings& settings, const RunInput& input)
{
    canvas.FillRect(layout.panel, host::canvas::kWhite);
    canvas.DrawFrame(layout.panel, kEdge);
    canvas.DrawText(settings.passwordPrompt, layout.prompt, PromptStyle());
    DrawEdit(canvas, layout.entry, Stars(input.Entry()), true, input.EntryRed() ? kRed : host::canvas::kWhite,
             1.0);
    DrawButton(canvas, layout.enter, settings.enterCaption, true, 1.0);
    DrawButton(canvas, layout.escape, settings.escapeCaption, false, 1.0);
}

// The keyboard among the copies that run at once (a newcomer asks the
// running ones to make way, and those with a password ask for it): the
// copy whose prompt asks holds the keyboard and stays above the others
// while it asks, one prompt at a time; the others leave the keyboard to it,
// so that a password typed there reaches no other window. With no copy
// asking, a copy holds the keyboard when it can. The keys held come through
// a connection of its own, which no toolkit lets go of when the focus
// moves. Without X11 the window keeps SDL's own grab.
class KeyboardTurn
{
public:
    explicit KeyboardTurn(Canvas& canvas) : m_canvas(canvas), m_window(canvas.NativeWindow())
    {
        std::string error;
        if (m_window)
            m_x = host::x11::Display::Open(&error);
        if (m_x)
            m_token = m_x->CreateWindow(1, 1);
        // No token means no native window, no X connection or no token window. Dropping m_x here
        // makes it the one sign of the fallback that the other methods test.
        if (!m_token) {
            m_x.reset();
            m_canvas.GrabKeyboard(true);
        }
    }
    ~KeyboardTurn()
    {
        if (!m_x) {
            m_canvas.GrabKeyboard(false);
            return;
        }
        // The keyboard is let go before the prompt's name, so a copy that claims the name next
        // does not find the keyboard still held here. The token is destroyed only after its claim
        // is released.
        if (m_held)
            m_x->ReleaseKeyboard();
        m_x->Release(kPromptName, m_token);
        m_x->Destroy(m_token);
        m_x->Sync();
    }
    KeyboardTurn(const KeyboardTurn&) = delete;
    KeyboardTurn& operator=(const KeyboardTurn&) = delete;

    // Once a pass: whether this copy's prompt asks now.
    void Update(bool asking)
    {
        if (!m_x)
            return;
        // An asking copy has the turn only if its claim succeeds. One that does not ask gives up
        // its claim and has the turn as long as no other copy holds the name.
        bool turn = false;
        if (asking) {
            turn = m_x->Claim(kPromptName, m_token);
        } else {
            m_x->Release(kPromptName, m_token);
            turn = !m_x->HeldByOther(kPromptName, m_token);
        }
        // Without the turn the keyboard must be released, or the copy that asks could not grab it
        // for its prompt.
        if (!turn) {
            if (m_held)
                m_x->ReleaseKeyboard();
            m_held = false;
            return;
        }
        // Only the holder of the claim gets this far while asking, so two asking copies do not
        // keep raising themselves over each other.
        if (asking && m_x->Covered(m_window))
            m_canvas.Raise();
        // A grab that fails leaves m_held false, and the next pass tries again.
        if (!m_held)
            m_held = m_x->GrabKeyboard(m_window);
    }

    // The next key that came while this copy held the keyboard.
    bool NextKey(host::x11::Display::Key& key) { return m_x && m_x->NextKey(key); }

private:
    static constexpr const char* kPromptName = "BRIMLET_SCREENSAVER_PROMPT";
    Canvas& m_canvas;
    // 0 when the canvas has no X11 window; the constructor then falls back to the canvas's own
    // grab.
    unsigned long m_window;
    std::unique_ptr<host::x11::Display> m_x;
    unsigned long m_token = 0;
    bool m_held = false;
};

// True for regular files only: a folder or a link to nothing counts as missing, while a link to a
// file is followed.
bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Returns 1 when video, displays or a window cannot be had, otherwise 0. A missing player or a
// movie that does not load is only logged: the screen is still covered, and a password still locks
// it.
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
        // Shown black at once, so that the display is covered while the movie is still to be
        // loaded.
        screen.canvas->Present();
        screens.push_back(std::move(screen));
    }
    // This reference points into the vector, so no screen may be added or removed after this line.
    Screen& primary = screens[0];

    // The display changes only to a smaller mode, and comes back on every
    // way out below, the quit signals included.
    bool modeChanged = false;
    host::canvas::Mode desktop;
    // Without the current mode there is no refresh rate to keep, so a failed CurrentMode leaves
    // the display as it is.
    if (ShouldChangeMode(settings.resWidth, settings.resHeight, primary.area.width, primary.area.height) &&
        host::canvas::CurrentMode(0, desktop)) {
        modeChanged =
            primary.canvas->EnterFullScreenMode({settings.resWidth, settings.resHeight, desktop.refreshRate});
        if (!modeChanged)
            Log(hooks, "the display cannot switch to " + std::to_string(settings.resWidth) + "x" +
                           std::to_string(settings.resHeight) + "; it stays as it is");
    }
    // Read after the mode change, because the canvas may then differ in size from primary.area.
    // The input model and the movie's rectangle both use these values.
    const int primaryWidth = primary.canvas->Width();
    const int primaryHeight = primary.canvas->Height();

    RunInput::Config config;
    config.mouseQuit = settings.mouseQuit;
    config.keybQuit = settings.keybQuit;
    config.escapeQuits = settings.escapeQuits;
    const std::string hash = ReadPasswordHash(data.store);
    config.locked = !hash.empty();
    // The hash is read once and copied into the check, so a password changed in the store while
    // this runs counts only from the next start.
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
    // Shared by the primary player and the mirrors. It only ever sets quit and never clears it, so
    // a later harmless event cannot undo a request to leave.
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
        // Made before the command handler is set, since the handler uses commands without testing
        // it.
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
        // Has to come before Load: a RuffleMoviePlayer that loads without having been placed opens
        // a tiny window of its own for the movie.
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
        // A screen without a player stays in the list and is still painted black.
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
        // The mirrors run the same movie, so only the primary one is to be heard.
        screen.player->SetMuted(true);
        screen.player->Load(data.moviePath, StartVariables(values));
    }

    if (settings.mouseQuit)
        host::window::ShowCursor(false);
    // The primary window was opened first, so the later ones may lie above it.
    primary.canvas->Raise();
    // Declared after screens, so it is destroyed first and gives the keyboard back while the
    // canvas it refers to still exists.
    KeyboardTurn keyboard(*primary.canvas);
    host::window::StartTextInput();

    bool panelShown = false;
    bool dirty = true;
    Pass pass;
    while (!quit && NextPass(hooks, kTickMilliseconds, pass)) {
        if (pass.quitSignal)
            break;
        // A newcomer asks this copy to make way. Any answer but kQuit keeps the loop going, and a
        // panel that RunInput now wants shown is picked up further down in the same pass.
        if (pass.peerQuit && input.PeerQuit() == RunInput::Result::kQuit)
            break;
        for (const host::window::Event& event : pass.events) {
            RunInput::Result result = RunInput::Result::kNone;
            // Pointer positions count on the desktop, whichever window saw them.
            int originX = 0, originY = 0;
            // A motion at x 100 in the window of a display that starts at 1920 counts as 2020. An
            // event whose window is none of ours keeps the origin 0, 0.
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
                // While the panel shows, a left click on the primary window never counts as a
                // plain button press: on a button it acts as that button's key, elsewhere it does
                // nothing. Other buttons and other windows still reach ButtonDown.
                if (input.PanelVisible() && event.windowId == primary.canvas->Id() &&
                    event.button == host::window::kButtonLeft) {
                    const PanelLayout panel =
                        LayOutPanel(*primary.canvas, settings, input, primary.area.x, primary.area.y);
                    namespace vk = host::window::VirtualKey;
                    if (panel.enter.Contains(event.x, event.y))
                        result = input.Key(vk::kEnter, true);
                    else if (panel.escape.Contains(event.x, event.y))
                        result = input.Key(vk::kEscape, true);
                    break;
                }
                result = input.ButtonDown(event.button);
                break;
            case host::window::EventKind::Wheel:
                result = input.Wheel();
                break;
            case host::window::EventKind::KeyDown:
            case host::window::EventKind::KeyUp:
                // Repeats of a held key are dropped here, but the text they produce arrives as
                // Text events and still counts.
                if (!event.repeat)
                    result = input.Key(event.virtualKey, event.kind == host::window::EventKind::KeyDown);
                break;
            case host::window::EventKind::Text: {
                std::string utf8;
                for (int i = 0; i < event.textCount; ++i) {
                    const uint32_t c = event.text[i];
                    // Encodes each code point as UTF-8, with the length marked in the first byte
                    // and six bits in each further one. U+00E9 becomes C3 A9, and U+20AC becomes
                    // E2 82 AC.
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
        host::x11::Display::Key key;
        // Keys from KeyboardTurn's own connection. The queue is emptied even after a quit. A key
        // without a virtual key, or a repeated one, skips input.Key but still delivers its text.
        while (keyboard.NextKey(key)) {
            const int virtualKey = host::movie::VirtualKeyFromKeysym(key.keysym);
            if (virtualKey != 0 && !key.repeat && input.Key(virtualKey, key.down) == RunInput::Result::kQuit)
                quit = true;
            if (!key.text.empty())
                input.Text(key.text);
            dirty = true;
        }
        for (Screen& screen : screens)
            if (screen.player) {
                // Pumping may run the command and input handlers, which can set quit; that is why
                // quit is tested again right after this loop.
                screen.player->Pump();
                // Asked on each pass, so a movie that stopped starts again within about one tick.
                // RuffleMoviePlayer ignores Play once its host has gone or the movie has failed.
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
        // Called on every pass and not only when the panel changes, since the turn can also come
        // free or be lost through another copy.
        keyboard.Update(panelShown);
        // No early exit here: each canvas has to be asked, so that no exposure is left over for a
        // later pass.
        for (Screen& screen : screens)
            if (screen.canvas->TakeExposed())
                dirty = true;
        if (dirty) {
            // The order matters: black ground, then what the player paints, then the panel on top,
            // and only then Present.
            for (Screen& screen : screens) {
                screen.canvas->Clear(host::canvas::kBlack);
                if (screen.player)
                    screen.player->Render();
                if (&screen == &primary && panelShown)
                    DrawPanel(*screen.canvas,
                              LayOutPanel(*screen.canvas, settings, input, screen.area.x, screen.area.y),
                              settings, input);
                screen.canvas->Present();
            }
            dirty = false;
        }
    }

    for (Screen& screen : screens)
        if (screen.player)
            screen.player->Stop();
    if (modeChanged)
        primary.canvas->LeaveFullScreenMode();
    // Done whatever mouseQuit says, because the movie's commands can change the cursor as well.
    host::window::ShowCursor(true);
    return 0;
}

} // namespace saver
