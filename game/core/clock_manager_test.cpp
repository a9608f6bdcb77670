/*
 * Drives the clock manager with a fake platform timer, so time moves when a test raises g_clockNow
 * and otherwise stands still. The fixture installs that timer, then creates the manager, and the
 * tests read the two clocks through FindClock. They cover the running states, pauses that reach a
 * clock twice, the frame step and its cap, and the pairing of pushes and pops.
 */
#include "game/core/clock_manager.h"

#include "game/core/game_test_support.h"

#include "core/platform/timer.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

unsigned g_clockNow = 1000;

unsigned FakeClockTimer()
{
    return g_clockNow;
}

class ClockManagerTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        // Tests advance this shared value, so it goes back to 1000 for the next one.
        g_clockNow = 1000;
        QL50::SetPlatformTimerSource(&FakeClockTimer);
        // Created after the fake timer is in place, so both clocks take their zero from 1000 and
        // read 0 at first.
        CreateClockManager();
        m_clocks = GetClockManager();
    }
    void TearDown() override
    {
        QL50::SetPlatformTimerSource(nullptr);
        test::GameCoreTest::TearDown();
    }

    uint32_t Music() { return m_clocks->FindClock(kMusicClock)->GetTime(); }
    uint32_t Game() { return m_clocks->FindClock(kGameClock)->GetTime(); }

    ClockManager* m_clocks = nullptr;
};

TEST_F(ClockManagerTest, BothClocksRunFromZeroAndTheMusicClockIsCurrent)
{
    EXPECT_EQ(m_clocks->GetCurrentPausableClock()->GetName(), "ctMusicClock");
    EXPECT_EQ(m_clocks->FindClock(kGameClock)->GetName(), "ctGameClock");
    EXPECT_EQ(Music(), 0u);
    g_clockNow += 40;
    EXPECT_EQ(Music(), 40u);
    EXPECT_EQ(Game(), 40u);
}

TEST_F(ClockManagerTest, RunningStatesPauseTheGameAndKeepTheMusic)
{
    // Game reads 100, holds there over the next 50, then reaches 110. Music reaches 150, then 160,
    // and state 3 holds it there over the last 10.
    g_clockNow += 100;
    m_clocks->SetRunningState(2);
    g_clockNow += 50;
    EXPECT_EQ(Game(), 100u);
    EXPECT_EQ(Music(), 150u) << "the music clock never stops in state 2";
    m_clocks->SetRunningState(1);
    g_clockNow += 10;
    EXPECT_EQ(Game(), 110u) << "the game clock goes on from where it stood";
    m_clocks->SetRunningState(3);
    g_clockNow += 10;
    EXPECT_EQ(Music(), 160u);
    m_clocks->SetRunningState(1);
    EXPECT_THROW(m_clocks->SetRunningState(4), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown running state!!");
}

TEST_F(ClockManagerTest, GroupPausesAreIdempotentAndLeaveAClockItsHolderPausedAlone)
{
    std::shared_ptr<PausableClock> game = m_clocks->FindClock(kGameClock);
    // Pause is separate from PauseByManager: the group resume in state 1 lifts the manager's pause
    // and leaves this one.
    game->Pause(); // its holder's own pause
    m_clocks->SetRunningState(3);
    m_clocks->SetRunningState(3);
    m_clocks->SetRunningState(1);
    g_clockNow += 20;
    EXPECT_EQ(Game(), 0u) << "the holder's pause outlives the group resume";
    EXPECT_EQ(Music(), 20u);

    m_clocks->PushClock(kMusicClock); // the same clock twice: stack and map
    m_clocks->ApplyToAllClocks(&PausableClock::PauseByManager);
    m_clocks->ApplyToAllClocks(&PausableClock::ResumeByManager);
    // Music stood at 20 before, so 25 shows that no pause was left over from the second visit.
    g_clockNow += 5;
    EXPECT_EQ(Music(), 25u) << "reached twice, the clock paused and resumed once";
}

TEST_F(ClockManagerTest, StepsAreCappedAndBackwardTimeGivesZeroWithAWarning)
{
    std::shared_ptr<PausableClock> music = m_clocks->FindClock(kMusicClock);
    struct Case
    {
        uint32_t advance;
        uint32_t expected;
    };
    // The cap is 30: 29 and 30 pass unchanged, 100 is cut to 30, and 0 is a valid step.
    for (const Case& c : {Case{100, 30}, Case{29, 29}, Case{30, 30}, Case{0, 0}}) {
        const uint32_t previous = music->GetTime();
        g_clockNow += c.advance;
        EXPECT_EQ(GetElapsedSince(*music, previous), c.expected) << c.advance;
    }
    EXPECT_FALSE(Logged("CLOCK")) << "no warning for a reading equal to the previous one";

    // The same step read on whichever clock is current.
    m_clocks->SetRunningState(2);
    const uint32_t previous = Music();
    g_clockNow += 12;
    EXPECT_EQ(m_clocks->GetElapsedOnCurrentClock(previous), 12u) << "the music clock runs in state 2";
    m_clocks->PushClock(kGameClock);
    const uint32_t gameBefore = Game();
    g_clockNow += 12;
    EXPECT_EQ(m_clocks->GetElapsedOnCurrentClock(gameBefore), 0u) << "the paused game clock is current";
    PopClock();
    m_clocks->SetRunningState(1);

    m_clocks->PushClock(kGameClock);
    // A previous reading 5 ahead of the clock forces the backward branch. The game clock was
    // pushed first so that the name in the warning differs from the clock being read.
    EXPECT_EQ(GetElapsedSince(*music, music->GetTime() + 5), 0u);
    EXPECT_TRUE(
        Logged("WARNING (#CLOCK): !!! Something is wrong. Current time is lower than last update time. "
               "Please try to fix!! Possible clock mix, current clock name is ctGameClock"))
        << "the warning names the current clock, not the one read";
}

TEST_F(ClockManagerTest, PushesAndPopsPairAndTheLastEntryStays)
{
    // Two pushes of the same clock are two entries: the first pop leaves the game clock current,
    // the second uncovers the music clock.
    m_clocks->PushClock(kGameClock);
    m_clocks->PushClock(kGameClock);
    PopClock();
    EXPECT_EQ(m_clocks->GetCurrentPausableClock()->GetName(), "ctGameClock");
    PopClock();
    EXPECT_EQ(m_clocks->GetCurrentPausableClock()->GetName(), "ctMusicClock");
    EXPECT_EQ(m_clocks->TakeTopClock(), nullptr) << "the music clock at the bottom belongs to nobody";
    EXPECT_EQ(m_clocks->GetStackDepth(), 1u);

    try {
        ClockScope scope(kGameClock);
        EXPECT_EQ(m_clocks->GetCurrentClock(), m_clocks->FindClock(kGameClock));
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(m_clocks->GetStackDepth(), 1u) << "a scope left by an exception still pops";

    // Ids 1 and 2 exist, so 3 is unknown; the lookup fails before the stack is touched.
    EXPECT_THROW(m_clocks->PushClock(3), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Can not locate clock by identificator");
}

} // namespace
} // namespace zandor_interactive
