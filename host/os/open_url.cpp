#include "host/os/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace host::os {

bool OpenWithDesktop(const std::string& link)
{
    return OpenWithDesktopWatched(link) != nullptr;
}

std::shared_ptr<const DesktopOpening> OpenWithDesktopWatched(const std::string& link)
{
    std::string program = "xdg-open";
    std::string argument = link;
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return nullptr;
    auto opening = std::make_shared<DesktopOpening>();
    // The opener may take its time; reap it without holding anyone up, and
    // keep what its end says for whoever asks.
    std::thread([child, opening] {
        int status = 0;
        pid_t ended = 0;
        do
            ended = waitpid(child, &status, 0);
        while (ended < 0 && errno == EINTR);
        const bool opened = ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        opening->Set(opened ? DesktopOpening::Outcome::kOpened : DesktopOpening::Outcome::kFailed);
    }).detach();
    return opening;
}

} // namespace host::os
