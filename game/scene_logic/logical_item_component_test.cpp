/*
 * Checks how a state record behaves once its sets are bound to a surface: matching by screen, fade
 * lengths, regions, highlighting, and the balance of pushes and pops. Most tests build a clickable
 * item from Lua text, bind it to the fixture's room and then work on the record of state 2000.
 * Binding goes through the item, so the records of its fixed states take part too. The activity
 * test also needs the record activated, because until then the flags are merely stored.
 */
#include "game/scene_logic/logical_item_component.h"

#include "game/scene_logic/logical_clickable_item.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

class LogicalItemComponentTest : public test::SceneLogicTest
{
protected:
    // A clickable item whose state 2000 shows the sets.
    LogicalClickableItem& Item(const std::string& sets, const std::string& dummySets = "{}")
    {
        // Both arguments are Lua table text pasted into the definition, which is why the default
        // for dummy sets is the text of an empty table.
        return Load<LogicalClickableItem>("{item = 'lamp', states = {{state = 2000, sets = " + sets +
                                          ", dummy_sets = " + dummySets + "}}}");
    }

    // Updates of the set until its fade is over; -1 past the limit.
    static int UpdatesUntilStill(VisualItemSet& set, int limit = 100)
    {
        // Counts the update that ends the fade. A set that is not fading at all therefore gives 1,
        // not 0.
        for (int i = 1; i <= limit; ++i) {
            set.Update();
            if (!set.IsFading())
                return i;
        }
        return -1;
    }
};

TEST_F(LogicalItemComponentTest, BindsTheSetsOfTheScreenAndLeavesPlaceholdersAlone)
{
    auto& item = Item("{{asset = 'lamp_off', screen = 'room'}, {asset = 'lamp_on', screen = 'hall'},"
                      " {asset = 'shelf'}}");
    // The call covers all states of the item, including 3 and 6, whose only entry is a
    // placeholder.
    std::string fatal = test::FatalMessageOf([&] { item.BindSurface("room", true, Room()); });
    EXPECT_EQ(fatal, "") << "the fixed states' placeholders are never looked up";
    const auto& refs = item.FindState(2000)->GetSetRefs();
    EXPECT_EQ(refs[0].set, Set("lamp_off"));
    EXPECT_EQ(refs[1].set, nullptr) << "another screen's set";
    EXPECT_EQ(refs[2].set, Set("shelf")) << "a set without a screen binds to any surface";
    for (uint32_t fixed : {3u, 6u})
        EXPECT_EQ(item.FindState(fixed)->GetSetRefs()[0].set, nullptr);

    // "shelf" names no screen, so detaching from "room" releases it together with "lamp_off".
    item.BindSurface("room", false, nullptr);
    EXPECT_EQ(refs[0].set, nullptr);
    EXPECT_EQ(refs[2].set, nullptr);

    // "lamp_off" matches "room", which is what brings the loop to the surface check; placeholders
    // alone would never reach it.
    EXPECT_EQ(test::FatalMessageOf([&] { item.BindSurface("room", true, nullptr); }),
              "have no surface and should enable!");
}

TEST_F(LogicalItemComponentTest, PlaceholdersCountAsNoSetOfAnyScreen)
{
    // No owner is needed, since none of the methods called here use it.
    LogicalItemComponent record(nullptr);
    record.AddEmptySetEntry();
    EXPECT_FALSE(record.HasSetsForScreen(""));
    EXPECT_EQ(record.FindFirstSetEntry(false), nullptr);
    EXPECT_EQ(record.FindFirstSetEntry(true), nullptr);
    EXPECT_TRUE(record.GetBounds().IsEmpty());
    EXPECT_EQ(record.GetGroupCentre().x, 0.0f);
    EXPECT_EQ(record.GetGroupCentre().y, 0.0f);
    // The placeholder's screen name is empty and equals the one asked for, so only the placeholder
    // test keeps the record from being applied.
    record.ActivateForScreen("");
    EXPECT_FALSE(record.IsApplied());
}

TEST_F(LogicalItemComponentTest, ShowingFadesInOverEighteenStepsAndHidingOutOverFifteen)
{
    auto& item = Item("{{asset = 'lamp_off', screen = 'room'}}");
    item.BindSurface("room", true, Room());
    LogicalItemComponent& record = *item.FindState(2000);
    VisualItemSet& lamp = *Set("lamp_off");

    // Show skips a set whose flag already has the wanted value, so the set must be off for a fade
    // to start.
    lamp.SetEnabled(false);
    record.Show(false, true);
    EXPECT_TRUE(lamp.IsEnabled());
    // Of the 18 steps one is taken inside Show, which leaves 17 updates.
    EXPECT_EQ(UpdatesUntilStill(lamp), 17) << "the show itself made the first step";

    record.Show(false, true);
    EXPECT_FALSE(lamp.IsFading()) << "a shown set is not faded in again";

    record.Show(false, false);
    // Here all 15 steps are left to the updates, and the last one disables the set.
    EXPECT_EQ(UpdatesUntilStill(lamp), 15);
    EXPECT_FALSE(lamp.IsEnabled());

    record.Show(true, true);
    EXPECT_TRUE(lamp.IsEnabled());
    EXPECT_FALSE(lamp.IsFading());
    record.Show(true, false);
    EXPECT_FALSE(lamp.IsEnabled());
}

TEST_F(LogicalItemComponentTest, RegionsAndDummySetsNotToBeEnabledNeverShow)
{
    auto& item =
        Item("{{asset = 'door_rg_zone', screen = 'room'}}",
             "{{asset = 'shelf', screen = 'room', enable = false}, {asset = 'lamp_on', screen = 'room'}}");
    item.BindSurface("room", true, Room());
    LogicalItemComponent& record = *item.FindState(2000);
    // Turned off first so that the later check can only pass if Show enabled it. "shelf" is left
    // on to prove the opposite: Show does not touch it.
    Set("lamp_on")->SetEnabled(false);

    record.Show(true, true);
    EXPECT_FALSE(Set("door_rg_zone")->IsEnabled());
    EXPECT_TRUE(Set("shelf")->IsEnabled()) << "a dummy set not to be enabled is left as it is";
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());

    // The dummy set's own enable is false, so show = true still writes false for "shelf".
    record.ShowNow(true);
    EXPECT_FALSE(Set("door_rg_zone")->IsEnabled());
    EXPECT_FALSE(Set("shelf")->IsEnabled()) << "writing at once writes every flag";
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());
}

TEST_F(LogicalItemComponentTest, FlagsPushOnceWhenAppliedAndPopOnlyWhatWasPushed)
{
    auto& item = Item("{{asset = 'lamp_off', screen = 'room'}, {asset = 'door_rg_zone', screen = 'room'}}");
    item.BindSurface("room", true, Room());
    LogicalItemComponent& record = *item.FindState(2000);

    record.SetClickRegistered(true);
    record.SetMouseOverRegistered(true);
    // The sets are bound but the record is not activated, so both flags wait in the record.
    EXPECT_EQ(Pushes("lamp_off"), 0u) << "a record that is not applied only keeps its flags";

    record.ActivateForScreen("hall");
    EXPECT_FALSE(record.IsApplied()) << "no set of the record is on that screen";
    record.ActivateForScreen("room");
    EXPECT_EQ(Pushes("lamp_off"), 2u) << "one push for each stored flag";
    const ActivityRecord* region = Room()->GetActivityStack()->FindRecord(Set("door_rg_zone"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->hitFlags, ActivityStack::kHitWhenCovered);
    // Both pushes for one set end up in a single stack record, whose type combines the two bits.
    EXPECT_EQ(region->activityType, ActivityStack::kClick | ActivityStack::kHover);
    EXPECT_TRUE(Set("lamp_off")->IsSelectable());

    struct Step
    {
        bool click;
        bool on;
        uint32_t pushes;
    };
    // The steps start from two pushes and build on each other, so their order matters. They end
    // with click off and mouse-over on, which the checks after the loop rely on.
    const Step steps[] = {
        {true, true, 2},   // written to the value it has: no push
        {true, false, 1},  // one pop
        {true, false, 1},  // no pop without a push
        {false, false, 0}, // the last push goes
        {false, false, 0}, {false, true, 1}, {false, true, 1},
    };
    for (const Step& step : steps) {
        if (step.click)
            record.SetClickRegistered(step.on);
        else
            record.SetMouseOverRegistered(step.on);
        EXPECT_EQ(Pushes("lamp_off"), step.pushes) << (step.click ? "click " : "mouse-over ") << step.on;
    }
    record.ActivateForScreen("room");
    EXPECT_EQ(Pushes("lamp_off"), 1u) << "activating an applied record changes nothing";

    // Detaching takes back the push but keeps the flags.
    item.BindSurface("room", false, nullptr);
    EXPECT_EQ(Pushes("lamp_off"), 0u) << "unbinding takes back what the record pushed";
    EXPECT_FALSE(record.IsApplied());
    item.BindSurface("room", true, Room());
    record.ActivateForScreen("room");
    // Only the mouse-over flag is still on, so activating again makes one push, not two.
    EXPECT_EQ(Pushes("lamp_off"), 1u);
}

TEST_F(LogicalItemComponentTest, HighlightShowsRegionsOnlyWhileItLasts)
{
    auto& item = Item("{{asset = 'door_rg_zone', screen = 'room'}, {asset = 'lamp_off', screen = 'room'}}");
    item.BindSurface("room", true, Room());
    LogicalItemComponent& record = *item.FindState(2000);
    // Gives the starting point for both sets: the picture enabled, the region disabled.
    record.ShowNow(true);
    // Needed because no activity is pushed in this test, and Highlight passes over sets that are
    // not selectable.
    record.MakeSelectable();
    ASSERT_FALSE(Set("door_rg_zone")->IsEnabled());

    record.Highlight(true, QL50::TColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Set("door_rg_zone")->IsEnabled());
    // The tint given here has no effect; with highlight off the sets turn white.
    record.Highlight(false, QL50::TColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Set("door_rg_zone")->IsEnabled()) << "the region hides again";
    EXPECT_TRUE(Set("lamp_off")->IsEnabled()) << "the picture stays shown";
}

TEST_F(LogicalItemComponentTest, FindsItsSetsAndTheFirstEntry)
{
    // The order of the entries matters: a bound region, then an unbound picture, then a bound
    // picture.
    auto& item = Item("{{asset = 'door_rg_zone', screen = 'room'}, {asset = 'lamp_off', screen = 'hall'},"
                      " {asset = 'lamp_on', screen = 'room'}}",
                      "{{asset = 'shelf', screen = 'room'}}");
    item.BindSurface("room", true, Room());
    const LogicalItemComponent& record = *item.FindState(2000);
    EXPECT_TRUE(record.ListsSet(Set("lamp_on")));
    // "shelf" is bound, but as a dummy set, and the two lists are searched separately.
    EXPECT_FALSE(record.ListsSet(Set("shelf")));
    EXPECT_TRUE(record.ListsDummySet(Set("shelf")));
    EXPECT_EQ(record.FirstDummySet(), Set("shelf"));
    // Regions count when a bound set is preferred, so the region at the front wins.
    EXPECT_EQ(record.FindFirstSetEntry(true), Set("door_rg_zone"));
    // The search stops at "lamp_off", which waits for "hall", and does not go on to the bound
    // "lamp_on".
    EXPECT_EQ(record.FindFirstSetEntry(false), nullptr) << "the first non-region reference is not bound";
    // True although nothing was bound for "hall", since only the names are compared.
    EXPECT_TRUE(record.HasSetsForScreen("hall"));
    EXPECT_FALSE(record.HasSetsForScreen("attic"));
}

} // namespace
} // namespace zandor_interactive
