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

#include "private_x_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::PrivateXServer;
using test::WaitForChild;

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
        ASSERT_FALSE(WaitForChild(pid, &status, 4))
            << "the box did not stay open: exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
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
