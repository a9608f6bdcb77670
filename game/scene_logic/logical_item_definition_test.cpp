/*
 * Checks what loading a Lua definition leaves in an item: its names and callbacks, the state
 * records with their sets, and the records added for fixed states. Each test loads one or more
 * small definitions and reads the result back through the item, without binding a surface. Several
 * tests pin down odd input, such as fractions, numbers out of range, duplicate states and elements
 * that are not tables. The last one turns to the block that holds the items and its index by name.
 */
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_minigame_item.h"
#include "game/scene_logic/logical_virtual_item.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;

class LogicalItemDefinitionTest : public test::SceneLogicTest
{
};

TEST_F(LogicalItemDefinitionTest, ReadsTheItemTableWithItsDefaults)
{
    auto& item = Load<LogicalClickableItem>(R"lua({
        item = "lamp", items = {"a", "b"}, items_additional = {"c"}, interesting = true,
        states = {
            {state = 2000, looped_sound = "hum", sound_volume = 0.5, want_mouse_over = "use",
             want_mouse_over_tooltip = "tip_lamp", hint_icon = "bulb", primary_mouse_over = "hand",
             callback = "x = 1", on_set_state_callback = "y = 1",
             mouse_enter_callback = "z = 1", mouse_leave_callback = "w = 1",
             sets = {{asset = "lamp_off", screen = "room"}},
             dummy_sets = {{asset = "shelf", screen = "room", enable = false}}},
            {state = 2001},
        }})lua");
    EXPECT_EQ(item.GetName(), "lamp");
    // The names from items_additional are appended after those from items.
    EXPECT_EQ(item.GetChildNames(), (std::vector<str>{"a", "b", "c"}));
    EXPECT_TRUE(item.HasSmoothChanges());
    EXPECT_TRUE(item.IsInteresting());
    EXPECT_FALSE(item.IsTutorial());
    EXPECT_TRUE(item.IsGlimps()) << "glimpses are on unless the table says otherwise";

    const LogicalItemComponent* full = item.FindState(2000);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->loopedSound, "hum");
    EXPECT_FLOAT_EQ(full->soundVolume, 0.5f);
    EXPECT_EQ(full->GetMouseOverCursor(), "use");
    EXPECT_EQ(full->tooltip, "tip_lamp") << "without a string table the label is its own text";
    EXPECT_EQ(full->hintIcon, "bulb");
    EXPECT_EQ(full->primaryMouseOver, "hand");
    ASSERT_EQ(full->GetSetRefs().size(), 1u);
    // The definition gives no surface, so the default of 1 applies.
    EXPECT_EQ(full->GetSetRefs()[0].surfaceNumber, 1);
    ASSERT_EQ(full->GetDummySetRefs().size(), 1u);
    EXPECT_FALSE(full->GetDummySetRefs()[0].enable);
    EXPECT_EQ(item.GetClickCallback(2000), "x = 1");
    EXPECT_EQ(item.GetStateCallback(2000), "y = 1");
    EXPECT_EQ(item.GetMouseEnterCallback(2000), "z = 1");
    EXPECT_EQ(item.GetMouseLeaveCallback(2000), "w = 1");

    // A state with nothing but its number still gets a record. Missing set tables leave the lists
    // empty and are not an error.
    const LogicalItemComponent* bare = item.FindState(2001);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->loopedSound.IsEmpty());
    EXPECT_EQ(bare->soundVolume, 0.0f);
    EXPECT_TRUE(bare->tooltip.IsEmpty()) << "an empty label is not looked up";
    EXPECT_TRUE(bare->GetSetRefs().empty());
    EXPECT_TRUE(item.GetClickCallback(2001).IsEmpty());

    // The locked and found states have records holding one placeholder.
    for (uint32_t fixed : {6u, 3u}) {
        const LogicalItemComponent* record = item.FindState(fixed);
        ASSERT_NE(record, nullptr) << fixed;
        ASSERT_EQ(record->GetSetRefs().size(), 1u);
        EXPECT_TRUE(record->GetSetRefs()[0].IsPlaceholder());
    }
}

// The same text is used as state number and as surface number, so both must convert alike for a
// case to pass.
TEST_F(LogicalItemDefinitionTest, StateAndSurfaceNumbersGoThroughTheOneTableConversion)
{
    struct Case
    {
        const char* number;
        uint32_t state;
    };
    // Fractions are cut off, and values outside the range wrap by 2^32: 5e9 - 4294967296 =
    // 705032704. Not-a-number and infinity give 0. None of the results is 3 or 6, so the record
    // found is the one from the table and not a fixed one.
    const Case cases[] = {
        {"2.9", 2u}, {"-1", 4294967295u}, {"5e9", 705032704u}, {"0/0", 0u}, {"1/0", 0u}, {"2000", 2000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        auto& item = Load<LogicalClickableItem>(std::string("{item = 'x', states = {{state = ") + c.number +
                                                ", sets = {{asset = 'a', surface = " + c.number + "}}}}}");
        const LogicalItemComponent* record = item.FindState(c.state);
        ASSERT_NE(record, nullptr);
        // The surface number is signed, so 4294967295 is expected back as -1.
        EXPECT_EQ(record->GetSetRefs()[0].surfaceNumber, int32_t(c.state));
    }
    auto& item = Load<LogicalClickableItem>(
        "{item = 'y', states = {{state = 2000, sets = {{asset = 'a', surface = 1.5}, {asset = 'b'}}}}}");
    // The fraction is dropped here as well: 1.5 becomes 1, the same value that the missing number
    // gets.
    EXPECT_EQ(item.FindState(2000)->GetSetRefs()[0].surfaceNumber, 1);
    EXPECT_EQ(item.FindState(2000)->GetSetRefs()[1].surfaceNumber, 1) << "a missing surface is 1";
}

TEST_F(LogicalItemDefinitionTest, RegionsAreNamedInLowerCaseAndNeverAmongDummySets)
{
    // The dummy entry repeats the asset name of the first set, so only the list it stands in can
    // make the difference.
    auto& item = Load<LogicalClickableItem>(R"lua({item = "x", states = {{state = 2000,
        sets = {{asset = "door_rg_zone"}, {asset = "wall_gg_a"}, {asset = "DOOR_RG_ZONE"}, {asset = "plain"}},
        dummy_sets = {{asset = "door_rg_zone"}}}}})lua");
    const LogicalItemComponent* record = item.FindState(2000);
    std::vector<bool> regions;
    for (const SetReference& reference : record->GetSetRefs())
        regions.push_back(reference.region);
    EXPECT_EQ(regions, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(record->GetDummySetRefs()[0].region);
    EXPECT_TRUE(record->GetDummySetRefs()[0].enable);
}

// The second entry is dropped whole and not merged: even its on_set_state_callback, which the
// first entry lacks, does not appear.
TEST_F(LogicalItemDefinitionTest, ADuplicateStateKeepsTheFirstRecordAndItsCallbacks)
{
    auto& item = Load<LogicalClickableItem>(R"lua({item = "x", states = {
        {state = 2000, looped_sound = "hum", callback = "first()"},
        {state = 2000, looped_sound = "wind", callback = "second()", on_set_state_callback = "later()"},
    }})lua");
    EXPECT_EQ(item.GetStates().size(), 3u) << "2000 and the two fixed records";
    EXPECT_EQ(item.FindState(2000)->loopedSound, "hum");
    EXPECT_EQ(item.GetClickCallback(2000), "first()");
    EXPECT_TRUE(item.GetStateCallback(2000).IsEmpty());
}

// A float ends near 3.4e38, so 1e39 does not fit and reads 0 instead of infinity. A value that
// fits is not limited to 1: 2 stays 2.
TEST_F(LogicalItemDefinitionTest, SoundVolumesOutsideTheFloatRangeReadZero)
{
    struct Case
    {
        const char* volume;
        float expected;
    };
    const Case cases[] = {{"0.25", 0.25f}, {"0/0", 0.0f},   {"1/0", 0.0f}, {"-1/0", 0.0f},
                          {"1e39", 0.0f},  {"-1e39", 0.0f}, {"2", 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        auto& item = Load<LogicalClickableItem>(
            std::string("{item = 'x', states = {{state = 2000, sound_volume = ") + c.volume + "}}}");
        EXPECT_EQ(item.FindState(2000)->soundVolume, c.expected);
    }
}

TEST_F(LogicalItemDefinitionTest, NonTableElementsAreFatal)
{
    // In the first two definitions the bad element follows a good one, so checking only the first
    // element would not be enough.
    const char* definitions[] = {
        "{item = 'x', states = {{state = 2000}, 5}}",
        "{item = 'x', states = {{state = 2000, sets = {{asset = 'a'}, 'b'}}}}",
        "{item = 'x', states = {{state = 2000, dummy_sets = {true}}}}",
    };
    for (const char* definition : definitions) {
        SCOPED_TRACE(definition);
        EXPECT_EQ(test::FatalMessageOf([&] { Load<LogicalClickableItem>(definition); }),
                  "Empty entry within table found");
    }
    // A missing states table is a different error from a bad element, and its message names the
    // item.
    EXPECT_EQ(test::FatalMessageOf([&] { Load<LogicalClickableItem>("{item = 'x'}"); }),
              "Can not load states for item x");
}

TEST_F(LogicalItemDefinitionTest, KindsGiveTheirFixedStatesPlaceholderRecords)
{
    // All four items are loaded before any is checked, so the references that Load returns must
    // stay valid through later loads.
    auto& virtualItem = Load<LogicalVirtualItem>("{item = 'v', states = {{state = 4001}}}");
    auto& chapter = Load<LogicalChapterItem>("{item = 'c', states = {{state = 4002}}}");
    auto& orItem = Load<LogicalOrItem>("{item = 'o', custom_state_check = 3, states = {{state = 4999}}}");
    auto& minigame = Load<LogicalMinigameItem>("{item = 'm', states = {{state = 4000}}}");
    // Collects the state numbers in the order the item holds them. The lists expected below are
    // ascending, so that order is part of what is tested.
    auto statesOf = [](const LogicalItem& item) {
        std::vector<uint32_t> states;
        for (const auto& [state, record] : item.GetStates())
            states.push_back(state);
        return states;
    };
    EXPECT_EQ(statesOf(virtualItem), (std::vector<uint32_t>{4001, 5000}));
    EXPECT_EQ(statesOf(chapter), (std::vector<uint32_t>{4002, 5000}));
    // The definition lists only 4999; 4001 and 5000 come from the kind of item. The chapter above
    // gets just 5000 added.
    EXPECT_EQ(statesOf(orItem), (std::vector<uint32_t>{4001, 4999, 5000}));
    // A minigame gets four fixed records, 3, 6, 4001 and 5000, besides its own 4000.
    EXPECT_EQ(statesOf(minigame), (std::vector<uint32_t>{3, 6, 4000, 4001, 5000}));
    EXPECT_TRUE(minigame.IsSkipable());
    EXPECT_EQ(orItem.GetCustomStateCheck(), 3u);
}

TEST_F(LogicalItemDefinitionTest, VirtualItemsListTheMandatoryItemsOfEachState)
{
    // 4001.7 is cut to 4001, so the third entry repeats the first state. Its mandatory items are
    // still added to that state's list, giving a, b, c.
    auto& item = Load<LogicalVirtualItem>(R"lua({item = "v", states = {
        {state = 4001, mandatory_items = {"a", "b"}},
        {state = 4002},
        {state = 4001.7, mandatory_items = {"c"}},
    }})lua");
    EXPECT_EQ(item.GetMandatoryItems().at(4001), (std::vector<str>{"a", "b", "c"}));
    // A state without mandatory items has no entry at all, not an empty list, so at(4002) would
    // throw.
    EXPECT_EQ(item.GetMandatoryItems().count(4002), 0u);
    EXPECT_EQ(item.GetAllMandatoryItems(), (std::vector<str>{"a", "b", "c"}));
}

TEST_F(LogicalItemDefinitionTest, AnOrItemWithoutItsCheckStateIsFatal)
{
    // Zero counts as not defined, and 0.5 is cut to 0, so all three variants must end in the same
    // error.
    for (const char* check : {"", "custom_state_check = 0,", "custom_state_check = 0.5,"}) {
        SCOPED_TRACE(check);
        EXPECT_EQ(test::FatalMessageOf([&] {
                      Load<LogicalOrItem>(std::string("{item = 'either', ") + check +
                                          " states = {{state = 4999}}}");
                  }),
                  "Custom OR item either, does not have custom check State defined");
    }
}

TEST_F(LogicalItemDefinitionTest, TheNameIndexAnswersTheFirstItemOfAnExactName)
{
    // Two items share the exact name and one differs only in case, so the test can tell first from
    // last and exact from case-blind matching.
    auto& first = Load<LogicalClickableItem>("{item = 'lamp', states = {{state = 2000}}}");
    Load<LogicalClickableItem>("{item = 'Lamp', states = {{state = 2000}}}");
    Load<LogicalClickableItem>("{item = 'lamp', states = {{state = 2000}}}");
    EXPECT_EQ(block->FindItem("lamp"), nullptr) << "nothing is indexed before the block starts";
    // Lookups answer only from the index, so it has to be built after the items are loaded.
    block->IndexItems();
    EXPECT_EQ(block->FindItem("lamp"), &first);
    // The items are kept in the order of loading, which puts "Lamp" at position 1.
    EXPECT_EQ(block->FindItem("Lamp"), block->GetItems()[1].get());
    // One name is a letter short of "lamp" and the next a letter too long, so a match on a common
    // beginning would be caught.
    EXPECT_EQ(block->FindItem("lam"), nullptr);
    EXPECT_EQ(block->FindItem("lampe"), nullptr);
}

} // namespace
} // namespace zandor_interactive
