#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace host::os {

// A recursive mutex with a time-out that knows whether the calling thread
// holds it and how often it has been locked by its holder.
class Mutex
{
public:
    static constexpr unsigned kWaitForever = ~0u;

    Mutex() = default;
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits up to timeoutMs (kWaitForever: no limit, 0: only tries).
    bool Lock(unsigned timeoutMs);
    // False, changing nothing, when the calling thread does not hold it.
    bool Unlock();

    bool IsHeldByCurrentThread() const;
    // The holder's count of locks; 0 when free.
    int LockCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::recursive_timed_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    std::atomic<int> m_count{0};
};

} // namespace host::os
