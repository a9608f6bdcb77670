/*
 * Reads CLOCK_MONOTONIC as one count of nanoseconds, from which the milliseconds are derived, and
 * sleeps for a given time.
 */
#include "host/os/time.h"

#include <ctime>
#include <time.h>

namespace host::os {

uint32_t MonotonicMs()
{
    return static_cast<uint32_t>(PerformanceCounter() / 1000000u);
}

uint64_t PerformanceCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency()
{
    return 1000000000u;
}

void SleepMs(unsigned ms)
{
    timespec ts{};
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal ends nanosleep early with the remaining time left in ts, so each retry sleeps only
    // the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace host::os
