/*
 * Runs the scene items' mouse handlers and the free cursor functions against a real Cursor, and
 * compares one string made of class, secondary name and tooltip. The fixture builds a sequence
 * with one block and a surface "room" holding the set "lamp". Items are read from Lua tables,
 * handed to the block and bound to that surface. The item tests then set a state or target, enter
 * and leave the set, and read the string.
 */
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_hotspot_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"

#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"

#include "game/controls/cursor_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

namespace zandor_interactive {

// SurfacesGlTest declares these static members; the linker needs exactly one definition of each in
// the test program.
host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

// The items' cursor, tooltip and pointer with the game's real cursor, made
// from the cursor tests' table.
class SceneCursorTest : public test::CursorTest
{
protected:
    void SetUp() override
    {
        test::CursorTest::SetUp();
        MakeCursor();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        // The sequence owns the block. The fixture keeps only the returned pointer, which is good
        // until sequence.reset().
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        surface = std::make_shared<VisualItemSurface>("dev/test/");
        surface->SetName("room");
        // The set is added by hand and the surface is not loaded, so the tests need no surface
        // script.
        surface->GetItemManager()->AddSet(new VisualItemSet("lamp"), nullptr);
    }

    void TearDown() override
    {
        // The sequence goes first, and with it the block and its items, then the fixture's share
        // of the surface; the base fixture is torn down last.
        sequence.reset();
        surface.reset();
        test::CursorTest::TearDown();
    }

    // The three states differ in what they name: 2000 has no cursor or tooltip, 2001 has a
    // secondary cursor with a tooltip, and 2002 has a cursor class with a tooltip.
    LogicalClickableItem& Lamp()
    {
        m_script.DoLuaString(R"lua(__lamp = {item = "lamp", states = {
            {state = 2000, sets = {{asset = "lamp", screen = "room"}}},
            {state = 2001, want_mouse_over = "use", want_mouse_over_tooltip = "Switch on",
             sets = {{asset = "lamp", screen = "room"}}},
            {state = 2002, primary_mouse_over = "corner", want_mouse_over_tooltip = "Look",
             sets = {{asset = "lamp", screen = "room"}}}}})lua");
        std::unique_ptr<QL50::TLuaTable> table = m_script.GetGlobalTable("__lamp");
        auto item = std::make_unique<LogicalClickableItem>(block);
        item->LoadCommon(*table);
        // The block takes ownership and answers with the base type, so the cast restores the kind
        // made above. The reference lasts as long as the block keeps the item.
        auto& lamp = static_cast<LogicalClickableItem&>(*block->AddItem(std::move(item)));
        lamp.BindSurface("room", true, surface);
        return lamp;
    }

    VisualItemSet* LampSet() { return surface->GetItemManager()->GetSet("lamp", false); }
    static std::string Tooltip()
    {
        // The text is read from the cursor's own tooltip set, so a live cursor is needed. Shown
        // asks for it only while the tooltip is visible.
        VisualItemSet* tooltip = Cursor::GetInstance()->GetItemManager().GetSet("cursors_pr_tooltip", false);
        return tooltip->GetCurrentItem()->GetText().c_str();
    }
    // Class, secondary, tooltip text when shown.
    static std::string Shown()
    {
        // A hidden tooltip reads "-", which keeps it apart from one shown with empty text. State
        // 2001 gives "default|use|Switch on" when entered and "default||-" when left.
        return std::string(Cursor::GetCursorClassName().c_str()) + "|" + Cursor::GetSecondaryName().c_str() +
               "|" + (Cursor::IsTooltipVisible() ? Tooltip() : std::string("-"));
    }

    std::unique_ptr<PuzzleLogicalSequence> sequence;
    PuzzleLogicalBlock* block = nullptr;
    std::shared_ptr<VisualItemSurface> surface;
};

TEST_F(SceneCursorTest, EnteringAndLeavingAnItemSetTheCursorOfItsState)
{
    // ASSERT ends the test here, because without an instance the switches below would do nothing.
    ASSERT_NE(Cursor::GetInstance(), nullptr) << "the fixture makes the cursor";
    LogicalClickableItem& lamp = Lamp();
    struct Case
    {
        int state;
        std::string entered;
    };
    // State 2002 sets only primary_mouse_over, so "corner" lands in the class part and the
    // secondary part stays empty.
    const Case cases[] = {
        {2000, "default||-"},
        {2001, "default|use|Switch on"},
        {2002, "corner||Look"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        lamp.SetState(c.state, false);
        // No case expects "shared", so the class read after entering must come from MouseEnter and
        // cannot be left over from the previous pass.
        Cursor::SetCursorClass("shared");
        lamp.MouseEnter(LampSet());
        EXPECT_EQ(Shown(), c.entered);
        lamp.MouseLeave(LampSet());
        EXPECT_EQ(Shown(), "default||-");
    }
}

TEST_F(SceneCursorTest, AFlavourSpotShowsItsCursorOnlyInItsActiveStates)
{
    ASSERT_NE(Cursor::GetInstance(), nullptr) << "the fixture makes the cursor";
    m_script.DoLuaString(R"lua(__spot = {item = "painting", states = {
        {state = 6002, want_mouse_over_tooltip = "Look", sets = {{asset = "lamp", screen = "room"}}},
        {state = 6500, want_mouse_over_tooltip = "Look", sets = {{asset = "lamp", screen = "room"}}},
        {state = 3, sets = {{asset = "lamp", screen = "room"}}}}})lua");
    std::unique_ptr<QL50::TLuaTable> table = m_script.GetGlobalTable("__spot");
    auto made = std::make_unique<LogicalHotspotItem>(block);
    made->LoadCommon(*table);
    auto& spot = static_cast<LogicalHotspotItem&>(*block->AddItem(std::move(made)));
    spot.BindSurface("room", true, surface);
    // The fixture's cursor table has no "flavourspot" picture, so only the
    // tooltip that comes with it shows.
    const std::pair<int, std::string> cases[] = {
        {6500, "default||Look"}, {3, "default||-"}, {6, "default||-"}};
    // State 3 has no tooltip in the table and state 6 has no entry at all; both must leave the
    // plain pointer.
    for (const auto& [state, shown] : cases) {
        SCOPED_TRACE(state);
        spot.SetState(state, false);
        // The answer is false even in state 6500, where the tooltip does appear, so it does not
        // tell whether the cursor changed.
        EXPECT_FALSE(spot.MouseEnter(LampSet()));
        EXPECT_EQ(Shown(), shown);
        spot.MouseLeave(LampSet());
    }
}

TEST_F(SceneCursorTest, TheCursorResetsUnlessItIsBlocked)
{
    ASSERT_NE(Cursor::GetInstance(), nullptr) << "the fixture makes the cursor";
    // Sets a known class first, so the expected string does not depend on what the fixture left.
    SwitchCursorClass("default");
    SwitchCursor("pick", "Take");
    EXPECT_EQ(Shown(), "default|pick|Take");
    // The secondary is "pick", not "blocked", so the reset goes through; its empty tooltip text
    // also hides the tooltip.
    ResetCursorUnlessBlocked();
    EXPECT_EQ(Shown(), "default||-");

    MoveMouse(300, 200);
    DrawFrame();
    EXPECT_EQ(GetCursorPoint(), QL50::TPoint(300, 200));
}

TEST_F(SceneCursorTest, WithoutACursorNamesAreEmptyAndThePointerStandsAtTheOrigin)
{
    // Removes the instance that SetUp made, so the three calls below take their early returns.
    Cursor::Destroy();
    SwitchCursorClass("corner");
    SwitchCursor("pick", "Take");
    ResetCursorUnlessBlocked();
    EXPECT_TRUE(GetSecondaryCursorName().IsEmpty());
    EXPECT_EQ(GetCursorPoint(), QL50::TPoint(0, 0));
    LogicalClickableItem& lamp = Lamp();
    // State 2001 has both a secondary cursor and a tooltip, so the handlers run with something to
    // show and no cursor to show it on.
    lamp.SetState(2001, false);
    EXPECT_FALSE(lamp.MouseEnter(LampSet()));
    EXPECT_TRUE(lamp.MouseLeave(LampSet()));
}

TEST_F(SceneCursorTest, AnOpenGateShowsWhereItLeads)
{
    ASSERT_NE(Cursor::GetInstance(), nullptr) << "the fixture makes the cursor";
    // The table again, with the secondaries the gates show.
    std::string cursors = test::kCursorFixtureTable;
    // Must match the fixture table's text character for character. Otherwise find returns npos and
    // replace throws std::out_of_range.
    const std::string use = R"({ secondary_name = "use", set_name = "cursors_pr_use", offset = { 40, 0 } })";
    // Keeps the "use" entry and adds three after it. They share one picture set, since Shown
    // compares names and not pictures.
    cursors.replace(cursors.find(use), use.size(),
                    use + R"(, { secondary_name = "board", set_name = "cursors_pr_pick" },
                          { secondary_name = "scene", set_name = "cursors_pr_pick" },
                          { secondary_name = "zoomin", set_name = "cursors_pr_pick" })");
    // The old cursor was made from the unextended table. The new content must be in place before
    // Create makes its successor.
    Cursor::Destroy();
    FixtureContent(cursors);
    Cursor::Create();
    Cursor::AttachToWindowManager();
    m_script.DoLuaString(R"lua(__gate = {item = "gate", states = {
        {state = 3000, want_mouse_over_tooltip = "Open", sets = {{asset = "lamp", screen = "room"}}}}})lua");
    std::unique_ptr<QL50::TLuaTable> table = m_script.GetGlobalTable("__gate");
    auto controller = std::make_unique<LogicalAccessControllerItem>(block);
    controller->LoadCommon(*table);
    auto& gate = static_cast<LogicalAccessControllerItem&>(*block->AddItem(std::move(controller)));
    gate.BindSurface("room", true, surface);
    gate.ResetToKindState();
    // The secondary follows the target: in state 3500 "jb_study" gives "board", "hall" gives
    // "scene" and "mg_jigsaw" gives "zoomin", as does "box_zoomin" in state 3501. The tooltip
    // stays the gate's own "Open".
    const struct
    {
        const char* target;
        uint32_t state;
        const char* shown;
    } cases[] = {
        {"jb_study", 3500, "default|board|Open"},
        {"hall", 3500, "default|scene|Open"},
        {"box_zoomin", 3501, "default|zoomin|Open"},
        {"mg_jigsaw", 3500, "default|zoomin|Open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string area = std::string("__area = {item = '") + c.target +
                                 "', states = {{state = " + std::to_string(c.state) + "}}}";
        m_script.DoLuaString(area.c_str());
        std::unique_ptr<QL50::TLuaTable> definition = m_script.GetGlobalTable("__area");
        auto made = std::make_unique<LogicalAreaItem>(block);
        made->LoadCommon(*definition);
        LogicalItem* target = block->AddItem(std::move(made));
        target->ResetToKindState();
        // Areas from earlier passes stay in the block, so this call decides which one the gate
        // leads to.
        gate.SetTarget(target);
        Cursor::SetCursorClass("shared");
        EXPECT_FALSE(gate.MouseEnter(LampSet()));
        EXPECT_EQ(Shown(), c.shown);
        gate.MouseLeave(LampSet());
    }
}

} // namespace
} // namespace zandor_interactive
