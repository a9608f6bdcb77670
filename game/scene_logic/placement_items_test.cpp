// Spots that wait for an inventory item: the right item placed, a wrong one
// remembered for the click routing, and the repickable spots whose item can
// lie in a wrong place and be taken back.
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_placement_item.h"

#include "game/scene_logic/hidden_object_test_support.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

// Builds inventory items and puts them in the player's hand through the block's own click path, so
// the spots under test see the same heldItem as in play.
class PlacementTest : public test::HiddenObjectTest
{
protected:
    // An inventory item without fragments, in the inventory, owned by Edith.
    LogicalInvenoryItem& Carried(const char* name)
    {
        // The owner is registered by name before the item is made from its definition.
        sequence->SetItemCharacter(name, Character::Edith);
        return Make<LogicalInvenoryItem>(std::string("{item = '") + name + "', states = {{state = 1002}}}");
    }
    // An item still in kStateInventory has no entry to click yet, so CheckUpdate first brings it
    // into the bar; one already there, such as an item taken back, is clicked directly. The
    // assertions end only this function, not the calling test.
    void Pick(LogicalInvenoryItem& item)
    {
        if (item.GetState() == kStateInventory)
            item.CheckUpdate();
        ASSERT_TRUE(block->OnInventoryEntryClicked(item.GetEntry()));
        ASSERT_EQ(block->heldItem, &item);
    }
};

// Two spots list the same key. Filling the first leaves the key in hand because the chest still
// waits for it; filling the second uses it up, empties the hand and removes the entry from the
// bar.
TEST_F(PlacementTest, TheRightItemCompletesTheSpotAndIsUsedUpWhenNoOtherSpotNeedsIt)
{
    LogicalInvenoryItem& key = Carried("inv_key");
    auto& lock = Make<LogicalPlacementItem>("{item = 'study_lock', items = {'inv_key'}, states = {{state = "
                                            "5, sets = {{asset = 'shelf', screen = 'room'}}},"
                                            " {state = 2, sets = {{asset = 'lamp_on', screen = 'room'}}}}}");
    auto& chest = Make<LogicalPlacementItem>("{item = 'chest', items = {'inv_key'}, states = {{state = 5, "
                                             "sets = {{asset = 'lamp_off', screen = 'room'}}}}}");
    lock.BindSurface("room", true, Room());
    chest.BindSurface("room", true, Room());
    Start();
    ASSERT_EQ(lock.GetState(), kStateAwaitingItem);
    EXPECT_FALSE(lock.IsItemAvailable()) << "its item is not in the inventory yet";
    key.CheckUpdate();
    EXPECT_TRUE(lock.IsItemAvailable());
    EXPECT_TRUE(lock.IsInteresting());
    EXPECT_TRUE(lock.AcceptsPlacement());

    EXPECT_FALSE(lock.Click(Set("shelf"), false)) << "nothing held";
    Pick(key);
    EXPECT_TRUE(lock.Click(Set("shelf"), false));
    EXPECT_EQ(lock.GetState(), kStatePlaced);
    EXPECT_FALSE(lock.IsInteresting());
    EXPECT_EQ(Played("placed.ogg"), 1u);
    EXPECT_EQ(key.GetState(), kStateInventoryHeld) << "the chest still needs it";
    EXPECT_TRUE(lock.Click(Set("lamp_on"), false)) << "a placed spot swallows clicks";

    // No second Pick is needed, as the key never left the hand after the first placement.
    EXPECT_TRUE(chest.Click(Set("lamp_off"), false));
    EXPECT_EQ(key.GetState(), kStateHudDone);
    EXPECT_EQ(block->heldItem, nullptr);
    EXPECT_TRUE(Inventory().GetEntries().empty());
}

TEST_F(PlacementTest, AWrongItemIsLeftForTheClickRoutingUnlessForwarded)
{
    Carried("inv_key");
    LogicalInvenoryItem& lamp = Carried("inv_lamp");
    auto& lock = Make<LogicalPlacementItem>("{item = 'study_lock', items = {'inv_key'}, states = {{state = "
                                            "5, sets = {{asset = 'shelf', screen = 'room'}}}}}");
    lock.BindSurface("room", true, Room());
    Start();
    block->FindItem("inv_key")->CheckUpdate();
    Pick(lamp);

    // The forwarded click comes first, while nothing is recorded yet, so the null pointer proves
    // that it left no record. Both clicks return false; only the plain one notes the spot and the
    // offered item.
    EXPECT_FALSE(lock.Click(Set("shelf"), true));
    EXPECT_EQ(block->wrongPlacementItem, nullptr);
    EXPECT_FALSE(lock.Click(Set("shelf"), false));
    EXPECT_EQ(block->wrongPlacementItem, &lock);
    EXPECT_EQ(block->wrongPlacementTarget, &lamp);
    EXPECT_EQ(lock.GetState(), kStateAwaitingItem);
    EXPECT_EQ(lamp.GetState(), kStateInventoryHeld);
}

// Writes each event down as the spot's name, a space and the item's name, so one comparison checks
// both arguments and the number of events.
struct WrongPlacements
{
    void OnWrong(LogicalItem* spot, LogicalItem* item)
    {
        seen.push_back(std::string(spot->GetName().c_str()) + " " + item->GetName().c_str());
    }
    std::vector<std::string> seen;
};

TEST_F(PlacementTest, TheClickRoutingReturnsAWronglyOfferedItemAndTellsTheSequence)
{
    Carried("inv_key");
    LogicalInvenoryItem& lamp = Carried("inv_lamp");
    auto& lock = Make<LogicalPlacementItem>("{item = 'study_lock', items = {'inv_key'}, states = {{state = "
                                            "5, sets = {{asset = 'shelf', screen = 'room'}}}}}");
    // RouteClick passes clicks only to the open scene or zoom-in, so the spot has to be the child
    // of an area, and that area has to be entered.
    Make("{item = 'ho_room', items = {'study_lock'}, states = {{state = 3500}}}");
    lock.BindSurface("room", true, Room());
    Start();
    block->EnterScene("ho_room");
    WrongPlacements wrong;
    Subscribe(new Parametric2Handler<WrongPlacements, LogicalItem*, LogicalItem*>(&wrong,
                                                                                  &WrongPlacements::OnWrong),
              sequence->wrongPlacement);
    Pick(lamp);

    // The scene's Click returns false but leaves the spot noted in the block. RouteClick then
    // returns the lamp to the bar, fires the event and plays the sound, and still reports the
    // click as not taken.
    EXPECT_FALSE(block->RouteClick(Set("shelf")));
    EXPECT_EQ(wrong.seen, (std::vector<std::string>{"study_lock inv_lamp"}));
    EXPECT_EQ(lamp.GetState(), kStateInventoryCarried) << "back in the bar";
    EXPECT_EQ(block->heldItem, nullptr);
    EXPECT_EQ(Played("wrong_place.ogg"), 1u);
    // The listener is a local object and the event belongs to the sequence, so the handler is
    // removed before the listener goes. A second handler naming the same object and method
    // identifies the one to remove.
    Unsubscribe(new Parametric2Handler<WrongPlacements, LogicalItem*, LogicalItem*>(
                    &wrong, &WrongPlacements::OnWrong),
                sequence->wrongPlacement);
}

class RepickableTest : public PlacementTest
{
protected:
    // A shelf where the cup belongs on "shelf"; "lamp_off" is a wrong place
    // (element 901) and "door_rg_zone" is none.
    LogicalRepickableItem& Shelf(const char* extra)
    {
        cup = &Carried("inv_cup");
        auto& shelf =
            Make<LogicalRepickableItem>(std::string("{item = 'cup_spot', items = {'inv_cup'}, ") + extra +
                                        R"lua(, states = {
            {state = 900},
            {state = 5, sets = {{asset = 'shelf', screen = 'room'}, {asset = 'lamp_off', screen = 'room'},
                                {asset = 'door_rg_zone', screen = 'room'}}},
            {state = 2, sets = {{asset = 'lamp_on', screen = 'room'}}},
            {state = 901, sets = {{asset = 'lamp_on', screen = 'room'}},
             dummy_sets = {{asset = 'lamp_off', screen = 'room'}}}}})lua");
        shelf.BindSurface("room", true, Room());
        return shelf;
    }

    LogicalInvenoryItem* cup = nullptr;
};

TEST_F(RepickableTest, ElementPointsKeepTheirFirstValueAndAreOptional)
{
    // Four entries leave two points: the second 901 is ignored in favour of 30 and 40, the string
    // is skipped, and 902.9 is cut down to 902 with its missing shifts read as 0.
    auto& shelf = Shelf("repickable_elements = {{state = 901, shiftx = 30, shifty = 40}, "
                        "{state = 901, shiftx = 1, shifty = 1}, 'junk', {state = 902.9}}");
    ASSERT_EQ(shelf.GetElements().size(), 2u);
    EXPECT_EQ(shelf.GetElements().at(901).x, 30.0f);
    EXPECT_EQ(shelf.GetElements().at(902).y, 0.0f);
    auto& bare = Make<LogicalRepickableItem>("{item = 'bare', states = {{state = 900}}}");
    EXPECT_TRUE(bare.GetElements().empty());
    EXPECT_TRUE(bare.IsOfKind(900));
    EXPECT_FALSE(bare.IsOfKind(5));
}

// Follows the cup through a wrong placement, its return to the bar, a click with no matching state
// and the correct placement. Each step starts from the state left by the one before, so the order
// matters.
TEST_F(RepickableTest, AWrongPlaceHoldsTheItemUntilItIsTakenBack)
{
    auto& shelf = Shelf("correctplace = 'shelf', placable = true, "
                        "repickable_elements = {{state = 901, shiftx = 30, shifty = 40}}");
    Start();
    Pick(*cup);
    EXPECT_TRUE(shelf.Click(Set("lamp_off"), false));
    EXPECT_EQ(shelf.GetState(), 901u);
    EXPECT_EQ(Played("wrongly.ogg"), 1u);
    EXPECT_EQ(cup->GetState(), kStateHudDone) << "it lies in the scene now";
    EXPECT_TRUE(Inventory().GetEntries().empty());
    // Click registration moves with the state: the record of the wrong place listens and that of
    // the waiting spot no longer does.
    EXPECT_TRUE(shelf.FindState(901)->IsClickRegistered());
    EXPECT_FALSE(shelf.FindState(5)->IsClickRegistered());

    // Forgets what the HUD recorded so far, so the empty check below speaks only of taking the cup
    // back.
    hud.clear();
    // The click is reported as not taken although it changes both the spot and the cup.
    EXPECT_FALSE(shelf.Click(Set("lamp_on"), false)) << "taking it back";
    EXPECT_EQ(shelf.GetState(), kStateAwaitingItem);
    EXPECT_EQ(cup->GetState(), kStateInventoryCarried);
    EXPECT_TRUE(Inventory().HasEntry("inv_cup"));
    EXPECT_TRUE(hud.empty()) << "back without a flight";

    Pick(*cup);
    // The failed click changes neither the spot nor the hand, so the correct placement below works
    // without another Pick.
    EXPECT_EQ(test::FatalMessageOf([&] { shelf.Click(Set("door_rg_zone"), false); }),
              "Should switch to repickable state, and none appropriate found.");
    EXPECT_TRUE(shelf.Click(Set("shelf"), false));
    EXPECT_EQ(shelf.GetState(), kStatePlaced);
    EXPECT_EQ(Played("placed.ogg"), 1u);
}

// Here the clicked place is the very one named by correctplace, and it still leads to 901, because
// the spot is not marked placable.
TEST_F(RepickableTest, WithoutPlacableEveryPlaceIsWrong)
{
    auto& shelf = Shelf("correctplace = 'lamp_off'");
    Start();
    Pick(*cup);
    EXPECT_TRUE(shelf.Click(Set("lamp_off"), false));
    EXPECT_EQ(shelf.GetState(), 901u);
}

} // namespace
} // namespace zandor_interactive
