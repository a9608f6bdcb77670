// After the end of "The Study": the title screen's Extras opens the bonus
// menu; a bonus puzzle and the bonus board are played from it and lead back
// to it with their lines marked done; a wallpaper goes into the player's
// pictures folder and to the desktop's settings program; the screensaver
// beside the game runs on an X server of the test's own until a key ends it,
// the game waiting meanwhile; the strategy guide turns its pages and leads
// home. Every input is a real click at the point a player would use.
#include "tests/private_x_server.h"
#include "tests/sample_content_fixture.h"
#include "tests/tangram_player.h"

#include "game/core/desktop_interface.h"
#include "game/dialogs/info_content.h"
#include "game/dialogs/premium_content.h"
#include "game/minigames_common/placement_kit.h"
#include "game/minigames_placement/tangram_surface.h"
#include "game/surfaces/image.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The menu, 710 x 574, centred on the screen: a point of its own in screen
// coordinates.
std::pair<int, int> Menu(int x, int y)
{
    return {157 + x, 97 + y};
}

void ClickMenu(int x, int y)
{
    const auto [sx, sy] = Menu(x, y);
    ClickAndMoveAway(sx, sy);
}

// A click on the Close button of the game's dialogue's border.
void ClickBorderClose()
{
    const auto border = std::dynamic_pointer_cast<game::BorderSurface>(GameDialogue()->GetOverSurface());
    const TRect close = border->GetItemManager()->GetSet("border_pr_buttonclose", false)->GetBounds();
    ClickAndMoveAway((close.left + close.right) / 2, (close.top + close.bottom) / 2);
}

// The rows the message box's text takes for the line beyond the rows the
// same text takes with a single letter in its place: 1 while the line is
// laid out whole on one row.
int RowsOfTheLine(const std::string& line)
{
    const auto box = std::dynamic_pointer_cast<game::InfoContent>(GameDialogue()->GetCurrentContent());
    QL50::TTextGraphic* text =
        box ? game::GetFirstItemOfSet(box->GetItemManager(), "txtContent")->GetTextGraphic() : nullptr;
    if (text == nullptr || line.empty())
        return -1;
    const std::string shown = text->GetText().c_str();
    const size_t at = shown.find(line);
    if (at == std::string::npos)
        return -1;
    const int rows = text->GetLineCount();
    TTextGraphic letter(str((shown.substr(0, at) + "x" + shown.substr(at + line.size())).c_str()),
                        text->GetWidth(), text->GetHeight(), text->GetFlags(), text->GetFont(),
                        text->GetFontSize(), nullptr);
    return rows - letter.GetLineCount() + 1;
}

// The menu halfway down, on its page near the left and on its board near
// the right, each well beside a message over the menu's middle and its frame.
std::vector<std::string> MenuSides()
{
    std::vector<std::string> rims;
    for (const int x : {60, 650}) {
        const auto [sx, sy] = Menu(x, 287);
        const Pixel p = PixelNow(sx, sy);
        rims.push_back(std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b));
    }
    return rims;
}

// The menu's frame, drawn on its outline: its top-left corner and a point
// on each side, well away from a message over the menu's middle.
std::vector<std::string> MenuFrame()
{
    std::vector<std::string> frame;
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {0, 287}, {710, 287}, {100, 0}, {600, 574}}) {
        const auto [sx, sy] = Menu(x, y);
        const Pixel p = PixelNow(sx, sy);
        frame.push_back(std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b));
    }
    return frame;
}

std::shared_ptr<game::PremiumContent> ShownBonusMenu()
{
    const auto dialogue = GameDialogue();
    if (!dialogue || !GameDialogueShown())
        return nullptr;
    return std::dynamic_pointer_cast<game::PremiumContent>(dialogue->GetCurrentContent());
}

bool DoneMarkShown(game::PremiumContent& menu, int line)
{
    game::VisualItemSet* mark =
        menu.GetItemManager().GetSet(("premium_content_pr_check" + std::to_string(line)).c_str(), false);
    return mark->IsEnabled();
}

// From the title screen to the bonus menu, the game completed as its last
// visit leaves it.
void OpenTheBonusMenu(PlayThrough& play)
{
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "the game complete", [](auto&) { RunLua("SetGameCompleted(true); UnlockPremiumMenu()"); },
        AfterFrames(2));
    play.Add(
        "Extras", [](auto&) { ClickAndMoveAway(100, 714); },
        [](auto&) { return ShownBonusMenu() != nullptr; });
}

std::string GuideCounter()
{
    auto guide = std::dynamic_pointer_cast<game::VisualItemSurface>(game::GetMainSurface());
    game::VisualItem* text =
        guide ? game::GetFirstItemOfSet(*guide->GetItemManager(), "txtCounter") : nullptr;
    return text != nullptr ? text->GetText().c_str() : "";
}

// The screensaver's player on the test's X server: once a window of the
// screensaver is mapped, a key every second until the game goes on.
class KeyPresser
{
public:
    KeyPresser(const std::string& display, const std::string& program)
        : m_display(display), m_program(program)
    {
    }
    ~KeyPresser() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool SawWindow() const { return m_sawWindow; }
    int Keys() const { return m_keys; }

private:
    static bool AnyViewable(Display* x, Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, window, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            found = XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
                    attributes.width >= 100;
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }
    void Run()
    {
        Display* x = XOpenDisplay(m_display.c_str());
        if (x == nullptr)
            return;
        // The screensaver's windows come and go while this looks at them: a
        // look at one that just went is no failure (Xlib's own handler would
        // end the test's process, leaving the screensaver running).
        XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const auto start = std::chrono::steady_clock::now();
        auto lastKey = start;
        while (!m_stop && std::chrono::steady_clock::now() - start < std::chrono::seconds(90)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!AnyViewable(x, DefaultRootWindow(x)))
                continue;
            if (!m_sawWindow) {
                m_sawWindow = true;
                // The movie gets a moment to start before the key.
                lastKey = std::chrono::steady_clock::now();
                continue;
            }
            if (std::chrono::steady_clock::now() - lastKey < std::chrono::seconds(2))
                continue;
            const KeyCode key = XKeysymToKeycode(x, XK_a);
            XTestFakeKeyEvent(x, key, True, CurrentTime);
            XTestFakeKeyEvent(x, key, False, CurrentTime);
            XSync(x, False);
            ++m_keys;
            lastKey = std::chrono::steady_clock::now();
        }
        XCloseDisplay(x);
        XSetErrorHandler(before);
        if (!m_stop)
            EndStuckScreensaver();
    }
    // A screensaver that never showed or never ended would hold the game for
    // ever: the children of this process that run it are ended.
    void EndStuckScreensaver()
    {
        DIR* proc = opendir("/proc");
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 4 >= stat.size())
                continue;
            std::istringstream rest(stat.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == getpid() &&
                ReadFile("/proc/" + std::string(entry->d_name) + "/cmdline").find(m_program) == 0)
                kill(pid, SIGKILL);
        }
        if (proc)
            closedir(proc);
    }

    std::string m_display;
    std::string m_program;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sawWindow{false};
    std::atomic<int> m_keys{0};
};

} // namespace

TEST_F(SampleContent,
       AfterTheEndTheBonusMenuPlaysItsLevelsInstallsAWallpaperRunsTheScreensaverAndShowsTheGuide)
{
    constexpr int kFrames = 12000;
    test::PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // The sample screensaver beside the game, under the name the game asks
    // for; a private home whose pictures folder user-dirs.dirs names; a
    // settings program of the test's own that notes what it is asked.
    const std::string saver = m_root + "/program/Velmor6Screensaver.scr";
    std::filesystem::copy_file(VMR4_SAMPLE_SAVER, saver);
    chmod(saver.c_str(), 0755);
    std::filesystem::create_directories(m_root + "/config");
    std::filesystem::create_directories(m_root + "/bin");
    std::ofstream(m_root + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const std::string gsettings = m_root + "/bin/gsettings";
    std::filesystem::copy_file(std::string(VMR4_FIXTURES_DIR) + "/desktop/gsettings", gsettings);
    EnvironmentScope environment;
    environment.Set("XDG_CONFIG_HOME", m_root + "/config");
    environment.Set("PATH", m_root + "/bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
    environment.Set("DISPLAY", server.Display());
    environment.Set("VMR4_MOVIE_HOST_DIR", VMR4_BIN_DIR);
    environment.Set("VMR4_MOVIE_HOST_READY_MS", "60000");
    // The sanitised screensaver's leak checker misreads the GL driver's
    // blocks at exit; the game's own leaks are checked in-process.
    environment.Set("ASAN_OPTIONS", "detect_leaks=0");
    KeyPresser keys(server.Display(), saver);

    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::string gridArea, boardArea, boardTitle, guideFirst, guideSecond, installNote, installNotePlace,
            screensaverCaption, screensaverText;
        bool menuAfterClose = false, menuAfterEscape = false;
        std::string screensaverLine;
        int lineRows = -1;
        // The menu left and right of the message, before and under it; the message's lines against its board.
        std::vector<std::string> menuSides, sidesUnderTheMessage, menuFrame, frameUnderTheMessage;
        std::string messagePlace;
        int messageLeftMargin = -1, messageRightMargin = -1;
        bool gridDone = false, boardDone = false, screensaverReturned = false;
        bool developerMark = true, developerMode = true;
        int screensaverFrame = -1;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    OpenTheBonusMenu(play);
    play.Add("the menu faded in", nullptr, FramesPass(30));
    // The first puzzle: the grid puzzle's bonus level, its two differences.
    play.Add(
        "the bonus grid puzzle", [](auto&) { ClickMenu(300, 138); },
        [&seen](game::PuzzleLogicalSequence& s) {
            if (ShownArea(s) != "mg_differences_1_premium" || PaletteName(PixelNow(8, 8)) != "cyan")
                return false;
            seen.gridArea = ShownArea(s);
            return true;
        });
    play.Add("the puzzle faded in", nullptr, FramesPass(40));
    play.Add("the painting and its copy", nullptr, [](auto&) {
        KeepScreen("bonus_grid");
        return true;
    });
    for (const auto& [x, y] : {std::pair<int, int>{736, 336}, {800, 400}}) {
        const int cx = x, cy = y;
        const std::string name = "a difference at " + std::to_string(cx) + "," + std::to_string(cy);
        play.Add(
            name, [cx, cy](auto&) { ClickAndMoveAway(cx, cy); }, FramesPass(20));
        play.Add(name + " kept", nullptr, [cx](auto&) {
            KeepScreen(cx == 736 ? "bonus_grid_one_found" : "bonus_grid_both_found");
            return true;
        });
    }
    play.Add("back in the menu, the line done", nullptr, [&seen](game::PuzzleLogicalSequence& s) {
        const auto menu = ShownBonusMenu();
        if (!menu || ShownArea(s) != "ui_menu")
            return false;
        seen.gridDone = StateOf(s, "mg_differences_1_premium_done") == 5000 && DoneMarkShown(*menu, 0) &&
                        !DoneMarkShown(*menu, 1);
        return true;
    });
    play.Add("the menu faded in again", nullptr, FramesPass(30));
    // The bonus board, won by swaps.
    play.Add(
        "the jewel boards' tab", [](auto&) { ClickMenu(340, 80); },
        [](auto&) {
            const auto menu = ShownBonusMenu();
            return menu && menu->GetCurrentTab() == 2;
        });
    play.Add(
        "the bonus board", [](auto&) { ClickMenu(300, 138); },
        [&seen](game::PuzzleLogicalSequence& s) {
            if (ShownArea(s) != "jb_1_premium" || StudyBoard() == nullptr)
                return false;
            seen.boardArea = ShownArea(s);
            // The board's title plate (tools/sample_art/jewelboard.svg).
            const TRect plate(392, 520, 392 + 240, 520 + 28);
            seen.boardTitle = ItemTextPlace(
                *game::GetFirstItemOfSet(*StudyBoard()->GetItemManager(), "jb_1_premium_txt_title"), plate,
                0);
            return true;
        });
    auto swaps = std::make_shared<SwapPlay>();
    SwapUntilTheStudysBoardIsWon(play, *swaps, 60);
    play.Add("back in the menu, the board done", nullptr, [&seen](game::PuzzleLogicalSequence& s) {
        const auto menu = ShownBonusMenu();
        if (!menu || ShownArea(s) != "ui_menu" || menu->GetCurrentTab() != 2)
            return false;
        seen.boardDone = StateOf(s, "jb_1_premium_done") == 5000 && DoneMarkShown(*menu, 0);
        return true;
    });
    play.Add("the menu faded in once more", nullptr, FramesPass(30));
    play.Add("the board's line", nullptr, [](auto&) {
        KeepScreen("bonus_menu_boards");
        return true;
    });
    // The wallpaper shown first, installed at its smaller size.
    play.Add(
        "the wallpapers' tab", [](auto&) { ClickMenu(560, 80); },
        [](auto&) {
            const auto menu = ShownBonusMenu();
            return menu && menu->GetCurrentTab() == 3 && menu->GetPreview() != nullptr;
        });
    play.Add("the preview shown", nullptr, FramesPass(10));
    play.Add("the wallpaper page", nullptr, [](auto&) {
        KeepScreen("bonus_menu_wallpapers");
        return true;
    });
    play.Add(
        "Install", [](auto&) { ClickMenu(560, 480); },
        [this](auto&) { return std::filesystem::exists(m_root + "/home/Bilder/curio_shop_1024x768.png"); });
    // The menu says that the wallpaper is set, and stays.
    play.Add("the install's note", nullptr, [&seen](auto&) {
        const auto menu = ShownBonusMenu();
        if (!menu)
            return false;
        const game::VisualItem* note =
            game::GetFirstItemOfSet(menu->GetItemManager(), "premium_content_txt_installnote");
        seen.installNote = note->GetText().c_str();
        // The page's tooled border (tools/sample_art/premium_menu.svg).
        const auto [left, top] = Menu(30, 120);
        const auto [right, bottom] = Menu(590, 440);
        seen.installNotePlace = ItemTextPlace(*note, TRect(left, top, right, bottom), 2);
        KeepScreen("bonus_menu_installed");
        return true;
    });
    // The screensaver: the game waits in the click until a key ends it.
    play.Add(
        "Screensaver",
        [&keys, &environment](auto&) {
            // The screensaver shows on the test's X server, not on the
            // game's offscreen video.
            environment.Set("SDL_VIDEODRIVER", "x11");
            keys.Start();
            ClickMenu(310, 540);
        },
        [&seen](auto&) {
            seen.screensaverReturned = true;
            seen.screensaverFrame = g_frame;
            return true;
        });
    // Use as screensaver: the screensaver records itself, and a message over
    // the menu says so with the line XScreenSaver's settings need.
    play.Add(
        "Use as screensaver",
        [&keys, &environment, &seen](auto&) {
            keys.Stop();
            environment.Set("SDL_VIDEODRIVER", "offscreen");
            seen.menuSides = MenuSides();
            seen.menuFrame = MenuFrame();
            ClickMenu(475, 540);
        },
        [&seen](auto&) {
            const auto box =
                GameDialogueShown()
                    ? std::dynamic_pointer_cast<game::InfoContent>(GameDialogue()->GetCurrentContent())
                    : nullptr;
            if (!box)
                return false;
            seen.screensaverCaption =
                game::GetFirstItemOfSet(box->GetItemManager(), "txtCaption")->GetText().c_str();
            seen.screensaverText =
                game::GetFirstItemOfSet(box->GetItemManager(), "txtContent")->GetText().c_str();
            seen.screensaverLine = game::GetDesktopInterface().GetScreensaverLine().c_str();
            return true;
        });
    play.Add("the message faded in", nullptr, FramesPass(30));
    play.Add("the message", nullptr, [&seen](auto&) {
        KeepScreen("bonus_menu_screensaver_set");
        seen.lineRows = RowsOfTheLine(seen.screensaverLine);
        seen.sidesUnderTheMessage = MenuSides();
        seen.frameUnderTheMessage = MenuFrame();
        const auto box = std::dynamic_pointer_cast<game::InfoContent>(GameDialogue()->GetCurrentContent());
        const game::VisualItem& text = *game::GetFirstItemOfSet(box->GetItemManager(), "txtContent");
        const TRect board = box->GetBounds();
        seen.messagePlace = ItemTextPlace(text, board, 16);
        TRect lines;
        text.GetTextGraphic()->GetTextBounds(lines, 1.0f);
        seen.messageLeftMargin = text.GetTextRect().left + lines.left - board.left;
        seen.messageRightMargin = board.right - (text.GetTextRect().left + lines.right);
        return true;
    });
    // Closed, by its Close and by Escape, the message leaves the menu it was
    // opened over in place.
    play.Add(
        "Close", [](auto&) { ClickBorderClose(); },
        [&seen](auto&) {
            seen.menuAfterClose = GameDialogueShown() && ShownBonusMenu() != nullptr;
            return seen.menuAfterClose || GameDialogueHidden();
        });
    play.Add(
        "Use as screensaver again", [](auto&) { ClickMenu(475, 540); },
        [](auto&) {
            return GameDialogueShown() && std::dynamic_pointer_cast<game::InfoContent>(
                                              GameDialogue()->GetCurrentContent()) != nullptr;
        });
    play.Add("the message faded in again", nullptr, FramesPass(30));
    play.Add(
        "Escape", [](auto&) { PressEscape(); },
        [&seen](auto&) {
            seen.menuAfterEscape = GameDialogueShown() && ShownBonusMenu() != nullptr;
            return seen.menuAfterEscape || GameDialogueHidden();
        });
    play.Add("the menu faded in for the guide", nullptr, FramesPass(30));
    play.Add(
        "the strategy guide", [](auto&) { ClickMenu(120, 540); },
        [&seen](game::PuzzleLogicalSequence& s) {
            if (ShownArea(s) != "ui_strategy_guide" || PaletteName(PixelNow(1015, 5)) != "yellow")
                return false;
            seen.guideFirst = GuideCounter();
            return true;
        });
    play.Add("the guide faded in", nullptr, FramesPass(30));
    play.Add("the guide's first page", nullptr, [](auto&) {
        KeepScreen("strategy_guide");
        return true;
    });
    play.Add(
        "Next", [](auto&) { ClickAndMoveAway(954, 725); },
        [&seen](auto&) {
            seen.guideSecond = GuideCounter();
            return seen.guideSecond != seen.guideFirst;
        });
    play.Add(
        "Home", [](auto&) { ClickAndMoveAway(70, 45); }, TitleScreenShown);
    // Developer mode's marker stays hidden on the title screen the bonus
    // menu's screens lead back to.
    play.Add("the title screen settled", nullptr, FramesPass(60));
    play.Add("the title's corner", nullptr, [&seen](auto&) {
        const auto title = TitleScreen();
        seen.developerMark =
            title && title->GetItemManager()->GetSet("ui_menu_pr_cheatertext", false)->IsEnabled();
        seen.developerMode = game::IsDeveloperMode();
        KeepScreen("title_after_the_bonus_menu");
        return true;
    });
    const ::testing::AssertionResult played = PlayedToTheEnd(play, kFrames);
    keys.Stop();
    ASSERT_TRUE(played);
    EXPECT_EQ(seen.gridArea, "mg_differences_1_premium");
    EXPECT_TRUE(seen.gridDone) << "its line's mark, and only its";
    EXPECT_EQ(seen.boardArea, "jb_1_premium");
    EXPECT_EQ(seen.boardTitle, "inside") << "the whole title on its plate";
    EXPECT_TRUE(seen.boardDone);
    // The wallpaper: a copy in the pictures folder, handed to the settings
    // program by its address, as one argument each.
    const std::string copy = m_root + "/home/Bilder/curio_shop_1024x768.png";
    EXPECT_EQ(ReadFile(copy),
              ReadFile(std::string(VMR4_CONTENT_DIR) + "/public/wallpapers/1024x768/curio_shop.png"));
    const std::string uri = "file://" + copy;
    EXPECT_EQ(ReadFile(gsettings + ".args"), "set\norg.gnome.desktop.background\npicture-uri\n" + uri +
                                                 "\nset\norg.gnome.desktop.background\npicture-uri-dark\n" +
                                                 uri + "\nget\norg.gnome.desktop.background\npicture-uri\n");
    EXPECT_EQ(seen.installNote,
              "The wallpaper is set on your desktop. The picture is in ~/Bilder/curio_shop_1024x768.png.")
        << "the home folder as ~";
    EXPECT_EQ(seen.installNotePlace, "inside") << "the note within the page's border";
    // The screensaver ran, showed its window and ended on a key.
    EXPECT_TRUE(keys.SawWindow());
    EXPECT_GE(keys.Keys(), 1);
    EXPECT_EQ(WarningsWith("StartScreensaver"), 0) << Log();
    EXPECT_NE(Log().find("StartScreensaver: running " + saver + " --run"), std::string::npos) << Log();
    // Use as screensaver: what it did and XScreenSaver's line, whole on a
    // row of its own, on the menu, which its Close and Escape leave in place.
    EXPECT_EQ(seen.screensaverCaption, "Screensaver");
    EXPECT_EQ(seen.screensaverLine, "\"Sample Saver\"  " + saver + " --root");
    EXPECT_EQ(seen.screensaverText.rfind(
                  "The screensaver is recorded as yours. To have XScreenSaver run it, add this line to the "
                  "programs in its settings (~/.xscreensaver):\n<font size=\"",
                  0),
              0u)
        << seen.screensaverText;
    EXPECT_NE(seen.screensaverText.find("\">\"Sample Saver\"  " + saver + " --root</font>"),
              std::string::npos)
        << seen.screensaverText;
    EXPECT_EQ(seen.lineRows, 1) << "the line is not broken at its spaces";
    // The message stands over the menu, which stays in sight around it,
    // its lines on its board and across its middle.
    EXPECT_EQ(seen.sidesUnderTheMessage, seen.menuSides) << "the menu beside the message";
    EXPECT_EQ(seen.frameUnderTheMessage, seen.menuFrame) << "the menu keeps its frame under the message";
    EXPECT_EQ(seen.messagePlace, "inside");
    EXPECT_NEAR(seen.messageLeftMargin, seen.messageRightMargin, 4);
    EXPECT_TRUE(seen.menuAfterClose) << "Close leads back to the menu";
    EXPECT_TRUE(seen.menuAfterEscape) << "Escape leads back to the menu";
    EXPECT_EQ(WarningsWith("SetDesktopScreensaver"), 0) << Log();
    EXPECT_EQ(seen.guideFirst, "Page 1 of 2");
    EXPECT_EQ(seen.guideSecond, "Page 2 of 2");
    EXPECT_FALSE(seen.developerMode);
    EXPECT_FALSE(seen.developerMark) << "developer mode's marker";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The wallpapers' page: the words of the screensaver's two narrow buttons
// keep clear of their plaques' brass rims. The plaque, 160 px wide from
// (552, 617), has its rim 4 px inside each edge; no light text lies within
// 6 px inside the rim.
TEST_F(SampleContent, TheScreensaverButtonsWordsClearTheirPlaquesRims)
{
    constexpr int kFrames = 1500;
    RegisterRealHud();
    SetSetting("sample", "title");
    std::vector<int> inkColumns;
    PlayThrough play;
    play.LimitEach(900);
    OpenTheBonusMenu(play);
    play.Add("the menu faded in", nullptr, FramesPass(30));
    play.Add(
        "the wallpapers' tab", [](auto&) { ClickMenu(560, 80); },
        [](auto&) {
            const auto menu = ShownBonusMenu();
            return menu && menu->GetCurrentTab() == 3 && menu->GetPreview() != nullptr;
        });
    play.Add("the page drawn", nullptr, FramesPass(10));
    play.Add("the buttons' margins", nullptr, [&](auto&) {
        KeepScreen("bonus_menu_screensaver_buttons");
        for (const int left : {387, 552}) {
            const std::vector<uint8_t> p = PixelsNow(left, 622, 160, 30);
            for (int x : {6, 7, 8, 9, 10, 11, 148, 149, 150, 151, 152, 153})
                for (int y = 0; y < 30; ++y) {
                    const uint8_t* c = &p[size_t(4 * (y * 160 + x))];
                    // Wood, brass and shade are low in blue; the words are cream.
                    if (c[2] >= 90) {
                        inkColumns.push_back(left + x);
                        break;
                    }
                }
        }
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames));
    EXPECT_EQ(inkColumns, std::vector<int>()) << "columns beside the rims with text in them";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The bonus menu's puzzles opened and left without solving them: each
// shows the HUD's Back, which leads to the title screen and the bonus menu
// again, its line not done; the menu has one Close.
TEST_F(SampleContent, TheBonusMenusPuzzlesCanBeLeftUnsolved)
{
    constexpr int kFrames = 6000;
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::vector<std::string> entered, backShown, doneAfterBack;
        bool frameClose = true;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    OpenTheBonusMenu(play);
    play.Add("the menu faded in", nullptr, [&seen](auto&) {
        const auto menu = ShownBonusMenu();
        seen.frameClose = menu == nullptr || menu->ShowsCloseButton();
        KeepScreen("bonus_menu_puzzles");
        return true;
    });
    const struct
    {
        const char* area;
        int line;
        const char* swatch;
    } kLevels[] = {{"mg_differences_1_premium", 0, "cyan"}, {"mg_tangram_01_premium", 1, "pink"}};
    for (const auto& level : kLevels) {
        const std::string area = level.area;
        const int line = level.line;
        const std::string swatch = level.swatch;
        play.Add(
            area, [line](auto&) { ClickMenu(300, 138 + 40 * line); },
            [area, swatch, &seen](game::PuzzleLogicalSequence& s) {
                if (ShownArea(s) != area || PaletteName(PixelNow(8, 8)) != swatch)
                    return false;
                seen.entered.push_back(area);
                return true;
            });
        play.Add(area + ": settled", nullptr, FramesPass(60));
        play.Add(area + ": its Back", nullptr, [area, &seen](auto&) {
            if (HudButtonShown("back"))
                seen.backShown.push_back(area);
            KeepScreen((area + "_unsolved").c_str());
            return true;
        });
        auto tries = std::make_shared<int>(0);
        play.Add(area + ": Back", nullptr, [area, line, tries, &seen](game::PuzzleLogicalSequence& s) {
            const auto menu = ShownBonusMenu();
            if (menu && ShownArea(s) == "ui_menu") {
                if (StateOf(s, (area + "_done").c_str()) == 5000 || DoneMarkShown(*menu, line))
                    seen.doneAfterBack.push_back(area);
                return true;
            }
            if (++*tries % 40 == 1 && ShownArea(s) == area) {
                game::HudSurface* hud = CurrentHud();
                const QL50::TRect r =
                    game::GetFirstPictureOfSet(*hud->GetItemManager(), "hud_pr_back").GetScreenRect();
                ClickAndMoveAway((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            }
            return false;
        });
        play.Add(area + ": the menu faded in again", nullptr, FramesPass(30));
    }
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames));
    const std::vector<std::string> levels = {"mg_differences_1_premium", "mg_tangram_01_premium"};
    EXPECT_EQ(seen.entered, levels);
    EXPECT_EQ(seen.backShown, levels);
    EXPECT_EQ(seen.doneAfterBack, std::vector<std::string>());
    EXPECT_FALSE(seen.frameClose) << "the frame's Close besides the menu's";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// How far the HUD's status line is shown (0 hidden, 1 shown) and its text.
std::pair<float, std::string> StatusLine()
{
    game::HudSurface* hud = CurrentHud();
    game::AnimationManager* animations = game::GetAnimationManager();
    const auto line =
        animations != nullptr ? animations->GetAnimation("StatusMessageAnimation", true) : nullptr;
    if (hud == nullptr || !line)
        return {0.0f, ""};
    return {game::AnimationManager::ShownAmount(float(line->GetSequencer()->GetProgress())),
            hud->GetSetText("hud_txt_status_message").c_str()};
}

// A line belongs to the screen that set it: the tangram's how-to, left at
// once by Back, is not shown over the bonus board entered next.
TEST_F(SampleContent, APuzzlesStatusLineGoesWithThePuzzle)
{
    constexpr int kFrames = 6000;
    const std::string howTo = "Lay the seven pieces on the boat's outline; double-click a piece to turn it.";
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        bool lineInPuzzle = false;
        std::vector<std::string> overTheBoard;
    } seen;
    PlayThrough play;
    play.LimitEach(1500);
    OpenTheBonusMenu(play);
    play.Add("the menu faded in", nullptr, FramesPass(30));
    play.Add(
        "the bonus tangram", [](auto&) { ClickMenu(300, 178); },
        [](game::PuzzleLogicalSequence& s) { return ShownArea(s) == "mg_tangram_01_premium"; });
    play.Add("its how-to on the status line", nullptr, [&](auto&) {
        const auto [shown, text] = StatusLine();
        seen.lineInPuzzle = shown > 0.9f && text == howTo;
        if (seen.lineInPuzzle)
            KeepScreen("bonus_tangram_how_to");
        return seen.lineInPuzzle;
    });
    auto tries = std::make_shared<int>(0);
    play.Add("Back", nullptr, [tries](game::PuzzleLogicalSequence& s) {
        if (ShownBonusMenu() && ShownArea(s) == "ui_menu")
            return true;
        if (++*tries % 40 == 1 && ShownArea(s) == "mg_tangram_01_premium") {
            const QL50::TRect r =
                game::GetFirstPictureOfSet(*CurrentHud()->GetItemManager(), "hud_pr_back").GetScreenRect();
            ClickAndMoveAway((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return false;
    });
    play.Add("the menu faded in again", nullptr, FramesPass(30));
    play.Add(
        "the jewel boards' tab", [](auto&) { ClickMenu(340, 80); },
        [](auto&) {
            const auto menu = ShownBonusMenu();
            return menu && menu->GetCurrentTab() == 2;
        });
    play.Add(
        "the bonus board", [](auto&) { ClickMenu(300, 138); },
        [](game::PuzzleLogicalSequence& s) {
            return ShownArea(s) == "jb_1_premium" && StudyBoard() != nullptr;
        });
    auto frames = std::make_shared<int>(0);
    play.Add("the board's first seconds", nullptr, [&seen, howTo, frames](auto&) {
        const auto [shown, text] = StatusLine();
        if (shown > 0.0f && text == howTo)
            seen.overTheBoard.push_back(std::to_string(*frames));
        if (*frames == 60)
            KeepScreen("bonus_board_after_the_tangram");
        return ++*frames >= 120;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames));
    EXPECT_TRUE(seen.lineInPuzzle);
    EXPECT_EQ(seen.overTheBoard, std::vector<std::string>()) << "frames of the board with the tangram's line";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The bonus tangram, the menu's other puzzle, reads its level and shows its
// table with its pink swatch.
TEST_F(SampleContent, TheBonusTangramReadsItsLevelAndShowsItsTable)
{
    constexpr int kFrames = 900;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct
    {
        int shownFrame = -1;
    } seen;
    g_run.afterFrame = [&](int frame) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.shownFrame > 0)
            return;
        if (ShownArea(*sequence) != "mg_tangram_01_premium" || PaletteName(PixelNow(8, 8)) != "pink")
            return;
        seen.shownFrame = frame;
        TPlatform::Instance()->GetData()->framework.PostQuit(0);
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=mg_tangram_01_premium"), 0);
    ASSERT_GT(seen.shownFrame, 0) << Log();
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The bonus tangram played to its end as a person plays it: it shows no
// Skip; its pieces start off the boat's outline and apart, none to clear
// away first; each piece is turned by double clicks and dragged onto its
// place in the boat; the figure formed ends the level, marks its line done
// and leads back to the title screen.
TEST_F(SampleContent, TheBonusTangramIsLaidPieceByPieceAndLeadsBackToTheTitle)
{
    constexpr int kFrames = 8000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    TangramPlayer player("bonus_tangram", KeepScreen);
    bool skipShown = false;
    PlayThrough play;
    play.LimitEach(1200);
    play.Add("the bonus tangram", nullptr, [](game::PuzzleLogicalSequence& s) {
        if (ShownArea(s) != "mg_tangram_01_premium" || PaletteName(PixelNow(8, 8)) != "pink" ||
            ShownTangram() == nullptr ||
            ShownTangram()->GetModel().GetState() != game::TangramModel::State::Active)
            return false;
        return true;
    });
    play.Add("its pieces laid", nullptr, [&player, &skipShown](auto&) {
        skipShown = skipShown || HudButtonShown("skip");
        return player.Frame();
    });
    // Up to seven turns of each piece, a third of a second apiece.
    play.Limit(5000);
    play.Add("the figure formed", nullptr, [](game::PuzzleLogicalSequence& s) {
        if (StateOf(s, "mg_tangram_01_premium_done") != 5000)
            return false;
        KeepScreen("bonus_tangram_formed");
        return true;
    });
    play.Add("the title screen", nullptr, TitleScreenShown);
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames, "--start-surface=mg_tangram_01_premium",
                               [&player] { return player.Stuck(); }));
    EXPECT_FALSE(skipShown) << "the bonus tangram shows no Skip";
    std::vector<int> laid = player.Laid();
    std::sort(laid.begin(), laid.end());
    EXPECT_EQ(laid, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "each piece laid once";
    EXPECT_GT(player.Turns(), 0) << "some piece was turned by a double click";
    EXPECT_EQ(player.Moved(), 0) << "pieces that started on the outline or on each other";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}
