// Blocks: the item factory, the tables a block reads, links between items,
// replacements, and the reset of every item to its kind state.
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_minigame_item.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/logical_placement_item.h"
#include "game/scene_logic/logical_virtual_item.h"
#include "game/scene_logic/sequence_test_support.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace zandor_interactive {
namespace {

using test::FatalMessageOf;

// Fixture with one block in one sequence. The sequence owns the block, so the inherited pointer is
// good only while the sequence lives.
class BlockTest : public test::SequenceTest
{
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        MakeSequence();
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
    }

    // Reads the "LogicalItems" array of the Lua expression into the block.
    void Read(const std::string& items) { block->ReadLogicalItems(*Table(items)); }

    // Takes the block through the steps PuzzleLogicalSequence::Start uses, in the same order, but
    // with no store behind it. There the flag comes down in OnStoreLoaded, after the saved states
    // are replayed; here nothing is replayed, so it comes down at the end.
    void Activate()
    {
        block->initialising = true;
        block->ResetStates();
        block->BuildIndexAndLinks();
        block->WireConnections();
        block->StartItems();
        block->initialising = false;
    }
};

// Messages are compared whole, so a change of wording breaks a row. The row with an empty message
// is the counter-check: its definition has to read through without ending the game.
TEST_F(BlockTest, BadDefinitionsEndTheGameWithTheirMessages)
{
    const struct
    {
        const char* items;
        const char* message;
    } cases[] = {
        {"{{states = {{state = 2000}}}}", "Logical object needs to have name"},
        {"{{item = 'a'}}", "Can not load states for item a"},
        {"{{item = 'a', states = {7}}}", "Empty entry within table found"},
        {"{{item = 'a', states = {{state = 7}, {state = 3509}}}}", "Item named a has bad definition in lua."},
        // The first kind code decides: a travelling item needs its path, a
        // GUI item its elements.
        {"{{item = 'a', states = {{state = 2501}, {state = 2000}}}}",
         "The path table is required for this kind of an logical item"},
        {"{{item = 'a', states = {{state = 5002}}}}", "Can not load gui_elements for item a"},
        {"{{item = 'a', states = {{state = 3501, paralax = true}}}}", ""},
        {"{'a'}", "Empty entry within table found"},
    };
    // The rows share one block. The definition is printed with a failure because the message alone
    // does not tell the rows apart: two of them expect "Empty entry within table found".
    for (const auto& c : cases)
        EXPECT_EQ(FatalMessageOf([&] { Read(c.items); }), c.message) << c.items;
}

// Order decides, not the set of codes: lamp skips 7, takes 2000 and ignores the later 4001, while
// fact has 4001 before 2000 and becomes a virtual item. A code with a fraction still picks a kind,
// as 4000.7 does for game.
TEST_F(BlockTest, TheFirstEntryWithAKindCodeDecidesTheClass)
{
    Read(R"({
        {item = 'lamp', states = {{state = 7}, {state = 2000}, {state = 4001}}},
        {item = 'box', states = {{state = 3508}}},
        {item = 'fact', states = {{state = 4001}, {state = 2000}}},
        {item = 'chapter', states = {{state = 4002}}},
        {item = 'either', custom_state_check = 5000, states = {{state = 4999}}},
        {item = 'game', states = {{state = 4000.7}}},
        {item = 'cup', states = {{state = 1}}},
        {item = 'ho_scenejewel3', states = {{state = 1.5}}},
        {item = 'line', states = {{state = 1001}}},
        {item = 'inv_key', states = {{state = 1002}}},
        {item = 'lock', states = {{state = 2}, {state = 5}}},
        {item = 'shelf', states = {{state = 900}}},
    })");
    // Rows stand in the order of the definitions above and are compared by index, so the test also
    // pins that items are kept in the order they were read.
    const struct
    {
        const char* name;
        const std::type_info& type;
    } expected[] = {
        {"lamp", typeid(LogicalClickableItem)},     {"box", typeid(LogicalAreaItem)},
        {"fact", typeid(LogicalVirtualItem)},       {"chapter", typeid(LogicalChapterItem)},
        {"either", typeid(LogicalOrItem)},          {"game", typeid(LogicalMinigameItem)},
        {"cup", typeid(LogicalMisplacedItem)},      {"ho_scenejewel3", typeid(LogicalJewelMisplacedItem)},
        {"line", typeid(LogicalHudCollectingItem)}, {"inv_key", typeid(LogicalInvenoryItem)},
        {"lock", typeid(LogicalPlacementItem)},     {"shelf", typeid(LogicalRepickableItem)},
    };
    // Has to stop the test on a mismatch, because the loop indexes the block's items by the length
    // of this table.
    ASSERT_EQ(block->GetItems().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const LogicalItem& item = *block->GetItems()[i];
        EXPECT_EQ(item.GetName(), expected[i].name);
        // On a reference to a polymorphic object typeid gives the exact dynamic class, so a
        // derived or base class in the wrong place fails too; a dynamic_cast would let a derived
        // one pass.
        EXPECT_EQ(typeid(item), expected[i].type) << expected[i].name;
        EXPECT_EQ(item.GetOwner(), block);
    }
    ASSERT_EQ(block->GetAreas().size(), 1u);
    EXPECT_EQ(block->GetAreas()[0]->GetName(), "box");
}

// Four names yield one link: the second lamp adds nothing, the empty name is passed over in
// silence, and ghost costs one warning but does not stop the block from starting.
TEST_F(BlockTest, ChildNamesLinkOnceSkipEmptyNamesAndWarnAboutUnknownOnes)
{
    Read(R"({
        {item = 'room', items = {'lamp', '', 'lamp', 'ghost'}, states = {{state = 3500}}},
        {item = 'lamp', states = {{state = 2000}}},
    })");
    // The room names the lamp before the lamp is defined, so names can become links only after the
    // whole array is read.
    Activate();
    LogicalItem* room = block->FindItem("room");
    LogicalItem* lamp = block->FindItem("lamp");
    ASSERT_EQ(room->GetChildren().size(), 1u);
    EXPECT_EQ(room->GetChildren()[0], lamp);
    // The link is kept on both sides, and the repeated name must not give the lamp the same parent
    // twice.
    ASSERT_EQ(lamp->GetParents().size(), 1u);
    EXPECT_EQ(LogCount("Cound not find an item with name: ghost. Check the source!"), 1);
    EXPECT_EQ(LogCount("Cound not find an item with name: ."), 0);
}

// Covers the four outcomes of a merge: lamp stays the same kind, hall is an area before and after,
// attic stops being an area, and cellar has no namesake and goes to the end.
TEST_F(BlockTest, ReplacementsTakeThePlaceOfTheirNamesakesAndTheirAreas)
{
    Read(R"({
        {item = 'lamp', states = {{state = 2000}}},
        {item = 'hall', states = {{state = 3500}}},
        {item = 'attic', states = {{state = 3500}}},
    })");
    // Stands outside the sequence and dies with the test, so what it read lives on only if the
    // merge moves it out.
    PuzzleLogicalBlock replacements(sequence.get());
    replacements.ReadLogicalItems(*Table(R"({
        {item = 'lamp', states = {{state = 2001}, {state = 2000}}},
        {item = 'hall', states = {{state = 3501}}},
        {item = 'attic', states = {{state = 2000}}},
        {item = 'cellar', states = {{state = 3500}}},
    })"));
    // Taken before the merge, which empties the source. Comparing addresses afterwards shows that
    // the objects themselves moved and were not rebuilt.
    const LogicalItem* newLamp = replacements.GetItems()[0].get();
    const LogicalItem* newHall = replacements.GetItems()[1].get();
    block->MergeReplacements(replacements);

    EXPECT_TRUE(replacements.GetItems().empty());
    ASSERT_EQ(block->GetItems().size(), 4u);
    EXPECT_EQ(block->GetItems()[0].get(), newLamp) << "replaced in place";
    EXPECT_EQ(block->GetItems()[1].get(), newHall);
    EXPECT_EQ(block->GetItems()[2]->GetName(), "attic");
    EXPECT_EQ(block->GetItems()[3]->GetName(), "cellar");
    // The items were created for the temporary block; one that still named it as owner would point
    // to a dead block once that is gone.
    for (const auto& item : block->GetItems())
        EXPECT_EQ(item->GetOwner(), block);
    std::vector<std::string> areas;
    for (const LogicalAreaItem* area : block->GetAreas())
        areas.push_back(area->GetName().c_str());
    // The attic is no area any more; the cellar is a new one.
    EXPECT_EQ(areas, (std::vector<std::string>{"hall", "cellar"}));
    // The name alone cannot tell the old hall from the new one. The area list holds plain
    // pointers, so an entry left over from the replaced item would dangle.
    EXPECT_EQ(block->GetAreas()[0], newHall);
}

// Items a and b each wait for the other, so children before parents gives no order for them; they
// must still end up in 4001. Item d waits only for c and resolves normally, so it must not appear
// in the warning.
TEST_F(BlockTest, ItemsWaitingForEachOtherStillGetTheirKindState)
{
    Read(R"({
        {item = 'a', items = {'b'}, states = {{state = 4001}}},
        {item = 'b', items = {'a'}, states = {{state = 4001}}},
        {item = 'c', states = {{state = 4002}}},
        {item = 'd', items = {'c'}, states = {{state = 4001}}},
    })");
    // Linked before the reset, the other way round than in Activate, so that the reset has
    // children to wait for.
    block->BuildIndexAndLinks();
    block->ResetStates();
    for (const char* name : {"a", "b", "d"})
        EXPECT_EQ(block->FindItem(name)->GetState(), 4001u) << name;
    EXPECT_EQ(block->FindItem("c")->GetState(), 4002u);
    EXPECT_EQ(LogCount("Still undefined = a, b"), 1);
    // The shorter text matches the same line, so a count of one proves that both items are
    // reported together and nothing else is.
    EXPECT_EQ(LogCount("Still undefined"), 1);
}

// The first row names no item at all, the second an item that exists but is no gate, and the third
// is not a table.
TEST_F(BlockTest, ConnectionsNamingNoGateOrNoSceneAreFatal)
{
    const struct
    {
        const char* connections;
        const char* message;
    } cases[] = {
        {"{{from = 'door', to = 'hall'}}", "Can not find item door, to create basic connection"},
        {"{{from = 'lamp', to = 'hall'}}", "Can not find item lamp, which implements AccessController"},
        {"{5}", "Empty entry within table found"},
    };
    for (const auto& c : cases) {
        // A fresh block for each row, so a connection read for one row cannot be wired in the
        // next.
        PuzzleLogicalBlock wired(sequence.get());
        wired.ReadLogicalItems(*Table(
            "{{item = 'hall', states = {{state = 3500}}}, {item = 'lamp', states = {{state = 2000}}}}"));
        wired.BuildIndexAndLinks();
        // Both calls run inside the check, since a row may fail while it is read or only when it
        // is wired.
        EXPECT_EQ(FatalMessageOf([&] {
                      wired.ReadSceneConnections(*Table(c.connections));
                      wired.WireConnections();
                  }),
                  c.message)
            << c.connections;
    }
}

} // namespace
} // namespace zandor_interactive
