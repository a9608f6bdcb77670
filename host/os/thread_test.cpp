/*
 * Runs real threads through start, refusal, restart, join and priorities. What a body writes is
 * read only after Join, which orders those writes before the reads, so plain variables are enough
 * for the results.
 */
#include "host/os/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using host::os::Thread;
using host::os::ThreadPriority;

TEST(HostThread, RunsTheBodyAndJoins)
{
    Thread thread;
    EXPECT_FALSE(thread.WasStarted());
    std::atomic<int> runs{0};
    ASSERT_TRUE(thread.Start([&] { ++runs; }, ThreadPriority::Normal));
    thread.Join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(HostThread, RefusesASecondStartWhileRunningAndRestartsOnceEnded)
{
    Thread thread;
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    auto body = [&] {
        ++runs;
        // Holds the first run open, so the second Start is sure to meet a running thread.
        while (!release.load()) {
            std::this_thread::yield();
        }
    };
    ASSERT_TRUE(thread.Start(body, ThreadPriority::Normal));
    // Start sets the flag before it makes the thread, so this holds even if the body has not
    // begun.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(body, ThreadPriority::Normal));
    release = true;
    thread.Join();
    // release is still true, so this run ends without waiting. The refused start never ran the
    // body, which leaves two runs in all.
    ASSERT_TRUE(thread.Start(body, ThreadPriority::Normal));
    thread.Join();
    EXPECT_EQ(runs.load(), 2);
}

TEST(HostThread, JoinWithoutStartReturnsAtOnce)
{
    Thread thread;
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(HostThread, LowerPrioritiesReachTheScheduler)
{
    // A new thread inherits its creator's nice value, so the expected values are steps from this
    // one.
    const int creatorNice = getpriority(PRIO_PROCESS, gettid());
    struct Case
    {
        ThreadPriority priority;
        int policy;
        int niceStep;
    };
    const Case cases[] = {
        {ThreadPriority::Idle, SCHED_IDLE, 0},
        {ThreadPriority::BelowNormal, SCHED_OTHER, 5},
        {ThreadPriority::Normal, SCHED_OTHER, 0},
    };
    for (const Case& c : cases) {
        // Declared before the thread, so they outlive it: the body writes to them by reference.
        int policy = -1;
        int nice = 0;
        Thread thread;
        ASSERT_TRUE(thread.Start(
            [&] {
                sched_param param{};
                pthread_getschedparam(pthread_self(), &policy, &param);
                nice = getpriority(PRIO_PROCESS, gettid());
            },
            c.priority));
        thread.Join();
        EXPECT_EQ(policy, c.policy);
        if (c.policy == SCHED_OTHER) {
            // The kernel caps nice at 19: a creator at 16 gives min(16 + 5, 19) = 19.
            EXPECT_EQ(nice, std::min(creatorNice + c.niceStep, 19));
        }
    }
}

TEST(HostThread, OnlyTheProcessThreadIsTheMainThread)
{
    EXPECT_TRUE(host::os::IsMainThread());
    // Starts as true, so the check fails unless the body really ran and stored false.
    bool workerIsMain = true;
    Thread thread;
    ASSERT_TRUE(thread.Start([&] { workerIsMain = host::os::IsMainThread(); }, ThreadPriority::Normal));
    thread.Join();
    EXPECT_FALSE(workerIsMain);
}
