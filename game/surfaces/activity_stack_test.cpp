/*
 * Drives an activity stack with pushes, pops and mouse points and compares the events it fires as
 * text. The sets come from a small Lua table loaded into a real item manager, so hit tests and
 * cover checks run for real. A Recorder subscribes to the stack's events and collects them until
 * Take empties its log, which means that each expectation covers what fired since the previous
 * Take. Steps within a test therefore depend on their order and on the hover left by the steps
 * before.
 */
#include "game/surfaces/activity_stack.h"

#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_items_test_support.h"

#include "core/platform/log.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// Every event of the stack as "kind:set", in firing order.
class Recorder
{
public:
    // The handlers keep this recorder's address and are not unsubscribed, so the stack must not
    // fire after the recorder is gone.
    explicit Recorder(ActivityStack& stack)
    {
        Subscribe(new ParametricHandler<Recorder, VisualItemSet*>(this, &Recorder::OnPress),
                  stack.PressEvent);
        Subscribe(new ParametricHandler<Recorder, VisualItemSet*>(this, &Recorder::OnRelease),
                  stack.ReleaseEvent);
        Subscribe(new ParametricHandler<Recorder, VisualItemSet*>(this, &Recorder::OnEnter),
                  stack.EnterEvent);
        Subscribe(new ParametricHandler<Recorder, VisualItemSet*>(this, &Recorder::OnMove), stack.MoveEvent);
        Subscribe(new ParametricHandler<Recorder, VisualItemSet*>(this, &Recorder::OnLeave),
                  stack.LeaveEvent);
    }

    // What fired since the last call.
    std::string Take()
    {
        std::string taken = m_log;
        m_log.clear();
        return taken;
    }

private:
    void Note(const char* kind, VisualItemSet* set)
    {
        m_log += std::string(m_log.empty() ? "" : " ") + kind + ":" + set->GetName().c_str();
    }
    void OnPress(VisualItemSet* set) { Note("press", set); }
    void OnRelease(VisualItemSet* set) { Note("release", set); }
    void OnEnter(VisualItemSet* set) { Note("enter", set); }
    void OnMove(VisualItemSet* set) { Note("move", set); }
    void OnLeave(VisualItemSet* set) { Note("leave", set); }

    std::string m_log;
};

// Selectable sets of 20 x 20 hit rectangles: "left" at (0, 0), "right" at
// (40, 0), "over" covering "under" at (100, 0), and "empty" whose only item
// is in slot 1, so it has no current item; "inert" at (200, 0) is not
// selectable.
constexpr const char* kItems = R"lua(items = {Items = {
    {name = "left", selectable = true, hit_test_region = {x = 0, y = 0, width = 20, height = 20}},
    {name = "right", selectable = true, hit_test_region = {x = 40, y = 0, width = 20, height = 20}},
    {name = "under", selectable = true, hit_test_region = {x = 100, y = 0, width = 20, height = 20}},
    {name = "over", selectable = true, hit_test_region = {x = 100, y = 0, width = 20, height = 20}},
    {name = "inert", hit_test_region = {x = 200, y = 0, width = 20, height = 20}},
    {name = "empty", index = 1, selectable = true, hit_test_region = {x = 0, y = 0, width = 20, height = 20}},
}})lua";

class ActivityStackTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        QL50::SetLogPath(Game("log").c_str());
        m_script.DoLuaString(kItems);
        std::unique_ptr<QL50::TLuaTable> items = m_script.GetGlobalTable("items");
        ASSERT_TRUE(items);
        m_items.LoadItems(*items, "", -1, false);
    }

    void TearDown() override
    {
        QL50::SetLogPath(nullptr);
        test::VisualItemsTest::TearDown();
    }

    VisualItemSet* Set(const char* name) { return m_items.GetSet(name, false); }

    void Push(const char* name, uint32_t type, uint32_t flags = 0)
    {
        ActivityRecord record;
        record.activityType = type;
        record.hitFlags = flags;
        m_stack.PushActivity(record, Set(name));
    }

    std::string Move(int x, int y)
    {
        // OnMouseMove may not turn false into true; starting from false checks that on each move.
        bool handled = false;
        m_stack.OnMouseMove(handled, TPoint(x, y));
        EXPECT_FALSE(handled);
        return m_events.Take();
    }

    std::string Press(int x, int y)
    {
        // Passing the manager turns on the cover check. The result is dropped, since a press that
        // hits nothing shows as an empty string.
        m_stack.Dispatch(TPoint(x, y), ActivityStack::kClick, m_stack.PressEvent, &m_items);
        return m_events.Take();
    }

    QL50::TScript m_script;
    VisualItemManager m_items;
    ActivityStack m_stack;
    // Must stay below m_stack: members are built in order of declaration, and the recorder
    // subscribes to the events of a finished stack.
    Recorder m_events{m_stack};
};

TEST_F(ActivityStackTest, PushesAddBitsAndPopsUndoThemOneByOne)
{
    Push("left", ActivityStack::kHover);
    // The second push merges into the first: 1 | 2 gives type 3, 0 | 4 gives flags 4, and the
    // count goes to 2.
    Push("left", ActivityStack::kClick, 4);
    ASSERT_NE(m_stack.FindRecord(Set("left")), nullptr);
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->activityType, 3u);
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->hitFlags, 4u);
    EXPECT_EQ(Move(5, 5), "move:left enter:left");
    EXPECT_EQ(Press(5, 5), "press:left");

    EXPECT_TRUE(m_stack.PopActivity(Set("left")));
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->activityType, 3u) << "bits stay until the last pop";
    EXPECT_EQ(Press(5, 5), "press:left");
    EXPECT_TRUE(m_stack.PopActivity(Set("left")));
    EXPECT_EQ(m_stack.FindRecord(Set("left")), nullptr);
    EXPECT_TRUE(m_stack.GetHovered().empty()) << "a forgotten set leaves no pointer behind";
    // The empty text also shows that the last pop fired no leave event, as nothing has taken the
    // log since.
    EXPECT_EQ(Press(5, 5), "");
    EXPECT_EQ(Move(6, 6), "") << "and fires nothing more";

    EXPECT_FALSE(m_stack.PopActivity(Set("left")));
    EXPECT_FALSE(m_stack.PopActivity(nullptr));
    ActivityRecord record;
    m_stack.PushActivity(record, nullptr);
    EXPECT_EQ(Move(5, 5), "");
}

TEST_F(ActivityStackTest, PressesReachCoveredSetsOnlyWithTheirFlag)
{
    struct Case
    {
        uint32_t underFlags;
        const char* presses;
        const char* releases;
    };
    // Both sets lie under (105, 5). Without the flag, the manager's top set "over" blocks "under";
    // with it both fire, and "under" comes first because it was pushed first, not because of how
    // the two overlap.
    const Case cases[] = {
        {0, "press:over", "release:over"},
        {ActivityStack::kHitWhenCovered, "press:under press:over", "release:under release:over"},
    };
    for (const Case& c : cases) {
        // A fresh stack for each case, because flags pushed to a shared one would add up and carry
        // into the next.
        ActivityStack stack;
        Recorder events(stack);
        ActivityRecord under;
        under.activityType = ActivityStack::kClick;
        under.hitFlags = c.underFlags;
        stack.PushActivity(under, Set("under"));
        ActivityRecord over;
        over.activityType = ActivityStack::kClick | ActivityStack::kHover;
        stack.PushActivity(over, Set("over"));
        EXPECT_TRUE(stack.Dispatch(TPoint(105, 5), ActivityStack::kClick, stack.PressEvent, &m_items));
        EXPECT_EQ(events.Take(), c.presses) << "in the order they were pushed";
        EXPECT_TRUE(stack.Dispatch(TPoint(105, 5), ActivityStack::kClick, stack.ReleaseEvent, &m_items));
        EXPECT_EQ(events.Take(), c.releases);
        EXPECT_FALSE(stack.Dispatch(TPoint(300, 300), ActivityStack::kClick, stack.PressEvent, &m_items));
    }
}

TEST_F(ActivityStackTest, HoverLeavesBeforeItEnters)
{
    Push("left", ActivityStack::kHover);
    Push("right", ActivityStack::kHover);
    Push("under", ActivityStack::kClick);
    Push("inert", ActivityStack::kHover);
    // Its region holds (5, 5) too, but without a current item it cannot be hit, so it is absent
    // from the first step.
    Push("empty", ActivityStack::kHover);
    struct Step
    {
        int x, y;
        const char* events;
    };
    // Each step starts from the hover of the one before. At (45, 5) the mouse goes from "left" to
    // "right": the move is dispatched first, the leave fires during the walk over the sets, and
    // the enter waits until that walk is done.
    const Step steps[] = {
        {5, 5, "move:left enter:left"},
        {6, 6, "move:left"},
        {45, 5, "move:right leave:left enter:right"},
        {105, 5, "leave:right"}, // a click set is not hovered
        {205, 5, ""},            // an item that is not selectable is not hit
        {46, 5, "move:right enter:right"},
        {47, 5, "move:right"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(Move(step.x, step.y), step.events) << step.x << ", " << step.y;

    // The mouse stays at (47, 5), yet the next move enters again, since the hover list is now
    // empty.
    m_stack.ClearHover();
    EXPECT_EQ(m_events.Take(), "leave:right") << "a move handled above";
    EXPECT_EQ(Move(47, 5), "move:right enter:right") << "and entered again";
    m_stack.ForgetHover();
    EXPECT_EQ(m_events.Take(), "") << "an inactive surface is not left";
    EXPECT_EQ(Move(47, 5), "move:right enter:right");

    // A second push adds flag 4 to a record that started with 0, and the point that hit nothing in
    // the steps above now hits.
    Push("inert", ActivityStack::kHover, 4);
    EXPECT_EQ(Move(205, 5), "move:inert leave:right enter:inert") << "hit flags reach the item's hit test";
}

TEST_F(ActivityStackTest, ContentListsSetsByNameAndWarnsOfUnknownOnes)
{
    m_script.DoLuaString("stack = {{item = 'left', activityType = 3.7, hitTest = 4},"
                         " {item = 'nowhere', activityType = 1}, {item = 'right', activityType = 1}}");
    std::unique_ptr<QL50::TLuaTable> table = m_script.GetGlobalTable("stack");
    ASSERT_TRUE(table);
    // 3.7 is cut to 3, hover plus click. The unknown name is skipped without ending the load, so
    // "right" after it still gets in.
    m_stack.Load(table.get(), m_items);
    // Must change nothing: the pushCount checked below stays 1.
    m_stack.Load(nullptr, m_items);
    ASSERT_NE(m_stack.FindRecord(Set("left")), nullptr);
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->activityType, 3u);
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->hitFlags, 4u);
    EXPECT_EQ(m_stack.FindRecord(Set("left"))->pushCount, 1u);
    EXPECT_NE(m_stack.FindRecord(Set("right")), nullptr);

    std::ifstream in(Game("log/logfile.txt"));
    // Counts the lines rather than stopping at the first, so a doubled warning fails too.
    int warnings = 0;
    for (std::string line; std::getline(in, line);)
        warnings +=
            line.find("WARNING (#SURFACE): Can not load 'nowhere' into activity stack") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace zandor_interactive
