/*
 * Feeds the tracker made-up millisecond times, so no case waits on a real clock, and checks when a
 * rest is reported.
 */
#include "core/platform/hover_tracker.h"

#include <gtest/gtest.h>

using namespace QL50;

TEST(HoverTracker, ARestOfTheHoverTimeGivesOneHoverUntilArmedAgain)
{
    THoverTracker hover;
    EXPECT_FALSE(hover.Poll(10000));
    hover.Arm(1000);
    EXPECT_FALSE(hover.Poll(1399));
    EXPECT_TRUE(hover.Poll(1400));
    EXPECT_FALSE(hover.Poll(5000));
    hover.Arm(5000);
    EXPECT_TRUE(hover.Poll(5400));
}

TEST(HoverTracker, MovingRestartsTheRestAndDisarmingStopsIt)
{
    THoverTracker hover;
    hover.Arm(0);
    hover.Moved(300);
    EXPECT_FALSE(hover.Poll(600));
    EXPECT_TRUE(hover.Poll(700));

    hover.Arm(0);
    hover.Disarm();
    EXPECT_FALSE(hover.Poll(1000));
    hover.Moved(1000);
    EXPECT_FALSE(hover.IsArmed());
}

TEST(HoverTracker, TheRestIsMeasuredAcrossTheTimersWrap)
{
    THoverTracker hover;
    // This is 256 ms before the timer wraps to 0, so 0x10 makes 272 ms of rest and 0x90 exactly
    // 400.
    hover.Arm(0xFFFFFF00u);
    EXPECT_FALSE(hover.Poll(0x10u));
    EXPECT_TRUE(hover.Poll(0x90u));
}
