#pragma once

#include <string>

namespace host::os {

// The lock that keeps a second copy of an installation from running: a file
// in the user's runtime folder (else the system's temporary folder) held
// with an exclusive flock for as long as this object lives. The system drops
// the lock when the process ends, however it ends.
class SingleInstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another process, or another lock in this one, holds it
        Failed,        // the lock file could not be made; the caller decides
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock() { Release(); }

    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // The name is one file name, without folders.
    Result Acquire(const std::string& name);
    void Release();

    const std::string& Path() const { return m_path; }

private:
    int m_file = -1;
    std::string m_path;
};

// The folder that lock files go to.
std::string LockFolder();

} // namespace host::os
