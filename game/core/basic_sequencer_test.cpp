#include "game/core/basic_sequencer.h"
#include "game/core/bounded_table_readers.h"

#include "game/core/game_test_support.h"

#include "core/platform/timer.h"
#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zandor_interactive {
namespace {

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
        QL50::SetPlatformTimerSource(&FakeTimer);
        CreateClockManager();
    }
    void TearDown() override
    {
        QL50::SetPlatformTimerSource(nullptr);
        test::GameCoreTest::TearDown();
    }

    // Counts the firings of both events.
    struct Listener
    {
        void OnFinished(std::shared_ptr<Sequencer> sequencer) { finished.push_back(sequencer.get()); }
        void OnAfterFinished(std::shared_ptr<Sequencer> sequencer) { after.push_back(sequencer.get()); }
        std::vector<Sequencer*> finished;
        std::vector<Sequencer*> after;
    };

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

    g_now += 500;
    sequencer->Update();
    EXPECT_EQ(sequencer->GetCurrentTime(), 30u) << "a slow frame slows the timeline";
    int updates = 1;
    while (listener.finished.empty() && updates < 100) {
        g_now += 40;
        sequencer->Update();
        ++updates;
        if (listener.finished.empty()) {
            EXPECT_LT(sequencer->GetProgress(), 1.0);
        }
    }
    EXPECT_EQ(updates, 27) << "800 ms in steps of 30";
    EXPECT_EQ(listener.finished, std::vector<Sequencer*>{sequencer.get()});
    EXPECT_EQ(sequencer->GetProgress(), 1.0);
    EXPECT_TRUE(sequencer->IsAtEnd());
    EXPECT_FALSE(sequencer->IsRunning());
    EXPECT_TRUE(sequencer->IsStopped());
    EXPECT_TRUE(listener.after.empty());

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
        const ClockScope game(kGameClock);
        onGame = CreateBasicSequencer(1000, true, false);
    }
    GetClockManager()->SetRunningState(2); // the game clock stands, the music clock runs
    for (int i = 0; i < 10; ++i) {
        g_now += 16;
        onMusic->Update();
        onGame->Update();
    }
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
    EXPECT_EQ(sequencer->GetCurrentTime(), 50u);
    EXPECT_EQ(static_cast<BasicSequencer&>(*sequencer).GetLoopCount(), 2u);
    EXPECT_FALSE(sequencer->IsAtEnd());
    EXPECT_TRUE(sequencer->IsRunning());
    EXPECT_TRUE(listener.finished.empty());
}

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

TEST_F(SequencerTest, BoundedNumbersTakeTheirDefaultAndEndTheGameOutsideTheirBounds)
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
    const Case cases[] = {
        {"inside", 0.2f, 0.5f, nullptr},
        {"absent", 0.2f, 0.2f, nullptr},
        {"low", 0.2f, 0.0f, "Table element 'low' can not be smaller than 0.000000."},
        {"high", 0.2f, 0.0f, "Table element 'high' can not be bigger than 1.000000."},
        {"absent", 3.0f, 0.0f, "Table element 'absent' can not be bigger than 1.000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.fatal == nullptr) {
            EXPECT_EQ(GetBoundedTableFloat(table, c.key, c.defaultValue, 0.0f, 1.0f), c.expected);
        } else {
            try {
                GetBoundedTableFloat(table, c.key, c.defaultValue, 0.0f, 1.0f);
                ADD_FAILURE() << "no fatal error";
            } catch (const test::FatalErrorRaised& raised) {
                EXPECT_EQ(raised.message, c.fatal);
            }
        }
    }
    EXPECT_TRUE(std::isnan(GetBoundedTableFloat(table, "nan", 0.2f, 0.0f, 1.0f))) << "NaN passes both checks";
}

} // namespace
} // namespace zandor_interactive
