#include "core/platform/log.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QL50 {
namespace {

// Past the threshold, writing goes back to the restart offset, so the log
// stays near 100 KB and its first 50 KB - the start of the run - survive.
constexpr uint32_t kWrapThreshold = 102400;
constexpr uint32_t kWrapRestart = 51200;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
constexpr char kMemoryReport[] = "__MEMORYMAX__";

// Worker threads log too; one lock keeps their lines whole and the write
// position consistent.
std::mutex g_mutex;
str g_path;
uint32_t g_position = 0;
// The log's file, held open with a lock on it for as long as this process
// writes it: a second copy of the program on the same folder (one installed
// elsewhere runs beside this one) finds the lock and writes a log of its own,
// so neither writes over the other's lines. -1 until the first line.
int g_fd = -1;
std::string g_directory;
int g_number = 1;
// The log of the first copy is "logfile.txt"; the others number theirs.
constexpr int kMostLogs = 9;
// Lines logged before the first log was started (the program's banner comes
// before the platform knows its data folder); the first log begins with them.
bool g_started = false;
std::string g_early;
constexpr size_t kEarlyLimit = 8192;
// Set once the log's folder took no writing (read-only, full, not a
// folder): the lines it refuses go to standard error, so a player who
// reports a problem still has them to show, and that is said once.
bool g_toStderr = false;

bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Local time as ctime() writes it, without its newline:
// "Fri Dec 11 16:40:27 2026".
std::string Timestamp()
{
    time_t now = time(nullptr);
    char text[64] = "";
    if (ctime_r(&now, text) == nullptr) {
        return std::string();
    }
    std::string stamp(text);
    if (!stamp.empty() && stamp.back() == '\n') {
        stamp.pop_back();
    }
    return stamp;
}

// Says once why lines go to standard error; the mutex is held.
void FallBackToStderr(const char* why)
{
    if (g_toStderr)
        return;
    g_toStderr = true;
    const std::string note = "The log file " + std::string(g_path.c_str()) + " cannot be written (" + why +
                             "): the log goes to standard error instead.\n";
    WriteAll(2, note.data(), note.size());
}

std::string LogName(const std::string& directory, int number)
{
    return directory +
           (number == 1 ? std::string("/logfile.txt") : "/logfile" + std::to_string(number) + ".txt");
}

void ReleaseLog()
{
    if (g_fd >= 0)
        close(g_fd);
    g_fd = -1;
}

// Whether another process holds the log of that name.
bool HeldElsewhere(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// Opens the log's file and takes its lock, moving on to the next name while
// another process holds one; the mutex is held. False, with errno, when no
// file could be opened.
bool AcquireLog()
{
    if (g_fd >= 0)
        return true;
    for (int number = g_number; number <= kMostLogs; ++number) {
        const std::string path = LogName(g_directory, number);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        struct stat held;
        struct stat named;
        // The lock must be on the file the name still gives: one moved aside
        // by a process starting meanwhile is nobody's log any more.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        // A run's log starts empty.
        if (g_position == 0 && ftruncate(fd, 0) != 0) {
            close(fd);
            return false;
        }
        g_fd = fd;
        g_number = number;
        g_path = path.c_str();
        return true;
    }
    errno = EWOULDBLOCK;
    return false;
}

} // namespace

void SetLogPath(const char* directory)
{
    if (directory != nullptr && std::strncmp(directory, kMemoryReport, sizeof(kMemoryReport) - 1) == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    ReleaseLog();
    if (directory == nullptr) {
        // A null path ends logging: what was held for a first log is dropped,
        // and nothing is held from now on.
        g_path = str();
        g_started = true;
        g_toStderr = false;
        g_early.clear();
        return;
    }
    struct stat info;
    if (stat(directory, &info) != 0) {
        // One level only; a missing parent leaves the log unwritable, and
        // its lines go to standard error.
        mkdir(directory, 0755);
    }
    g_directory = directory;
    int number = 1;
    while (number < kMostLogs && HeldElsewhere(LogName(g_directory, number)))
        ++number;
    g_number = number;
    g_path = LogName(g_directory, number).c_str();
    // The last run's log stays one start longer: after a crash it is the
    // only account of what happened. A log another copy is writing is its
    // own, and stays where it is.
    if (number == 1) {
        const std::string previous = g_directory + "/logfile.previous.txt";
        if (rename(g_path.c_str(), previous.c_str()) != 0)
            unlink(g_path.c_str());
    }
    g_position = 0;
    g_started = true;
    g_toStderr = false;
    if (!g_early.empty()) {
        if (AcquireLog() && WriteAll(g_fd, g_early.data(), g_early.size())) {
            g_position = uint32_t(g_early.size());
        } else {
            FallBackToStderr(std::strerror(errno));
            WriteAll(2, g_early.data(), g_early.size());
        }
        g_early.clear();
    }
}

void RestartLog()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ReleaseLog();
    g_path = str();
    g_position = 0;
    g_started = false;
    g_toStderr = false;
    g_early.clear();
}

str GetLogPath()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path;
}

void LogLine(const str& text)
{
    std::string line = Timestamp();
    line += ": ";
    line.append(text.c_str(), size_t(text.ByteLength()));
    line += '\n';

    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_path.IsEmpty()) {
        if (!g_started && g_early.size() + line.size() <= kEarlyLimit)
            g_early += line;
        return;
    }
    // Written straight to the file, unbuffered, so the log is complete on
    // disk even when the process dies. Never truncated: after a wrap, older
    // lines stay beyond the write position until they are overwritten.
    // Every line tries the file again while there is none: a folder made or
    // a disk emptied later takes the log back.
    if (!AcquireLog()) {
        FallBackToStderr(std::strerror(errno));
        WriteAll(2, line.data(), line.size());
        return;
    }
    const int fd = g_fd;
    bool ok;
    if (g_position <= kWrapThreshold) {
        ok = lseek(fd, off_t(g_position), SEEK_SET) >= 0;
    } else {
        g_position = kWrapRestart;
        ok = lseek(fd, off_t(kWrapRestart), SEEK_SET) >= 0 &&
             WriteAll(fd, kWrapBanner, sizeof(kWrapBanner) - 1);
    }
    if (ok) {
        ok = WriteAll(fd, line.data(), line.size());
    }
    if (!ok) {
        // A disk that filled up during the run: the line is not lost.
        FallBackToStderr(std::strerror(errno));
        WriteAll(2, line.data(), line.size());
    }
    off_t reached = lseek(fd, 0, SEEK_CUR);
    if (reached >= 0) {
        g_position = uint32_t(reached);
    }
}

void LogDeviceError(const str& text, unsigned code, const char* file, int line)
{
    LogLine(StrPrintf("DX Error: %s (0x%x), File %s, Line %d", text.c_str(), code, file, line));
}

} // namespace QL50
