/*
 * Measures a real sleep with the monotonic clock.
 */
#include "host/os/time.h"

#include <gtest/gtest.h>

TEST(HostTime, MonotonicClockAdvancesAcrossASleep)
{
    uint32_t before = host::os::MonotonicMs();
    host::os::SleepMs(20);
    // Unsigned subtraction stays right even if the counter wraps in between.
    uint32_t elapsed = host::os::MonotonicMs() - before;
    EXPECT_GE(elapsed, 20u);
    EXPECT_EQ(host::os::PerformanceFrequency(), 1000000000u);
}
