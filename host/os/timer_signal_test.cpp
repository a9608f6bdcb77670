#include "host/os/timer_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

using namespace host::os;

namespace {

int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::atomic<int> g_runs{0};
std::atomic<int64_t> g_ranAt{0};
std::atomic<int> g_again{0}; // how many more times the listener starts the timer

void Listener()
{
    g_ranAt.store(Now());
    g_runs.fetch_add(1);
    if (g_again.load() > 0) {
        g_again.fetch_sub(1);
        StartTimerSignal(Now() + 20000000);
    }
}

// Waits up to a few seconds for the listener's runs.
bool RunsReach(int runs)
{
    for (int wait = 0; wait < 3000 && g_runs.load() < runs; ++wait)
        usleep(1000);
    return g_runs.load() >= runs;
}

void Reset()
{
    g_runs.store(0);
    g_ranAt.store(0);
    g_again.store(0);
}

} // namespace

TEST(TimerSignal, TheListenerRunsOnceAtTheTimeAskedAndAWaitingTimerIsNotMoved)
{
    SetTimerSignalListener(&Listener);
    Reset();
    const int64_t at = Now() + 100000000;
    ASSERT_TRUE(StartTimerSignal(at));
    EXPECT_FALSE(StartTimerSignal(Now() + 1000000)) << "the timer already waits";
    ASSERT_TRUE(RunsReach(1));
    EXPECT_GE(g_ranAt.load(), at);
    usleep(200000);
    EXPECT_EQ(g_runs.load(), 1) << "once";

    // The listener starts it again from the handler; each run is one start.
    Reset();
    g_again.store(2);
    ASSERT_TRUE(StartTimerSignal(Now()));
    EXPECT_TRUE(RunsReach(3));
    usleep(100000);
    EXPECT_EQ(g_runs.load(), 3);
    SetTimerSignalListener(nullptr);
}

// Started before any listener was set, the timer would send a signal that
// nothing handles, which ends the process: it does not start. Run in a
// process of its own, where no case before has set a listener.
TEST(TimerSignalDeathTest, NoTimerStartsBeforeAListenerIsSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool started = StartTimerSignal(Now());
            usleep(100000);
            _exit(started ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// A child of a fork has no timer of the parent's: its first start makes its
// own, even when the parent's was waiting at the fork.
TEST(TimerSignal, TheChildOfAForkStartsATimerOfItsOwn)
{
    SetTimerSignalListener(&Listener);
    Reset();
    ASSERT_TRUE(StartTimerSignal(Now() + 300000000));
    const pid_t child = fork();
    if (child == 0) {
        Reset();
        const bool started = StartTimerSignal(Now() + 10000000);
        _exit(started && RunsReach(1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(RunsReach(1)) << "the parent's timer still runs";
    SetTimerSignalListener(nullptr);
}
