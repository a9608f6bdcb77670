// Travelling items dragged with the game's cursor along their paths: where
// they follow the pointer, which step a release picks, how they stop at
// each other, and the definitions they refuse.
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_travelling_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/scene_logic/sized_texture_test_support.h"

#include "game/controls/cursor_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TVec2;

// Three points on one level, so the steps are the states 2501, 2502 and 2503 at x 0, 100 and 200.
constexpr const char* kHorizontalSteps = R"lua(horizontal_movement = true,
    path = {{x = 0, y = 0}, {x = 100, y = 0}, {x = 200, y = 0}})lua";

class TravellingItemTest : public test::CursorTest
{
protected:
    void SetUp() override
    {
        test::CursorTest::SetUp();
        MakeCursor();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        // The travelling item reads the held button through the current sequence, so Hold has an
        // effect only with this one installed.
        SetCurrentSequence(sequence.get());
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        surface = std::make_shared<VisualItemSurface>("dev/test/");
        surface->SetName("room");
        area = std::make_unique<LogicalAreaItem>(block);
    }

    void TearDown() override
    {
        // The area is built on a block that belongs to the sequence, so it goes first.
        area.reset();
        sequence.reset();
        SetCurrentSequence(nullptr);
        surface.reset();
        test::CursorTest::TearDown();
    }

    // A 40 x 20 picture centred on the point.
    void Picture(const std::string& name, float x, float y)
    {
        auto* item = new VisualItem(name.c_str());
        Image placed(texture);
        placed.SetPosition(TVec2(x, y));
        item->SetImage(new Image(placed));
        surface->GetItemManager()->AddItem(item);
    }

    std::unique_ptr<QL50::TLuaTable> Definition(const std::string& text)
    {
        m_script.DoLuaString(("__definition = " + text).c_str());
        return m_script.GetGlobalTable("__definition");
    }

    // A travelling item of the area whose steps all show its picture, in
    // its kind state.
    LogicalTravellingItem& Traveller(const std::string& name, const std::string& movement, TVec2 at = {0, 0})
    {
        Picture(name, at.x, at.y);
        std::string states;
        // Five records, two more than the points of the usual path, so 2504 has a record and still
        // runs out of steps.
        for (int state = 2501; state <= 2505; ++state)
            states += "{state = " + std::to_string(state) + ", sets = {{asset = '" + name +
                      "', screen = 'room'}}},";
        std::unique_ptr<QL50::TLuaTable> table =
            Definition("{item = '" + name + "', " + movement + ", states = {" + states + "}}");
        auto made = std::make_unique<LogicalTravellingItem>(block);
        made->LoadCommon(*table);
        auto& item = static_cast<LogicalTravellingItem&>(*block->AddItem(std::move(made)));
        item.BindSurface("room", true, surface);
        area->AddChild(&item);
        // AddChild makes the item an obstacle to the others; the owner area lets it move itself,
        // as without one every place counts as blocked.
        item.SetOwnerArea(area.get());
        // Sets the state without going through SetState, so the item keeps the place of its
        // picture and no change is notified before AfterLoad.
        item.ResetToKindState();
        item.AfterLoad();
        return item;
    }

    std::string FatalOf(const std::string& movement)
    {
        std::unique_ptr<QL50::TLuaTable> table =
            Definition("{item = 'bad', " + movement + ", states = {{state = 2501}}}");
        // The item is not added to the block, since loading alone is tried. An empty result stands
        // for a definition that is accepted.
        LogicalTravellingItem item(block);
        return test::FatalMessageOf([&] { item.LoadCommon(*table); });
    }

    VisualItemSet* Set(const char* name) { return surface->GetItemManager()->GetSet(name, false); }
    void Hold(bool held) { sequence->GetScriptHelper()->mouseHeld = held; }

    std::shared_ptr<QL50::TTexture> texture = std::make_shared<test::SizedTexture>();
    std::unique_ptr<PuzzleLogicalSequence> sequence;
    PuzzleLogicalBlock* block = nullptr;
    std::shared_ptr<VisualItemSurface> surface;
    std::unique_ptr<LogicalAreaItem> area;
};

TEST_F(TravellingItemTest, TheItemFollowsThePointerAlongThePathAndSnapsToTheNearerStep)
{
    LogicalTravellingItem& box = Traveller("box", kHorizontalSteps);
    ASSERT_EQ(box.GetState(), 2501u);
    EXPECT_FALSE(box.HasSmoothChanges());

    MoveMouse(10, 5);
    ASSERT_TRUE(box.Click(Set("box"), false));
    EXPECT_TRUE(box.IsDragging());
    // Held before the first Tick, which would otherwise end the drag at once.
    Hold(true);
    MoveMouse(160, 5);
    box.Tick();
    EXPECT_FLOAT_EQ(box.GetPosition().x, 150.0f) << "the grab offset of 10 is kept";
    EXPECT_FLOAT_EQ(box.GetPosition().y, 0.0f);
    Hold(false);
    box.Tick();
    EXPECT_FALSE(box.IsDragging());
    EXPECT_EQ(box.GetState(), 2503u) << "released at 160: 40 to the last step, 60 to the middle";
    EXPECT_FLOAT_EQ(box.GetPosition().x, 200.0f);

    // 140 lies 40 past the middle point and 60 short of the last, so it goes back to 2502; 150 is
    // a tie and takes the later step; 250 and -50 lie outside the path and take its ends. The list
    // ends with 100 for the position check below.
    const std::pair<float, uint32_t> releases[] = {{160, 2503}, {140, 2502}, {150, 2503}, {250, 2503},
                                                   {-50, 2501}, {0, 2501},   {100, 2502}};
    for (const auto& [x, state] : releases) {
        box.Drop(TVec2(x, 0));
        EXPECT_EQ(box.GetState(), state) << x;
    }
    EXPECT_FLOAT_EQ(box.GetPosition().x, 100.0f) << "each step moves the item to its point";
}

TEST_F(TravellingItemTest, AVerticalPathFollowsThePointersY)
{
    LogicalTravellingItem& lift = Traveller(
        "lift", "vertical_movement = true, path = {{x = 0, y = 0}, {x = 0, y = 100}, {x = 0, y = 200}}");
    // The pointer's x of 30 has no effect: x comes from the point ahead, which has 0.
    lift.MoveAlongPath(TVec2(30, 150));
    EXPECT_FLOAT_EQ(lift.GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(lift.GetPosition().y, 150.0f);
    lift.MoveAlongPath(TVec2(0, 900));
    EXPECT_FLOAT_EQ(lift.GetPosition().y, 200.0f) << "the last point holds";
    // The first point at or past 40 is 100, which is 60 away, while the start is only 40 back.
    lift.Drop(TVec2(0, 40));
    EXPECT_EQ(lift.GetState(), 2501u);
}

TEST_F(TravellingItemTest, TwoItemsStopWhereTheirRectanglesWouldTouch)
{
    // A y left out reads as 0, so both paths lie on one line; the second item is not moved and
    // stands at 100 as an obstacle.
    LogicalTravellingItem& first =
        Traveller("first", "horizontal_movement = true, path = {{x = 0}, {x = 300}}");
    Traveller("second", "horizontal_movement = true, path = {{x = 100}, {x = 300}}", TVec2(100, 0));
    first.MoveAlongPath(TVec2(70, 0));
    // 40 wide each: at 60 the right edge meets the other's left edge at 80,
    // and touching counts.
    EXPECT_LT(first.GetPosition().x, 60.1f);
    // A range, because the search for the contact stops within 0.1 and not at an exact value.
    EXPECT_GE(first.GetPosition().x, 59.9f);
    first.MoveAlongPath(TVec2(50, 0));
    EXPECT_FLOAT_EQ(first.GetPosition().x, 50.0f) << "free short of it";
}

TEST_F(TravellingItemTest, LockingTheItemDoesNotMoveIt)
{
    LogicalTravellingItem& box = Traveller("box", kHorizontalSteps);
    box.SetState(2502, true);
    ASSERT_FLOAT_EQ(box.GetPosition().x, 100.0f);
    box.SetState(6, true);
    // Read from the picture and not from GetPosition, because the definition gives state 6 no set
    // to take a position from.
    EXPECT_FLOAT_EQ(Set("box")->GetCenter().x, 100.0f);
}

TEST_F(TravellingItemTest, WithoutAnAreaTheItemBarelyMoves)
{
    LogicalTravellingItem& box = Traveller("box", kHorizontalSteps);
    box.SetOwnerArea(nullptr);
    // With every place blocked the gap of 150 is halved eleven times, down to about 0.07, and the
    // item is put there.
    box.MoveAlongPath(TVec2(150, 0));
    EXPECT_LT(box.GetPosition().x, 0.1f);
}

TEST_F(TravellingItemTest, MalformedPathsAndStepsStopTheGame)
{
    // Only the first case names an axis; the checks on the path do not depend on one. Two equal
    // points pass, since only a decrease is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"horizontal_movement = true", "The path table is required for this kind of an logical item"},
        {"path = {{x = 0}, {x = 100, y = 0}, {x = 50}}", "The keys in path do not form increasing sequence"},
        {"path = {{x = 0, y = 10}, {x = 10, y = 5}}", "The keys in path do not form increasing sequence"},
        {"path = {{x = 0}}", "Too short movement path"},
        {"path = {{x = 0}, 5}", "Empty entry within table found"},
        {"path = {{x = 0}, {x = 0}}", ""},
    };
    for (const auto& [movement, fatal] : cases)
        EXPECT_EQ(FatalOf(movement), fatal) << movement;

    LogicalTravellingItem& box = Traveller("box", kHorizontalSteps);
    // 2504 means index 3, and three points end at index 2.
    EXPECT_EQ(test::FatalMessageOf([&box] { box.SetState(2504, true); }), "Too few path steps");
}

TEST_F(TravellingItemTest, WithoutTheCursorNothingIsDragged)
{
    LogicalTravellingItem& box = Traveller("box", kHorizontalSteps);
    Cursor::Destroy();
    // The click still counts as taken, because its shared part has already run when the cursor is
    // looked for.
    EXPECT_TRUE(box.Click(Set("box"), false));
    EXPECT_FALSE(box.IsDragging());
}

} // namespace
} // namespace zandor_interactive
