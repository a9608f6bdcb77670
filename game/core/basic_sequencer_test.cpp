/*
 * Drives sequencers through a fake millisecond timer and checks the time, progress, loop counts
 * and events they report. A test moves g_now forward and then calls Update, so each step's elapsed
 * time is known exactly and no real time is involved. SequencerTest installs the timer and the
 * clock manager, and TimelineTest builds on it with sequencers loaded from Lua tables and a frame
 * loop. Events are recorded by a Listener subscribed through Listen. The table number readers are
 * checked here too, with fatal errors caught as exceptions so that their messages can be compared.
 */
#include "game/core/basic_sequencer.h"
#include "game/core/bounded_table_readers.h"

#include "game/core/game_test_support.h"

#include "core/platform/timer.h"
#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Shared by all tests of this file and set back to 5000 in SetUp, so no test starts from the time
// another one reached.
unsigned g_now = 0;

unsigned FakeTimer()
{
    return g_now;
}

class SequencerTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        g_now = 5000;
        // The fake source is in place before the clock manager is created, so whatever the manager
        // reads on creation already comes from g_now.
        QL50::SetPlatformTimerSource(&FakeTimer);
        CreateClockManager();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the fake timer goes first, then the base fixture.
        QL50::SetPlatformTimerSource(nullptr);
        test::GameCoreTest::TearDown();
    }

    // Counts the firings of both events.
    struct Listener
    {
        // Only the address is kept, for comparing identity; the listener does not keep a sequencer
        // alive.
        void OnFinished(std::shared_ptr<Sequencer> sequencer) { finished.push_back(sequencer.get()); }
        void OnAfterFinished(std::shared_ptr<Sequencer> sequencer) { after.push_back(sequencer.get()); }
        std::vector<Sequencer*> finished;
        std::vector<Sequencer*> after;
    };

    // The handlers are given a plain pointer to the listener, so it has to outlive every update
    // that may still fire. One listener may serve several sequencers, and its lists then hold the
    // firings of all of them.
    void Listen(Sequencer& sequencer, Listener& listener)
    {
        Subscribe(
            new ParametricHandler<Listener, std::shared_ptr<Sequencer>>(&listener, &Listener::OnFinished),
            sequencer.Finished);
        Subscribe(new ParametricHandler<Listener, std::shared_ptr<Sequencer>>(&listener,
                                                                              &Listener::OnAfterFinished),
                  sequencer.AfterFinished);
    }
};

TEST_F(SequencerTest, AOneShotRunAdvancesAtMostThirtyMillisecondsAnUpdateAndEndsOnce)
{
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(800, true, false);
    Listener listener;
    Listen(*sequencer, listener);

    // 500 ms pass at once, but a single update counts no more than 30 of them.
    g_now += 500;
    sequencer->Update();
    EXPECT_EQ(sequencer->GetCurrentTime(), 30u) << "a slow frame slows the timeline";
    int updates = 1;
    // The bound of 100 makes a run that never ends fail the test instead of hanging it.
    while (listener.finished.empty() && updates < 100) {
        g_now += 40;
        sequencer->Update();
        ++updates;
        if (listener.finished.empty()) {
            EXPECT_LT(sequencer->GetProgress(), 1.0);
        }
    }
    // 26 updates reach 780 ms, and the 27th passes 800, where the time is held and the run ends.
    EXPECT_EQ(updates, 27) << "800 ms in steps of 30";
    EXPECT_EQ(listener.finished, std::vector<Sequencer*>{sequencer.get()});
    EXPECT_EQ(sequencer->GetProgress(), 1.0);
    EXPECT_TRUE(sequencer->IsAtEnd());
    EXPECT_FALSE(sequencer->IsRunning());
    EXPECT_TRUE(sequencer->IsStopped());
    EXPECT_TRUE(listener.after.empty());

    // The first of these updates delivers AfterFinished, and the other two show that neither event
    // repeats.
    for (int i = 0; i < 3; ++i) {
        g_now += 16;
        sequencer->Update();
    }
    EXPECT_EQ(listener.finished.size(), 1u);
    EXPECT_EQ(listener.after.size(), 1u) << "one update after the end, then nothing";
}

TEST_F(SequencerTest, TheTimelineFollowsTheClockCurrentWhenItWasMade)
{
    std::shared_ptr<Sequencer> onMusic = CreateBasicSequencer(1000, true, false);
    std::shared_ptr<Sequencer> onGame;
    {
        // The scope closes before the updates run, so onGame can only know the game clock from its
        // creation.
        const ClockScope game(kGameClock);
        onGame = CreateBasicSequencer(1000, true, false);
    }
    GetClockManager()->SetRunningState(2); // the game clock stands, the music clock runs
    for (int i = 0; i < 10; ++i) {
        g_now += 16;
        onMusic->Update();
        onGame->Update();
    }
    // Ten updates of 16 ms, each below the cap, count in full on the running clock.
    EXPECT_EQ(onMusic->GetCurrentTime(), 160u);
    EXPECT_EQ(onGame->GetCurrentTime(), 0u);
}

TEST_F(SequencerTest, ALoopingTimelineWrapsAndNeverEnds)
{
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(100, false, false);
    Listener listener;
    Listen(*sequencer, listener);
    for (int i = 0; i < 10; ++i) {
        g_now += 25;
        sequencer->Update();
    }
    // 250 ms make two whole passes of 100 and leave 50 of the third.
    EXPECT_EQ(sequencer->GetCurrentTime(), 50u);
    EXPECT_EQ(static_cast<BasicSequencer&>(*sequencer).GetLoopCount(), 2u);
    EXPECT_FALSE(sequencer->IsAtEnd());
    EXPECT_TRUE(sequencer->IsRunning());
    EXPECT_TRUE(listener.finished.empty());
}

// With a duration of 0 the current time is already at the duration, so progress is 1.0 without
// dividing by zero, yet no end is ever announced.
TEST_F(SequencerTest, StoppedAndZeroLengthTimelinesStandStill)
{
    std::shared_ptr<Sequencer> stopped = CreateBasicSequencer(100, true, true);
    std::shared_ptr<Sequencer> empty = CreateBasicSequencer(0, true, false);
    Listener listener;
    Listen(*empty, listener);
    for (int i = 0; i < 5; ++i) {
        g_now += 20;
        stopped->Update();
        empty->Update();
    }
    EXPECT_EQ(stopped->GetCurrentTime(), 0u);
    EXPECT_TRUE(stopped->IsStopped());
    EXPECT_EQ(empty->GetCurrentTime(), 0u);
    EXPECT_EQ(empty->GetProgress(), 1.0) << "nothing to run through";
    EXPECT_TRUE(listener.finished.empty()) << "a zero-length timeline never fires";
}

TEST_F(SequencerTest, BoundedNumbersTakeTheirDefaultAndEndTheGameOutsideTheirBoundsOrForNaN)
{
    ASSERT_TRUE(Lua("t = { inside = 0.5, low = -0.1, high = 2, nan = 0/0 }"));
    lua_getglobal(L(), "t");
    QL50::TLuaTable table(L());
    struct Case
    {
        const char* key;
        float defaultValue;
        float expected;
        const char* fatal;
    };
    // Each row is read with the bounds 0 to 1. The second "absent" row shows that a default of 3
    // is refused like a stored value, and rows with a message leave their expected number unused.
    const Case cases[] = {
        {"inside", 0.2f, 0.5f, nullptr},
        {"absent", 0.2f, 0.2f, nullptr},
        {"low", 0.2f, 0.0f, "Table element 'low' can not be smaller than 0.000000."},
        {"high", 0.2f, 0.0f, "Table element 'high' can not be bigger than 1.000000."},
        {"absent", 3.0f, 0.0f, "Table element 'absent' can not be bigger than 1.000000."},
        {"nan", 0.2f, 0.0f, "Table element 'nan' can not be smaller than 0.000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.fatal == nullptr) {
            EXPECT_EQ(GetBoundedTableFloat(table, c.key, c.defaultValue, 0.0f, 1.0f), c.expected);
        } else {
            try {
                GetBoundedTableFloat(table, c.key, c.defaultValue, 0.0f, 1.0f);
                // Reached only when the reader returned normally, since a fatal error leaves the
                // block as an exception.
                ADD_FAILURE() << "no fatal error";
            } catch (const test::FatalErrorRaised& raised) {
                EXPECT_EQ(raised.message, c.fatal);
            }
        }
    }
}

// Sequencers from a table, driven by frames of 16 ms.
class TimelineTest : public SequencerTest
{
protected:
    // The fields are pasted between the braces of a Lua table constructor, so they must be valid
    // Lua. The global t is replaced on each call.
    std::shared_ptr<Sequencer> Load(const std::string& fields)
    {
        EXPECT_TRUE(Lua("t = {" + fields + "}"));
        lua_getglobal(L(), "t");
        QL50::TLuaTable table(L());
        return LoadBasicSequencer(table);
    }
    // Gives the message of the fatal error that loading raised, or an empty text when the table
    // loaded without one.
    std::string LoadFatal(const std::string& fields)
    {
        try {
            Load(fields);
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
        return "";
    }
    // Time moves before each update, so every update sees exactly ms elapsed. Values above 30
    // would be cut by the frame cap.
    static void Frames(Sequencer& sequencer, int count, unsigned ms = 16)
    {
        for (int i = 0; i < count; ++i) {
            g_now += ms;
            sequencer.Update();
        }
    }
};

TEST_F(TimelineTest, ARewindingRunEndsStoppedAtItsStartAndFiresOnce)
{
    std::shared_ptr<Sequencer> sequencer = Load("animation_duration = 800, one_shot = true, rewind = true");
    Listener listener;
    Listen(*sequencer, listener);
    // 50 frames of 16 ms fill the 800 ms; the other ten leave room for AfterFinished and would
    // expose a second firing.
    Frames(*sequencer, 60);
    EXPECT_EQ(listener.finished.size(), 1u);
    EXPECT_EQ(listener.after.size(), 1u);
    EXPECT_EQ(sequencer->GetCurrentTime(), 0u);
    EXPECT_EQ(sequencer->GetProgress(), 0.0);
    EXPECT_TRUE(sequencer->IsStopped());
}

TEST_F(TimelineTest, ATableSequencerStartsAWholeFrameStepIn)
{
    g_now += 100; // the clock has run past a frame step
    std::shared_ptr<Sequencer> sequencer = Load("animation_duration = 1000, one_shot = true");
    EXPECT_FALSE(sequencer->IsStopped());
    // Only 1 ms has passed since loading, yet the first update counts a full capped step of 30,
    // unlike a sequencer from CreateBasicSequencer, which counts from its creation.
    g_now += 1;
    sequencer->Update();
    EXPECT_EQ(sequencer->GetCurrentTime(), 30u);
}

TEST_F(TimelineTest, LoopingRunsThroughTheGapWithoutEventsAndALoopLimitEndsTheRun)
{
    std::shared_ptr<Sequencer> sequencer = Load("animation_duration = 100, time_between_animations = 50");
    // Restart makes counting begin at the present clock reading, so the steps below are exactly 10
    // ms from 0.
    sequencer->Restart();
    Listener listener;
    Listen(*sequencer, listener);
    uint32_t highest = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(*sequencer, 1, 10);
        const uint32_t time = sequencer->GetCurrentTime();
        highest = std::max(highest, time);
        // Progress is measured against the duration alone, so it stays at 1.0 from 100 to 140 ms,
        // through the gap.
        EXPECT_EQ(sequencer->GetProgress(), time >= 100 ? 1.0 : time / 100.0) << time;
    }
    // The 15th step reaches 150, the full pass with its gap, and wraps to 0, so 140 is the highest
    // time seen.
    EXPECT_EQ(highest, 140u);
    EXPECT_EQ(sequencer->GetLoopCount(), 2u) << "300 ms of 150 ms passes";
    EXPECT_TRUE(listener.finished.empty());

    std::shared_ptr<Sequencer> limited =
        Load("animation_duration = 100, time_between_animations = 50, numbered_loop = 1");
    // The clock has run 300 ms by now; without Restart the first update would count 30 ms instead
    // of 10 and the end would come two updates early.
    limited->Restart();
    Listen(*limited, listener);
    int updates = 0;
    while (listener.finished.empty() && updates < 100) {
        Frames(*limited, 1, 10);
        ++updates;
    }
    // 100 ms and a gap of 50, then 100 ms more, make 250 ms in steps of 10.
    EXPECT_EQ(updates, 25) << "a pass, its gap and a last pass without one";
    EXPECT_TRUE(limited->IsAtEnd());
}

TEST_F(TimelineTest, PausedTimeIsNotCountedAndHalfSpeedDropsHalfMilliseconds)
{
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(1000, true, false);
    Frames(*sequencer, 2);
    sequencer->Pause();
    g_now += 5000;
    sequencer->Update();
    sequencer->Resume();
    Frames(*sequencer, 1);
    // Two frames before the pause and one after it make 48 ms; the 5000 ms in between add nothing,
    // not even a capped step.
    EXPECT_EQ(sequencer->GetCurrentTime(), 48u);

    sequencer->SetSpeed(0.5f);
    Frames(*sequencer, 10, 1);
    // Each 1 ms update at half speed gives 0.5 ms, which is dropped and not carried over, so ten
    // of them add nothing. The 16 ms frame after them adds 8.
    EXPECT_EQ(sequencer->GetCurrentTime(), 48u);
    Frames(*sequencer, 1, 16);
    EXPECT_EQ(sequencer->GetCurrentTime(), 56u);
}

TEST_F(TimelineTest, SeekingSkippingAndResumingAfterTheEnd)
{
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(1000, true, false);
    Listener listener;
    Listen(*sequencer, listener);
    sequencer->Seek(0.5f);
    EXPECT_EQ(sequencer->GetCurrentTime(), 500u);
    EXPECT_FALSE(sequencer->IsStopped());
    // The seek itself fires nothing and may leave the time beyond the duration; the next update
    // brings it back to 1000 and ends the run.
    sequencer->Seek(2.0f);
    Frames(*sequencer, 1);
    EXPECT_EQ(listener.finished.size(), 1u) << "a seek past the end ends the run at the next update";
    EXPECT_EQ(sequencer->GetCurrentTime(), 1000u);

    // Resuming comes before the update that would deliver AfterFinished, and that event is then
    // dropped: the list of after events is still empty further down.
    sequencer->Resume();
    Frames(*sequencer, 1);
    EXPECT_EQ(listener.finished.size(), 2u) << "resumed at its end, it ends again";

    std::shared_ptr<Sequencer> skipped = CreateBasicSequencer(1000, true, false);
    Listen(*skipped, listener);
    skipped->SkipToEnd();
    // Three updates would be enough to deliver both events if skipping had left one waiting.
    Frames(*skipped, 3);
    EXPECT_TRUE(skipped->IsStopped());
    EXPECT_TRUE(skipped->IsAtEnd());
    EXPECT_EQ(listener.finished.size(), 2u) << "skipping fires nothing";
    EXPECT_TRUE(listener.after.empty());

    std::shared_ptr<Sequencer> looping = CreateBasicSequencer(1000, false, false);
    Frames(*looping, 2);
    // A looping run has no end to skip to, so its time stays at the 32 ms already played and it
    // keeps running.
    looping->SkipToEnd();
    EXPECT_EQ(looping->GetCurrentTime(), 32u);
    EXPECT_FALSE(looping->IsStopped());

    std::shared_ptr<Sequencer> empty = CreateBasicSequencer(0, true, false);
    EXPECT_TRUE(empty->IsAtEnd());
    std::shared_ptr<Sequencer> standard = CreateDefaultBasicSequencer();
    EXPECT_EQ(standard->GetDuration(), 60u);
    EXPECT_TRUE(standard->IsStopped());
    EXPECT_TRUE(standard->IsOneShot());
}

TEST_F(TimelineTest, FractionsAndSpeedsOutsideTheTimelineNeverConvertBadly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        float fraction;
        // A time too large for 32 bits is held at 4294967295 and does not wrap, while negative
        // fractions and NaN go to the start. Converting such floating-point values directly to an
        // integer would be undefined in C++.
        uint32_t time;
    } seeks[] = {
        {-0.5f, 0}, {nan, 0}, {-infinity, 0}, {0.25f, 250}, {1e30f, 4294967295u}, {infinity, 4294967295u}};
    std::shared_ptr<Sequencer> sequencer = CreateBasicSequencer(1000, true, true);
    for (const auto& c : seeks) {
        sequencer->Seek(c.fraction);
        EXPECT_EQ(sequencer->GetCurrentTime(), c.time) << c.fraction;
    }

    // The time is unsigned, so a speed that is negative or NaN must count as no movement; stepping
    // back from 0 would otherwise give a huge time.
    for (float speed : {-1.0f, nan, -infinity}) {
        std::shared_ptr<Sequencer> running = CreateBasicSequencer(1000, false, false);
        running->SetSpeed(speed);
        Frames(*running, 5);
        EXPECT_EQ(running->GetCurrentTime(), 0u) << speed;
    }
    std::shared_ptr<Sequencer> fast = CreateBasicSequencer(1000, true, false);
    fast->SetSpeed(infinity);
    Frames(*fast, 1);
    EXPECT_TRUE(fast->IsAtEnd());
}

TEST_F(TimelineTest, TableNumbersBecomeUnsignedOneWay)
{
    const struct
    {
        double number;
        // Truncation comes before wrapping: -1.5 becomes -1 and then 4294967295, and 4294967297.7
        // becomes 4294967297 and then 1.
        uint32_t value;
    } cases[] = {{0.0, 0},
                 {1.9, 1},
                 {-1.0, 4294967295u},
                 {-1.5, 4294967295u},
                 {4294967295.0, 4294967295u},
                 {4294967296.0, 0},
                 {4294967297.7, 1},
                 {std::nan(""), 0},
                 {HUGE_VAL, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TableNumberToUnsigned(c.number), c.value) << c.number;

    std::shared_ptr<Sequencer> forever = Load("animation_duration = 100, numbered_loop = -1");
    EXPECT_EQ(static_cast<BasicSequencer&>(*forever).GetLoopLimit(), 4294967295u);
    EXPECT_FALSE(forever->IsOneShot());
}

TEST_F(TimelineTest, ALongestPassWithAGapNeverWrapsToACycleOfNothing)
{
    g_now += 100;
    // Duration and gap add up to 2^32 ms, which is 0 in 32 bits, so the sum has to be made in 64
    // bits for the pass to have a length.
    std::shared_ptr<Sequencer> sequencer =
        Load("animation_duration = 4294967295, time_between_animations = 1");
    Frames(*sequencer, 3);
    EXPECT_EQ(sequencer->GetCurrentTime(), 30u + 16u + 16u);
    EXPECT_EQ(sequencer->GetLoopCount(), 0u);
    sequencer->Seek(1.0f);
    EXPECT_EQ(sequencer->GetCurrentTime(), 4294967295u);
    Frames(*sequencer, 1);
    EXPECT_EQ(sequencer->GetLoopCount(), 1u);
    // 4294967295 + 16 is 4294967311, and taking off the cycle of 4294967296 leaves 15.
    EXPECT_EQ(sequencer->GetCurrentTime(), 15u) << "past a cycle of 2^32 ms";
}

TEST_F(TimelineTest, NegativeDurationsAndGapsEndTheGame)
{
    EXPECT_EQ(LoadFatal("animation_duration = -1"), "\tAnimation duration can not be negative number");
    // Truncated first, -0.5 would become 0 and pass, so the sign has to be checked on the number
    // from the table.
    EXPECT_EQ(LoadFatal("animation_duration = 10, time_between_animations = -0.5"),
              "Time between animation loops can not be negative number");
    EXPECT_EQ(LoadFatal("animation_duration = 0/0"), "") << "NaN is no negative number and reads 0";
}

TEST_F(TimelineTest, BoundedWholeNumbersAreCheckedAsTheTableHoldsThem)
{
    ASSERT_TRUE(Lua("u = { inside = 1500.7, low = 999.9, high = 5e9, nan = 0/0 }"));
    lua_getglobal(L(), "u");
    QL50::TLuaTable table(L());
    const struct
    {
        const char* key;
        uint32_t expected;
        const char* fatal;
    } cases[] = {
        {"inside", 1500, nullptr},
        {"absent", 1200, nullptr},
        {"low", 0, "Table element 'low' can not be smaller than 1000.000000."},
        {"nan", 0, "Table element 'nan' can not be smaller than 1000.000000."},
        {"high", 0, "Table element 'high' can not be bigger than 4294967296.000000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            EXPECT_EQ(GetBoundedTableUnsigned(table, c.key, 1200, 1000, 4294967295u), c.expected);
            EXPECT_TRUE(c.fatal == nullptr);
        } catch (const test::FatalErrorRaised& raised) {
            // A row without a message compares with an empty text, so an unexpected fatal error
            // fails and shows what it said.
            EXPECT_EQ(raised.message, c.fatal ? c.fatal : "");
        }
    }
}

} // namespace
} // namespace zandor_interactive
