#include "host/os/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace host::os {

std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    if (temporary && temporary[0] == '/')
        return temporary;
    return P_tmpdir;
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(const std::string& name)
{
    Release();
    if (name.empty() || name.find('/') != std::string::npos)
        return Result::Failed;
    m_path = LockFolder() + "/" + name;
    m_file = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_file < 0)
        return Result::Failed;
    if (flock(m_file, LOCK_EX | LOCK_NB) == 0)
        return Result::Acquired;
    close(m_file);
    m_file = -1;
    return Result::HeldElsewhere;
}

void SingleInstanceLock::Release()
{
    if (m_file >= 0) {
        // The file stays: removing it could let a third copy lock a new file
        // while a second still waits on the old one.
        close(m_file);
        m_file = -1;
    }
}

} // namespace host::os
