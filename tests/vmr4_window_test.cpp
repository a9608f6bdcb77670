// The game program in a real X window: a private X server (Xvfb) with
// private home and data folders. Serial: the server and the program are
// heavy, and the test times what a person would see.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "private_x_server.h"
#include "process_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::PrivateXServer;

std::string ReadFileOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
using test::WaitForChild;

// A program of the test's own (a window manager, the game) on the private
// display, ended with SIGTERM when the test is done with it.
class Child
{
public:
    Child(const std::string& display, const std::string& root, const std::vector<std::string>& argv)
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        const int out = open((root + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir((root + "/program").c_str()) != 0)
            _exit(120);
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    // How it ended, as waitpid says, once Running() has seen it end.
    int Status() const { return m_status; }

    bool Running()
    {
        if (m_pid <= 0)
            return false;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }
    // SIGTERM, then the exit code (-1 when it had to be killed).
    int Stop()
    {
        if (m_pid <= 0)
            return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
        kill(m_pid, SIGTERM);
        if (!WaitForChild(m_pid, &m_status, 60)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_status = -1;
        }
        m_pid = -1;
        return m_status != -1 && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

// The output of a command run on the display.
std::string OnDisplay(const std::string& display, const std::string& command)
{
    std::string output;
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe) != nullptr)
        output += buffer.data();
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// The client size "WxH" of the window, as the window system has it.
std::string WindowSize(const std::string& display, const std::string& window)
{
    const std::string geometry = OnDisplay(display, "xdotool getwindowgeometry " + window);
    const size_t at = geometry.find("Geometry: ");
    return at == std::string::npos ? std::string() : geometry.substr(at + 10);
}

// Polls the check every 100 ms for up to the seconds.
template <typename Check> bool Within(double seconds, Check check)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return check();
}

// A fresh folder with the program and its assets in "program" beside the
// folders it writes to; empty where none can be made.
std::string GameFolder()
{
    char pattern[] = "/tmp/vmr4_window_XXXXXX";
    if (!mkdtemp(pattern))
        return "";
    const std::string root = pattern;
    for (const char* folder : {"/program", "/home/.config", "/data", "/run"})
        std::filesystem::create_directories(root + folder);
    std::filesystem::copy_file(VMR4_PROGRAM, root + "/program/VMR4");
    std::filesystem::copy(VMR4_CONTENT_DIR, root + "/program/assets",
                          std::filesystem::copy_options::recursive);
    return root;
}

// The window of the root's tree named caption (an empty one: with no name),
// as "0x..."; empty when none is there.
std::string WindowNamed(const std::string& display, const std::string& caption)
{
    const std::string tree = OnDisplay(display, "xwininfo -root -tree");
    const size_t below = tree.find(" child");
    if (below == std::string::npos)
        return "";
    const size_t at = tree.find(caption.empty() ? "(has no name)" : "\"" + caption + "\"", below);
    if (at == std::string::npos)
        return "";
    const size_t line = tree.rfind('\n', at) + 1;
    const size_t id = tree.find_first_not_of(' ', line);
    return tree.substr(id, tree.find(' ', id) - id);
}

// A box stops the program until someone answers it; a signal must still end
// the program while it is open, or a box nobody sees (a remote display, a
// session going down) holds the program for good. On X the box runs in a
// process of its own, forked by SDL, which must end with the program: left
// behind, it would keep the box on the screen, owned by init, for as long as
// the display lives. The box of missing assets opens before anything else;
// the script error's, from the limit on a script that never returns; the
// screensaver's question whether to fetch a player, where there is none.
TEST(GameWindow, ASignalEndsTheProgramAndItsBoxWhileABoxIsOpen)
{
    enum Box
    {
        kMissingAssets,
        kScriptError,
        kSaversQuestion
    };
    const struct
    {
        Box box;
        const char* caption;
        int signal;
    } cases[] = {
        {kMissingAssets, "VMR4", SIGTERM}, {kMissingAssets, "VMR4", SIGINT},
        {kMissingAssets, "VMR4", SIGKILL}, {kScriptError, "Script error", SIGTERM},
        {kSaversQuestion, "", SIGTERM},
    };
    for (const auto& c : cases) {
        const char* const names[] = {"missing assets", "script error", "the screensaver's question"};
        SCOPED_TRACE(std::string(names[c.box]) + ", " + strsignal(c.signal));
        PrivateXServer server;
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        const std::string root = GameFolder();
        ASSERT_FALSE(root.empty());
        const std::string assets = root + "/program/assets";
        std::vector<std::string> command = {"./VMR4", "options=defaultfullscreen=0&scripttimelimit=1"};
        if (c.box == kMissingAssets) {
            std::filesystem::remove_all(assets);
        } else if (c.box == kScriptError) {
            // The first script the start runs.
            const std::string script = assets + "/scripts/functions.lua";
            const std::string original = ReadFileOf(script);
            std::ofstream(script, std::ios::binary | std::ios::trunc) << "while true do end\n" << original;
        } else {
            // No movie host beside it, nor named by the environment: no
            // player.
            unsetenv("VMR4_MOVIE_HOST_DIR");
            std::filesystem::copy_file(VMR4_SAMPLE_SAVER, root + "/program/sample-saver.scr");
            command = {"./sample-saver.scr", "-is_detector"};
        }

        // The box's window is named before it is mapped: wait for both.
        std::string box;
        const auto viewable = [&] {
            return OnDisplay(server.Display(), "xwininfo -id " + box).find("IsViewable") != std::string::npos;
        };
        // On a loaded X server SDL now and then fails to open a box at all,
        // and the program ends as it does without a display: such a start
        // leaves nothing to end, so it is made once more (and said).
        std::unique_ptr<Child> started;
        for (int start = 0; start < 2; ++start) {
            started = std::make_unique<Child>(server.Display(), root, command);
            ASSERT_TRUE(Within(90, [&] {
                box = WindowNamed(server.Display(), c.caption);
                return (!box.empty() && viewable()) || !started->Running();
            }));
            if (started->Running())
                break;
            std::cerr << "no box at start " << start + 1 << ", status " << started->Status() << "\n";
        }
        Child& game = *started;
        ASSERT_TRUE(game.Running()) << "the program ended without its box, status " << game.Status() << "\n"
                                    << ReadFileOf(root + "/output.txt");
        if (c.box == kScriptError) {
            // Its long message is wrapped: the box fits the smallest screen
            // the game runs on.
            const std::string size = WindowSize(server.Display(), box);
            EXPECT_GT(std::atoi(size.c_str()), 0) << size;
            EXPECT_LE(std::atoi(size.c_str()), 1024) << size;
        }
        const std::set<pid_t> boxProcesses = test::Descendants(game.Pid());
        EXPECT_FALSE(boxProcesses.empty()) << "SDL shows the box from the program's own process here";

        kill(game.Pid(), c.signal);
        EXPECT_TRUE(Within(20, [&] { return !game.Running(); })) << "the signal did not end the program";
        if (!game.Running()) {
            EXPECT_TRUE(WIFSIGNALED(game.Status()) && WTERMSIG(game.Status()) == c.signal)
                << "it ended with " << game.Status() << "\n"
                << ReadFileOf(root + "/output.txt");
        }
        EXPECT_TRUE(Within(20, [&] {
            for (const pid_t pid : boxProcesses)
                if (test::Alive(pid))
                    return false;
            return true;
        })) << "the box's process outlived the program";
        EXPECT_TRUE(Within(20, [&] { return WindowNamed(server.Display(), c.caption).empty(); }))
            << "the box is still on the screen";
        for (const pid_t pid : boxProcesses)
            if (test::Alive(pid))
                kill(pid, SIGKILL);
        std::filesystem::remove_all(root);
    }
}

// The window's picture as the screen shows it: rows of RGB.
struct Shot
{
    int width = 0;
    int height = 0;
    std::string rgb;
    bool Dark(int x, int y) const
    {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return at + 2 < rgb.size() && uint8_t(rgb[at]) < 8 && uint8_t(rgb[at + 1]) < 8 &&
               uint8_t(rgb[at + 2]) < 8;
    }
    // Dark pixels of the row, of every fourth.
    int DarkInRow(int y) const
    {
        int dark = 0;
        for (int x = 0; x < width; x += 4)
            dark += Dark(x, y) ? 1 : 0;
        return dark;
    }
};

Shot TakeShot(const std::string& display, const std::string& window, const std::string& file)
{
    Shot shot;
    OnDisplay(display, "import -window " + window + " -depth 8 ppm:" + file);
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0)
        return Shot();
    shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
    in.read(&shot.rgb[0], std::streamsize(shot.rgb.size()));
    return shot;
}

// The player sizes the game's window in a window manager: the picture is
// scaled into the new size with black bands where the proportions differ,
// and the next start opens the window at that size.
TEST(GameWindow, TheWindowSizedByThePlayerScalesThePictureAndIsKeptForTheNextStart)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string root = GameFolder();
    ASSERT_FALSE(root.empty());

    Child manager(server.Display(), root, {"openbox"});
    ASSERT_TRUE(Within(10, [&] {
        return !manager.Running() ||
               OnDisplay(server.Display(), "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
    }));
    ASSERT_TRUE(manager.Running()) << "the window manager (openbox) did not start";

    const std::vector<std::string> game = {"./VMR4", "options=defaultfullscreen=0"};
    // The first window of the title, should the toolkit show more.
    const std::string search = "xdotool search --onlyvisible --name 'The Study' | head -n 1";
    std::string window;
    {
        Child first(server.Display(), root, game);
        ASSERT_TRUE(Within(90, [&] {
            window = OnDisplay(server.Display(), search);
            return !window.empty() || !first.Running();
        }));
        ASSERT_FALSE(window.empty()) << "no game window\n" << ReadFileOf(root + "/output.txt");
        EXPECT_TRUE(Within(10, [&] { return WindowSize(server.Display(), window) == "1024x768"; }))
            << WindowSize(server.Display(), window);

        // Narrower than the picture's proportions: 640 wide shows it 480
        // high, with bands of 60 above and below.
        OnDisplay(server.Display(), "xdotool windowsize " + window + " 640 600");
        EXPECT_TRUE(Within(10, [&] { return WindowSize(server.Display(), window) == "640x600"; }))
            << WindowSize(server.Display(), window);
        Shot shot;
        const bool banded = Within(20, [&] {
            shot = TakeShot(server.Display(), window, root + "/shot.ppm");
            return shot.width == 640 && shot.height == 600 && shot.DarkInRow(10) == 160 &&
                   shot.DarkInRow(589) == 160 && shot.DarkInRow(300) < 80 && !shot.Dark(2, 300) &&
                   !shot.Dark(637, 300);
        });
        EXPECT_TRUE(banded) << shot.width << "x" << shot.height << ", dark at the top " << shot.DarkInRow(10)
                            << ", at the bottom " << shot.DarkInRow(589) << ", in the middle "
                            << shot.DarkInRow(300);
        EXPECT_EQ(first.Stop(), 0) << ReadFileOf(root + "/output.txt");
    }
    {
        Child second(server.Display(), root, game);
        window.clear();
        ASSERT_TRUE(Within(90, [&] {
            window = OnDisplay(server.Display(), search);
            return !window.empty() || !second.Running();
        }));
        ASSERT_FALSE(window.empty()) << "no game window\n" << ReadFileOf(root + "/output.txt");
        EXPECT_TRUE(Within(10, [&] { return WindowSize(server.Display(), window) == "640x600"; }))
            << "the size kept: " << WindowSize(server.Display(), window);
        EXPECT_EQ(second.Stop(), 0) << ReadFileOf(root + "/output.txt");
    }
    manager.Stop();
    std::filesystem::remove_all(root);
}

// Where the window's client area lies on the screen: "X,Y".
std::string WindowPosition(const std::string& display, const std::string& window)
{
    const std::string info = OnDisplay(display, "xwininfo -id " + window);
    int x = 0, y = 0;
    const size_t atX = info.find("Absolute upper-left X:");
    const size_t atY = info.find("Absolute upper-left Y:");
    if (atX == std::string::npos || atY == std::string::npos ||
        std::sscanf(info.c_str() + atX + 22, "%d", &x) != 1 ||
        std::sscanf(info.c_str() + atY + 22, "%d", &y) != 1)
        return std::string();
    return std::to_string(x) + "," + std::to_string(y);
}

// The window's frame, "left, right, top, bottom", as the window manager has
// set it.
std::array<int, 4> FrameExtents(const std::string& display, const std::string& window)
{
    std::array<int, 4> extents{-1, -1, -1, -1};
    const std::string text = OnDisplay(display, "xprop -id " + window + " _NET_FRAME_EXTENTS");
    const size_t at = text.find(" = ");
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + 3, "%d, %d, %d, %d", &extents[0], &extents[1], &extents[2],
                    &extents[3]);
    return extents;
}

bool ShownFullScreen(const std::string& display, const std::string& window)
{
    return WindowSize(display, window) == "1024x768" &&
           OnDisplay(display, "xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
               std::string::npos;
}

// On a desktop no larger than the game's picture the game still opens in a
// window: made small enough for the work area with its frame, the picture
// scaled into it whole. Alt+Enter goes to full screen and back to that
// window.
TEST(GameWindow, OnASmallDesktopTheWindowFitsTheWorkAreaAndAltEnterGoesBothWays)
{
    PrivateXServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string root = GameFolder();
    ASSERT_FALSE(root.empty());
    Child manager(server.Display(), root, {"openbox"});
    ASSERT_TRUE(Within(10, [&] {
        return !manager.Running() ||
               OnDisplay(server.Display(), "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
    }));
    ASSERT_TRUE(manager.Running()) << "the window manager (openbox) did not start";

    Child game(server.Display(), root, {"./VMR4"});
    const std::string search = "xdotool search --onlyvisible --name 'The Study' | head -n 1";
    std::string window;
    ASSERT_TRUE(Within(90, [&] {
        window = OnDisplay(server.Display(), search);
        return !window.empty() || !game.Running();
    }));
    ASSERT_FALSE(window.empty()) << "no game window\n" << ReadFileOf(root + "/output.txt");
    // The window with its frame within the screen, in the picture's
    // proportions. The game moves the window once the window manager has
    // framed and sized it, and on a loaded machine the move may come a
    // while after the size.
    int width = 0, height = 0, x = -1, y = -1;
    std::array<int, 4> frame{};
    const bool fitted = Within(20, [&] {
        frame = FrameExtents(server.Display(), window);
        return std::sscanf(WindowSize(server.Display(), window).c_str(), "%dx%d", &width, &height) == 2 &&
               std::sscanf(WindowPosition(server.Display(), window).c_str(), "%d,%d", &x, &y) == 2 &&
               frame[2] > 0 && height + frame[2] + frame[3] <= 768 && width + frame[0] + frame[1] <= 1024 &&
               x - frame[0] >= 0 && y - frame[2] >= 0 && y + height + frame[3] <= 768;
    });
    ASSERT_TRUE(fitted) << width << "x" << height << " at " << x << "," << y << ", frame " << frame[0] << " "
                        << frame[1] << " " << frame[2] << " " << frame[3] << "\n"
                        << ReadFileOf(root + "/output.txt");
    EXPECT_FALSE(ShownFullScreen(server.Display(), window));
    EXPECT_NEAR(width * 3, height * 4, 8) << width << "x" << height;
    EXPECT_GE(x - frame[0], 0);
    EXPECT_GE(y - frame[2], 0);
    EXPECT_LE(y + height + frame[3], 768);
    // The title's picture fills the window: no band at its top or bottom.
    Shot shot;
    const bool filled = Within(30, [&] {
        shot = TakeShot(server.Display(), window, root + "/shot.ppm");
        return shot.width == width && shot.height == height && shot.DarkInRow(3) < width / 16 &&
               shot.DarkInRow(height - 4) < width / 16 && shot.DarkInRow(height / 2) < width / 16;
    });
    EXPECT_TRUE(filled) << shot.width << "x" << shot.height << ", dark at the top " << shot.DarkInRow(3)
                        << ", at the bottom " << shot.DarkInRow(height - 4) << ", in the middle "
                        << shot.DarkInRow(height / 2);

    const auto altEnter = [&] {
        OnDisplay(server.Display(), "xdotool windowactivate --sync " + window + " key alt+Return");
    };
    altEnter();
    EXPECT_TRUE(Within(20, [&] { return ShownFullScreen(server.Display(), window); }))
        << WindowSize(server.Display(), window);
    altEnter();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_TRUE(Within(20,
                       [&] {
                           return !ShownFullScreen(server.Display(), window) &&
                                  WindowSize(server.Display(), window) == size;
                       }))
        << WindowSize(server.Display(), window) << ", first " << size;
    EXPECT_EQ(game.Stop(), 0) << ReadFileOf(root + "/output.txt");
    manager.Stop();
    std::filesystem::remove_all(root);
}

// What the README's play command builds (the program's target alone) is the
// whole game: the movie host that plays the epilogue, with its player, and
// the sample screensaver where the bonus menu looks for it, all beside the
// program. The build's own plan for the target says so without building
// anything; this test program itself depends on that target alone, so the
// files are there once it is built.
TEST(GameWindow, TheProgramsBuildBringsTheMovieHostItsPlayerAndTheScreensaver)
{
    const std::string bin = std::filesystem::path(VMR4_PROGRAM).parent_path().string();
    if (std::string(VMR4_GENERATOR) != "Ninja")
        GTEST_SKIP() << "the build plan is read from Ninja's files";
    const std::string output = ::testing::TempDir() + "vmr4_build_plan.txt";
    const std::string command = std::string("'") + VMR4_MAKE_PROGRAM + "' -C '" + VMR4_BUILD_DIR +
                                "' -t commands VMR4 > '" + output + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileOf(output);
    const std::string plan = ReadFileOf(output);
    struct Part
    {
        const char* planned;
        std::string file;
    };
    for (const Part& part :
         {Part{"-o bin/movie-host", bin + "/movie-host"}, Part{"bin/ruffle/", bin + "/ruffle/ruffle.js"},
          Part{"bin/Velmor6Screensaver.scr", bin + "/Velmor6Screensaver.scr"}}) {
        SCOPED_TRACE(part.file);
        EXPECT_NE(plan.find(part.planned), std::string::npos) << "not built with the program";
        EXPECT_TRUE(std::filesystem::is_regular_file(part.file)) << "not beside the program";
    }
    std::filesystem::remove(output);
}

// SIGTERM while a script of the title screen loops for ever: the loop is cut
// short, the program says that a signal asked it to quit and quits as its
// own quit does; no box of a fault opens on the way out and holds it.
TEST(GameWindow, AQuitSignalDuringAnEndlessScriptQuitsWithoutABox)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string root = GameFolder();
    ASSERT_FALSE(root.empty());
    // The description of the title screen's first surface.
    const std::string script = root + "/program/assets/scripts/surfaces/basic_surface.lua";
    const std::string original = ReadFileOf(script);
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "_ALERT('entering the endless loop') while true do end\n"
        << original;
    const std::string log = root + "/data/Nuvik/Velmorin4_Orrivane/logfile.txt";

    Child game(server.Display(), root, {"./VMR4", "options=defaultfullscreen=0"});
    ASSERT_TRUE(Within(90, [&] {
        return ReadFileOf(log).find("entering the endless loop") != std::string::npos || !game.Running();
    }));
    ASSERT_TRUE(game.Running()) << ReadFileOf(root + "/output.txt") << ReadFileOf(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    const int code = game.Stop();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    const std::string written = ReadFileOf(log);
    EXPECT_EQ(code, 0) << ReadFileOf(root + "/output.txt") << written;
    // Ended by the signal, not by the 10-s script limit (whose end is
    // fatal), and without a wait on the way out.
    EXPECT_LT(took.count(), 10000) << written;
    EXPECT_NE(written.find("Quit requested by a signal."), std::string::npos) << written;
    for (const char* box : {"Can not initialize surface", "No box is shown"})
        EXPECT_EQ(written.find(box), std::string::npos) << box << "\n" << written;
    std::filesystem::remove_all(root);
}

} // namespace
