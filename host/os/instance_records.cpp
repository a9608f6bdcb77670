/*
 * Lets a new copy of a program find the running ones and ask them to end. Each copy holds a lock
 * on a file named by its pid; the newcomer walks the folder, tests each lock, signals the holders
 * and then watches the same locks until they are released. The kernel drops a lock when its
 * process dies, so a killed copy needs no cleanup of its own to count as gone.
 */
#include "host/os/instance_records.h"

#include "host/os/single_instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace host::os {
namespace {

// The name becomes one part of a path, so a slash or a dot name would lead out of the lock folder.
bool IsValidName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Accepts digits only, which also skips "." and "..". The limit is tested after each digit, before
// the value can overflow, and 0 is refused because kill would take it as the whole process group.
bool ParsePid(const char* text, pid_t& pid)
{
    if (!text[0])
        return false;
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        if (value > 0x7fffffff)
            return false;
    }
    pid = pid_t(value);
    return value > 0;
}

// Whether some process still holds the record's lock. A record that cannot
// be opened counts as stale.
bool IsHeld(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0)
        return false;
    // A shared lock is refused while the owner has its exclusive one, yet two newcomers testing at
    // once do not block each other. Closing the file gives the test lock back.
    const bool held = flock(file, LOCK_SH | LOCK_NB) != 0;
    close(file);
    return held;
}

} // namespace

std::string InstanceRecordFolder(const std::string& name)
{
    return LockFolder() + "/" + name + ".instances";
}

bool InstanceRecord::Add(const std::string& name)
{
    Remove();
    if (!IsValidName(name))
        return false;
    const std::string folder = InstanceRecordFolder(name);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    // The folder may be left from an earlier run; lstat does not follow a link, so only a real
    // folder owned by this user is accepted.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    m_path = folder + "/" + std::to_string(getpid());
    m_file = open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_file < 0 || flock(m_file, LOCK_EX | LOCK_NB) != 0) {
        Remove();
        return false;
    }
    return true;
}

void InstanceRecord::Remove()
{
    if (m_file >= 0) {
        // The name goes while the lock is still held, so nobody finds this record unheld in
        // between.
        unlink(m_path.c_str());
        close(m_file);
        m_file = -1;
    }
    m_path.clear();
}

int AskRecordedInstancesToQuit(const std::string& name, int waitMilliseconds)
{
    if (!IsValidName(name))
        return 0;
    const std::string folder = InstanceRecordFolder(name);
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return 0;
    std::vector<std::string> signalled;
    while (dirent* entry = readdir(directory)) {
        pid_t pid = 0;
        if (!ParsePid(entry->d_name, pid) || pid == getpid())
            continue;
        const std::string path = folder + "/" + entry->d_name;
        if (!IsHeld(path)) {
            unlink(path.c_str());
            continue;
        }
        // Only copies the signal reached are counted and waited for.
        if (kill(pid, SIGUSR1) == 0)
            signalled.push_back(path);
    }
    closedir(directory);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    std::vector<std::string> waiting = signalled;
    while (!waiting.empty() && std::chrono::steady_clock::now() < end) {
        std::vector<std::string> still;
        // A copy is gone once its record is removed or its lock is free; the rest are tested again
        // after 10 ms.
        for (const std::string& path : waiting)
            if (IsHeld(path))
                still.push_back(path);
        waiting = std::move(still);
        if (!waiting.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Copies still running when the time is up are counted too.
    return int(signalled.size());
}

} // namespace host::os
