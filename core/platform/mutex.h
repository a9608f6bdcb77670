#pragma once

#include "host/os/mutex.h"

namespace QL50 {

// The engine's in-process recursive mutex with a time-out. The owning thread
// may lock it again and must unlock it as often.
class TMutex
{
public:
    static constexpr unsigned kWaitForever = ~0u;

    TMutex() = default;

    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // False on time-out, leaving holder and count as they were. A time-out of
    // 0 only tries.
    bool Lock(unsigned timeoutMs = kWaitForever) { return m_mutex.Lock(timeoutMs); }
    // Ignored when the calling thread does not hold the mutex.
    void Unlock() { m_mutex.Unlock(); }

    bool IsHeldByCurrentThread() const { return m_mutex.IsHeldByCurrentThread(); }
    // How often the current holder has locked it; 0 when free.
    int LockCount() const { return m_mutex.LockCount(); }

    // Releases every lock the calling thread holds and returns how many there
    // were (0 when it held none), so a thread that must wait for another can
    // let go completely and take it back afterwards with Relock.
    int UnlockAll();
    void Relock(int count);

private:
    host::os::Mutex m_mutex;
};

// Locks a mutex for a scope. When the lock timed out (or there is no mutex)
// nothing is unlocked.
class TMutexLock
{
public:
    explicit TMutexLock(TMutex* mutex, unsigned timeoutMs = TMutex::kWaitForever);
    ~TMutexLock();

    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

    bool IsLocked() const { return m_locked; }
    void Unlock();

private:
    TMutex* m_mutex;
    bool m_locked;
};

} // namespace QL50
