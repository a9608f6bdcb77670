#include "host/os/mutex.h"

#include <chrono>

namespace host::os {

Mutex::~Mutex()
{
    // Destroying a held std mutex is undefined; a holder that forgot to let
    // go is the only thread that can be destroying it safely.
    if (IsHeldByCurrentThread()) {
        while (Unlock()) {
        }
    }
}

bool Mutex::Lock(unsigned timeoutMs)
{
    bool locked;
    if (timeoutMs == kWaitForever) {
        m_mutex.lock();
        locked = true;
    } else if (timeoutMs == 0) {
        locked = m_mutex.try_lock();
    } else {
        locked = m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
    }
    if (!locked) {
        return false;
    }
    // Only the holder writes the count, so it needs no read-modify-write.
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

bool Mutex::Unlock()
{
    if (!IsHeldByCurrentThread()) {
        return false;
    }
    const int count = m_count.load(std::memory_order_relaxed) - 1;
    m_count.store(count, std::memory_order_relaxed);
    if (count == 0) {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    }
    m_mutex.unlock();
    return true;
}

bool Mutex::IsHeldByCurrentThread() const
{
    // Only the holder stores its own id, so a thread sees its id here exactly
    // while it holds the mutex.
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace host::os
