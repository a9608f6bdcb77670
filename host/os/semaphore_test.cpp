#include "host/os/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using host::os::Semaphore;

TEST(HostSemaphore, EachReleaseLetsOneAcquirePass)
{
    Semaphore semaphore;
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_EQ(semaphore.Acquire(), 0);
    EXPECT_EQ(semaphore.Acquire(), 0);
}

namespace {

// The scheduler's state of one of this process's threads ('R' running,
// 'S' asleep in a wait, ...), or 0 when it cannot be read.
char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces; the state follows it.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

} // namespace

TEST(HostSemaphore, AcquireWaitsForARelease)
{
    Semaphore semaphore;
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        waiterId = pid_t(syscall(SYS_gettid));
        semaphore.Acquire();
        passed = true;
    });
    // Wait until the waiter has either passed or gone to sleep in the
    // acquire: a waiter that passes without a release fails the test however
    // the threads are scheduled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool asleep = false;
    while (!passed.load() && !asleep && std::chrono::steady_clock::now() < deadline) {
        asleep = waiterId.load() != 0 && ThreadState(waiterId.load()) == 'S';
        if (!asleep)
            std::this_thread::yield();
    }
    EXPECT_FALSE(passed.load());
    EXPECT_TRUE(asleep) << "the waiter never went to sleep";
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
