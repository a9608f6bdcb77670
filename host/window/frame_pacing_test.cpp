/*
 * Tests the check for presents that do not wait and the pacer that holds a loop to a rate. The
 * check takes its clock as an argument, so its tests feed it made-up times and give the same
 * verdict on a machine of any speed; the pacer's test runs on the real monotonic clock.
 */
#include "host/window/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host::window;

namespace {

constexpr uint64_t kMs = 1000000;

// Feeds presents at the given gaps (in ms) from a start far from zero, and
// says what the check concluded.
bool PresentsWithoutWaiting(const std::vector<double>& gapsMs)
{
    RefreshWaitCheck check;
    check.Start(60);
    uint64_t now = 5000 * kMs;
    // The first present only opens a run, so each gap after it counts as one frame and the verdict
    // falls on gap number kRunFrames.
    check.Presented(now);
    for (double gap : gapsMs) {
        now += uint64_t(gap * double(kMs));
        check.Presented(now);
    }
    return check.PresentsWithoutWaiting();
}

std::vector<double> Gaps(int count, double ms)
{
    return std::vector<double>(size_t(count), ms);
}

std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(RefreshWaitCheck, TellsPresentsThatReturnAtOnceFromOnesThatWaitForTheRefresh)
{
    // At 60 Hz a run of 30 frames should take 500 ms, and less than 375 ms counts as not waiting.
    // Gaps of 2.5 ms make 75 ms; three queued frames and 27 of 16.7 ms still make about 451 ms.
    constexpr int kRun = RefreshWaitCheck::kRunFrames;
    struct Case
    {
        const char* what;
        std::vector<double> gaps;
        bool withoutWaiting;
    } cases[] = {
        {"presents that return at once", Gaps(kRun, 2.5), true},
        {"presents that wait for a 60 Hz refresh", Gaps(4 * kRun, 16.7), false},
        {"a driver that queues three frames before it waits", Gaps(3, 0.2) + Gaps(4 * kRun, 16.7), false},
        {"frames that are slow on their own", Gaps(4 * kRun, 40.0), false},
        {"a slow start, then presents that return at once", Gaps(kRun, 40.0) + Gaps(kRun, 3.0), true},
        {"too few frames to tell", Gaps(kRun - 1, 1.0), false},
        {"a refresh a little faster than the rate reported", Gaps(4 * kRun, 15.0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresentsWithoutWaiting(c.gaps), c.withoutWaiting) << c.what;
}

TEST(RefreshWaitCheck, ANewDeviceIsJudgedAfresh)
{
    RefreshWaitCheck check;
    check.Start(60);
    for (int i = 0; i <= RefreshWaitCheck::kRunFrames; ++i)
        check.Presented(uint64_t(i) * kMs);
    ASSERT_TRUE(check.PresentsWithoutWaiting());
    check.Start(60);
    EXPECT_FALSE(check.PresentsWithoutWaiting());
}

TEST(FramePacer, HoldsALoopToItsRate)
{
    FramePacer pacer;
    pacer.SetRate(100);
    uint64_t start = RefreshWaitCheck::MonotonicNs();
    for (int i = 0; i < 11; ++i)
        pacer.Wait();
    // Only a lower bound is checked: a busy machine can stretch the waits.
    uint64_t paced = RefreshWaitCheck::MonotonicNs() - start;
    // Ten periods of 10 ms after the first Wait, which returns at once.
    EXPECT_GE(paced, 100 * kMs);
}
