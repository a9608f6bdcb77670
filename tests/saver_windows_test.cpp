// The screensaver's windows on a private X server (Xvfb) with private home
// and data folders: the run form, the dialogs, the fallback forms and the
// embedded preview, each driven through its loop with test players, and the
// program itself making way for a newcomer. Serial: they share one server.
#include "host/canvas/canvas.h"
#include "host/os/instance_records.h"
#include "host/os/quit_signals.h"
#include "host/window/event.h"
#include "host/window/keys.h"
#include "host/x11/x11.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/ui/fake_movie_player.h"
#include "screensaver/ui/password_model.h"
#include "screensaver/ui/window_modes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "private_x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace saver {
namespace {

namespace vk = host::window::VirtualKey;

using test::WaitForChild;

// One X server and one set of private folders for the whole program.
class PrivateDesktop : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/ql_saver_windows_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* folder : {"/home", "/config", "/cache", "/run"})
            std::filesystem::create_directories(root + folder);
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        m_server = std::make_unique<test::PrivateXServer>();
        ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not start (is it installed?)";
        display = m_server->Display();
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        // The server starts over whenever its last client leaves, and
        // refuses connections meanwhile: one stays for the whole run.
        std::string error;
        x = host::x11::Display::Open(&error);
        ASSERT_NE(x, nullptr) << error;
    }
    void TearDown() override
    {
        x.reset();
        m_server.reset();
        if (!root.empty())
            std::filesystem::remove_all(root);
    }

    std::string root;
    std::string display;
    std::unique_ptr<host::x11::Display> x;

private:
    std::unique_ptr<test::PrivateXServer> m_server;
};

PrivateDesktop* g_desktop = nullptr;

Items SampleItems()
{
    Items items(43);
    items[item::kSettingsCaption] = "Test settings";
    items[item::kCloseCaption] = "Close";
    items[item::kPasswordCaption] = "Test password";
    items[item::kSaveCaption] = "Save";
    items[item::kCancelCaption] = "Cancel";
    items[item::kPasswordPrompt] = "Password:";
    items[item::kScaleMode] = "showall";
    items[item::kLoopMovie] = "1";
    items[item::kNewPasswordCaption] = "New";
    items[item::kConfirmPasswordCaption] = "Again";
    items[item::kMismatchMessage] = "They differ";
    items[item::kTitle] = "Test Saver";
    items[item::kDetectorMessage] = "Get a newer player?";
    items[item::kRequiredVersion] = "9";
    items[item::kMouseQuit] = "1";
    items[item::kKeybQuit] = "1";
    items[item::kEscapeQuits] = "1";
    items[item::kResWidth] = "65536";
    items[item::kResHeight] = "65536";
    items[item::kTransparentColor] = "-1";
    items[item::kNoPlayerMessage] = "No player";
    items[item::kSettingsHeight] = "300";
    items[item::kSettingsWidth] = "400";
    items[item::kMultimonitors] = "all";
    for (int flag : {item::kShowMouseQuit, item::kShowKeybQuit, item::kShowScaleMode, item::kShowMultimonitor,
                     item::kShowResolution})
        items[flag] = "1";
    items[item::kCharset] = "0";
    return items;
}

class SaverWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(g_desktop->display.empty());
        static int count = 0;
        m_data.items = SampleItems();
        m_data.store = g_desktop->root + "/config/store" + std::to_string(++count) + ".db";
        m_data.folderName = "Test Saver";
        m_data.moviePath = g_desktop->root + "/movie.swf";
        std::ofstream(m_data.moviePath) << "FWS";
        m_hooks.players = [this]() {
            auto player = std::make_unique<FakeMoviePlayer>();
            player->onDestroy = [this](const FakeMoviePlayer& gone) {
                m_ended.push_back(gone);
                m_ended.back().onDestroy = nullptr;
            };
            m_players.push_back(player.get());
            return std::unique_ptr<MoviePlayer>(std::move(player));
        };
        m_hooks.message = [this](const std::string&, const std::string& text) { m_messages.push_back(text); };
        m_hooks.askYesNo = [this](const std::string&, const std::string& text) {
            m_messages.push_back(text);
            return true;
        };
        m_hooks.openUrl = [this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        };
        m_hooks.log = &m_log;
        m_hooks.maxPasses = 400;
        m_x = g_desktop->x.get();
        ASSERT_NE(m_x, nullptr);
        host::os::ClearQuitRequest();
        host::os::ClearPeerQuitRequest();
    }

    // Text goes in events of at most 32 characters, as typing gives it.
    static void Push(host::window::EventKind kind, int key = 0, const std::string& text = "")
    {
        std::size_t done = 0;
        do {
            host::window::Event event;
            event.kind = kind;
            event.virtualKey = key;
            for (; done < text.size() && event.textCount < 32; ++done)
                event.text[event.textCount++] = uint32_t(static_cast<unsigned char>(text[done]));
            host::window::PushEvent(event);
        } while (done < text.size());
    }

    static MovieInput Input(MovieInput::Kind kind, int x = 0, int y = 0, int key = 0)
    {
        MovieInput input;
        input.kind = kind;
        input.x = x;
        input.y = y;
        input.key = key;
        return input;
    }

    ModeData m_data;
    UiHooks m_hooks;
    // The players while the window lives, and what they were when it ended.
    std::vector<FakeMoviePlayer*> m_players;
    std::vector<FakeMoviePlayer> m_ended;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_opened;
    std::ostringstream m_log;
    host::x11::Display* m_x = nullptr;
};

TEST_F(SaverWindows, RunFormMirrorsToSecondaryDisplaysAndDropsTheirCommands)
{
    m_hooks.displays = {{0, 0, 640, 1024}, {640, 0, 640, 1024}};
    int endedAt = 0;
    long secondaryPixel = -2;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        if (pass == 5) {
            ASSERT_EQ(m_players.size(), 2u);
            m_players[1]->InjectCommand("quit", "");
            m_players[0]->InjectCommand("setvalue", "visits:3");
        }
        if (pass == 10)
            m_players[0]->InjectCommand("quit", "");
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 10);
    ASSERT_EQ(m_ended.size(), 2u);
    EXPECT_EQ(m_ended[0].rect, (MovieRect{0, 0, 640, 1024}));
    EXPECT_FALSE(m_ended[0].menu);
    EXPECT_EQ(m_ended[1].scaleMode, ScaleMode::kExactFit);
    EXPECT_EQ(m_ended[1].path, m_data.moviePath);
    EXPECT_NE(m_ended[1].window.x11Window, m_ended[0].window.x11Window);
    EXPECT_EQ(ReadStoreText(m_data.store, FlashVarsKey("Test Saver"), "visits"), "3");
    (void)secondaryPixel;

    // "primary": the second display stays black, with no player of its own.
    WriteStoreText(m_data.store, SaverKey("Test Saver"), "Multimonitors", "primary");
    m_players.clear();
    m_hooks.onPass = [&](int pass) {
        if (pass == 8) {
            secondaryPixel = m_x->Pixel(m_x->Root(), 900, 500);
            m_players[0]->InjectInput(Input(MovieInput::Kind::kKeyDown, 0, 0, 'A'));
        }
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(m_players.size(), 1u);
    EXPECT_EQ(secondaryPixel, 0);
}

TEST_F(SaverWindows, RunFormInputRulesLoopAndStoredValues)
{
    // The stored "MouseQuit" is no allowed value: the block's "1" holds.
    WriteStoreText(m_data.store, SaverKey("Test Saver"), "MouseQuit", "7");
    int endedAt = 0;
    int plays = 0;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        FakeMoviePlayer& player = *m_players[0];
        if (pass == 3) {
            player.InjectInput(Input(MovieInput::Kind::kKeyUp, 0, 0, vk::kEscape));
            player.MovieStops();
        }
        if (pass == 5)
            plays = int(std::count(player.calls.begin(), player.calls.end(), "Play"));
        if (pass == 6) {
            int x = 0, y = 0;
            host::canvas::GlobalPointer(x, y);
            player.InjectInput(Input(MovieInput::Kind::kMotion, x + 5, y - 5));
        }
        if (pass == 8) {
            int x = 0, y = 0;
            host::canvas::GlobalPointer(x, y);
            player.InjectInput(Input(MovieInput::Kind::kMotion, x, y + 6));
        }
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 8);
    // The stopped movie was started again.
    EXPECT_EQ(plays, 1);
}

TEST_F(SaverWindows, APeerRequestEndsTheRunFormUnlessAPasswordLocksIt)
{
    host::os::InstallPeerQuitSignal();
    int endedAt = 0;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        if (pass == 4)
            std::raise(SIGUSR1);
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 4);

    ASSERT_EQ(SavePassword(m_data.store, "abc", "abc"), PasswordSave::kSaved);
    m_players.clear();
    long panelPixel = -2;
    bool hiddenWhilePanel = false;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        if (pass == 4)
            std::raise(SIGUSR1);
        if (pass == 8) {
            hiddenWhilePanel = !m_players[0]->visible && m_players[0]->playing;
            // The panel is white, centred on the screen.
            panelPixel = m_x->Pixel(m_x->Root(), 640 - 80, 512 + 50);
            Push(host::window::EventKind::Text, 0, "aBc");
        }
        if (pass == 10)
            Push(host::window::EventKind::KeyDown, vk::kEnter);
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 10);
    EXPECT_TRUE(hiddenWhilePanel);
    EXPECT_EQ(panelPixel, 0xFFFFFF);
    host::os::RestorePeerQuitSignal();
}

TEST_F(SaverWindows, AQuitSignalEndsTheRunForm)
{
    host::os::InstallQuitSignals();
    int endedAt = 0;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        if (pass == 3)
            std::raise(SIGHUP);
    };
    EXPECT_EQ(RunRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 3);
    host::os::RestoreQuitSignals();
    host::os::ClearQuitRequest();
}

std::string TinyBmp()
{
    // 2 x 2, 24 bits, bottom row first: all pure green.
    std::string bmp = "BM";
    auto u32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&bmp](uint16_t v) {
        bmp += char(v & 0xFF);
        bmp += char(v >> 8);
    };
    u32(54 + 16);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(16);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x)
            bmp += std::string("\x00\xFF\x00", 3);
        bmp += std::string(2, '\0');
    }
    return bmp;
}

std::string TinyJpeg()
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 2;
    info.image_height = 2;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[6] = {0, 0, 255, 0, 0, 255};
    while (info.next_scanline < 2) {
        unsigned char* rows[] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}

TEST_F(SaverWindows, SettingsDialogSizeAndPictures)
{
    struct Case
    {
        double dpi;
        const char* picture; // "bmp", "jpeg", "broken"
        int width, height;
        long movieColor;
    };
    const Case cases[] = {
        {96, "bmp", 406, 540, 0x00FF00},
        {120, "jpeg", 508, 675, 0x0000FF},
        {96, "broken", 406, 540, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        m_log.str("");
        m_hooks.dpi = c.dpi;
        m_data.hasPicture = true;
        m_data.pictureIsBmp = std::string(c.picture) != "jpeg";
        m_data.picture = std::string(c.picture) == "bmp"    ? TinyBmp()
                         : std::string(c.picture) == "jpeg" ? TinyJpeg()
                                                            : std::string("BM not a picture");
        int width = 0, height = 0;
        long movie = -2, below = -2;
        m_hooks.onPass = [&](int pass) {
            if (pass != 12)
                return;
            const unsigned long window = m_x->FindWindow("Test settings");
            ASSERT_NE(window, 0u);
            m_x->Size(window, width, height);
            movie = m_x->Pixel(window, 200, 150);
            below = m_x->Pixel(window, 2, height - 2);
            Push(host::window::EventKind::KeyDown, vk::kEscape);
        };
        EXPECT_EQ(RunSettingsDialog(m_data, m_hooks), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // JPEG is lossy: a colour within a few steps.
        EXPECT_EQ(movie & 0xF0F0F0, c.movieColor & 0xF0F0F0) << std::hex << movie;
        EXPECT_EQ(below, 0xFFFFFF);
        const std::string log = m_log.str();
        const bool broken = std::string(c.picture) == "broken";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), broken ? 1 : 0) << log;
    }
    EXPECT_TRUE(m_players.empty());
}

TEST_F(SaverWindows, SettingsMovieCommandsMoveTheControls)
{
    m_hooks.onPass = [&](int pass) {
        if (pass == 4) {
            ASSERT_EQ(m_players.size(), 1u);
            m_players[0]->InjectCommand("scalemode", "exactfit");
            m_players[0]->InjectCommand("getsaversetting", "ScaleMode");
        }
        if (pass == 6)
            Push(host::window::EventKind::CloseRequest);
    };
    EXPECT_EQ(RunSettingsDialog(m_data, m_hooks), 0);
    ASSERT_EQ(m_ended.size(), 1u);
    EXPECT_EQ(m_ended[0].rect, (MovieRect{0, 0, 400, 300}));
    EXPECT_EQ(m_ended[0].flashVars, "ScaleMode=exactfit");
    EXPECT_EQ(ReadStoreText(m_data.store, SaverKey("Test Saver"), "ScaleMode"), "exactfit");
    EXPECT_EQ(ReadStoreText(m_data.store, SaverKey("Test Saver"), "MouseQuit"), "1");
}

// A damaged store is started anew before the dialog reads it; the dialog
// says once where the old one went, over the defaults it shows.
TEST_F(SaverWindows, ADamagedStoreIsToldInTheSettingsDialogOnce)
{
    std::filesystem::create_directories(std::filesystem::path(m_data.store).parent_path());
    std::ofstream(m_data.store) << "no database, only words that fill the first page of one";
    m_hooks.onPass = [&](int pass) {
        if (pass == 4)
            Push(host::window::EventKind::CloseRequest);
    };
    EXPECT_EQ(RunSettingsDialog(m_data, m_hooks), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("The settings store was damaged. It was kept as\n" + m_data.store, 0), 0u)
        << m_messages[0];
    EXPECT_NE(m_messages[0].find("the settings shown are the defaults"), std::string::npos) << m_messages[0];
    EXPECT_EQ(ReadStoreText(m_data.store, SaverKey("Test Saver"), "MouseQuit"), "1");

    m_messages.clear();
    EXPECT_EQ(RunSettingsDialog(m_data, m_hooks), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaverWindows, PasswordDialogSavesRefusesAndStays)
{
    struct Case
    {
        std::string first, second;
        bool blockedStore;
        const char* message; // "" when it saves and closes
    };
    const Case cases[] = {
        {"abc", "abd", false, "They differ"},
        {std::string(129, 'x'), std::string(129, 'x'), false, "A password can have at most 128 characters."},
        {"abc", "abc", true, "The password could not be stored in "},
        {"abc", "abc", false, ""},
    };
    const std::string store = m_data.store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        m_data.store = c.blockedStore ? m_data.moviePath + "/store.db" : store;
        int endedAt = 0;
        m_hooks.maxPasses = 30;
        m_hooks.onPass = [&](int pass) {
            endedAt = pass;
            if (pass == 3)
                Push(host::window::EventKind::Text, 0, c.first);
            if (pass == 4)
                Push(host::window::EventKind::KeyDown, vk::kTab);
            if (pass == 5)
                Push(host::window::EventKind::Text, 0, c.second);
            if (pass == 6)
                Push(host::window::EventKind::KeyDown, vk::kEnter);
        };
        EXPECT_EQ(RunPasswordDialog(m_data, m_hooks), 0);
        if (c.message[0]) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].rfind(c.message, 0), 0u) << m_messages[0];
            // The dialog stays open after the message.
            EXPECT_EQ(endedAt, 30);
        } else {
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(endedAt, 6);
        }
    }
    EXPECT_TRUE(CheckPassword("ABC", ReadPasswordHash(store)));
}

TEST_F(SaverWindows, FallbackRunFormEndsOnAKeyWithoutPassword)
{
    ASSERT_EQ(SavePassword(m_data.store, "abc", "abc"), PasswordSave::kSaved);
    int endedAt = 0;
    m_hooks.onPass = [&](int pass) {
        endedAt = pass;
        if (pass == 5)
            Push(host::window::EventKind::KeyDown, 'Q');
    };
    EXPECT_EQ(RunFallbackRunForm(m_data, m_hooks), 0);
    EXPECT_EQ(endedAt, 5);
}

TEST_F(SaverWindows, ASilentDetectorMovieCountsAsNoPlayerAfterFiveSeconds)
{
    int64_t clock = 0;
    m_hooks.now = [&clock]() { return clock += 100; };
    m_hooks.maxPasses = 1000;
    int passes = 0;
    m_hooks.onPass = [&](int pass) { passes = pass; };
    EXPECT_EQ(RunDetector(m_data, m_hooks), 0);
    EXPECT_GE(clock, 5000);
    EXPECT_LT(passes, 60);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Get a newer player?"});
    EXPECT_EQ(m_opened, std::vector<std::string>{PlayerDownloadUrl()});

    m_messages.clear();
    m_hooks.onPass = [&](int pass) {
        if (pass == 2)
            m_players.back()->InjectCommand("WIN 9,0,115,0", "");
    };
    EXPECT_EQ(RunDetector(m_data, m_hooks), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SaverWindows, PreviewWaitsForItsWindowFillsItBlackAndEndsWhenItGoes)
{
    const unsigned long window = m_x->CreateWindow(320, 240);
    m_data.window = window;
    m_hooks.maxPasses = 0;
    long before = -2, after = -2;
    int waited = 0;
    int shownPasses = 0;
    int stoppedAfterPass = -1;
    m_hooks.onPass = [&](int pass) {
        if (pass < 0) {
            waited = -pass;
            if (waited == 20)
                m_x->Map(window);
            return;
        }
        shownPasses = pass;
        if (pass == 1) {
            before = m_x->Pixel(window, 300, 200);
            // The player stops as soon as the preview's loop ends.
            m_players[0]->onCall = [&](const std::string& call) {
                if (call == "Stop")
                    stoppedAfterPass = shownPasses;
            };
        }
        if (pass == 15) {
            after = m_x->Pixel(window, 300, 200);
            m_x->Unmap(window);
        }
        ASSERT_LT(pass, 500) << "the preview did not end";
    };
    EXPECT_EQ(RunEmbedded(m_data, m_hooks, false), 0);
    EXPECT_GE(waited, 20);
    EXPECT_EQ(before, 0xFFFFFF);
    EXPECT_EQ(after, 0);
    // The window goes in pass 15; the pass after it finds it gone, and the
    // player stops then: counted in passes, which a loaded machine only slows.
    EXPECT_GE(stoppedAfterPass, 15) << "the player stopped before the window went";
    EXPECT_LE(shownPasses, 16);
    ASSERT_EQ(m_ended.size(), 1u);
    EXPECT_EQ(m_ended[0].rect, (MovieRect{0, 0, 320, 240}));
    m_x->Destroy(window);
}

// Starts the sample saver in a mode, its output thrown away; without a
// display when told so.
pid_t StartSaver(const char* mode, bool display = true)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (!display)
            unsetenv("DISPLAY");
        execl(SAMPLE_SAVER, SAMPLE_SAVER, mode, nullptr);
        _exit(121);
    }
    return pid;
}

// Waits until the copy has recorded itself, ready to be asked to make way;
// false when it has not after 15 seconds.
bool WaitUntilRecorded(pid_t copy)
{
    const std::string record =
        host::os::InstanceRecordFolder("BrimletScreensaver") + "/" + std::to_string(copy);
    for (int i = 0; i < 300; ++i) {
        if (access(record.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Ends a copy the test started, by the quit signal the desktop sends; true
// when it ended well.
bool EndCopy(pid_t pid)
{
    int status = 0;
    kill(pid, SIGTERM);
    const bool ended = WaitForChild(pid, &status, 20);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program itself: two running copies end when a third starts.
TEST(SaverProgram, ANewcomerEndsTwoRunningCopies)
{
    ASSERT_NE(g_desktop, nullptr);
    const std::string store = g_desktop->root + "/config/velmor6-screensaver/store.db";
    ASSERT_TRUE(WriteStoreText(store, SaversKey(), "PlayerOverride", "present"));
    const pid_t first = StartSaver("--settings");
    const pid_t second = StartSaver("--password");
    // Both have recorded themselves once their windows are up.
    const std::string records = host::os::InstanceRecordFolder("BrimletScreensaver");
    for (int i = 0; i < 300; ++i) {
        std::error_code error;
        int count = 0;
        for (auto it = std::filesystem::directory_iterator(records, error);
             !error && it != std::filesystem::directory_iterator(); ++it)
            ++count;
        if (count >= 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const pid_t third = StartSaver("--settings");
    int status = 0;
    EXPECT_TRUE(WaitForChild(first, &status, 20));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WaitForChild(second, &status, 20));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The newcomer goes on with its own window until it is told to end.
    EXPECT_FALSE(WaitForChild(third, &status, 1));
    kill(third, SIGTERM);
    EXPECT_TRUE(WaitForChild(third, &status, 20));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (pid_t pid : {first, second, third})
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
}

// A start that only tells how the program is used, with a display or
// without, leaves the copy that plays full screen be; the next one that
// shows a window still ends it.
TEST(SaverProgram, TellingTheUsageLeavesAPlayingCopyBe)
{
    ASSERT_NE(g_desktop, nullptr);
    const std::string store = g_desktop->root + "/config/velmor6-screensaver/store.db";
    ASSERT_TRUE(WriteStoreText(store, SaversKey(), "PlayerOverride", "present"));
    const pid_t playing = StartSaver("--run");
    if (!WaitUntilRecorded(playing)) {
        EndCopy(playing);
        FAIL() << "the playing copy did not record itself";
    }
    const struct
    {
        const char* mode;
        bool display;
        int code;
    } cases[] = {{"--help", true, 0}, {"--help", false, 0}, {"-h", true, 2}, {"--bogus", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.display ? " with a display" : " without a display"));
        const pid_t teller = StartSaver(c.mode, c.display);
        int status = 0;
        EXPECT_TRUE(WaitForChild(teller, &status, 20) && WIFEXITED(status) && WEXITSTATUS(status) == c.code);
    }
    // A copy asked to make way ends within its two seconds; this one plays on.
    int status = 0;
    const bool ended = WaitForChild(playing, &status, 3);
    EXPECT_FALSE(ended) << "the playing copy ended";
    if (ended) {
        return;
    }
    const pid_t newcomer = StartSaver("--settings");
    EXPECT_TRUE(WaitForChild(playing, &status, 20) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the playing copy did not make way for a window";
    // The newcomer goes on with its own window until it is told to end.
    EXPECT_TRUE(WaitUntilRecorded(newcomer));
    EXPECT_FALSE(WaitForChild(newcomer, &status, 1));
    EXPECT_TRUE(EndCopy(newcomer));
    if (kill(playing, 0) == 0) {
        EndCopy(playing);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window of another program that has the focus: a key that reaches it
// went past the screensaver's prompt.
class Bystander
{
public:
    explicit Bystander(const std::string& display) : m_x(XOpenDisplay(display.c_str()))
    {
        if (!m_x)
            return;
        m_window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
        XSelectInput(m_x, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_x, m_window);
        XSync(m_x, False);
    }
    ~Bystander()
    {
        if (m_x)
            XCloseDisplay(m_x);
    }
    bool Ok() const { return m_x && m_window; }
    bool Shown()
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_x, m_window, &attributes) && attributes.map_state == IsViewable;
    }

    void TakeFocus()
    {
        XSetInputFocus(m_x, m_window, RevertToParent, CurrentTime);
        XSync(m_x, False);
    }
    // The keys it has been given since the last call.
    int KeysSeen()
    {
        XSync(m_x, False);
        int keys = 0;
        for (XEvent event; XCheckWindowEvent(m_x, m_window, KeyPressMask | KeyReleaseMask, &event);)
            ++keys;
        return keys;
    }
    // Whether a program holds the keyboard: a grab of our own is refused.
    bool KeyboardHeld()
    {
        const int status =
            XGrabKeyboard(m_x, DefaultRootWindow(m_x), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(m_x, CurrentTime);
        XSync(m_x, False);
        return status == AlreadyGrabbed;
    }
    // Types as a keyboard would, through the server's test extension.
    void Type(const std::string& keys)
    {
        for (char c : keys) {
            const KeySym symbol = c == '\n' ? XK_Return : KeySym(static_cast<unsigned char>(c));
            const KeyCode code = XKeysymToKeycode(m_x, symbol);
            XTestFakeKeyEvent(m_x, code, True, CurrentTime);
            XTestFakeKeyEvent(m_x, code, False, CurrentTime);
            XSync(m_x, False);
        }
    }
    // How many windows the window manager manages, this one among them.
    int ManagedWindows()
    {
        return int(Property(DefaultRootWindow(m_x), "_NET_CLIENT_LIST", XA_WINDOW).size());
    }
    // The process of the window the window manager stacks on top; 0 when
    // it cannot tell.
    pid_t TopWindowProcess()
    {
        const std::vector<unsigned long> stacking =
            Property(DefaultRootWindow(m_x), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        if (stacking.empty())
            return 0;
        const std::vector<unsigned long> pid = Property(stacking.back(), "_NET_WM_PID", XA_CARDINAL);
        return pid.empty() ? 0 : pid_t(pid[0]);
    }
    // The colour on the screen at a point, 0xRRGGBB.
    long ScreenPixel(int x, int y)
    {
        XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const long pixel = long(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return pixel;
    }

private:
    // A property of 32-bit items.
    std::vector<unsigned long> Property(Window window, const char* name, Atom type)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(m_x, window, XInternAtom(m_x, name, False), 0, 1024, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data && format == 32)
            items.assign(reinterpret_cast<unsigned long*>(data),
                         reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return items;
    }

    ::Display* m_x;
    Window m_window = 0;
};

bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Two copies with a password under a window manager, the second started
// while the first plays: the first is asked to make way and asks for the
// password, the second plays on. Each prompt, when it asks, lies above the
// other copy's window and takes the word typed for it, while another
// program's window has the focus; no key reaches that window.
TEST(SaverProgram, EachCopysPromptAsksOnTopAndHoldsTheKeyboard)
{
    ASSERT_NE(g_desktop, nullptr);
    const std::string store = g_desktop->root + "/config/velmor6-screensaver/store.db";
    ASSERT_TRUE(WriteStoreText(store, SaversKey(), "PlayerOverride", "present"));
    ASSERT_EQ(SavePassword(store, "abc", "abc"), PasswordSave::kSaved);
    const std::string log = g_desktop->root + "/copies.txt";
    auto start = [&log](const std::vector<std::string>& command) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv;
            for (const std::string& argument : command)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(121);
        }
        return pid;
    };
    // Whatever the test left running goes with it, the password too.
    struct Started
    {
        std::vector<pid_t> pids;
        std::string store;
        ~Started()
        {
            for (pid_t pid : pids)
                if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
            SavePassword(store, "", "");
        }
    } started{{}, store};
    // The window manager takes over the window that is there already.
    Bystander bystander(g_desktop->display);
    ASSERT_TRUE(bystander.Ok());
    ASSERT_TRUE(WaitFor([&] { return bystander.Shown(); }, 30));
    const pid_t manager = start({"openbox"});
    started.pids.push_back(manager);
    ASSERT_TRUE(WaitFor([&] { return bystander.ManagedWindows() == 1; }, 30))
        << "the window manager (openbox) did not start\n"
        << ReadFile(log);
    ASSERT_FALSE(bystander.KeyboardHeld());

    // The prompt is white, centred on the 1280 x 1024 screen; the null
    // player's view around it is black.
    const auto promptShows = [&] { return bystander.ScreenPixel(640 - 80, 512 + 50) == 0xFFFFFF; };
    const pid_t first = start({SAMPLE_SAVER, "--run"});
    started.pids.push_back(first);
    EXPECT_TRUE(WaitFor([&] { return bystander.KeyboardHeld(); }, 60)) << "the first copy holds no keyboard";
    EXPECT_FALSE(promptShows());
    EXPECT_TRUE(WaitFor([&] { return bystander.ManagedWindows() == 2; }, 30));
    const pid_t second = start({SAMPLE_SAVER, "--run"});
    started.pids.push_back(second);
    // The first copy asks at once; the second's window, which comes up
    // after that, does not cover its prompt.
    EXPECT_TRUE(WaitFor([&] { return bystander.ManagedWindows() == 3; }, 60))
        << "the second copy shows nothing";
    EXPECT_TRUE(WaitFor([&] { return bystander.TopWindowProcess() == first && promptShows(); }, 30))
        << "the first copy's prompt does not show on top";
    bystander.TakeFocus();
    bystander.Type("abc\n");
    int status = 0;
    EXPECT_TRUE(WaitForChild(first, &status, 30)) << "the first copy did not take the password";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kill(second, 0), 0) << "the second copy ended with the first";

    // The second copy has the keyboard now; a key makes it ask.
    EXPECT_TRUE(WaitFor([&] { return bystander.KeyboardHeld(); }, 30)) << "the second copy holds no keyboard";
    EXPECT_TRUE(WaitFor([&] { return !promptShows(); }, 30)) << "the first copy's prompt stays";
    bystander.TakeFocus();
    bystander.Type("x");
    EXPECT_TRUE(WaitFor([&] { return bystander.TopWindowProcess() == second && promptShows(); }, 30))
        << "the second copy's prompt does not show on top";
    bystander.TakeFocus();
    bystander.Type("abc\n");
    EXPECT_TRUE(WaitForChild(second, &status, 30)) << "the second copy did not take the password";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(bystander.KeysSeen(), 0) << "keys typed for a prompt reached another window";
}

} // namespace
} // namespace saver

// The display's libraries (D-Bus under SDL's X11 video) keep allocations
// for the process's life.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libasan.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    saver::g_desktop = new saver::PrivateDesktop;
    ::testing::AddGlobalTestEnvironment(saver::g_desktop);
    return RUN_ALL_TESTS();
}
