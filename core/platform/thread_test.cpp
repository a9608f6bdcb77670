/*
 * Exercises starting, stopping and restarting with three kinds of worker: one that polls its flag,
 * one that sleeps until woken and one that returns at once. Workers report through atomics, which
 * the test thread reads while they run. Each worker's destructor stops it first, so a test that
 * ends early still joins its thread.
 */
#include "core/platform/thread.h"

#include "core/platform/semaphore.h"
#include "core/platform/thread_index.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace QL50;

namespace {

// Spins on its stop flag, as the engine's sound thread polls it between
// updates.
class PollingThread : public TThread
{
public:
    ~PollingThread() override { StopAndWait(); }

    std::atomic<int> runs{0};
    std::atomic<bool> running{false};
    std::atomic<unsigned> index{~0u};

protected:
    void Run(const std::atomic<bool>& stopFlag) override
    {
        index = GetThreadIndex();
        ++runs;
        // Set after the index and the count, so a test that has waited for it can rely on both.
        running = true;
        while (!stopFlag.load()) {
            std::this_thread::yield();
        }
        running = false;
    }
};

// Sleeps on a semaphore and must be woken to see its stop flag, as the
// loader thread does.
class WaitingThread : public TThread
{
public:
    ~WaitingThread() override { StopAndWait(); }

    void RequestStop() override
    {
        // The flag must be set before the release; otherwise the woken thread could find it clear,
        // count a job and sleep again for good.
        TThread::RequestStop();
        m_wake.Release();
    }

    std::atomic<int> jobs{0};

    void Post() { m_wake.Release(); }

protected:
    void Run(const std::atomic<bool>& stopFlag) override
    {
        for (;;) {
            m_wake.Acquire();
            // Checked after each wake-up, since a release can mean either a job or a stop.
            if (stopFlag.load()) {
                return;
            }
            ++jobs;
        }
    }

private:
    TVnSemaphore m_wake;
};

// Returns at once, as a thread that ends before it is asked to stop.
class ShortThread : public TThread
{
public:
    ~ShortThread() override { StopAndWait(); }
    std::atomic<int> runs{0};

protected:
    void Run(const std::atomic<bool>&) override { ++runs; }
};

void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load()) {
        std::this_thread::yield();
    }
}

} // namespace

TEST(Thread, StopAndWaitReturnsOnceRunHasSeenTheFlagAndClearsIt)
{
    PollingThread thread;
    thread.Start(0);
    WaitUntil(thread.running);
    EXPECT_FALSE(thread.IsStopRequested());
    thread.StopAndWait();
    // Run clears this as its last act, so false shows that the call really waited.
    EXPECT_FALSE(thread.running.load());
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(Thread, EveryRunHasAnIndexOfItsOwnThatIsNotTheMainThreads)
{
    PollingThread first;
    PollingThread second;
    first.Start(-1);
    second.Start(-2);
    WaitUntil(first.running);
    WaitUntil(second.running);
    first.StopAndWait();
    second.StopAndWait();
    EXPECT_NE(first.index.load(), 0u);
    EXPECT_NE(second.index.load(), 0u);
    EXPECT_NE(first.index.load(), second.index.load());
    EXPECT_EQ(GetThreadIndex(), 0u);
}

TEST(Thread, AnOverriddenRequestStopWakesAWaitingThread)
{
    WaitingThread thread;
    thread.Start(-1);
    thread.Post();
    thread.Post();
    // Stopping before both posts are handled could end the run with fewer than two jobs counted.
    while (thread.jobs.load() < 2) {
        std::this_thread::yield();
    }
    // Now blocked on the semaphore: only the override's release can end it.
    thread.StopAndWait();
    EXPECT_EQ(thread.jobs.load(), 2);
}

TEST(Thread, CanBeStartedAgainAfterItEnded)
{
    ShortThread thread;
    thread.Start(0);
    // This worker ignores the flag, so an early stop request cannot cost it the run.
    thread.StopAndWait();
    thread.Start(1);
    thread.StopAndWait();
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(Thread, StartingAThreadThatStillRunsIsRefused)
{
    PollingThread thread;
    thread.Start(0);
    WaitUntil(thread.running);
    thread.Start(0);
    thread.StopAndWait();
    // A second run would have raised the count to 2.
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, StoppingOrDestroyingANeverStartedThreadIsHarmless)
{
    WaitingThread thread;
    thread.StopAndWait();
    EXPECT_FALSE(thread.IsStopRequested());
    EXPECT_EQ(thread.jobs.load(), 0);
}
