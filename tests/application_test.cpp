// The engine's program main with a small test game: start-up and shutdown
// orders, the device callbacks, events from the window, display modes and
// exit codes, all on SDL's offscreen video driver.
#include "core/platform/application.h"
#include "core/platform/directories.h"
#include "core/platform/display_mode.h"
#include "core/platform/engine_services.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/os/single_instance.h"
#include "host/window/event.h"
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace QL50;
namespace VK = host::window::VirtualKey;

namespace {

// The five callbacks of the test game; each test fills in what it needs.
struct TestGame
{
    // Gets the command line as the run passes it on. Left empty, GameInit answers true and the run
    // goes on to its loop.
    std::function<bool(const char*)> init;
    std::function<void(const PlatformEvent&)> event;
    // Gets the number of the frame, counted from 1, because GameUpdate raises the counter before
    // it calls this.
    std::function<void(int frame)> update;
    std::function<void()> draw;
    // One common sequence: GameInit and GameShutdown write their names here, and tests that hook
    // the engine services write into the same list, so that the order between the two can be
    // checked.
    std::vector<std::string> trace;
    std::vector<PlatformEvent> events;
    // The time step each update was given; the entry at index n belongs to frame n + 1.
    std::vector<float> seconds;
    int frames = 0;
    int shutdowns = 0;
};

// The callbacks below are plain functions with no context argument, so they find the running
// test's hooks and records through this global. SetUp replaces it before each test, and tests that
// run the engine in a loop replace it themselves.
TestGame g_game;

// The trace entry is written before the test's hook runs, so "init" stands in the trace even when
// the hook returns false.
bool GameInit(const char* commandLine)
{
    g_game.trace.push_back("init");
    return g_game.init ? g_game.init(commandLine) : true;
}

// Keeps a copy of the event before the hook sees it. A hook that quits the run therefore still
// finds that event among those recorded.
bool GameEvent(const PlatformEvent* event)
{
    g_game.events.push_back(*event);
    if (g_game.event)
        g_game.event(*event);
    return true;
}

// The counter rises before the hook is called. A draw that follows in the same pass reads the same
// number from g_game.frames, which the tests that count frames in their draw hook rely on.
void GameUpdate(float seconds)
{
    g_game.seconds.push_back(seconds);
    ++g_game.frames;
    if (g_game.update)
        g_game.update(g_game.frames);
}

void GameDraw()
{
    if (g_game.draw)
        g_game.draw();
}

void GameShutdown()
{
    g_game.trace.push_back("shutdown");
    ++g_game.shutdowns;
}

// A file that cannot be opened gives an empty string, so a test that looks for a log line fails on
// its own expectation instead of on an exception.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Usable only from inside a run, in the game's callbacks: TPlatform::Instance() is null once
// RunApplication has returned.
host::gpu::Context* Device()
{
    return TPlatform::Instance()->GetData()->framework.GetDevice();
}

// Takes the place of the update hook, so a test that calls this cannot have an update of its own
// as well. The numbers are captured by value because the hook runs long after this function has
// returned.
void QuitAfter(int frames, int exitCode = 0)
{
    g_game.update = [frames, exitCode](int frame) {
        if (frame >= frames)
            TPlatform::Instance()->Quit(exitCode);
    };
}

// An init hook for tests that need a window but do not care which: 320 by 240, windowed, without
// multisampling. Hooks that do more call it first and then go on with the window in place.
bool SmallWindow(const char*)
{
    TPlatform::Instance()->SetDisplayMode(320, 240, false, false, 0);
    return true;
}

// Gives each test a directory tree of its own under /tmp and fresh global state. Settings, engine
// services, environment and working directory all belong to the process, so what one test leaves
// behind would otherwise reach the next.
class Application : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hooks from the previous test may hold references to its local variables, so both tables
        // are emptied before anything can call them.
        g_game = TestGame();
        EngineServices() = TEngineServices();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ql_app_XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_root = pattern;
        for (const char* folder : {"/program/assets", "/data", "/home", "/run", "/work"})
            std::filesystem::create_directories(m_root + folder);
        // An empty file is enough: the program path has to name something that exists, but nothing
        // is run from it.
        std::ofstream(m_root + "/program/vmr4") << "";
        // User data, home and runtime directory all point into the temporary tree, so logs and
        // other files of a run land there and not in the account of whoever runs the tests.
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        // Kept because a run can change the working directory, as the -wd switch does.
        m_cwd = std::filesystem::current_path();
        PrepareSettings();
    }

    // Leaves the temporary tree before deleting it, so that the process does not stand in a
    // directory that is gone. The desktop size, the timer and the services go back as well, since
    // tests replace them for the whole process.
    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        OverrideDesktopSize(0, 0);
        SetPlatformTimerSource(nullptr);
        EngineServices() = TEngineServices();
        // With an error code remove_all reports a failure instead of throwing, so leftovers under
        // /tmp do not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // What the game's own start-up sets before the engine runs.
    void PrepareSettings()
    {
        // A run leaves the settings empty behind it (the start-up order test checks this for
        // gamename). A test that runs the engine a second time and depends on these values has to
        // call PrepareSettings again first.
        SetSetting("programdir", (m_root + "/program/").c_str());
        SetSetting("exepath", ExePath().c_str());
        SetSetting("gamename", "TestGame");
    }

    std::string ExePath() const { return m_root + "/program/vmr4"; }
    std::string UserData() const { return m_root + "/data/Vantrel/TestGame"; }

    // Further copies are allowed by default, so the instance lock plays no part except in the
    // tests that pass false.
    int Run(const char* commandLine, bool allowMultipleInstances = true)
    {
        return RunApplication(commandLine, &GameInit, &GameEvent, &GameDraw, &GameUpdate, &GameShutdown,
                              allowMultipleInstances);
    }

    std::string m_root;
    std::filesystem::path m_cwd;
};

// The draw hook clears every frame, and on the thirtieth it reads a pixel from the middle of the
// picture before it quits. Reading has to happen in the hook, while the device still exists.
TEST_F(Application, TheTestGameOpensItsWindowRunsThirtyFramesAndExitsCleanly)
{
    uint32_t cleared = 0;
    g_game.init = &SmallWindow;
    g_game.draw = [&] {
        Device()->Clear(0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0);
        if (g_game.frames < 30)
            return;
        std::vector<uint8_t> pixel = Device()->ReadPixels(160, 120, 1, 1);
        // Packs the bytes as red, green, blue, alpha from the top down, so one comparison covers
        // the whole pixel.
        cleared = uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | pixel[3];
        TPlatform::Instance()->Quit(0);
    };

    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(g_game.frames, 30);
    // Each channel is the clear colour times 255, rounded: 0.25 gives 63.75, so 64 or 0x40; 0.5
    // gives 0x80; 0.75 gives 191.25, so 191 or 0xbf; alpha 1 gives 0xff.
    EXPECT_EQ(cleared, 0x4080bfffu);
    EXPECT_EQ(g_game.shutdowns, 1);
    EXPECT_EQ(TPlatform::Instance(), nullptr);
    std::string log = ReadFile(UserData() + "/logfile.txt");
    EXPECT_NE(log.find("TestGame, version"), std::string::npos) << log;
}

// A false from init is no error for the exit code: the run returns 0, draws no frame, and still
// calls the game's shutdown exactly once.
TEST_F(Application, InitReturningFalseSkipsTheLoopButStillShutsDown)
{
    g_game.init = [](const char*) { return false; };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(g_game.frames, 0);
    EXPECT_EQ(g_game.shutdowns, 1);
    std::string log = ReadFile(UserData() + "/logfile.txt");
    EXPECT_NE(log.find("vnInit returned FALSE: going to immediate shutdown."), std::string::npos);
}

TEST_F(Application, ASecondCopyOfTheInstallationExitsWithZeroUnlessMoreAreAllowed)
{
    // Plays the first copy. The lock's name is made from the program path in the same way as the
    // run makes it, and the lock is held to the end of the test, so each later run under this path
    // finds it taken.
    host::os::SingleInstanceLock firstCopy;
    ASSERT_EQ(firstCopy.Acquire(SingleInstanceName(GetShortPath(ExePath().c_str())).c_str()),
              host::os::SingleInstanceLock::Result::Acquired);
    g_game.init = [](const char*) { return false; };

    EXPECT_EQ(Run("", false), 0);
    // The second copy leaves before any of the game's code: neither init nor shutdown is called,
    // yet the exit code is 0.
    EXPECT_TRUE(g_game.trace.empty());

    PrepareSettings();
    // The switch on the command line outweighs the false that the caller passes.
    EXPECT_EQ(Run("--multiple", false), 0);
    EXPECT_EQ(g_game.trace, (std::vector<std::string>{"init", "shutdown"}));

    // Another installation is another instance.
    g_game.trace.clear();
    PrepareSettings();
    std::ofstream(m_root + "/work/vmr4") << "";
    // The instance name follows the program path, so a program at another path does not meet the
    // lock that is still held for the first one.
    SetSetting("exepath", (m_root + "/work/vmr4").c_str());
    EXPECT_EQ(Run("", false), 0);
    EXPECT_EQ(g_game.trace, (std::vector<std::string>{"init", "shutdown"}));
}

// Started from a desktop, a second copy has no terminal for its words.
TEST_F(Application, ASecondCopyShowsWhyItQuitsInABox)
{
    // Being static, the list can be used in the hook without a capture. It also outlives the test,
    // which is why it is cleared first: a repeated run of the test would otherwise find the old
    // boxes.
    static std::vector<std::pair<std::string, std::string>> boxes;
    boxes.clear();
    SetFatalExitHooks(
        [](const str& message, const str& caption) { boxes.emplace_back(message.c_str(), caption.c_str()); },
        nullptr);
    host::os::SingleInstanceLock firstCopy;
    ASSERT_EQ(firstCopy.Acquire(SingleInstanceName(GetShortPath(ExePath().c_str())).c_str()),
              host::os::SingleInstanceLock::Result::Acquired);
    g_game.init = [](const char*) { return false; };
    EXPECT_EQ(Run("", false), 0);
    // A game that names its window names the box so too.
    PrepareSettings();
    SetSetting("windowtitle", "The Test Game");
    EXPECT_EQ(Run("", false), 0);
    // The hooks are global to the process and SetUp does not reset them, so the test takes its own
    // out again.
    SetFatalExitHooks(nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "Another copy of the game is running.");
    EXPECT_EQ(boxes[0].second, "TestGame") << "the game's name for its caption without a window title";
    EXPECT_EQ(boxes[1].second, "The Test Game");
}

TEST_F(Application, CommandLineSwitchesReachTheSettingsTheGameSees)
{
    // One run of the engine per row: the command line, the settings the game must then read during
    // init, and a piece of text the log must hold, where empty means that the log is not looked
    // at.
    struct Case
    {
        std::string commandLine;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string logged;
    } cases[] = {
        {"-wnd=0", {{"activex", ""}}, "Ignoring -wnd=0"},
        {"--cheat 1234 next", {{"cheatcode", "1234"}}, ""},
        {"x --cheat", {{"cheatcode", ""}}, ""},
        {"--cheat=", {{"cheatcode", ""}}, ""},
        {"-url=http://example.test/get more", {{"downloadurl", "http://example.test/get"}}, ""},
        {"--stringtest", {{"stringtest", "1"}}, ""},
        {"options=a=1&b=2 -wd=x", {{"a", "1"}, {"b", "2"}, {"-wd", "x"}}, ""},
        {"-host=/bin/false", {}, "Ignoring -host="},
    };
    for (const Case& c : cases) {
        g_game = TestGame();
        PrepareSettings();
        std::vector<std::string> seen;
        // The settings are read inside init because they do not outlast the run. Returning false
        // then ends the run without a single frame.
        g_game.init = [&](const char* commandLine) {
            EXPECT_EQ(std::string(commandLine), c.commandLine);
            for (const auto& setting : c.settings)
                seen.push_back(GetSetting(setting.first.c_str()).c_str());
            return false;
        };
        // The row with -wd=x names a directory by a relative path, so one of that name is put in
        // the program directory.
        std::filesystem::create_directories(m_root + "/program/x");
        EXPECT_EQ(Run(c.commandLine.c_str()), 0) << c.commandLine;
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the size
        // of the first. It also catches a run that never reached init, for rows that expect
        // settings.
        ASSERT_EQ(seen.size(), c.settings.size()) << c.commandLine;
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], c.settings[i].second) << c.commandLine << ": " << c.settings[i].first;
        if (!c.logged.empty()) {
            EXPECT_NE(ReadFile(UserData() + "/logfile.txt").find(c.logged), std::string::npos)
                << c.commandLine;
        }
        // Undoes the move of the row with -wd, so that the next row starts from the same place.
        std::filesystem::current_path(m_cwd);
    }
}

TEST_F(Application, TheWorkingDirectorySwitchMovesTheProcess)
{
    std::string work = m_root + "/work";
    std::string current;
    g_game.init = [&](const char*) {
        current = std::filesystem::current_path().string();
        return false;
    };
    EXPECT_EQ(Run(("-wd=" + work).c_str()), 0);
    // Compared in canonical form because the process reports its directory with symbolic links
    // resolved, while the path under /tmp may contain some.
    EXPECT_EQ(current, std::filesystem::canonical(work).string());
}

TEST_F(Application, StartUpAndShutdownCallTheEngineServicesInTheirOrder)
{
    std::vector<std::string>& trace = g_game.trace;
    // Makes a hook that writes a fixed name. The name is kept as a pointer, which is fine for the
    // string literals passed here, and the trace is the one GameInit and GameShutdown write to.
    auto record = [&](const char* name) { return [&trace, name] { trace.push_back(name); }; };
    TEngineServices& services = EngineServices();
    services.windowManager.create = record("window manager");
    services.windowManager.createWindowScript = record("window script");
    services.windowManager.teardown = record("window manager teardown");
    services.windowManager.destroy = record("window manager deleted");
    services.assets.createManager = record("asset manager");
    services.assets.releaseFinishedLoads = record("loader");
    services.assets.stopLoader = record("loader stopped");
    services.assets.destroyManager = record("asset manager deleted");
    services.renderer.create = record("renderer");
    services.renderer.freeScratchBuffers = record("scratch buffers freed");
    services.renderer.destroy = record("renderer deleted");
    services.sound.createManager = record("sound");
    services.sound.destroyManager = record("sound deleted");
    services.text.releaseVectorDrawer = record("vector drawer released");
    // Records its argument rather than a fixed name, so the expected list also shows which portal
    // was taken from the command line.
    services.gameState.createPortalHandler = [&](const str& portal) { trace.push_back(portal.c_str()); };
    services.gameState.loadPlugInModules = record("plug-ins");
    services.gameState.setState = [&](const str& key, const str&) { trace.push_back(key.c_str()); };
    services.gameState.destroy = record("game state deleted");
    // One service is called twice with a different flag, false during start-up and true during
    // shutdown; the two names keep the calls apart in the trace.
    services.metrics.postSettings = [&](bool post) {
        trace.push_back(post ? "settings post" : "settings check");
        return true;
    };
    services.metrics.postExitStatistics = record("exit statistics post");
    services.shutdownLibraries = record("libraries shut down");
    g_game.init = [&](const char*) {
        EXPECT_NE(TPlatform::Instance(), nullptr);
        // The user data path has been worked out by the time the game's init runs, so a game may
        // rely on it there.
        EXPECT_EQ(GetSetting("userdata"), str(UserData().c_str()));
        return false;
    };

    EXPECT_EQ(Run("-zylom"), 0);
    // Shutdown is not simply start-up in reverse: the renderer is deleted before the sound
    // although it was created first, and the asset manager goes after both. The game's own
    // shutdown comes ahead of all the teardown, while the services still stand.
    std::vector<std::string> expected = {
        "window manager",
        "asset manager",
        "zylom",
        "window script",
        "settings check",
        "loader",
        "renderer",
        "sound",
        "plug-ins",
        "cmdline",
        "commondatadir",
        "userdatadir",
        "init",
        "shutdown",
        "window manager teardown",
        "game state deleted",
        "scratch buffers freed",
        "window manager deleted",
        "vector drawer released",
        "loader stopped",
        "renderer deleted",
        "sound deleted",
        "asset manager deleted",
        "settings post",
        "exit statistics post",
        "libraries shut down",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(GetSetting("gamename"), str());
}

// Follows one device through creation, a change to full screen and the end of the run. The state
// numbers, the asset hooks and the reset task share a trace, so their order relative to each other
// is what is tested.
TEST_F(Application, DeviceCallbacksRunInOrderAcrossADisplayModeChange)
{
    std::vector<std::string>& trace = g_game.trace;
    EngineServices().renderer.setDeviceState = [&](int state) { trace.push_back(std::to_string(state)); };
    EngineServices().assets.restoreAll = [&] { trace.push_back("restore"); };
    EngineServices().assets.releaseAll = [&] { trace.push_back("release"); };
    // The reset list owns its tasks and deletes them with the platform.
    struct ResetTask : TTask
    {
        std::vector<std::string>* trace;
        bool Run() override
        {
            trace->push_back("reset task");
            return true;
        }
    };
    g_game.init = [&](const char* commandLine) {
        // Not deleted here: AdoptResetTask takes the task over, and a delete in the test would
        // free it twice.
        auto* resetTask = new ResetTask;
        resetTask->trace = &trace;
        // Adopted before the display mode is set, so the task is already listed when the first
        // device is set up and runs in that round too.
        TPlatform::Instance()->AdoptResetTask(resetTask);
        return SmallWindow(commandLine);
    };
    g_game.update = [&](int frame) {
        if (frame == 2) {
            trace.push_back("full screen");
            EXPECT_TRUE(TPlatform::Instance()->SetFullScreen(true));
            EXPECT_TRUE(TPlatform::Instance()->IsFullScreen());
        }
        if (frame == 4)
            TPlatform::Instance()->Quit(0);
    };

    EXPECT_EQ(Run(""), 0);
    // Setting up gives 2, 1, restore, reset task, 0, and taking down gives 4, release, 3, release.
    // The mode change takes down and then sets up again. The end of the run only takes down, after
    // "shutdown", so the game's shutdown still has a device.
    std::vector<std::string> expected = {
        "init",       "2",       "1",        "restore", "reset task", "0", "full screen",
        "4",          "release", "3",        "release", "2",          "1", "restore",
        "reset task", "0",       "shutdown", "4",       "release",    "3", "release",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(Application, AFullScreenModeKeepingTheDesktopAspectIsWidenedWithBlackBars)
{
    OverrideDesktopSize(1920, 1080);
    TPoint offset;
    int backWidth = 0;
    int backHeight = 0;
    // Starts at a value other than the expected 0, so the test also fails if the pixel is never
    // read.
    uint32_t bar = 1;
    g_game.init = [&](const char*) {
        TPlatform* platform = TPlatform::Instance();
        platform->SetDisplayMode(1024, 768, true, true, 0);
        offset = platform->GetDrawOffset();
        backWidth = Device()->GetBackBufferSize().width;
        backHeight = Device()->GetBackBufferSize().height;
        Device()->Clear(1, 0, 0, 1, 1, 0);
        return true;
    };
    g_game.update = [&](int frame) {
        if (frame == 2) {
            // The point (10, 10) lies in the left bar, which is 170 pixels wide. The red that init
            // cleared with must not show there.
            std::vector<uint8_t> pixel = Device()->ReadPixels(10, 10, 1, 1);
            bar = uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | pixel[3];
            TPlatform::Instance()->Quit(0);
        }
    };

    EXPECT_EQ(Run(""), 0);
    // The height stays at 768 and the width follows the desktop's shape: 768 * 1920 / 1080 =
    // 1365.3, cut to 1365. The 341 pixels beyond the game's 1024 are shared between the sides, and
    // half of them, cut to a whole number, is the offset of 170.
    EXPECT_EQ(backWidth, 1365);
    EXPECT_EQ(backHeight, 768);
    EXPECT_EQ(offset, TPoint(170, 0));
    EXPECT_EQ(bar, 0u);
}

// A window exactly as large as the desktop already counts as too large. Asking for a window
// afterwards is refused, and SetFullScreen says so by returning false.
TEST_F(Application, AWindowTooLargeForTheDesktopBecomesFullScreenAndStaysSo)
{
    OverrideDesktopSize(1024, 768);
    // Both start as the opposite of what is expected, so a run that never reached init could not
    // pass.
    bool fullScreen = false;
    bool windowed = true;
    g_game.init = [&](const char*) {
        TPlatform* platform = TPlatform::Instance();
        platform->SetDisplayMode(1024, 768, false, false, 0);
        fullScreen = platform->IsFullScreen();
        windowed = platform->SetFullScreen(false);
        return false;
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_TRUE(fullScreen);
    EXPECT_FALSE(windowed);
}

// Where windows are always allowed, the game's window is had on a desktop
// too small for it, both at the start and from full screen; the back buffer
// keeps the game's size, scaled into the window.
TEST_F(Application, AWindowTooLargeForTheDesktopIsKeptWhereWindowsAreAlwaysAllowed)
{
    OverrideDesktopSize(1024, 768);
    SetSetting("alwaysallowwindowed", "1");
    // The flags and sizes start at values the test does not expect, so each one has to be written
    // during init for the test to pass.
    struct Seen
    {
        bool fullScreen = true, toFull = false, fullAfter = false, toWindow = false, windowed = false;
        int backWidth = 0, backHeight = 0;
    } seen;
    g_game.init = [&](const char*) {
        TPlatform* platform = TPlatform::Instance();
        platform->SetDisplayMode(1024, 768, false, false, 0);
        seen.fullScreen = platform->IsFullScreen();
        seen.toFull = platform->SetFullScreen(true);
        seen.fullAfter = platform->IsFullScreen();
        // The same call as in the previous test, on the same desktop, but here the setting makes
        // it succeed.
        seen.toWindow = platform->SetFullScreen(false);
        seen.windowed = !platform->IsFullScreen();
        seen.backWidth = Device()->GetBackBufferSize().width;
        seen.backHeight = Device()->GetBackBufferSize().height;
        return false;
    };
    EXPECT_EQ(Run(""), 0);
    // PrepareSettings does not touch this setting, so it is switched off by hand for the tests
    // that follow.
    SetSetting("alwaysallowwindowed", "0");
    EXPECT_FALSE(seen.fullScreen);
    EXPECT_TRUE(seen.toFull);
    EXPECT_TRUE(seen.fullAfter);
    EXPECT_TRUE(seen.toWindow);
    EXPECT_TRUE(seen.windowed);
    EXPECT_EQ(seen.backWidth, 1024);
    EXPECT_EQ(seen.backHeight, 768);
}

TEST_F(Application, MultisamplingFallsBackToWhatTheDeviceCanMake)
{
    int samples = -1;
    g_game.init = [&](const char*) {
        TPlatform::Instance()->SetDisplayMode(320, 240, false, false, 6);
        // Only the sample count is wanted; null is passed for the other results.
        TPlatform::Instance()->GetDisplaySettings(nullptr, nullptr, nullptr, nullptr, &samples);
        return false;
    };
    EXPECT_EQ(Run(""), 0);
    // Mesa's software rasteriser makes at most 4 samples: 6 is tried, then 4.
    EXPECT_EQ(samples, 4);
}

// Fields not named here keep the defaults of Event. A test that needs a held key sets repeat on
// the result itself.
host::window::Event Key(host::window::EventKind kind, int virtualKey, int modifiers = 0,
                        bool extended = false)
{
    host::window::Event event;
    event.kind = kind;
    event.virtualKey = virtualKey;
    event.modifiers = modifiers;
    event.extended = extended;
    return event;
}

host::window::Event Mouse(host::window::EventKind kind, int x, int y, int button = 0, int wheel = 0)
{
    host::window::Event event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.button = button;
    event.wheel = wheel;
    return event;
}

host::window::Event Simple(host::window::EventKind kind)
{
    host::window::Event event;
    event.kind = kind;
    return event;
}

using Seen = std::tuple<int, int, int>; // type, data, modifiers

// Pushes one event of each interesting kind and compares the whole list the game receives, so an
// event too many is caught as well as one that is lost or out of order.
TEST_F(Application, WindowEventsBecomePlatformEventsWithTheirCharacters)
{
    using host::window::EventKind;
    host::window::Event text = Simple(EventKind::Text);
    // An accented letter, a character beyond 16 bits, and half of a surrogate pair. The first two
    // arrive whole as one character event each; the last is no character on its own and is
    // dropped.
    text.text[0] = 0xE9;
    text.text[1] = 0x1D11E;
    text.text[2] = 0xD800;
    text.textCount = 3;
    // Several of these have no one-to-one result: Insert alone reaches the game as nothing, Insert
    // with Shift becomes the paste key, and a wheel turn of -2 is reported as one step backward.
    std::vector<host::window::Event> pushed = {
        Key(EventKind::KeyDown, VK::kBackspace),
        Key(EventKind::KeyDown, 'A', host::window::kModControl),
        Key(EventKind::KeyUp, 'A', host::window::kModControl),
        Key(EventKind::KeyDown, VK::kInsert, 0, true),
        Key(EventKind::KeyDown, VK::kInsert, host::window::kModShift, true),
        Key(EventKind::KeyDown, VK::kEscape),
        Key(EventKind::KeyDown, 'X', host::window::kModAlt),
        Key(EventKind::KeyUp, 'X', host::window::kModAlt),
        Key(EventKind::KeyDown, VK::kUp, 0, true),
        text,
        Mouse(EventKind::Wheel, 0, 0, 0, 1),
        Mouse(EventKind::Wheel, 0, 0, 0, -2),
        Mouse(EventKind::ButtonDown, 160, 120, host::window::kButtonLeft),
        Mouse(EventKind::ButtonUp, 161, 121, host::window::kButtonLeft),
        Mouse(EventKind::ButtonDown, 5, 6, host::window::kButtonRight),
        Mouse(EventKind::ButtonUp, 5, 6, host::window::kButtonMiddle),
        Mouse(EventKind::ButtonDown, 5, 6, host::window::kButtonX2),
        Simple(EventKind::FocusLost),
        Simple(EventKind::CloseRequest),
    };
    g_game.init = [&](const char* commandLine) {
        // The window is made first, and then the whole batch is queued before the loop starts.
        SmallWindow(commandLine);
        for (const host::window::Event& event : pushed)
            host::window::PushEvent(event);
        return true;
    };
    g_game.event = [](const PlatformEvent& event) {
        // The close request reaches the game as an event, and it is this hook that quits in
        // answer. As it was pushed last, everything before it has been recorded by then.
        if (event.type == kEventClose)
            TPlatform::Instance()->Quit(7);
    };

    EXPECT_EQ(Run(""), 7);
    std::vector<Seen> seen;
    // Kept apart because the compared tuples hold no position.
    TPoint leftDown;
    for (const PlatformEvent& event : g_game.events) {
        seen.emplace_back(event.type, event.data, event.modifiers);
        if (event.type == kEventLeftDown)
            leftDown = event.point;
    }
    // Backspace, Escape and Control with a letter give a character right after the key down:
    // Control+A gives 1, the letter's place in the alphabet. Keys with Alt, the arrow key and key
    // releases give none.
    std::vector<Seen> expected = {
        {kEventKeyDown, 8, 0},
        {kEventCharacter, 8, 0},
        {kEventKeyDown, 'A', kModifierControl},
        {kEventCharacter, 1, kModifierControl},
        {kEventKeyUp, 'A', kModifierControl},
        {kEventKeyDown, kKeyPaste, kModifierShift | kModifierExtended},
        {kEventKeyDown, 27, 0},
        {kEventCharacter, 27, 0},
        {kEventKeyDown, 'X', kModifierAlt},
        {kEventKeyUp, 'X', kModifierAlt},
        {kEventKeyDown, kKeyUp, kModifierExtended},
        {kEventCharacter, 0xE9, 0},
        {kEventCharacter, 0x1D11E, 0},
        {kEventExtendedMouse, TPlatform::kWheelForward, 0},
        {kEventExtendedMouse, TPlatform::kWheelBackward, 0},
        {kEventLeftDown, 0, 0},
        {kEventLeftUp, 0, 0},
        {kEventExtendedMouse, TPlatform::kRightButtonDown, 0},
        {kEventExtendedMouse, TPlatform::kMiddleButtonUp, 0},
        {kEventExtendedMouse, TPlatform::kXButton2Down, 0},
        {kEventActivate, 0, 0},
        {kEventClose, 0, 0},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(leftDown, TPoint(160, 120));
    EXPECT_EQ(g_game.shutdowns, 1);
}

// The clock of the tests that control time. It stands still until a test moves it, so no result
// depends on how fast the machine runs.
std::atomic<unsigned> g_now{0};
unsigned FakeTimer()
{
    return g_now.load();
}

// The pointer moves once and then rests. Each jump of the clock by 400 brings one hover. After the
// pointer has left, even a jump of 1000 brings none, and the frames up to 12 give a stray one time
// to appear.
TEST_F(Application, ARestingPointerHoversEveryHoverTimeUntilItLeaves)
{
    using host::window::EventKind;
    g_now = 1000;
    SetPlatformTimerSource(&FakeTimer);
    std::vector<int> types;
    g_game.init = [&](const char* commandLine) {
        SmallWindow(commandLine);
        host::window::PushEvent(Mouse(EventKind::Motion, 10, 20));
        return true;
    };
    g_game.event = [&](const PlatformEvent& event) { types.push_back(event.type); };
    g_game.update = [&](int frame) {
        if (frame == 3 || frame == 5)
            g_now += 400;
        if (frame == 7)
            host::window::PushEvent(Simple(EventKind::Leave));
        if (frame == 9)
            g_now += 1000;
        if (frame == 12)
            TPlatform::Instance()->Quit(0);
    };

    EXPECT_EQ(Run(""), 0);
    std::vector<int> expected = {kEventMouseMove, kEventMouseHover, kEventMouseHover, kEventMouseLeave};
    EXPECT_EQ(types, expected);
}

// Uses no fixture and starts no engine: the timer works on static state alone. For that reason the
// test has to put the timer source back itself at its end.
TEST(PlatformTime, StandsStillWhileAHostHoldsTheGameAndLeavesThePauseOut)
{
    SetPlatformTimerSource(&FakeTimer);
    // Started just before the platform timer wraps: engine time wraps with it.
    const unsigned start = 0xFFFFFC18u;
    g_now = start;
    SetPlatformStartTime(start);
    g_now = start + 2000;
    EXPECT_EQ(TPlatform::Timer(), 2000u);

    // Held at engine time 2000. However far the clock moves on, the reading stays there.
    TPlatform::SetHostPause(true);
    g_now = start + 9000;
    EXPECT_EQ(TPlatform::Timer(), 2000u);
    TPlatform::SetHostPause(true); // a second hold keeps the first
    g_now = start + 10000;
    EXPECT_EQ(TPlatform::Timer(), 2000u);

    // The hold lasted from 2000 to 10000 on the clock, so 8000 is left out from now on: at 10500
    // the timer reads 2500.
    TPlatform::SetHostPause(false);
    EXPECT_EQ(TPlatform::Timer(), 2000u);
    g_now = start + 10500;
    EXPECT_EQ(TPlatform::Timer(), 2500u);
    TPlatform::SetHostPause(false); // letting go twice changes nothing
    EXPECT_EQ(TPlatform::Timer(), 2500u);

    // A new run starts without the old pauses and without a hold.
    TPlatform::SetHostPause(true);
    // The hold just set is still on when the new start time is given. Had it been kept, the timer
    // would stand still; had the old 8000 been kept, the reading would be off by that much. A
    // reading of 300 rules out both.
    SetPlatformStartTime(g_now);
    g_now += 300;
    EXPECT_EQ(TPlatform::Timer(), 300u);
    SetPlatformTimerSource(nullptr);
}

TEST_F(Application, ThePlatformSettingsHookServesTheRunAndGoesWithIt)
{
    float scale = 0.0f;
    str profile;
    g_game.init = [&](const char* commandLine) {
        SmallWindow(commandLine);
        SetSetting("viewportscale", "1.5");
        // Storing the setting takes effect at once on the running platform, so the factor is read
        // back within the same init.
        scale = TPlatform::Instance()->GetData()->scaleFactor;
        SetSetting("getspecs", "1");
        profile = GetSetting("specs");
        return false;
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(scale, 1.5f);
    // The device that was made describes itself.
    for (const char* item : {"<GLRenderer>", "<GLVersion>", "<MaxTextureSize>", "<MaxPrimitiveCount>"})
        EXPECT_NE(std::string(profile.c_str()).find(item), std::string::npos)
            << item << " in " << profile.c_str();

    SetSetting("getspecs", "1");
    // The same request as during the run now yields the caller's default, because the hook that
    // answered it went with the platform.
    EXPECT_EQ(GetSetting("specs", "none"), str("none"));
    // The requests stored after the run would otherwise stay for later tests.
    ClearSettings();
}

// A press, a held repeat and a release go in, and one event comes out. The repeat must not switch
// back to the window, and the keys themselves are not passed to the game.
TEST_F(Application, AltEnterSwitchesToFullScreenOnceAndTellsTheGame)
{
    using host::window::EventKind;
    bool fullScreen = false;
    g_game.init = [&](const char* commandLine) {
        SmallWindow(commandLine);
        host::window::Event press = Key(EventKind::KeyDown, VK::kEnter, host::window::kModAlt);
        host::window::PushEvent(press);
        press.repeat = true;
        host::window::PushEvent(press);
        host::window::PushEvent(Key(EventKind::KeyUp, VK::kEnter, host::window::kModAlt));
        return true;
    };
    QuitAfter(5);
    // Looks at the mode while the event is being delivered: the switch is already complete when
    // the game hears of it, so the game can ask for the new state from its event handler.
    g_game.event = [&](const PlatformEvent&) { fullScreen = TPlatform::Instance()->IsFullScreen(); };

    EXPECT_EQ(Run(""), 0);
    ASSERT_EQ(g_game.events.size(), 1u);
    EXPECT_EQ(g_game.events[0].type, kEventFullScreen);
    EXPECT_EQ(g_game.events[0].data, 1);
    EXPECT_TRUE(fullScreen);
}

// The signal ends the loop before a third update and leads to the normal shutdown with exit code
// 0. No close event is sent, so the game has no chance to answer it.
TEST_F(Application, ATerminationSignalQuitsThroughTheOrdinaryShutdown)
{
    g_game.init = &SmallWindow;
    g_game.update = [](int frame) {
        if (frame == 2)
            std::raise(SIGTERM);
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(g_game.frames, 2);
    EXPECT_EQ(g_game.shutdowns, 1);
    EXPECT_TRUE(g_game.events.empty());
}

TEST_F(Application, ThePauseKeyStopsTheTimeThatFramesAreGiven)
{
    using host::window::EventKind;
    g_game.init = [](const char* commandLine) {
        // Queued before the loop begins, so the pause already holds for the first frame.
        SmallWindow(commandLine);
        host::window::PushEvent(Key(EventKind::KeyDown, VK::kPause));
        return true;
    };
    g_game.update = [](int frame) {
        // Pushed during the fourth update, whose time step has already been given, so frames 1 to
        // 4 all get 0.
        if (frame == 4)
            host::window::PushEvent(Key(EventKind::KeyDown, VK::kPause));
        if (frame == 8)
            TPlatform::Instance()->Quit(0);
    };
    EXPECT_EQ(Run(""), 0);
    ASSERT_EQ(g_game.seconds.size(), 8u);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(g_game.seconds[frame], 0.0f) << frame;
    // Indices 6 and 7 are frames 7 and 8. Frames 5 and 6, right after the pause is lifted, are
    // deliberately not checked.
    EXPECT_GT(g_game.seconds[6], 0.0f);
    EXPECT_GT(g_game.seconds[7], 0.0f);
    ASSERT_FALSE(g_game.events.empty());
    // The pause key works on the clock and still reaches the game as an ordinary key down.
    EXPECT_EQ(g_game.events[0].type, kEventKeyDown);
    EXPECT_EQ(g_game.events[0].data, VK::kPause);
}

TEST_F(Application, TheLoopIsHeldToTheRefreshRateWhetherOrNotPresentingWaits)
{
    // Windowed, the device asks for no swap interval; full screen it asks for
    // one, which the offscreen driver accepts and ignores.
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        g_game = TestGame();
        g_game.init = [fullScreen](const char*) {
            TPlatform::Instance()->SetDisplayMode(320, 240, fullScreen, false, 0);
            return true;
        };
        // The first few dozen frames may run free while the loop finds out
        // whether presenting waits; the next 60 take a second at 60 a second.
        constexpr int kFrom = 40;
        // Only these 60 frames are timed, from one update to another, so start-up and shutdown are
        // not part of the measurement.
        constexpr int kTo = 100;
        timespec from{}, to{};
        g_game.update = [&](int frame) {
            if (frame == kFrom)
                clock_gettime(CLOCK_MONOTONIC, &from);
            if (frame == kTo) {
                clock_gettime(CLOCK_MONOTONIC, &to);
                TPlatform::Instance()->Quit(0);
            }
        };
        EXPECT_EQ(Run(""), 0);
        const double seconds = double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) * 1e-9;
        // Only too fast is a failure. A slow or busy machine takes longer and still passes, and
        // 0.9 leaves some room below the full second.
        EXPECT_GE(seconds, 0.9) << ReadFile(UserData() + "/logfile.txt");
    }
}

// Draws either the same picture or one that shifts a pixel each frame, and counts how many frames
// the device really showed. Skipping must save the showing without losing the picture, so the
// pixels are checked in every case.
TEST_F(Application, AStillScreenIsShownNoMoreWhileAMovingOneIsShownEveryFrame)
{
    namespace gpu = host::gpu;
    struct Case
    {
        const char* what;
        bool moving;
        // Null leaves the setting unset, so that row tests what the engine does by default.
        const char* skipStillFrames;
        // At this frame the window tells that it was uncovered.
        int uncoveredAt;
        unsigned long long shown;
    };
    // Frames 5 to 19 are counted.
    const Case cases[] = {
        {"still, as the game starts", false, nullptr, 0, 0},
        {"still", false, "1", 0, 0},
        {"moving", true, "1", 0, 15},
        {"still, every frame drawn by the setting", false, "0", 0, 15},
        {"still, the window uncovered once", false, "1", 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_game = TestGame();
        if (c.skipStillFrames != nullptr) {
            SetSetting("skipstillframes", c.skipStillFrames);
        } else {
            // The default can be tested only if no earlier value is left over. Clearing also
            // removes the names a run needs, so they are set again.
            ClearSettings();
            PrepareSettings();
        }
        g_game.init = &SmallWindow;
        g_game.draw = [&c] {
            gpu::GlDevice& device = Device()->GetDrawingDevice();
            device.SetRenderState(gpu::kRsZEnable, 0);
            device.SetRenderState(gpu::kRsLighting, 0);
            device.SetRenderState(gpu::kRsCullMode, 1);
            device.SetTexture(0, nullptr);
            device.Clear(gpu::kClearTarget, 0xFF0000FFu, 1.0f, 0);
            // Moving, the square starts one pixel further right each frame, so no two pictures in
            // a row are alike. Standing still, it starts at 100 in each frame.
            const float left = c.moving ? float(g_game.frames % 100) : 100.0f;
            struct
            {
                float x, y, z, rhw;
                uint32_t colour;
                float u, v;
            } v[4] = {{left, 0, 0, 1, 0xFFFF0000u, 0, 0},
                      {left + 50, 0, 0, 1, 0xFFFF0000u, 0, 0},
                      {left + 50, 50, 0, 1, 0xFFFF0000u, 0, 0},
                      {left, 50, 0, 1, 0xFFFF0000u, 0, 0}};
            device.SetVertexFormat(gpu::kFormatScreen);
            // Four corners make a fan of two triangles. The corners are given in pixels, and the
            // size of one corner is passed so that the device can step through the array.
            device.DrawPrimitiveUP(gpu::kTriangleFan, 2, v, sizeof v[0]);
        };
        unsigned long long shownFrom = 0;
        unsigned long long shownTo = 0;
        std::vector<uint8_t> inside;
        std::vector<uint8_t> outside;
        g_game.update = [&](int frame) {
            if (frame == c.uncoveredAt) {
                host::window::Event uncovered;
                uncovered.kind = host::window::EventKind::Exposed;
                host::window::PushEvent(uncovered);
            }
            // Read in the update, before frame 5 is drawn. The second reading is taken before
            // frame 20 is drawn, so the difference covers frames 5 to 19.
            if (frame == 5)
                shownFrom = Device()->ShownFrames();
            if (frame == 20) {
                shownTo = Device()->ShownFrames();
                // The last frame drawn is still in the back buffer.
                const int lastLeft = c.moving ? (frame - 1) % 100 : 100;
                inside = Device()->ReadPixels(lastLeft + 25, 25, 1, 1);
                // Lies clear of the square in both cases, as its right edge is at 69 or at 150. It
                // shows the blue the frame was cleared with.
                outside = Device()->ReadPixels(300, 200, 1, 1);
                TPlatform::Instance()->Quit(0);
            }
        };
        EXPECT_EQ(Run(""), 0);
        EXPECT_EQ(shownTo - shownFrom, c.shown);
        EXPECT_EQ(inside, (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(outside, (std::vector<uint8_t>{0, 0, 255, 255}));
    }
    // PrepareSettings does not set this one, so it is left switched on for the tests that follow.
    SetSetting("skipstillframes", "1");
}

TEST_F(Application, TheExitCodeIsTheOneTheGameQuitWith)
{
    g_game.init = &SmallWindow;
    QuitAfter(1, 3);
    EXPECT_EQ(Run(""), 3);
}

TEST_F(Application, RandomNumbersAndTheClipboardServeTheGame)
{
    g_game.init = [](const char*) {
        TPlatform* platform = TPlatform::Instance();
        for (int i = 0; i < 100; ++i) {
            // A range whose ends are equal has one answer. The rolls below include both ends,
            // while RandFloat reaches 0 but stays below 1.
            EXPECT_EQ(platform->RandRange(5, 5), 5);
            int roll = platform->RandRange(1, 6);
            EXPECT_TRUE(roll >= 1 && roll <= 6) << roll;
            float unit = platform->RandFloat();
            EXPECT_TRUE(unit >= 0.0f && unit < 1.0f) << unit;
        }
        // With nothing copied the clipboard gives an empty string.
        EXPECT_EQ(platform->GetClipboardText(), str());
        return false;
    };
    EXPECT_EQ(Run(""), 0);
}

// No init hook is set, so GameInit answers true without asking for a mode. The first update must
// already find a back buffer of the default width.
TEST_F(Application, AGameThatSetsNoDisplayModeGetsTheDefaultWindow)
{
    int width = 0;
    g_game.update = [&](int) {
        width = Device()->GetBackBufferSize().width;
        TPlatform::Instance()->Quit(0);
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(width, 640);
}

} // namespace
