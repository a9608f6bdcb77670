#pragma once

#include <atomic>
#include <semaphore.h>

namespace host::os {

// A counting semaphore that starts at 0.
class Semaphore
{
public:
    static constexpr int kMaxCount = 10000000;

    Semaphore();
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Raises the count by one; false, changing nothing, at kMaxCount.
    bool Release();
    // Waits without a time limit and takes one; 0, or the system's error code
    // when the wait failed.
    int Acquire();

private:
    sem_t m_semaphore;
    // Releases not yet taken, so the maximum holds however threads interleave.
    std::atomic<int> m_count{0};
};

} // namespace host::os
