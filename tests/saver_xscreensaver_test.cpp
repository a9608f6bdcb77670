// The sample screensaver as an XScreenSaver user runs it: the line that
// "-setasdefault" prints goes into ~/.xscreensaver, XScreenSaver blanks the
// screen of an X server of the test's own and starts the saver in its
// window, and ends it again. XScreenSaver runs no screensaver for root, so a
// test run as root runs it as "nobody" with a home of the test's own.

#include "tests/movie_test_support.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using movie_test::Alive;
using movie_test::Descendants;
using movie_test::PrivateDisplay;
using movie_test::ProcessName;
using movie_test::WaitUntil;

// How long the movie's first picture may take: a busy machine compiles
// Ruffle slowly (XScreenSaver would run the saver at a lower priority still:
// the test asks it not to, so that the machine's other work does not starve
// it).
constexpr double kReadySeconds = 120;
constexpr int kRounds = 10;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

double PssMegabytes(const std::set<pid_t>& pids)
{
    double kilobytes = 0;
    for (pid_t pid : pids) {
        std::istringstream lines(ReadAll("/proc/" + std::to_string(pid) + "/smaps_rollup"));
        std::string line;
        while (std::getline(lines, line))
            if (line.compare(0, 4, "Pss:") == 0)
                kilobytes += std::stod(line.substr(4));
    }
    return kilobytes / 1024;
}

// Every file and folder below a folder.
void ListFiles(const std::string& folder, std::set<std::string>& files)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        files.insert(path);
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            ListFiles(path, files);
    }
    closedir(dir);
}

std::set<std::string> FilesUnder(const std::string& folder)
{
    std::set<std::string> files;
    ListFiles(folder, files);
    return files;
}

// What the later listing has that the earlier lacks, but for the graphics
// driver's shader cache: the driver adds a shader whenever a drawing state
// is first met, however late in a run, and bounds the cache itself.
std::string Added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::string added;
    for (const std::string& path : after)
        if (!before.count(path) && path.find("/mesa_shader_cache") == std::string::npos)
            added += path + "\n";
    return added;
}

class SaverUnderXScreenSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/xscreensaver", "/usr/bin/xscreensaver-command"})
            if (!Executable(program))
                GTEST_SKIP() << program << " is not installed (tools/setup-debian.sh installs it)";
        ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
        m_home = display.Home();
        m_dataHome = m_home + "/data";
        if (geteuid() == 0) {
            // XScreenSaver starts no screensaver for root: everything runs
            // as "nobody", in a home the test gives it.
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || !Executable("/usr/bin/setpriv"))
                GTEST_SKIP()
                    << "run as root, and there is no \"nobody\" or no setpriv to run XScreenSaver as";
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
            for (const char* sub : {"", "/run", "/config", "/cache", "/data"})
                if (chown((m_home + sub).c_str(), m_uid, m_gid) != 0)
                    GTEST_SKIP() << "cannot give the test's home to nobody";
            if (!RunsAsUser({"/bin/test", "-x", kSaver}))
                GTEST_SKIP() << "nobody cannot run " << kSaver << " where the build put it";
        }
    }

    void TearDown() override
    {
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            if (!test::WaitForChild(m_daemon, nullptr, 5)) {
                kill(m_daemon, SIGKILL);
                waitpid(m_daemon, nullptr, 0);
            }
        }
    }

    // The environment of the programs the test starts as its user.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> environment = {
            "HOME=" + m_home,
            "DISPLAY=" + std::string(std::getenv("DISPLAY")),
            "PATH=/usr/bin:/bin",
            "XDG_RUNTIME_DIR=" + m_home + "/run",
            "XDG_CONFIG_HOME=" + m_home + "/config",
            "XDG_CACHE_HOME=" + m_home + "/cache",
            "XDG_DATA_HOME=" + m_dataHome,
            "ASAN_OPTIONS=detect_leaks=0",
        };
        environment.insert(environment.end(), m_moreEnvironment.begin(), m_moreEnvironment.end());
        return environment;
    }

    // Starts a program as the test's user, its output in the log; -1 when
    // it cannot be started.
    pid_t StartAsUser(const std::vector<std::string>& command, const std::string& log)
    {
        std::vector<std::string> arguments;
        if (m_uid >= 0)
            arguments = {"/usr/bin/setpriv", "--reuid=" + std::to_string(m_uid),
                         "--regid=" + std::to_string(m_gid), "--clear-groups", "--"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        std::vector<std::string> environment = Environment();
        for (std::string& variable : environment)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Runs a program as the test's user to its end; whether it exited 0.
    bool RunsAsUser(const std::vector<std::string>& command, std::string* output = nullptr)
    {
        const std::string log = m_home + "/command.txt";
        std::remove(log.c_str());
        const pid_t pid = StartAsUser(command, log);
        int status = -1;
        if (pid <= 0 || !test::WaitForChild(pid, &status, 60)) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            return false;
        }
        if (output)
            *output = ReadAll(log);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The sample saver's house at night: the box around its lit windows.
    PrivateDisplay::Box HouseOnScreen()
    {
        return display.Find(DefaultRootWindow(display.X()), PrivateDisplay::LampLit);
    }

    // The processes of the saver below XScreenSaver: the saver, the movie
    // host and WebKit's.
    std::set<pid_t> SaverProcesses()
    {
        std::set<pid_t> saver;
        for (pid_t pid : Descendants(m_daemon)) {
            const std::string name = ProcessName(pid);
            if (name.compare(0, 12, "xscreensaver") != 0 && name != "setpriv")
                saver.insert(pid);
        }
        return saver;
    }

    // The line that "-setasdefault" prints last.
    void SetAsDefault(const std::string& saver, std::string& line)
    {
        std::string printed;
        ASSERT_TRUE(RunsAsUser({saver, "-setasdefault"}, &printed)) << printed;
        const std::size_t end = printed.find_last_not_of('\n');
        const std::size_t start = printed.rfind('\n', end);
        line = printed.substr(start == std::string::npos ? 0 : start + 1, end - start);
        ASSERT_NE(line.find("--root"), std::string::npos) << printed;
    }

    // XScreenSaver with the line that "-setasdefault" prints as its one
    // program, started and answering; its log in m_log, the line in m_line.
    void StartDaemon(const std::string& saver = kSaver)
    {
        ASSERT_NO_FATAL_FAILURE(SetAsDefault(saver, m_line));
        ASSERT_NO_FATAL_FAILURE(WriteSettings(m_line));
        m_log = m_home + "/xscreensaver.txt";
        m_daemon = StartAsUser({"/usr/bin/xscreensaver", "-no-splash", "-verbose"}, m_log);
        ASSERT_GT(m_daemon, 0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return RunsAsUser({"/usr/bin/xscreensaver-command", "-version"});
            },
            30))
            << ReadAll(m_log);
    }

    // XScreenSaver's settings file with the one program line, written as
    // the line stands in the file. XScreenSaver adds every program of its
    // own that the file does not name, enabled: in random mode they follow,
    // disabled, as xscreensaver-settings writes them once the user has
    // turned every other program off.
    void WriteSettings(const std::string& line)
    {
        // Written beside it and moved into place, as xscreensaver-settings
        // does, so that XScreenSaver never reads a file half written.
        const std::string path = m_home + "/.xscreensaver", written = path + ".new";
        {
            std::ofstream settings(written);
            settings << "timeout: 1:00:00\ncycle: 0:00:00\nlock: False\ndpmsEnabled: False\nsplash: False\n"
                        "fade: False\nunfade: False\ngrabDesktopImages: False\ngrabVideoFrames: False\n"
                        "nice: 0\nmode: "
                     << (m_random ? "random" : "one") << "\nselected: 0\nprograms: \\\n  " << line
                     << (m_random ? " \\n\\\n" + DisabledDefaults() : std::string(" \\n\\\n")) << "\n";
        }
        chown(written.c_str(), m_uid, m_gid);
        ASSERT_EQ(std::rename(written.c_str(), path.c_str()), 0) << path;
    }

    // XScreenSaver's own programs as its defaults list them, each line
    // marked disabled ("-" first), as they stand in a settings file.
    static std::string DisabledDefaults()
    {
        std::istringstream defaults(ReadAll("/etc/X11/app-defaults/XScreenSaver"));
        std::string line, programs;
        bool inside = false;
        while (std::getline(defaults, line)) {
            if (!inside) {
                inside = line.compare(0, 10, "*programs:") == 0;
                continue;
            }
            std::size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos && line[start] == '-')
                start = line.find_first_not_of(" \t", start + 1);
            if (start != std::string::npos)
                programs += "- " + line.substr(start) + "\n";
            if (line.empty() || line.back() != '\\')
                break;
        }
        return programs;
    }

    // Whether every process of the saver, those given among them, has gone
    // within the time; when not, what was left (those given may have left
    // the daemon's tree for init's when the process that started them
    // ended), how long they took to go after all, and the daemon's log.
    ::testing::AssertionResult SaverGone(const std::set<pid_t>& saver, double seconds)
    {
        // The daemon ends the saver through its graphics helper, which on a
        // loaded machine can itself take many seconds to act on its own quit:
        // the saver's time counts from the helper's end, when it has been told.
        movie_test::WaitUntil([] { return !GraphicsHelperRunning(); }, 60);
        const auto gone = [&] {
            for (pid_t pid : saver)
                if (Alive(pid))
                    return false;
            return SaverProcesses().empty();
        };
        const double took = movie_test::SecondsUntil(gone, seconds);
        if (took >= 0) {
            std::printf("the saver ended after %.2f s\n", took);
            return ::testing::AssertionSuccess();
        }
        std::set<pid_t> left = SaverProcesses();
        for (pid_t pid : saver)
            if (Alive(pid))
                left.insert(pid);
        std::string names;
        for (pid_t pid : left)
            names += ProcessName(pid) + "(" + std::to_string(pid) + ") ";
        const double later = movie_test::SecondsUntil(gone, 60);
        return ::testing::AssertionFailure() << "left running after " << seconds << " s: " << names
                                             << "; all gone " << later << " s later (-1: not within 60 s)\n"
                                             << ReadAll(m_log);
    }

    // XScreenSaver blanks the screen and the movie's house shows; it
    // unblanks, and every process of the saver goes.
    //
    // In random mode XScreenSaver draws at random from its whole list of
    // programs, the disabled ones too, and gives up after a bounded number
    // of draws: with one enabled among its 250, about one blank in fifty
    // shows no program at all and logs kNonePicked, whatever that program
    // is (6 blanks in 300 with a shell script as the one). Such a blank is
    // ended and the screen blanked again.
    void PlaysOnce()
    {
        for (int blank = 1;; ++blank) {
            ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-activate"})) << ReadAll(m_log);
            const auto nonePicked = [&] {
                return m_random && LogSinceBlanked().find(kNonePicked) != std::string::npos;
            };
            ASSERT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty() || nonePicked(); }, kReadySeconds))
                << SinceBlanked();
            if (!HouseOnScreen().Empty())
                break;
            ASSERT_LT(blank, 4) << SinceBlanked();
            ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(m_log);
            movie_test::WaitUntil([] { return !GraphicsHelperRunning(); }, 60);
        }
        const std::set<pid_t> playing = SaverProcesses();
        ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(m_log);
        EXPECT_TRUE(SaverGone(playing, 3));
    }

    // What XScreenSaver logged since it last blanked the screen, and the
    // saver's processes now: what a wait for the movie that failed shows.
    std::string SinceBlanked()
    {
        std::string said = "since the screen blanked:\n" + LogSinceBlanked() + "\nthe saver's processes:";
        for (pid_t pid : SaverProcesses())
            said += " " + ProcessName(pid) + "(" + std::to_string(pid) + ")";
        return said + "\n";
    }

    std::string LogSinceBlanked()
    {
        const std::string log = ReadAll(m_log);
        const std::size_t blanked = log.rfind("ClientMessage ACTIVATE");
        return log.substr(blanked == std::string::npos ? 0 : blanked);
    }

    static bool GraphicsHelperRunning()
    {
        DIR* proc = opendir("/proc");
        bool found = false;
        while (dirent* entry = proc && !found ? readdir(proc) : nullptr) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            found = pid > 0 && ProcessName(pid).compare(0, 15, "xscreensaver-gf") == 0 && Alive(pid);
        }
        if (proc)
            closedir(proc);
        return found;
    }

    static constexpr const char* kSaver = VMR4_BIN "/sample-saver.scr";
    // What XScreenSaver logs when a blank finds no program to run.
    static constexpr const char* kNonePicked = "no programs enabled";
    PrivateDisplay display{"800x600x24"};
    std::string m_home;
    int m_uid = -1, m_gid = -1;
    pid_t m_daemon = -1;
    std::string m_log;
    std::string m_line;
    // Given to every program the test starts, XScreenSaver and its saver.
    std::vector<std::string> m_moreEnvironment;
    // Where "-setasdefault" makes its link.
    std::string m_dataHome;
    // XScreenSaver's default mode, a program picked at random, rather than
    // "one screen saver".
    bool m_random = false;
};

TEST_F(SaverUnderXScreenSaverTest, TheSetAsDefaultLinePlaysWhenTheScreenBlanksAndEndsWithIt)
{
    ASSERT_NO_FATAL_FAILURE(StartDaemon());
    const std::string& log = m_log;

    std::vector<std::set<std::string>> filesAfter;
    double memoryAfterFirst = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-activate"})) << ReadAll(log);
        // The movie's house at night shows, then drifts.
        PrivateDisplay::Box first;
        ASSERT_TRUE(WaitUntil(
            [&] {
                first = HouseOnScreen();
                return !first.Empty();
            },
            kReadySeconds))
            << SinceBlanked();
        ASSERT_TRUE(WaitUntil(
            [&] {
                const PrivateDisplay::Box now = HouseOnScreen();
                return !now.Empty() && now.left != first.left;
            },
            10))
            << "the movie does not move";
        const std::set<pid_t> saver = SaverProcesses();
        ASSERT_FALSE(saver.empty());
        bool hostSeen = false;
        for (pid_t pid : saver)
            hostSeen = hostSeen || ProcessName(pid) == "movie-host";
        EXPECT_TRUE(hostSeen);

        ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(log);
        EXPECT_TRUE(SaverGone(saver, 3));
        EXPECT_TRUE(WaitUntil([&] { return HouseOnScreen().Empty(); }, 3)) << ReadAll(log);

        filesAfter.push_back(FilesUnder(m_home));
        const double memory = PssMegabytes(Descendants(m_daemon)) + PssMegabytes({m_daemon});
        // XScreenSaver's own processes settle in the first two rounds.
        if (round <= 2)
            memoryAfterFirst = memory;
        else
            EXPECT_LT(memory, memoryAfterFirst + 8) << "XScreenSaver's own processes grow";
    }
    // WebKit and XScreenSaver make what they keep for good in the first
    // rounds, some of it only after a while; a saver that leaves something
    // behind each time adds to it every round, so the last rounds differ.
    ASSERT_EQ(filesAfter.size(), size_t(kRounds));
    for (int round = kRounds - 3; round < kRounds; ++round)
        EXPECT_EQ(Added(filesAfter[round - 1], filesAfter[round]), "") << "added in round " << round + 1;
    // XScreenSaver never saw the saver fail, so it never started it again
    // on its own.
    EXPECT_EQ(ReadAll(log).find("exited abnormally"), std::string::npos) << ReadAll(log);
}

// A movie host slow to come up (its player held back 30 s, as on a machine
// loaded with busy programs) is waited for: XScreenSaver's black screen
// shows the movie when it comes. A saver ended while its host still starts
// (WebKit compiling the player) leaves nothing running.
TEST_F(SaverUnderXScreenSaverTest, AHostSlowToComeUpIsWaitedForAndEndsWithTheSaverWhileItStarts)
{
    constexpr int kSlowSeconds = 30;
    m_moreEnvironment.push_back("VMR4_MOVIE_HOST_TEST_SLOW_MS=" + std::to_string(kSlowSeconds * 1000));
    ASSERT_NO_FATAL_FAILURE(StartDaemon());

    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-activate"})) << ReadAll(m_log);
    std::set<pid_t> starting;
    ASSERT_TRUE(WaitUntil(
        [&] {
            starting = SaverProcesses();
            for (pid_t pid : starting)
                if (ProcessName(pid).compare(0, 9, "WebKitWeb") == 0)
                    return true;
            return false;
        },
        kSlowSeconds + kReadySeconds))
        << ReadAll(m_log);
    EXPECT_TRUE(HouseOnScreen().Empty()) << "the player came up before the test could end it while it starts";
    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(m_log);
    EXPECT_TRUE(SaverGone(starting, 3));

    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-activate"})) << ReadAll(m_log);
    const auto activated = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty(); }, kSlowSeconds + kReadySeconds))
        << SinceBlanked();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - activated).count();
    std::printf("slow host: the movie on XScreenSaver's screen after %.1f s\n", seconds);
    EXPECT_GE(seconds, kSlowSeconds);
    const std::set<pid_t> playing = SaverProcesses();
    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(m_log);
    EXPECT_TRUE(SaverGone(playing, 3));
    const std::string log = ReadAll(m_log);
    for (const char* complaint : {"no movie player", "didn't exit as expected", "exited abnormally"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << complaint << "\n" << log;
}

// A copy of the saver in a folder of its own, made the test user's.
std::string CopySaver(const std::string& folder, const std::string& name, int uid, int gid)
{
    mkdir(folder.c_str(), 0755);
    const std::string copy = folder + "/" + name;
    std::ifstream in(VMR4_BIN "/sample-saver.scr", std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(copy.c_str(), 0755);
    if (uid >= 0) {
        chown(folder.c_str(), uid, gid);
        chown(copy.c_str(), uid, gid);
    }
    return copy;
}

// A saver whose folder and name hold spaces, quotes, "$" and "$(...)": the
// line it prints plays under XScreenSaver as written, and as
// xscreensaver-settings writes it back when anything changes (the command
// broken at its spaces, quoted or not, the breaks padded with tabs). It runs
// a link of plain characters; where the user's data folder is no plain path
// either, it quotes the saver's own path, which plays in this, XScreenSaver's
// "one screen saver" mode.
TEST_F(SaverUnderXScreenSaverTest, TheLineForAPathWithQuotesAndSpacesPlaysAsPrintedAndAsRewritten)
{
    const std::string saver =
        CopySaver(m_home + "/my savers $HOME 'x'", "Harbour \"Lights\" $(id).scr", m_uid, m_gid);
    // The movie host and its player stay beside the build's saver.
    m_moreEnvironment.push_back("VMR4_MOVIE_HOST_DIR=" VMR4_BIN);
    ASSERT_NO_FATAL_FAILURE(StartDaemon(saver));
    EXPECT_EQ(m_line.find(m_home + "/data/velmor6-screensaver/xscreensaver/"), m_line.find('/')) << m_line;
    m_dataHome = m_home + "/data 'x'";
    mkdir(m_dataHome.c_str(), 0700);
    if (m_uid >= 0) {
        ASSERT_EQ(chown(m_dataHome.c_str(), m_uid, m_gid), 0);
    }
    std::string quoted;
    ASSERT_NO_FATAL_FAILURE(SetAsDefault(saver, quoted));
    EXPECT_NE(quoted.find("${IFS%??}"), std::string::npos) << quoted;
    for (const std::string& line : {m_line, quoted}) {
        std::string rewritten = line.substr(0, line.find('"', 1) + 1);
        for (std::size_t i = rewritten.size(); i < line.size(); ++i)
            rewritten += line[i] == ' ' ? std::string("\t\t      \\\n\t\t\t\t  ") : std::string(1, line[i]);
        for (const std::string& written : {line, rewritten}) {
            SCOPED_TRACE(written);
            ASSERT_NO_FATAL_FAILURE(WriteSettings(written));
            ASSERT_NO_FATAL_FAILURE(PlaysOnce());
        }
    }
    const std::string log = ReadAll(m_log);
    // Only a quoted command keeps the rewriting's tabs where XScreenSaver
    // logs it.
    EXPECT_NE(log.find("\t\t      \t\t\t\t  "), std::string::npos) << "the rewritten line was not read\n"
                                                                   << log;
    for (const char* complaint : {"not found", "exited abnormally"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << complaint << "\n" << log;
}

// XScreenSaver's default mode picks at random among the programs it finds:
// it looks for a command's first word as a file, and a path quoted for the
// shell is none. A saver in a folder whose name holds a space and a quote
// plays there too, every other program disabled, through the link that
// "-setasdefault" made and "-deletetempfiles" removes.
TEST_F(SaverUnderXScreenSaverTest, ASaverInAFolderWithASpaceAndAQuotePlaysInRandomMode)
{
    const std::string saver = CopySaver(m_home + "/my savers 'x'", "sample saver.scr", m_uid, m_gid);
    m_moreEnvironment.push_back("VMR4_MOVIE_HOST_DIR=" VMR4_BIN);
    m_random = true;
    ASSERT_NO_FATAL_FAILURE(StartDaemon(saver));
    const std::string link = m_home + "/data/velmor6-screensaver/xscreensaver/Velmor6_Sample_Saver";
    EXPECT_EQ(m_line, "\"Sample Saver\"  " + link + " --root");
    char target[4096] = {};
    EXPECT_EQ(readlink(link.c_str(), target, sizeof target - 1), ssize_t(saver.size()));
    EXPECT_EQ(target, saver);

    ASSERT_NO_FATAL_FAILURE(PlaysOnce());
    const std::string log = ReadAll(m_log);
    // Were the saver's program not found, XScreenSaver would run one of its
    // own demos instead, or none. Every program it started is the saver, or
    // its own probe for a GL visual.
    EXPECT_NE(log.find("forked \"" + link + " --root\""), std::string::npos) << log;
    for (std::size_t forked = log.find("forked \""); forked != std::string::npos;
         forked = log.find("forked \"", forked + 1)) {
        const std::string program = log.substr(forked + 8, log.find('"', forked + 8) - forked - 8);
        EXPECT_TRUE(program == link + " --root" || program == "xscreensaver-gl-visual") << program;
    }
    for (const char* complaint : {"not found", "exited abnormally"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << complaint << "\n" << log;

    std::string said;
    EXPECT_TRUE(RunsAsUser({saver, "-deletetempfiles"}, &said)) << said;
    struct stat info;
    EXPECT_NE(lstat(link.c_str(), &info), 0) << "the link is left";
}

// A path with a line break has no line XScreenSaver can read back: the
// saver says so and prints none to paste.
TEST_F(SaverUnderXScreenSaverTest, APathWithALineBreakGetsNoLine)
{
    const std::string saver = CopySaver(m_home + "/two\nlines", "saver.scr", m_uid, m_gid);
    std::string printed;
    EXPECT_FALSE(RunsAsUser({saver, "-setasdefault"}, &printed)) << printed;
    EXPECT_EQ(printed.find("--root"), std::string::npos) << printed;
    EXPECT_NE(
        printed.find("XScreenSaver's settings cannot hold a path with a backslash or a control character"),
        std::string::npos)
        << printed;
}

// XScreenSaver runs a copy in each of its windows at once: one for each
// screen, and its settings' preview beside them. A second copy in another
// window, started as the settings' preview starts it, leaves the playing
// one be; before, each newcomer ended the other, which XScreenSaver started
// again at once, which ended the newcomer in turn.
TEST_F(SaverUnderXScreenSaverTest, ASecondCopyInAnotherWindowLeavesThePlayingOneBe)
{
    ASSERT_NO_FATAL_FAILURE(StartDaemon());
    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-activate"})) << ReadAll(m_log);
    ASSERT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty(); }, kReadySeconds)) << SinceBlanked();
    std::map<pid_t, std::string> playing;
    for (pid_t pid : SaverProcesses())
        playing[pid] = ProcessName(pid);
    ASSERT_FALSE(playing.empty());

    const Window window = display.CreateWindow(0, 0, 320, 240);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    const std::string secondLog = m_home + "/second.txt";
    const pid_t second = StartAsUser({kSaver, "--root", "--window-id", id}, secondLog);
    ASSERT_GT(second, 0);
    // The newcomer asks whatever it asks before it starts its movie host.
    const auto hostStarted = [&] {
        for (pid_t pid : Descendants(second))
            if (ProcessName(pid) == "movie-host")
                return true;
        return false;
    };
    const bool started = WaitUntil([&] { return hostStarted() || !Alive(second); }, kReadySeconds);
    for (const auto& [pid, name] : playing)
        EXPECT_TRUE(Alive(pid)) << name << " ended\n" << ReadAll(m_log);
    EXPECT_TRUE(started && Alive(second)) << ReadAll(secondLog);
    kill(second, SIGTERM);
    if (!test::WaitForChild(second, nullptr, 10)) {
        kill(second, SIGKILL);
        waitpid(second, nullptr, 0);
    }
    // The house shows once every loop of the movie.
    EXPECT_TRUE(WaitUntil([&] { return !HouseOnScreen().Empty(); }, sample_movies::kSaverSeconds + 5))
        << "XScreenSaver's copy plays on";

    ASSERT_TRUE(RunsAsUser({"/usr/bin/xscreensaver-command", "-deactivate"})) << ReadAll(m_log);
    std::set<pid_t> pids;
    for (const auto& entry : playing)
        pids.insert(entry.first);
    EXPECT_TRUE(SaverGone(pids, 3));
}

} // namespace
