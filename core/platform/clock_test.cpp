/*
 * Tests the clock against a fake platform timer that moves only when a test calls Wait, so each
 * expected reading is exact and no test sleeps. The fixture installs that timer before each test
 * and removes it afterwards. CountingClock derives from the clock to count virtual reads and
 * writes, and also serves as the second class in the identity test.
 */
#include "core/platform/clock.h"

#include "core/platform/timer.h"

#include <gtest/gtest.h>

using namespace QL50;

namespace {

uint32_t g_now = 0;

unsigned TestTimer()
{
    return g_now;
}

class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A start value other than 0 makes a reading that failed to subtract the base time stand
        // out.
        g_now = 100000;
        SetPlatformTimerSource(&TestTimer);
    }
    void TearDown() override { SetPlatformTimerSource(nullptr); }

    void Wait(uint32_t ms) { g_now += ms; }
};

// Counts the virtual calls that Resume, Pause and Reset make.
class CountingClock : public TClock
{
public:
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&CountingClock::GetClassId); }

    const char* GetClassName() const override { return "CountingClock"; }
    // Answers for its own identity first and then asks the base, so a derived clock also counts as
    // a TClock; IsClass below leaves that step out and matches the exact class.
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TClock::IsKindOf(id); }
    bool IsClass(TClassId id) const override { return id == GetClassId(); }

    uint32_t GetTime() override
    {
        ++reads;
        // The qualified call runs the base version directly; an unqualified one would call this
        // override again without end.
        return TClock::GetTime();
    }
    void Set(uint32_t ms) override
    {
        ++sets;
        TClock::Set(ms);
    }

    int reads = 0;
    int sets = 0;
};

TEST_F(ClockTest, NewClockReadsZeroUntilItsFirstResumeStartsItFromZero)
{
    auto clock = TClock::Create();
    EXPECT_EQ(clock->GetTime(), 0u);
    Wait(5000);
    EXPECT_EQ(clock->GetTime(), 0u);
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 0u);
    Wait(250);
    EXPECT_EQ(clock->GetTime(), 250u);
}

TEST_F(ClockTest, PausedTimeIsLeftOutOfTheReading)
{
    auto clock = TClock::Create();
    clock->Resume();
    Wait(1500);
    EXPECT_FALSE(clock->Pause());
    Wait(10000);
    EXPECT_EQ(clock->GetTime(), 1500u);
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 1500u);
    Wait(20);
    EXPECT_EQ(clock->GetTime(), 1520u);

    // A second pause adds to the first.
    clock->Pause();
    Wait(300);
    clock->Resume();
    Wait(5);
    // 11825 ms have passed since the first Resume, of which 10000 + 300 were paused, leaving 1525.
    EXPECT_EQ(clock->GetTime(), 1525u);
}

TEST_F(ClockTest, PausingAPausedClockReportsItAndKeepsTheFrozenValue)
{
    auto clock = TClock::Create();
    clock->Resume();
    Wait(700);
    EXPECT_FALSE(clock->Pause());
    Wait(100);
    // This second Pause returns early, so the 100 ms before it still count as paused time and the
    // frozen value stays 700.
    EXPECT_TRUE(clock->Pause());
    EXPECT_EQ(clock->GetTime(), 700u);
    clock->Resume();
    clock->Resume();
    Wait(1);
    EXPECT_EQ(clock->GetTime(), 701u);
}

TEST_F(ClockTest, SetChangesTheReadingAndKeepsThePausedState)
{
    auto running = TClock::Create();
    running->Resume();
    Wait(300);
    running->Set(5000);
    EXPECT_EQ(running->GetTime(), 5000u);
    Wait(10);
    EXPECT_EQ(running->GetTime(), 5010u);

    auto paused = TClock::Create();
    paused->Resume();
    paused->Pause();
    paused->Set(5000);
    Wait(10);
    EXPECT_EQ(paused->GetTime(), 5000u);
    // Set moved the base time while the clock was paused, so the 10 ms since then are what Resume
    // adds to the paused total, and the reading restarts at 5000.
    paused->Resume();
    Wait(10);
    EXPECT_EQ(paused->GetTime(), 5010u);
}

TEST_F(ClockTest, ResetReadsZeroFrozenAndCountsFromZeroAfterResume)
{
    auto clock = TClock::Create();
    clock->Resume();
    Wait(4000);
    clock->Reset();
    Wait(100);
    EXPECT_EQ(clock->GetTime(), 0u);
    // The clock has been started before, so this Resume does not call Set(0) again; it reaches 0
    // by taking the 100 ms after Reset out as paused time.
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 0u);
    Wait(30);
    EXPECT_EQ(clock->GetTime(), 30u);
}

TEST_F(ClockTest, ReadingSurvivesThePlatformTimerWrapping)
{
    g_now = 0xFFFFFF00u;
    auto clock = TClock::Create();
    clock->Resume();
    Wait(0x100);
    EXPECT_EQ(g_now, 0u);
    Wait(0x50);
    // The unsigned difference 0x50 - 0xFFFFFF00 is 0x150, the true elapsed time although the timer
    // has passed through 0.
    EXPECT_EQ(clock->GetTime(), 0x150u);
    clock->Pause();
    Wait(1000);
    clock->Resume();
    Wait(1);
    EXPECT_EQ(clock->GetTime(), 0x151u);
}

TEST_F(ClockTest, CreatedClockCanHandOutSharedPointersToItself)
{
    auto clock = TClock::Create();
    std::shared_ptr<TClock> again = clock->shared_from_this();
    EXPECT_EQ(again, clock);
    // The two owners are clock and again, which share one control block because Create hands the
    // object to a shared_ptr.
    EXPECT_EQ(clock.use_count(), 2);
}

TEST_F(ClockTest, ClassIdentityIsTheClassOwnAndDerivedClocksAnswerForTheirBase)
{
    auto clock = TClock::Create();
    EXPECT_STREQ(clock->GetClassName(), "TClock");
    EXPECT_TRUE(clock->IsKindOf(TClock::GetClassId()));
    EXPECT_TRUE(clock->IsClass(TClock::GetClassId()));
    EXPECT_FALSE(clock->IsKindOf(CountingClock::GetClassId()));
    EXPECT_NE(TClock::GetClassId(), CountingClock::GetClassId());

    auto derived = std::make_shared<CountingClock>();
    TClock& base = *derived;
    EXPECT_STREQ(base.GetClassName(), "CountingClock");
    EXPECT_TRUE(base.IsKindOf(TClock::GetClassId()));
    EXPECT_TRUE(base.IsKindOf(CountingClock::GetClassId()));
    EXPECT_FALSE(base.IsClass(TClock::GetClassId()));
}

TEST_F(ClockTest, ResumePauseAndResetGoThroughTheVirtualReadingAndSetting)
{
    auto clock = std::make_shared<CountingClock>();
    clock->Resume(); // first resume: Set(0)
    EXPECT_EQ(clock->sets, 1);
    EXPECT_EQ(clock->reads, 0);
    Wait(10);
    clock->Pause(); // reads the time to freeze it
    EXPECT_EQ(clock->reads, 1);
    clock->Resume(); // reads the running time to grow the paused total
    EXPECT_EQ(clock->reads, 2);
    clock->Reset(); // Set(0), then Pause reads
    EXPECT_EQ(clock->sets, 2);
    EXPECT_EQ(clock->reads, 3);
}

} // namespace
