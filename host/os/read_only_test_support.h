#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace host::os::testing {

// Makes a file or folder unwritable for this process and its children, as a
// read-only disk would, or writable again: by its mode for an ordinary user,
// and by the immutable flag for root, whom modes do not stop. False when
// neither can be done here (root without the right to set the flag).
inline bool SetReadOnly(const std::string& path, bool readOnly)
{
    if (geteuid() != 0) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            return false;
        const mode_t writable = S_ISDIR(info.st_mode) ? 0755 : 0644;
        return chmod(path.c_str(), readOnly ? (writable & ~0222) : writable) == 0;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace host::os::testing
