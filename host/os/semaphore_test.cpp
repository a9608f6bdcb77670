#include "host/os/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using host::os::Semaphore;

TEST(HostSemaphore, EachReleaseLetsOneAcquirePass)
{
    Semaphore semaphore;
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_EQ(semaphore.Acquire(), 0);
    EXPECT_EQ(semaphore.Acquire(), 0);
}

TEST(HostSemaphore, AcquireWaitsForARelease)
{
    Semaphore semaphore;
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        semaphore.Acquire();
        passed = true;
    });
    // The waiter cannot pass before the release, however it is scheduled.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(passed.load());
    semaphore.Release();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(HostSemaphore, CountStopsAtTheMaximum)
{
    Semaphore semaphore;
    for (int i = 0; i < Semaphore::kMaxCount; ++i) {
        ASSERT_TRUE(semaphore.Release());
    }
    EXPECT_FALSE(semaphore.Release());
    EXPECT_EQ(semaphore.Acquire(), 0);
    EXPECT_TRUE(semaphore.Release());
}
