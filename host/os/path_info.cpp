/*
 * Turns paths into absolute or resolved form, asks the system about what they name, and removes,
 * renames and syncs files. The path queries answer an empty path with false, -1 or an empty string
 * before any system call. RenameFile syncs the target's folder through SyncFolder, and both sync
 * functions tell the observer before their fsync. The observer is a plain global with no lock
 * around it, so it has to be set while no other thread syncs.
 */
#include "host/os/path_info.h"

#include "host/os/directory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host::os {

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return std::string();
    std::string joined = path;
    if (path[0] != '/') {
        const std::string current = CurrentDirectory();
        if (current.empty())
            return std::string();
        joined = current + "/" + path;
    }
    std::vector<std::string> segments;
    size_t start = 0;
    // Each pass cuts one segment and moves past the slash that ends it: for "/a" start goes 0, 1,
    // 3 and the segments are "" and "a", of which the empty one is skipped.
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // A ".." at the root has nothing to drop and stays at the root, so "/.." becomes "/".
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string result;
    for (const std::string& segment : segments)
        result += "/" + segment;
    return result.empty() ? std::string("/") : result;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    char resolved[PATH_MAX];
    // realpath needs every component to exist; when it fails, the path is only normalised by text,
    // so links in it stay unresolved.
    if (realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return AbsolutePath(path);
}

bool PathExists(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int64_t FileSize(const std::string& path)
{
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

bool CanRead(const std::string& path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

bool CanReadWrite(const std::string& path)
{
    return !path.empty() && access(path.c_str(), R_OK | W_OK) == 0;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && unlink(path.c_str()) == 0;
}

namespace {

SyncObserver g_syncObserver = nullptr;

// The folder part of a path, for SyncFolder: "/a/b" gives "/a", "/a" gives "/" and a bare "a"
// gives ".", the current directory.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool RenameFile(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The rename has happened whatever the sync says: a failed sync leaves
    // the file where a reader finds it, only less sure to outlive a crash.
    SyncFolder(FolderOf(to));
    return true;
}

bool SyncStream(std::FILE* stream)
{
    // fsync only covers what the system already has, so the stream's own buffer is flushed first.
    if (stream == nullptr || std::fflush(stream) != 0)
        return false;
    if (g_syncObserver != nullptr)
        g_syncObserver("file");
    // A device or pipe has nothing to wait for.
    return fsync(fileno(stream)) == 0 || errno == EINVAL;
}

bool SyncFolder(const std::string& path)
{
    if (g_syncObserver != nullptr)
        g_syncObserver("folder " + path);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

void SetSyncObserver(SyncObserver observer)
{
    g_syncObserver = observer;
}

} // namespace host::os
