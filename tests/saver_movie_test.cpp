// The screensaver playing its movies with the real player, on an X server of
// the test's own: the program as a user starts it, the picture read back
// from the server, keys and the pointer through the server's test extension.

#include "screensaver/data/elf_image.h"
#include "screensaver/data/saver_pieces.h"
#include "tests/movie_test_support.h"
#include "tools/swf_writer/swf_writer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <spawn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using movie_test::PrivateDisplay;
using movie_test::TempFolder;
using movie_test::WaitUntil;

// WebKit compiles Ruffle's module at every start; on a busy machine the
// first picture takes a while.
constexpr double kPictureSeconds = 90;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Items(const std::string& requiredVersion)
{
    std::vector<std::string> items(42);
    for (int i = 0; i < 42; ++i)
        items[i] = "text " + std::to_string(i + 1);
    items[7] = "showall";             // 8 scale mode
    items[8] = "1";                   // 9 loop
    items[14] = "Movie Test";         // 15 title
    items[17] = "Too old. Download?"; // 18
    items[18] = requiredVersion;      // 19
    items[19] = "1";                  // 20 mouse quits
    items[20] = "1";                  // 21 keys quit
    items[21] = "1";                  // 22 Escape quits
    items[22] = "65536";              // 23 no display change
    items[23] = "65536";              // 24
    items[24] = "-1";                 // 25 no transparent colour
    items[26] = "300";                // 27 settings movie height
    items[27] = "400";                // 28 width
    items[28] = "primary";            // 29
    items[30] = "Movie ";             // 31 folder name's start
    items[39] = "0";                  // 40 charset
    items[41] = "0";                  // 42
    return items;
}

// A still movie, red all over, that sends its commands from its first frame.
std::string RedMovie(const swf::Actions& actions)
{
    swf::MovieWriter movie(6, 400, 300, 12);
    movie.SetBackground({220, 30, 30});
    movie.Place(movie.DefineRectangle(400, 300, {220, 30, 30}), 1, 0, 0);
    movie.Do(actions);
    movie.ShowFrame();
    movie.ShowFrame();
    return movie.Finish();
}

// The detector: reports the player's version as its command.
std::string DetectorMovie()
{
    swf::MovieWriter movie(6, 1, 1, 12);
    movie.Do(swf::Actions()
                 .Push("FSCommand:")
                 .Push("$version")
                 .GetVariable()
                 .StringAdd()
                 .Push("")
                 .CommandFromStack()
                 .Stop());
    movie.ShowFrame();
    return movie.Finish();
}

class SaverMovieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
        setenv("VMR4_MOVIE_HOST_DIR", kBin, 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    void TearDown() override
    {
        unsetenv("VMR4_MOVIE_HOST_TEST_SLOW_MS");
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // A screensaver of the test's own: the program with a block of the
    // given run movie.
    std::string MakeSaver(const std::string& runMovie, const std::string& requiredVersion = "9")
    {
        const std::string base = folder.Path() + "/saver";
        std::ofstream(base, std::ios::binary) << ReadAll(std::string(kBin) + "/Velmor6Screensaver");
        chmod(base.c_str(), 0755);
        saver::SaverContent content;
        content.items = Items(requiredVersion);
        content.files = {{"MainSWF", runMovie}, {"DTC", DetectorMovie()}};
        saver::SaverPieces pieces;
        std::string problem;
        if (!saver::ComposePieces(content, saver::ElfImageEnd(base), pieces, problem)) {
            ADD_FAILURE() << problem;
            return "";
        }
        folder.Write("saver.c1", pieces.c1);
        folder.Write("saver.bl1", pieces.bl1);
        folder.Write("saver.bl2", pieces.bl2);
        for (const auto& piece : pieces.files)
            folder.Write("saver" + piece.extension, piece.bytes);
        Start(base, {"-is_createtemplate"});
        int status = -1;
        EXPECT_TRUE(Finished(60, &status));
        EXPECT_EQ(status, 0);
        return base + ".scr";
    }

    void Start(const std::string& program, std::vector<std::string> arguments)
    {
        m_log = folder.Path() + "/log" + std::to_string(++m_runs) + ".txt";
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(&path[0]);
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Whether the program ended within the time; its exit code in status.
    bool Finished(double seconds, int* status)
    {
        int raw = 0;
        const bool done = WaitUntil([&] { return waitpid(m_pid, &raw, WNOHANG) == m_pid; }, seconds);
        if (done) {
            m_pid = -1;
            *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return done;
    }
    bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    std::string Log() const { return ReadAll(m_log); }

    // The movie host the program started, by its parent.
    pid_t HostPid()
    {
        DIR* proc = opendir("/proc");
        pid_t found = -1;
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            const std::string stat = ReadAll("/proc/" + std::string(entry->d_name) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(movie-host)") == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(close + 2));
            char state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == m_pid)
                found = pid;
        }
        if (proc)
            closedir(proc);
        return found;
    }

    PrivateDisplay::Box RedOnScreen()
    {
        return display.Find(DefaultRootWindow(display.X()), PrivateDisplay::Red);
    }
    // The sample saver's house at night: the box around its lit windows.
    PrivateDisplay::Box HouseOnScreen()
    {
        return display.Find(DefaultRootWindow(display.X()), PrivateDisplay::LampLit);
    }

    void PressKey(KeySym keysym)
    {
        const KeyCode key = XKeysymToKeycode(display.X(), keysym);
        XTestFakeKeyEvent(display.X(), key, True, CurrentTime);
        XTestFakeKeyEvent(display.X(), key, False, CurrentTime);
        XSync(display.X(), False);
    }

    static constexpr const char* kBin = VMR4_BIN;
    PrivateDisplay display{"800x600x24"};
    TempFolder folder;
    pid_t m_pid = -1;
    std::string m_log;
    int m_runs = 0;
};

// On an 800 x 600 screen the sample's 800 x 600 movie shows at its own size:
// the box around the house's two lit windows (the study's, between its
// curtains, and the attic's round one), and the table of the red jewel on
// the study's board.
constexpr int kLitWindowsWidth = 168;
constexpr int kRedJewelWidth = 26;

// The sample saver plays its drawn art: the house at night, drifting, then
// the study by its lamp with the jewels on its board; a key ends it.
TEST_F(SaverMovieTest, TheSampleSaverShowsTheHouseThenTheStudyAndAKeyEndsIt)
{
    Start(std::string(kBin) + "/sample-saver.scr", {"--run"});
    PrivateDisplay::Box first, later;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = HouseOnScreen();
            return !first.Empty();
        },
        kPictureSeconds))
        << Log();
    EXPECT_NEAR(first.Width(), kLitWindowsWidth, 4);
    // The night sky spans the screen over the house.
    const PrivateDisplay::Box sky = display.Find(DefaultRootWindow(display.X()), [](int r, int g, int b) {
        return b > r + 12 && b > g + 8 && r + g + b > 40;
    });
    EXPECT_GE(sky.Width(), 780);
    EXPECT_LT(sky.top, first.top);
    ASSERT_TRUE(WaitUntil(
        [&] {
            later = HouseOnScreen();
            return !later.Empty() && later.left != first.left && std::abs(later.Width() - first.Width()) <= 2;
        },
        10))
        << "the house does not drift";
    // The study comes over it about a quarter of a minute in: the red jewel
    // shows whole once the house has faded.
    PrivateDisplay::Box jewel;
    EXPECT_TRUE(WaitUntil(
        [&] {
            jewel = RedOnScreen();
            return std::abs(jewel.Width() - kRedJewelWidth) <= 4 &&
                   std::abs(jewel.Height() - kRedJewelWidth) <= 4 && HouseOnScreen().Empty();
        },
        60))
        << "the study never showed; red " << jewel.Width() << " x " << jewel.Height();
    PressKey(XK_a);
    int status = -1;
    ASSERT_TRUE(Finished(10, &status)) << Log();
    EXPECT_EQ(status, 0) << Log();
}

// A movie host slow to come up (its player held back 30 s, as on a machine
// loaded with busy programs) is waited for: the screen stays black, with no
// "no player" form, until the movie shows, and a key still ends the saver.
TEST_F(SaverMovieTest, AHostSlowToComeUpIsWaitedForOnABlackScreen)
{
    constexpr int kSlowSeconds = 30;
    setenv("VMR4_MOVIE_HOST_TEST_SLOW_MS", std::to_string(kSlowSeconds * 1000).c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    Start(std::string(kBin) + "/sample-saver.scr", {"--run"});
    // Well before the player can be up: the saver waits on a black screen.
    std::this_thread::sleep_for(std::chrono::seconds(kSlowSeconds / 2));
    ASSERT_TRUE(Running()) << Log();
    const PrivateDisplay::Box lit =
        display.Find(DefaultRootWindow(display.X()), [](int r, int g, int b) { return r + g + b > 48; });
    EXPECT_TRUE(lit.Empty()) << "lit " << lit.left << "," << lit.top << " to " << lit.right << ","
                             << lit.bottom << "\n"
                             << Log();
    ASSERT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty(); }, kSlowSeconds + kPictureSeconds)) << Log();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("slow host: the saver's movie on screen after %.1f s\n", seconds);
    EXPECT_GE(seconds, kSlowSeconds);
    PressKey(XK_a);
    int status = -1;
    ASSERT_TRUE(Finished(10, &status)) << Log();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Log().find("no movie player"), std::string::npos) << Log();
}

TEST_F(SaverMovieTest, TheMoviesQuitCommandEndsTheSaver)
{
    const std::string saver = MakeSaver(RedMovie(swf::Actions().Command("quit", "")));
    Start(saver, {"--run"});
    int status = -1;
    ASSERT_TRUE(Finished(kPictureSeconds, &status)) << Log();
    EXPECT_EQ(status, 0) << Log();
}

// The player cannot set a running movie's variables: what a movie keeps
// reaches it among its start variables at the next run. The movie sends the
// value of "next" as a command and keeps "quit" there, so that only its
// second run ends by itself.
TEST_F(SaverMovieTest, WhatAMovieKeepsReachesItsNextRun)
{
    const std::string saver = MakeSaver(RedMovie(swf::Actions()
                                                     .Push("FSCommand:")
                                                     .Push("next")
                                                     .GetVariable()
                                                     .StringAdd()
                                                     .Push("")
                                                     .CommandFromStack()
                                                     .Command("setvalue", "next:quit")));
    Start(saver, {"--run"});
    ASSERT_TRUE(WaitUntil([&] { return !RedOnScreen().Empty(); }, kPictureSeconds)) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(Running()) << Log();
    PressKey(XK_a);
    int status = -1;
    ASSERT_TRUE(Finished(10, &status)) << Log();
    EXPECT_EQ(status, 0);

    Start(saver, {"--run"});
    ASSERT_TRUE(Finished(kPictureSeconds, &status)) << Log();
    EXPECT_EQ(status, 0) << Log();
}

TEST_F(SaverMovieTest, AMovieHostThatDiesLeavesABlackScreenThatAKeyStillEnds)
{
    Start(std::string(kBin) + "/sample-saver.scr", {"--run"});
    ASSERT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty(); }, kPictureSeconds)) << Log();
    const pid_t host = HostPid();
    ASSERT_GT(host, 0);
    kill(host, SIGKILL);
    const auto black = [&] {
        return display.Find(DefaultRootWindow(display.X()), PrivateDisplay::Lit).Empty();
    };
    EXPECT_TRUE(WaitUntil(black, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Running()) << Log();
    EXPECT_TRUE(black()) << Log();
    PressKey(XK_a);
    int status = -1;
    ASSERT_TRUE(Finished(10, &status)) << Log();
    EXPECT_EQ(status, 0);
    EXPECT_NE(Log().find("the movie host has gone"), std::string::npos) << Log();
}

TEST_F(SaverMovieTest, ThePreviewPlaysInsideItsWindowAndEndsWhenItIsUnmapped)
{
    const Window window = display.CreateWindow(100, 80, 320, 240);
    Start(std::string(kBin) + "/sample-saver.scr", {"--preview", std::to_string(window)});
    PrivateDisplay::Box box;
    ASSERT_TRUE(WaitUntil(
        [&] {
            box = HouseOnScreen();
            return !box.Empty();
        },
        kPictureSeconds))
        << Log();
    EXPECT_GE(box.left, 100);
    EXPECT_GE(box.top, 80);
    EXPECT_LE(box.right, 100 + 320 - 1);
    EXPECT_LE(box.bottom, 80 + 240 - 1);
    const pid_t host = HostPid();
    ASSERT_GT(host, 0);
    XUnmapWindow(display.X(), window);
    XSync(display.X(), False);
    int status = -1;
    ASSERT_TRUE(Finished(5, &status)) << Log();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(WaitUntil([&] { return kill(host, 0) != 0; }, 5)) << "the movie host outlived the preview";
}

// The movie host's window inside another program's window; 0 for none.
Window HostWindowIn(Display* x, Window parent, int& width, int& height)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x, parent, &root, &up, &children, &count) && count > 0) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[count - 1], &attributes)) {
            found = children[count - 1];
            width = attributes.width;
            height = attributes.height;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// A window of another program, as a desktop's settings hand it over: the
// movie fills it and follows its size, and when the window goes, everything
// goes, without a complaint.
TEST_F(SaverMovieTest, ThePreviewFillsAForeignWindowFollowsItsSizeAndEndsQuietlyWithIt)
{
    const Window window = display.CreateWindow(50, 40, 400, 300);
    Start(std::string(kBin) + "/sample-saver.scr", {"--preview", std::to_string(window)});
    PrivateDisplay::Box first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = display.Find(window, PrivateDisplay::LampLit);
            return !first.Empty();
        },
        kPictureSeconds))
        << Log();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const PrivateDisplay::Box now = display.Find(window, PrivateDisplay::LampLit);
            return !now.Empty() && now.left != first.left;
        },
        10))
        << "the preview does not move";
    int width = 0, height = 0;
    EXPECT_NE(HostWindowIn(display.X(), window, width, height), 0u);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    // The sample movie is 800 by 600: shown whole, at half its size.
    EXPECT_NEAR(first.Width(), kLitWindowsWidth / 2, 3);

    XResizeWindow(display.X(), window, 600, 450);
    XSync(display.X(), False);
    EXPECT_TRUE(WaitUntil(
        [&] {
            HostWindowIn(display.X(), window, width, height);
            return width == 600 && height == 450;
        },
        10))
        << width << " x " << height;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::abs(display.Find(window, PrivateDisplay::LampLit).Width() -
                            kLitWindowsWidth * 3 / 4) <= 3;
        },
        10));

    const pid_t host = HostPid();
    ASSERT_GT(host, 0);
    XDestroyWindow(display.X(), window);
    XSync(display.X(), False);
    int status = -1;
    ASSERT_TRUE(Finished(5, &status)) << Log();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(WaitUntil([&] { return kill(host, 0) != 0; }, 5)) << "the movie host outlived the preview";
    for (const char* complaint : {"WARNING", "CRITICAL", "Gtk-", "GLib-"})
        EXPECT_EQ(Log().find(complaint), std::string::npos) << Log();
}

// The detector movie reports the player's version; a requirement above it
// asks whether to download a newer one, which Escape declines.
TEST_F(SaverMovieTest, TheDetectorComparesThePlayersVersion)
{
    {
        const std::string saver = MakeSaver(RedMovie(swf::Actions()), "9");
        Start(saver, {"-is_detector"});
        int status = -1;
        // The check starts a host, then the movie in it.
        ASSERT_TRUE(Finished(2 * kPictureSeconds, &status)) << Log();
        EXPECT_EQ(status, 0);
    }
    const std::string saver = MakeSaver(RedMovie(swf::Actions()), "99");
    Start(saver, {"-is_detector"});
    // The question is a window of its own: wait for it, then decline.
    auto questionShown = [&] {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display.X(), DefaultRootWindow(display.X()), &root, &parent, &children, &count);
        bool shown = false;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display.X(), children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 50 && attributes.height > 30)
                shown = true;
        }
        if (children)
            XFree(children);
        return shown;
    };
    ASSERT_TRUE(WaitUntil(questionShown, 2 * kPictureSeconds)) << Log();
    EXPECT_TRUE(Running());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PressKey(XK_Escape);
    int status = -1;
    ASSERT_TRUE(Finished(10, &status)) << Log();
    EXPECT_EQ(status, 0);
}

} // namespace
