/*
 * Starts four threads that each block in Acquire, releases the semaphore four times and joins
 * them; a lost wake-up would leave a join waiting and hang the test.
 */
#include "core/platform/semaphore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace QL50;

TEST(Semaphore, EveryReleaseWakesOneWaiter)
{
    TVnSemaphore semaphore;
    constexpr int kWaiters = 4;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            semaphore.Acquire();
            ++woken;
        });
    }
    for (int i = 0; i < kWaiters; ++i) {
        semaphore.Release();
    }
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(woken.load(), kWaiters);
}
