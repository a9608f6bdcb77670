/*
 * Tests of items that track story progress and of a minigame's clickable spot, run against small
 * Lua definitions. Each test loads its items, calls Start to bring them into their first states,
 * then drives them through SetState, Complete or Click. Results are read from the item's state,
 * from Lua variables that the callbacks change, and from a counter of the sequence's change
 * events. The order matters: Lua variables and the counter must be set before the changes they
 * measure.
 */
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_minigame_item.h"
#include "game/scene_logic/logical_virtual_item.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

class LogicalVirtualItemTest : public test::SceneLogicTest
{
protected:
    void CountEvents()
    {
        // The handler hangs on the sequence and not on one item, so a change of any item that
        // reports there raises the count.
        Subscribe(new ParametricHandler<LogicalVirtualItemTest, LogicalItem*>(
                      this, &LogicalVirtualItemTest::OnChanged),
                  sequence->itemStateChanged);
    }
    void OnChanged(LogicalItem*) { ++events; }

    int events = 0;
};

TEST_F(LogicalVirtualItemTest, ATimekeeperSetAgainToItsVisitRunsNoCallback)
{
    CountEvents();
    const char* definition = R"lua({item = "%s", states = {{state = 4001},
        {state = 4002, on_set_state_callback = "visits = (visits or 0) + 1"}}})lua";
    // Both names use the same definition, which leaves the name as the only cause of a different
    // result. The Lua variable and the counter start from 0 in each round because the fixture is
    // shared by both.
    for (const char* name : {"hall_timekeeper", "plain"}) {
        SCOPED_TRACE(name);
        Lua("visits = 0");
        events = 0;
        auto& item = Load<LogicalVirtualItem>(QL50::Format(definition, name).c_str());
        Start();
        item.SetState(4002, true);
        // For "hall_timekeeper" the first call moves 4001 to 4002 and makes visits 1, and the
        // second finds the previous state equal to the new one and skips the callback. "plain"
        // runs it both times and ends at 2.
        item.SetState(4002, true);
        EXPECT_EQ(LuaString("visits"), std::string(name) == "plain" ? "2" : "1");
        EXPECT_EQ(events, 2) << "both changes are news";
    }
}

TEST_F(LogicalVirtualItemTest, VirtualItemsCompleteInFiveThousandAndNeverLock)
{
    CountEvents();
    auto& fact = Load<LogicalVirtualItem>("{item = 'fact', items = {'lamp'}, states = {{state = 4001}}}");
    auto& chapter = Load<LogicalChapterItem>("{item = 'chapter', states = {{state = 4002}}}");
    Load<LogicalClickableItem>("{item = 'lamp', states = {{state = 2000}}}");
    Start();
    EXPECT_EQ(fact.GetState(), 4001u) << "a pending child does not lock it";
    EXPECT_EQ(chapter.GetState(), 4002u);
    EXPECT_EQ(fact.GetSavedState(), 4001u);
    EXPECT_TRUE(fact.IsPending());

    // The argument asks for quiet, and the item ignores it. Counting began before loading, so the
    // expected total of 1 also shows that loading and starting fired no event.
    fact.Complete(true);
    EXPECT_EQ(fact.GetState(), 5000u);
    EXPECT_TRUE(fact.IsCompleted(0));
    EXPECT_FALSE(fact.IsPending());
    EXPECT_EQ(events, 1) << "completing always notifies";
    // Completing left the saved state at 4001, so restoring undoes the completion.
    fact.RestoreSavedState();
    EXPECT_EQ(fact.GetState(), 4001u);
    EXPECT_TRUE(fact.IsOfKind(4001));
    EXPECT_FALSE(fact.IsOfKind(4002));
    EXPECT_TRUE(chapter.IsOfKind(4002));
    EXPECT_FALSE(chapter.IsOfKind(4001));
}

TEST_F(LogicalVirtualItemTest, AnOrItemCompletesOnceWhenAChildReachesItsCheckState)
{
    // The callback sits on 5000, so "done" counts how often the item completes, which the state
    // alone could not show.
    auto& either =
        Load<LogicalOrItem>(R"lua({item = "either", items = {"a", "b", "c"}, custom_state_check = 3,
        states = {{state = 4999}, {state = 5000, on_set_state_callback = "done = (done or 0) + 1"}}})lua");
    auto& a = Load<LogicalClickableItem>("{item = 'a', states = {{state = 2000}}}");
    auto& b = Load<LogicalClickableItem>("{item = 'b', states = {{state = 2000}}}");
    Load<LogicalClickableItem>("{item = 'c', states = {{state = 2000}}}");
    Start();
    EXPECT_EQ(either.GetState(), 4999u);
    EXPECT_TRUE(either.IsPending());

    block->initialising = true;
    a.SetState(3, true);
    EXPECT_EQ(either.GetState(), 4999u) << "nothing completes while the block sets itself up";
    block->initialising = false;

    // Now a and b are both in state 3 while c never gets there: one matching child is enough, and
    // the second match must not complete the item again.
    b.SetState(3, true);
    EXPECT_EQ(either.GetState(), 5000u);
    EXPECT_EQ(LuaString("done"), "1");
    EXPECT_FALSE(either.CheckUpdate());
    EXPECT_EQ(LuaString("done"), "1") << "two children found complete it once";
}

TEST_F(LogicalVirtualItemTest, AMinigameSpotIsClickableUntilItsGameIsDone)
{
    auto& spot = Load<LogicalMinigameItem>(R"lua({item = "mg_locks", skipable = false, states = {
        {state = 4000, callback = "started = true", sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 5000, sets = {{asset = "lamp_on", screen = "room"}}}}})lua");
    spot.BindSurface("room", true, Room());
    Start();
    EXPECT_FALSE(spot.IsSkipable());
    EXPECT_EQ(spot.GetState(), 4000u);
    EXPECT_TRUE(spot.IsPending());
    EXPECT_TRUE(spot.FindState(4000)->IsClickRegistered());
    EXPECT_FALSE(spot.FindState(4000)->IsMouseOverRegistered());

    // The click is answered by the state that owns the set, here 4000 with "lamp_off", and runs
    // that state's callback.
    EXPECT_TRUE(spot.Click(Set("lamp_off"), false));
    EXPECT_EQ(LuaString("started"), "true");

    spot.Complete(false);
    EXPECT_EQ(spot.GetState(), 5000u);
    EXPECT_TRUE(spot.IsCompleted(0));
    // Completing changes the current state only; the saved one still names 4000.
    EXPECT_EQ(spot.GetSavedState(), 4000u);
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());
    // The old state's set no longer answers once the spot has moved to 5000.
    EXPECT_FALSE(spot.Click(Set("lamp_off"), false));
    EXPECT_TRUE(spot.Click(Set("lamp_on"), false)) << "the done state answers its own sets";
}

} // namespace
} // namespace zandor_interactive
