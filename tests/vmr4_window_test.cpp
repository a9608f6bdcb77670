// The game program in a real X window: a private X server (Xvfb) with
// private home and data folders. Serial: the server and the program are
// heavy, and the test times what a person would see.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool WaitForChild(pid_t pid, int* status, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An X server of the test's own on a display it picks; stopped at the end.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(pipeFds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            if (!WaitForChild(m_pid, &status, 10)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A fatal box stops the program until someone answers it; SIGTERM and SIGINT
// must still end the program while it is open, or a box nobody sees (a
// remote display, a session going down) holds the program for good.
TEST(GameWindow, ASignalEndsTheProgramWhileAFatalBoxIsOpen)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PrivateXServer server;
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        char pattern[] = "/tmp/vmr4_window_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string root = pattern;
        std::filesystem::create_directories(root + "/program");
        for (const char* folder : {"/home", "/data", "/run"})
            std::filesystem::create_directories(root + folder);
        // No assets beside the program: the box that says so opens.
        const std::string program = root + "/program/VMR4";
        std::filesystem::copy_file(VMR4_PROGRAM, program);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open((root + "/output.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir((root + "/program").c_str()) != 0)
                _exit(120);
            unsetenv("SDL_VIDEODRIVER");
            setenv("DISPLAY", server.Display().c_str(), 1);
            setenv("HOME", (root + "/home").c_str(), 1);
            setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(121);
        }
        int status = 0;
        ASSERT_FALSE(WaitForChild(pid, &status, 4)) << "the box did not stay open: exit "
                                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        kill(pid, signal);
        const bool ended = WaitForChild(pid, &status, 20);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the signal did not end the program";
        std::filesystem::remove_all(root);
    }
}

} // namespace
