/*
 * Pairs a POSIX semaphore, which does the blocking, with an atomic count that enforces the
 * maximum. Release raises the count before posting and Acquire lowers it after waking, so the
 * count never falls below zero.
 */
#include "host/os/semaphore.h"

#include <cerrno>

namespace host::os {

Semaphore::Semaphore()
{
    sem_init(&m_semaphore, 0, 0);
}

Semaphore::~Semaphore()
{
    sem_destroy(&m_semaphore);
}

bool Semaphore::Release()
{
    int count = m_count.load(std::memory_order_relaxed);
    do {
        if (count >= kMaxCount) {
            // A failed exchange reloads count, so the limit is checked again before each retry.
            return false;
        }
    } while (!m_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
    sem_post(&m_semaphore);
    return true;
}

int Semaphore::Acquire()
{
    while (sem_wait(&m_semaphore) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    m_count.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

} // namespace host::os
