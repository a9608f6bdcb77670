/*
 * Lets a thread drop a recursive lock entirely and retake it, and ties a lock to a scope.
 */
#include "core/platform/mutex.h"

namespace QL50 {

int TMutex::UnlockAll()
{
    int count = 0;
    // A false result ends the count: this thread holds nothing more.
    while (m_mutex.Unlock()) {
        ++count;
    }
    return count;
}

void TMutex::Relock(int count)
{
    for (int i = 0; i < count; ++i) {
        m_mutex.Lock(kWaitForever);
    }
}

TMutexLock::TMutexLock(TMutex* mutex, unsigned timeoutMs)
    : m_mutex(mutex), m_locked(mutex != nullptr && mutex->Lock(timeoutMs))
{
}

TMutexLock::~TMutexLock()
{
    Unlock();
}

void TMutexLock::Unlock()
{
    if (m_locked) {
        m_mutex->Unlock();
        m_locked = false;
    }
}

} // namespace QL50
