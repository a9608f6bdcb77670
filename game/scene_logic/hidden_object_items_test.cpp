// Hidden objects and what collects them: the find action by what the object
// is and who collects it, the list lines, and inventory items from their
// first fragment to being used up.
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/hidden_object_test_support.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace zandor_interactive {
namespace {

using QL50::str;

// Ends every line with a semicolon, so an empty list gives an empty text and the order of HUD
// events can be compared in one string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + ";";
    return text;
}

using FindTest = test::HiddenObjectTest;

TEST_F(FindTest, WhatAFindDoesDependsOnTheObjectAndItsCollector)
{
    // One find: the object's name and the set clicked, then the click's answer, the object's state
    // after it, the HUD events in order, the growth of two counters and the one sound expected.
    struct Case
    {
        const char* what;
        const char* name;
        const char* set;
        const char* collector; // "", a list line or an inventory item
        bool result;
        uint32_t state;
        const char* hud;
        int shards;
        int collected;
        const char* sound;
    };
    // Being on a list changes the outcome by kind. A listed shard gets the list's events as well
    // as its own, so it scores twice and raises both counters. A listed coin is treated as a plain
    // listed object: "found.ogg" and no coin pick. A scene jewel's pick number comes from the end
    // of its name: 7 gives 107, the letter x gives 100.
    const Case cases[] = {
        {"region without collector", "vase", "door_rg_zone", "", true, 3, "", 0, 0, "found.ogg"},
        {"listed object", "cup", "shelf", "line", true, 3, "item pick shelf;score;", 0, 1, "found.ogg"},
        {"listed object in a region", "cup", "door_rg_zone", "line", true, 3, "score;", 0, 1, "found.ogg"},
        {"inventory fragment", "key_a", "shelf", "inv", true, 3, "flying key_a;score;fly inv;", 0, 1,
         "adventure.ogg"},
        {"shard", "jbshard_1", "shelf", "", true, 3, "score;shard flight shelf;", 1, 0, "found.ogg"},
        {"listed shard", "jbshard_1", "shelf", "line", true, 3,
         "score;item pick shelf;score;shard flight shelf;", 1, 1, "found.ogg"},
        {"coin", "goldenlioncoin_1", "shelf", "", true, 3, "pick 1 shelf;", 0, 0, "coin.ogg"},
        {"listed coin", "goldenlioncoin_1", "shelf", "line", true, 3, "item pick shelf;score;", 0, 1,
         "found.ogg"},
        {"page", "notebookpage_2", "shelf", "", true, 3, "pick 5 shelf;", 0, 0, "found.ogg"},
        {"scene jewel digit", "ho_scenejewel7", "shelf", "", true, 3, "pick 107 shelf;", 0, 0, "jewel.ogg"},
        {"scene jewel letter", "scenejewelx", "shelf", "", true, 3, "pick 100 shelf;", 0, 0, "jewel.ogg"},
        {"unpickable", "cup", "shelf", "unpickable", true, 1, "", 0, 0, ""},
        {"blocked", "cup", "shelf", "blocked", false, 1, "", 0, 0, ""},
        {"wrong state", "cup", "shelf", "found", false, 3, "", 0, 0, ""},
        {"another set", "cup", "lamp_on", "", false, 1, "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A block of its own for each case; the counts and sounds go on.
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        // This flag lives in the game state, not in the block, so the blocked case would otherwise
        // spoil the cases after it.
        GetGameStateStore()->MisplacedBlocking->Get() = false;
        hud.clear();
        // Counter 3 is the one shards raise and counter 6 the one collected objects raise. Both
        // run on from case to case, so only the difference is checked.
        const int shards = Counted(3);
        const int collected = Counted(6);
        std::map<std::string, size_t> played;
        for (const char* file : {"found.ogg", "adventure.ogg", "coin.ogg", "jewel.ogg"})
            played[file] = Played(file);
        // In this case the object lies on the shelf while the click goes to lamp_on, so it must
        // miss.
        const bool elsewhere = std::string(c.what) == "another set";
        auto& object = Make<LogicalMisplacedItem>(Object(c.name, elsewhere ? "shelf" : c.set));
        const std::string collector = c.collector;
        if (collector == "line")
            Make(std::string("{item = 'line', items = {'") + c.name + "'}, states = {{state = 1001}}}");
        // The second fragment is never found, so the item is still incomplete after the click.
        if (collector == "inv") {
            Make(Object("key_b", "lamp_off"));
            Make(std::string("{item = 'inv', items = {'") + c.name +
                 "', 'key_b'}, states = {{state = 1002}}}");
        }
        object.BindSurface("room", true, Room());
        Start();
        ASSERT_EQ(object.GetState(), 1u);
        if (collector == "unpickable")
            object.SetPickable(false);
        if (collector == "blocked")
            GetGameStateStore()->MisplacedBlocking->Get() = true;
        // Completing the object beforehand puts it in state 3, in which a click no longer finds
        // it.
        if (collector == "found")
            object.Complete(true);

        EXPECT_EQ(object.Click(Set(c.set), false), c.result);
        EXPECT_EQ(object.GetState(), c.state);
        EXPECT_EQ(Joined(hud), c.hud);
        EXPECT_EQ(Counted(3) - shards, c.shards);
        EXPECT_EQ(Counted(6) - collected, c.collected);
        // The one sound named must have played exactly once and the others not at all. An empty
        // name matches no file, so such a case must be silent.
        for (const auto& [file, before] : played)
            EXPECT_EQ(Played(file.c_str()) - before, file == c.sound ? 1u : 0u) << file;
    }
}

TEST_F(FindTest, MalformedSceneJewelNamesAreFatal)
{
    // One name ends right after "scenejewel", with no character left to tell which jewel it is;
    // the other lacks that word altogether.
    auto& shortName = Make<LogicalJewelMisplacedItem>(Object("box_scenejewel"));
    auto& wrongName = Load<LogicalJewelMisplacedItem>(Object("box_jewel"));
    for (LogicalItem* item : {static_cast<LogicalItem*>(&shortName), static_cast<LogicalItem*>(&wrongName)})
        item->BindSurface("room", true, Room());
    // Loading and starting accept both names; they are judged only when the object is clicked.
    Start();
    EXPECT_EQ(test::FatalMessageOf([&] { shortName.Click(Set("shelf"), false); }),
              "Too short name of box_scenejewel");
    EXPECT_EQ(test::FatalMessageOf([&] { wrongName.Click(Set("shelf"), false); }),
              "Wrong scene jewel name box_jewel");
}

TEST_F(FindTest, ALineCompletesWhenItsLastObjectIsFound)
{
    auto& cup = Make<LogicalMisplacedItem>(Object("cup"));
    auto& quill = Make<LogicalMisplacedItem>(Object("quill", "lamp_on"));
    auto& line = Make<LogicalHudCollectingItem>(
        "{item = 'line', items = {'cup', 'quill'}, states = {{state = 1001}}}");
    // The flag show_in_ho_container keeps this line in the list, while the line above, which does
    // not set it, is hidden.
    auto& empty = Make<LogicalHudCollectingItem>(
        "{item = 'empty', show_in_ho_container = true, states = {{state = 1001}}}");
    for (LogicalItem* item : {static_cast<LogicalItem*>(&cup), static_cast<LogicalItem*>(&quill)})
        item->BindSurface("room", true, Room());
    Start();
    EXPECT_TRUE(line.IsHiddenFromHoList());
    EXPECT_FALSE(empty.IsHiddenFromHoList());
    EXPECT_EQ(line.GetRemainingCount(), 2u);

    // The count goes from 2 to 1 here and the line keeps collecting; the next find is the last and
    // completes it without an update call.
    cup.Click(Set("shelf"), false);
    EXPECT_EQ(line.GetState(), kStateHudCollecting);
    EXPECT_EQ(line.GetRemainingCount(), 1u);
    quill.Click(Set("lamp_on"), false);
    EXPECT_EQ(line.GetState(), kStateHudDone);
    EXPECT_TRUE(line.IsCompleted(0));

    // No find will ever touch this line, so the update has to complete it.
    EXPECT_TRUE(empty.CheckUpdate()) << "a line without objects completes at once";
    EXPECT_EQ(empty.GetState(), kStateHudDone);
}

TEST_F(FindTest, ALinesObjectsLockAndUnlockTogether)
{
    auto& cup = Make<LogicalMisplacedItem>(Object("cup"));
    auto& line =
        Make<LogicalHudCollectingItem>("{item = 'line', items = {'cup'}, states = {{state = 1001}}}");
    cup.BindSurface("room", true, Room());
    Start();
    // Locking goes through the object's state, so showing it again has to bring it back to
    // misplaced.
    line.ShowObjects(false);
    EXPECT_EQ(cup.GetState(), kStateLocked);
    EXPECT_TRUE(cup.HasSmoothChanges()) << "smooth changes come back on";
    line.ShowObjects(true);
    EXPECT_EQ(cup.GetState(), kStateMisplaced);
    // Unlike locking, this leaves the object's state alone: it clears the pickable flag and takes
    // the click away from the misplaced state.
    line.SetObjectsPickable(false);
    EXPECT_FALSE(cup.IsPickable());
    EXPECT_FALSE(cup.FindState(kStateMisplaced)->IsClickRegistered());
}

// Supplies an item made of two fragments and one made of none. Tests make what they need, then
// call Start, which brings the items to their first states; bar and cursor events are read from
// the hud list.
class InventoryItemTest : public test::HiddenObjectTest
{
protected:
    // "inv_key" made of key_a and key_b, shown on the cursor shifted by (3, 4).
    LogicalInvenoryItem& Key(const std::string& extra = "")
    {
        // The fragments lie on different sets, so a click finds one of them at a time.
        keyA = &Make<LogicalMisplacedItem>(Object("key_a"));
        keyB = &Make<LogicalMisplacedItem>(Object("key_b", "lamp_on"));
        // The extra text directly follows the states table, so it has to begin with a comma.
        auto& key =
            Make<LogicalInvenoryItem>("{item = 'inv_key', items = {'key_a', 'key_b'}, iconshiftx = 3, "
                                      "iconshifty = 4, states = {{state = 1002}}" +
                                      extra + "}");
        keyA->BindSurface("room", true, Room());
        keyB->BindSurface("room", true, Room());
        return key;
    }
    // An item without fragments, already in the inventory after its start.
    LogicalInvenoryItem& Lamp()
    {
        return Make<LogicalInvenoryItem>("{item = 'inv_lamp', states = {{state = 1002}}}");
    }

    // The two fragments of the key; null until Key has been called.
    LogicalMisplacedItem* keyA = nullptr;
    LogicalMisplacedItem* keyB = nullptr;
};

TEST_F(InventoryItemTest, FragmentsBringTheItemIntoTheBarWithItsCounts)
{
    LogicalInvenoryItem& key = Key();
    Start();
    // An inventory item also counts as a list line, so code that asks for kind 1001 gets it too.
    EXPECT_TRUE(key.IsOfKind(1001) && key.IsOfKind(1002));
    EXPECT_TRUE(key.IsHiddenFromHoList());

    // The first of two fragments already gives the item its entry in the bar, showing 1 of 2.
    keyA->Click(Set("shelf"), false);
    EXPECT_EQ(key.GetState(), kStateInventory) << "partly collected";
    // Kept so that the end of the test can tell whether the second fragment updated this entry or
    // replaced it.
    const std::shared_ptr<InventoryEntry> entry = Inventory().FindEntry("inv_key");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetCollectedCount(), 1u);
    EXPECT_EQ(entry->GetRequiredCount(), 2u);
    EXPECT_EQ(sequence->GetItemCharacter("inv_key"), Character::Edith) << "the current character owns it now";

    hud.clear();
    keyB->Click(Set("lamp_on"), false);
    EXPECT_EQ(key.GetState(), kStateInventoryCarried);
    // The fragment flies and scores before the item's own flight to the bar.
    EXPECT_EQ(Joined(hud), "flying key_b;score;fly inv_key;");
    EXPECT_EQ(Inventory().GetEntries().size(), 1u);
    EXPECT_EQ(entry->GetCollectedCount(), 2u);
    EXPECT_EQ(key.GetEntry(), entry);
}

TEST_F(InventoryItemTest, PickingPutsItOnTheCursorAndAnotherItemBack)
{
    LogicalInvenoryItem& key = Key();
    LogicalInvenoryItem& lamp = Lamp();
    // Recording the owners first keeps the fallback for items without an owner out of this test.
    sequence->SetItemCharacter("inv_key", Character::Edith);
    sequence->SetItemCharacter("inv_lamp", Character::Edith);
    Start();
    // Brings the key into the bar without finding its fragments.
    key.Complete(true);
    key.SetState(kStateInventoryCarried, true);
    lamp.CheckUpdate();
    ASSERT_EQ(lamp.GetState(), kStateInventoryCarried) << "an item without fragments arrives at once";
    const std::shared_ptr<InventoryEntry> keyEntry = key.GetEntry();
    const std::shared_ptr<InventoryEntry> lampEntry = lamp.GetEntry();
    ASSERT_TRUE(keyEntry && lampEntry);
    hud.clear();

    // The item moves to the cursor while its entry stays in the bar, shaded. The cursor offset of
    // 3,4 is the icon shift from the key's content.
    EXPECT_TRUE(block->OnInventoryEntryClicked(keyEntry));
    EXPECT_EQ(key.GetState(), kStateInventoryHeld);
    EXPECT_EQ(block->heldItem, &key);
    EXPECT_EQ(keyEntry->GetDisplayState(), InventoryEntry::kShaded);
    EXPECT_EQ(Played("pick.ogg"), 1u);
    EXPECT_EQ(Joined(hud), "cursor inv_key;offset 3,4;");

    hud.clear();
    // A block holds one item at a time, so picking the lamp first returns the key to its carried
    // state and shows its entry again.
    EXPECT_TRUE(block->OnInventoryEntryClicked(lampEntry));
    EXPECT_EQ(key.GetState(), kStateInventoryCarried) << "put back, without a flight";
    EXPECT_EQ(keyEntry->GetDisplayState(), InventoryEntry::kShown);
    EXPECT_EQ(lamp.GetState(), kStateInventoryHeld);
    EXPECT_EQ(block->heldItem, &lamp);
    // The lamp has no icon shift, so the offset goes back to 0,0; otherwise the key's 3,4 would
    // stay on the cursor.
    EXPECT_EQ(Joined(hud), "cursor inv_lamp;offset 0,0;");

    hud.clear();
    // A click on the entry of the item being held puts that item back and leaves the cursor empty.
    EXPECT_TRUE(block->OnInventoryEntryClicked(lampEntry));
    EXPECT_EQ(lamp.GetState(), kStateInventoryCarried);
    EXPECT_EQ(block->heldItem, nullptr);
    EXPECT_EQ(lampEntry->GetDisplayState(), InventoryEntry::kShown);
    // The count is 1 after two returns, so the swap above made no placing sound.
    EXPECT_EQ(Played("place.ogg"), 1u);
    EXPECT_EQ(Joined(hud), "cursor -;");

    // Entries are compared as objects, not by name, so a new entry with the lamp's name is turned
    // away.
    EXPECT_FALSE(block->OnInventoryEntryClicked(std::make_shared<InventoryEntry>("inv_lamp")))
        << "an entry of the same name is not the item's";
    EXPECT_EQ(Inventory().GetEntries().size(), 2u);
}

TEST_F(InventoryItemTest, AHeldItemIsUsedUpWhenNoTargetWaitsForIt)
{
    // No other item has the lamp among its children, so nothing can still need it.
    LogicalInvenoryItem& lamp = Lamp();
    sequence->SetItemCharacter("inv_lamp", Character::Edith);
    Start();
    lamp.CheckUpdate();
    block->OnInventoryEntryClicked(lamp.GetEntry());
    hud.clear();
    // The update answers false although it moves the lamp on to done, so the state has to be read
    // to see the change.
    EXPECT_FALSE(lamp.CheckUpdate());
    EXPECT_EQ(lamp.GetState(), kStateHudDone);
    EXPECT_TRUE(Inventory().GetEntries().empty());
    EXPECT_EQ(block->heldItem, nullptr);
    // This event differs from the plain "cursor -" logged when the player puts an item back.
    EXPECT_EQ(Joined(hud), "cursor - back;");
}

TEST_F(InventoryItemTest, AReplayedHeldItemLandsInTheBarAndALostOwnerIsTheCurrentCharacter)
{
    LogicalInvenoryItem& lamp = Lamp();
    Start();
    // While the block is initialising, states are being replayed and nothing may land on the
    // cursor: a held state is accepted but becomes carried.
    block->initialising = true;
    EXPECT_TRUE(lamp.SetState(kStateInventoryHeld, false));
    block->initialising = false;
    EXPECT_EQ(lamp.GetState(), kStateInventoryCarried);
    EXPECT_EQ(block->heldItem, nullptr);
    EXPECT_TRUE(Inventory().HasEntry("inv_lamp"));
    // No owner was recorded for the lamp, so it goes to the current character and the warning is
    // logged once.
    EXPECT_EQ(sequence->GetItemCharacter("inv_lamp"), Character::Edith);
    EXPECT_EQ(
        LogCount(
            "WARNING (#LO): Inventory item inv_lamp has no saved owner; it goes to the current character"),
        1);
}

TEST_F(InventoryItemTest, AnItemNotShownInTheInventoryNeverTouchesTheBarOrTheCursor)
{
    LogicalInvenoryItem& lamp = Make<LogicalInvenoryItem>(
        "{item = 'inv_lamp', shown_in_inventory = false, states = {{state = 1002}}}");
    Start();
    // The item still passes through carried, held and done like others; what it leaves out is the
    // entry, the held item and the HUD events.
    for (uint32_t state : {kStateInventoryCarried, kStateInventoryHeld, kStateHudDone}) {
        EXPECT_TRUE(lamp.SetState(int(state), true));
        EXPECT_EQ(lamp.GetState(), state);
    }
    EXPECT_EQ(lamp.GetEntry(), nullptr);
    EXPECT_TRUE(Inventory().GetEntries().empty());
    EXPECT_EQ(block->heldItem, nullptr);
    EXPECT_TRUE(hud.empty()) << Joined(hud);
}

TEST_F(InventoryItemTest, PiecesOfListLinesCountTheirObjects)
{
    Make(Object("a1"));
    Make(Object("a2"));
    Make(Object("b1"));
    // The map's pieces are list lines, so its counts have to reach through them to the objects: 2
    // in part_a and 1 in part_b make 3, not 2.
    Make("{item = 'part_a', items = {'a1', 'a2'}, states = {{state = 1001}}}");
    Make("{item = 'part_b', items = {'b1'}, states = {{state = 1001}}}");
    auto& parts = Make<LogicalInvenoryItem>(
        "{item = 'inv_map', items = {'part_a', 'part_b'}, states = {{state = 1002}}}");
    Start();
    EXPECT_EQ(parts.CountAllPieces(), 3u);
    // One object counts at once, although part_a is still one short and so not complete.
    block->FindItem("a2")->Complete(true);
    EXPECT_EQ(parts.CountCollectedPieces(), 1u);
}

TEST_F(InventoryItemTest, TheSceneFunctionsOfFindsListsAndTheInventoryCheat)
{
    LogicalInvenoryItem& key = Key();
    // The lock needs the key and stands in the room, which is how the cheat below comes to the
    // key.
    Make("{item = 'lock', items = {'inv_key'}, states = {{state = 5}}}");
    Make("{item = 'ho_room', items = {'key_a', 'key_b', 'lock'}, states = {{state = 3500}}}");
    sequence->SetItemCharacter("inv_key", Character::Edith);
    Start();
    ScriptHelper& helper = *sequence->GetScriptHelper();

    helper.SetPickable("key_a", false);
    // The lock is not a hidden object; the call has to come back without harm to the rest.
    helper.SetPickable("lock", false);
    EXPECT_FALSE(keyA->IsPickable());
    helper.SetPickable("key_a", true);
    // The fragment is pickable again, but the blocking covers all hidden objects and the click is
    // still refused.
    helper.SetMisplacedBlocking(true);
    EXPECT_FALSE(keyA->Click(Set("shelf"), false));
    helper.SetMisplacedBlocking(false);
    EXPECT_TRUE(keyA->Click(Set("shelf"), false));

    GetGameStateStore()->SetAreaItemList("ho_room", {"line"});
    // The end of a round drops the list saved for that area. The second call names an area without
    // a list and must be tolerated.
    helper.RoundEnded("ho_room");
    helper.RoundEnded("ho_elsewhere");
    EXPECT_FALSE(GetGameStateStore()->HasAreaItemList("ho_room"));

    // The cheat works on the scene the player is in, so the room is entered first.
    block->EnterScene("ho_room");
    helper.GimmeInventory();
    // Only key_a has been found; the cheat completes the item without key_b.
    EXPECT_EQ(key.GetState(), kStateInventoryCarried) << "the lock's item, at once";
}

} // namespace
} // namespace zandor_interactive
