// The queue of jewels that came to rest: one announcement per batch, 60 ms
// after the batch's first jewel.
#include "game/jewel_board/jewel_manager.h"

#include "game/jewel_board/game_set.h"

#include "game/animation/motion_test_support.h"
#include "game/core/sequencer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zandor_interactive {
namespace {

// Runs the manager on simulated time. For each announcement, due keeps the elapsed milliseconds
// and seen the queue length at that moment.
class JewelManagerTest : public test::MotionTest
{
protected:
    void SetUp() override
    {
        test::MotionTest::SetUp();
        manager = std::make_unique<JewelManager>();
        Subscribe(new SimpleHandler<JewelManagerTest>(this, &JewelManagerTest::OnDue),
                  manager->ResultCheckDue);
        // The cells are (0,0), (1,2) and (2,4), so no two jewels share one. They start settled so
        // that a change to idle shows.
        for (int i = 0; i < 3; ++i) {
            jewels.push_back(std::make_unique<GameSet>(nullptr, 0, nullptr));
            jewels.back()->x = i;
            jewels.back()->y = 2 * i;
            jewels.back()->motion = GameSet::kSettled;
        }
    }

    void TearDown() override
    {
        // The manager goes first because it holds plain pointers to the jewels.
        manager.reset();
        jewels.clear();
        test::MotionTest::TearDown();
    }

    void OnDue()
    {
        due.push_back(elapsed);
        seen.push_back(manager->GetMovedJewels().size());
    }

    // Moves time on 10 ms a step, updating the timer each step.
    void Pass(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            Advance(10);
            // Counted before the update, so that OnDue records the time of the step in which the
            // batch ends.
            elapsed += 10;
            manager->Update();
        }
    }

    std::unique_ptr<JewelManager> manager;
    std::vector<std::unique_ptr<GameSet>> jewels;
    std::vector<int> due;
    std::vector<size_t> seen;
    int elapsed = 0;
};

TEST_F(JewelManagerTest, AJewelAddedTwiceIsQueuedOnce)
{
    manager->Add(jewels[0].get());
    Pass(30);
    manager->Add(jewels[0].get());
    EXPECT_EQ(manager->GetMovedJewels().size(), 1u);
    // Ends at exactly 60 ms. Had the second add restarted the timer, the batch would end at 90 and
    // due would still be empty.
    Pass(30);
    EXPECT_EQ(due, std::vector<int>{60}) << "the second add did not restart the timer";
}

TEST_F(JewelManagerTest, JewelsOfOneBatchAreAnnouncedOnceSixtyMillisecondsAfterTheFirst)
{
    manager->Add(jewels[0].get());
    Pass(50);
    manager->Add(jewels[1].get());
    Pass(50);
    EXPECT_EQ(due, std::vector<int>{60});
    EXPECT_EQ(seen, std::vector<size_t>{2u}) << "the check sees both";
    // 70 ms after the first: a new batch.
    Pass(10);
    // Elapsed time is 50 + 50 + 10 = 110 here, so the new batch ends at 170.
    manager->Add(jewels[2].get());
    Pass(60);
    EXPECT_EQ(due, (std::vector<int>{60, 170}));
}

TEST_F(JewelManagerTest, ABatchThatLostItsJewelsAnnouncesNothing)
{
    manager->Add(jewels[1].get());
    manager->Remove(7, 7);
    EXPECT_EQ(manager->GetMovedJewels().size(), 1u) << "no jewel there";
    // This is the cell of jewels[1]. The timer runs on and ends at 60 ms with an empty queue.
    manager->Remove(1, 2);
    Pass(100);
    EXPECT_TRUE(due.empty());
}

TEST_F(JewelManagerTest, ClearingPutsEveryQueuedJewelBackToIdle)
{
    for (auto& jewel : jewels)
        manager->Add(jewel.get());
    manager->ClearAll();
    EXPECT_TRUE(manager->GetMovedJewels().empty());
    for (auto& jewel : jewels)
        EXPECT_EQ(jewel->motion, GameSet::kIdle);
    // ClearAll does not stop the timer, so the wait has to go past its end.
    Pass(100);
    EXPECT_TRUE(due.empty());
}

} // namespace
} // namespace zandor_interactive
