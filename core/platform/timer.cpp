/*
 * Supplies engine time through a function pointer that can be swapped atomically while others read
 * it.
 */
#include "core/platform/timer.h"

#include "host/os/time.h"

#include <atomic>

namespace QL50 {
namespace {

unsigned SystemTimer()
{
    // Fixed on the first call, so time counts from about 0.
    static const uint32_t start = host::os::MonotonicMs();
    return host::os::MonotonicMs() - start;
}

std::atomic<TimerSource> g_source{&SystemTimer};

} // namespace

unsigned PlatformTimer()
{
    return g_source.load(std::memory_order_acquire)();
}

void SetPlatformTimerSource(TimerSource source)
{
    // Null is never stored, so readers call without checking.
    g_source.store(source ? source : &SystemTimer, std::memory_order_release);
}

bool IsPlatformTimerReplaced()
{
    return g_source.load(std::memory_order_acquire) != &SystemTimer;
}

} // namespace QL50
