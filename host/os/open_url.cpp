#include "host/os/open_url.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace host::os {

namespace {

// The opener with the link as its one argument; 0 when it cannot be started.
pid_t SpawnOpener(const std::string& link)
{
    std::string program = "xdg-open";
    std::string argument = link;
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return 0;
    return child;
}

// Reaps the child once it ends; true when it ended with 0.
bool WaitForEnd(pid_t child)
{
    int status = 0;
    pid_t ended = 0;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool OpenWithDesktop(const std::string& link)
{
    const pid_t child = SpawnOpener(link);
    if (child == 0)
        return false;
    // Nobody asks how it went: the opener is only reaped, whenever it ends.
    std::thread([child] { WaitForEnd(child); }).detach();
    return true;
}

std::unique_ptr<DesktopOpening> DesktopOpening::Start(const std::string& link)
{
    const pid_t child = SpawnOpener(link);
    if (child == 0)
        return nullptr;
    std::unique_ptr<DesktopOpening> opening(new DesktopOpening(child));
    opening->m_watcher = std::thread(&DesktopOpening::Watch, opening.get());
    return opening;
}

DesktopOpening::DesktopOpening(pid_t child) : m_child(child)
{
}

DesktopOpening::~DesktopOpening()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The opener cannot catch this; a browser it started is a process
        // of its own and is not touched.
        if (!m_ended)
            kill(m_child, SIGKILL);
    }
    m_watcher.join();
}

void DesktopOpening::Watch()
{
    // Waits for the end without reaping, so that the process id stays the
    // opener's until m_ended says it has ended.
    siginfo_t info{};
    while (waitid(P_PID, id_t(m_child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_outcome.store(WaitForEnd(m_child) ? Outcome::kOpened : Outcome::kFailed, std::memory_order_release);
}

} // namespace host::os
