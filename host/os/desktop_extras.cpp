#include "host/os/desktop_extras.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace host::os {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value of one "XDG_<NAME>_DIR=..." line of user-dirs.dirs: quoted,
// "$HOME" only at its start, backslash escapes for the quote itself.
std::string UserDirValue(const std::string& line, const std::string& home)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return "";
    std::string value;
    for (size_t i = open + 1; i < close; ++i) {
        if (line[i] == '\\' && i + 1 < close)
            ++i;
        value += line[i];
    }
    if (value.rfind("$HOME", 0) == 0)
        return home + value.substr(5);
    // The rules allow an absolute path or one below $HOME, nothing else.
    return !value.empty() && value[0] == '/' ? value : "";
}

// Reads the pipe until its writers are gone or the child has ended,
// whichever comes first: a program may leave a process of its own behind
// (a session bus it started) that holds the pipe open. True when the child
// was waited for.
bool ReadUntilEnd(int fd, pid_t child, int* status, std::string* output)
{
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const int polled = poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR)
            return false;
        if (polled > 0) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0) {
                output->append(buffer, size_t(got));
                continue;
            }
            if (got == 0 || errno != EINTR)
                return false;
        }
        const pid_t waited = waitpid(child, status, WNOHANG);
        if (waited == child) {
            // What it wrote before it ended is still in the pipe.
            ssize_t got = 0;
            while (poll(&ready, 1, 0) > 0 && (got = read(fd, buffer, sizeof buffer)) > 0)
                output->append(buffer, size_t(got));
            return true;
        }
        if (waited < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::string PicturesFolder()
{
    const std::string home = Environment("HOME");
    if (home.empty())
        return "";
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 17, "XDG_PICTURES_DIR=") != 0)
            continue;
        const std::string value = UserDirValue(line.substr(start), home);
        // "$HOME/" alone means no pictures folder of its own: the home.
        if (!value.empty())
            return value;
    }
    return home + "/Pictures";
}

bool IsOnPath(const std::string& name)
{
    const std::string path = Environment("PATH");
    size_t from = 0;
    while (from <= path.size()) {
        size_t end = path.find(':', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = end > from ? path.substr(from, end - from) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        output->clear();
        // Both ends close on exec; the child's standard output is a copy,
        // which does not.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    }
    pid_t child = 0;
    // A name without a folder is looked up on PATH; a path is taken as it is.
    const bool searched = program.find('/') == std::string::npos;
    const int started = searched
                            ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (started != 0) {
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
        return -1;
    }
    int status = 0;
    bool ended = false;
    if (output != nullptr) {
        ended = ReadUntilEnd(pipeEnds[0], child, &status, output);
        close(pipeEnds[0]);
    }
    while (!ended && waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileUri(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

} // namespace host::os
