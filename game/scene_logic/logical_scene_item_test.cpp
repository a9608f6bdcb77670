/*
 * Drives clickable items, loaded from Lua definitions, through the behaviour that scene items have
 * in common: state changes, locking, clicks, item sounds and mouse-over answers. A test loads an
 * item, binds its records to a surface and calls Start where it needs them, then changes state or
 * clicks. The outcome is read from the records' input flags, the picture sets, the sequence's
 * state log and Lua globals written by callbacks. Where the order of effects counts, a watcher on
 * the sequence's events samples the item in the middle of a change.
 */
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_scene_item.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;

class LogicalSceneItemTest : public test::SceneLogicTest
{
protected:
    // What the item-state event saw: the log, the records' flags.
    struct Watcher
    {
        // Runs while SetState is still at work, so the fields show what was done before the event
        // and what was not. The record is used without a null check, so a watched item may only
        // enter states that have one.
        void OnChanged(LogicalItem* item)
        {
            // The on-set-state callback of 2001 appends to the same Lua string, so the order of
            // event and callback can be read as one value.
            luaL_dostring(L, "order = (order or '') .. 'event;'");
            seenLogSize = test->sequence->GetStateLog().size();
            seenState = item->GetState();
            const LogicalItemComponent* record = item->FindState(item->GetState());
            seenMouseOver = record->IsMouseOverRegistered();
            seenClick = record->IsClickRegistered();
        }
        void OnClickable(str name) { clicked.push_back(name.c_str()); }

        LogicalSceneItemTest* test = nullptr;
        lua_State* L = nullptr;
        size_t seenLogSize = 0;
        uint32_t seenState = 0;
        bool seenMouseOver = false;
        bool seenClick = false;
        std::vector<std::string> clicked;
    };

    void Watch()
    {
        watcher.test = this;
        watcher.L = L();
        Subscribe(new ParametricHandler<Watcher, LogicalItem*>(&watcher, &Watcher::OnChanged),
                  sequence->itemStateChanged);
        Subscribe(new ParametricHandler<Watcher, str>(&watcher, &Watcher::OnClickable),
                  sequence->clickableClicked);
    }

    // A lamp: 2000 off, 2001 on, both under the "use" cursor.
    LogicalClickableItem& Lamp(const std::string& extra = "")
    {
        // The extra text lands inside the states table after the entry for 2005, so it has to be
        // further state entries. The gap between 2001 and 2005 shows that advancing goes by
        // recorded states, not by adding one.
        return Load<LogicalClickableItem>(R"lua({item = "lamp", states = {
            {state = 2000, want_mouse_over = "use", callback = "clicks = (clicks or 0) + 1",
             sets = {{asset = "lamp_off", screen = "room"}}},
            {state = 2001, want_mouse_over = "use", on_set_state_callback = "order = (order or '') .. 'callback;'",
             sets = {{asset = "lamp_on", screen = "room"}}},
            {state = 2005},)lua" + extra + "}}");
    }

    Watcher watcher;
};

TEST_F(LogicalSceneItemTest, AStateChangeRunsTheCommonThenTheSceneThenTheKindPart)
{
    Watch();
    LogicalClickableItem& lamp = Lamp();
    lamp.BindSurface("room", true, Room());
    Start();
    ASSERT_EQ(lamp.GetState(), 2000u);
    ASSERT_TRUE(lamp.FindState(2000)->IsClickRegistered());

    ASSERT_TRUE(lamp.SetState(2001, true));
    EXPECT_EQ(LuaString("order"), "event;callback;");
    EXPECT_EQ(watcher.seenLogSize, 1u) << "the change was logged first";
    EXPECT_EQ(watcher.seenState, 2001u);
    EXPECT_TRUE(watcher.seenMouseOver) << "the scene part moved the mouse-over before the event";
    EXPECT_FALSE(watcher.seenClick) << "the kind part moves the click flag after it";
    EXPECT_TRUE(lamp.FindState(2001)->IsClickRegistered());
    EXPECT_FALSE(lamp.FindState(2000)->IsClickRegistered());
    EXPECT_FALSE(lamp.FindState(2000)->IsMouseOverRegistered());
    EXPECT_EQ(lamp.GetSavedState(), 2001u);
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());
    EXPECT_TRUE(Set("lamp_on")->IsFading()) << "smooth changes fade";
    EXPECT_TRUE(Set("lamp_off")->IsFading());

    // 3 is the found state. The definition has no entry for it, so the record read below is the
    // one added on load.
    ASSERT_TRUE(lamp.SetState(3, false));
    EXPECT_FALSE(lamp.FindState(2001)->IsClickRegistered()) << "found switches the previous flags off";
    EXPECT_FALSE(lamp.FindState(2001)->IsMouseOverRegistered());
    EXPECT_FALSE(lamp.FindState(3)->IsClickRegistered());
    EXPECT_EQ(lamp.GetSavedState(), 3u);
    EXPECT_EQ(LuaString("order"), "event;callback;") << "no event without notify";

    ASSERT_TRUE(lamp.SetState(2000, false));
    EXPECT_FALSE(lamp.FindState(2000)->IsClickRegistered()) << "unnotified changes leave the flags";
    // One line each for 2001, 3 and 2000; the start in 2000 is not logged.
    EXPECT_EQ(sequence->GetStateLog().size(), 3u);
}

TEST_F(LogicalSceneItemTest, StateZeroUnbindsAndIsNotLogged)
{
    LogicalClickableItem& lamp = Lamp();
    lamp.BindSurface("room", true, Room());
    Start();
    lamp.SetState(2001, false);
    // State 0 reports false, clears the previous state as well, drops the records' picture
    // pointers and leaves the log at the single line for 2001.
    EXPECT_FALSE(lamp.SetState(0, true));
    EXPECT_EQ(lamp.GetState(), 0u);
    EXPECT_EQ(lamp.GetPreviousState(), 0u);
    EXPECT_EQ(lamp.FindState(2001)->GetSetRefs()[0].set, nullptr);
    EXPECT_EQ(sequence->GetStateLog().size(), 1u);

    // The lowest record is 3, added on load, and not 2000, the lowest in the definition.
    lamp.AdvanceState();
    EXPECT_EQ(lamp.GetState(), 3u) << "from 0 to the lowest recorded state";
    lamp.SetState(2001, true);
    lamp.SetState(2001, true);
    EXPECT_EQ(lamp.GetPreviousState(), 2001u) << "the same state again is still a change";
    lamp.AdvanceState();
    EXPECT_EQ(lamp.GetState(), 2005u);
    lamp.AdvanceState();
    EXPECT_EQ(lamp.GetState(), 2005u) << "nothing above the highest state";
}

TEST_F(LogicalSceneItemTest, AnItemWaitsLockedForItsPendingChild)
{
    // The gate names its child before the key is loaded, so loading the gate cannot make the link
    // by itself; it is checked after Start.
    auto& gate = Load<LogicalClickableItem>(R"lua({item = "gate", items = {"key"}, states = {
        {state = 6, sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 2000, sets = {{asset = "lamp_on", screen = "room"}}}}})lua");
    auto& key = Load<LogicalClickableItem>("{item = 'key', states = {{state = 2000}}}");
    gate.BindSurface("room", true, Room());
    // Switched off by hand first, so the check below shows that locking does not turn it back on.
    Set("lamp_off")->SetSelectable(false);
    Start();

    EXPECT_EQ(gate.GetState(), 6u);
    EXPECT_TRUE(key.IsStarted()) << "an item starts its children first";
    EXPECT_TRUE(gate.HasChild(&key));
    EXPECT_FALSE(key.HasChild(&gate));
    EXPECT_TRUE(Set("lamp_off")->IsEnabled()) << "a locked item is shown";
    EXPECT_FALSE(Set("lamp_off")->IsSelectable()) << "but not selectable";
    EXPECT_FALSE(gate.FindState(2000)->IsClickRegistered());
    EXPECT_TRUE(gate.IsLockedOutsideChapter());
    EXPECT_FALSE(gate.CheckUpdate());

    // The notify flag makes the gate check itself again. In state 3 the key no longer holds it
    // back, so the gate goes from 6 to 2000 without a call of its own.
    key.SetState(3, true);
    EXPECT_EQ(gate.GetState(), 2000u) << "the child's notified change unlocks it";
    EXPECT_TRUE(Set("lamp_on")->IsSelectable());
    EXPECT_TRUE(gate.FindState(2000)->IsClickRegistered());
}

TEST_F(LogicalSceneItemTest, AClickRunsItsCallbackWritingOneLogLine)
{
    Watch();
    LogicalClickableItem& lamp = Lamp();
    lamp.BindSurface("room", true, Room());
    Start();

    EXPECT_FALSE(lamp.Click(Set("lamp_on"), false)) << "not a set of the current state";
    EXPECT_FALSE(lamp.Click(nullptr, false));
    EXPECT_TRUE(lamp.Click(Set("lamp_off"), false));
    EXPECT_EQ(LuaString("clicks"), "1");
    // The full line is counted once and the bare prefix once, so a second line with other text
    // would be noticed too.
    EXPECT_EQ(LogCount("WARNING (#LO): Callback[lamp, 2000]: clicks = (clicks or 0) + 1"), 1);
    EXPECT_EQ(LogCount("Callback["), 1);
    EXPECT_EQ(watcher.clicked, (std::vector<std::string>{"lamp"}));
    EXPECT_EQ(Playbacks("lamp.ogg").size(), 1u);

    EXPECT_TRUE(lamp.Click(Set("lamp_off"), true));
    EXPECT_EQ(watcher.clicked.size(), 1u) << "the hint's clicks are not the player's";
    EXPECT_EQ(Playbacks("lamp.ogg").size(), 2u);

    lamp.SetState(2001, false);
    EXPECT_TRUE(lamp.Click(Set("lamp_on"), false));
    EXPECT_EQ(Playbacks("lamp.ogg").size(), 2u) << "the item sound is the ready state's";
    // The three lines are the two clicks in 2000 and the entry into 2001; the click in 2001 adds
    // none.
    EXPECT_EQ(LogCount("Callback["), 3) << "only the on-set-state callback of 2001 ran";
}

TEST_F(LogicalSceneItemTest, ItemSoundsFallBackToTheDefaultOnlyWhenAsked)
{
    auto& item = Load<LogicalClickableItem>("{item = 'box', states = {{state = 2000}}}");
    item.PlayItemSound("box", "_Travelling", false);
    item.PlayItemSound("crate", "_Travelling", false);
    EXPECT_EQ(Playbacks("default.ogg").size(), 0u);
    item.PlayItemSound("crate", "_Travelling", true);
    item.PlayItemSound("crate", "_Misplaced", true);
    EXPECT_EQ(Playbacks("box.ogg").size(), 1u);
    // Two calls asked for the fallback, yet together they leave one playback of default.ogg.
    EXPECT_EQ(Playbacks("default.ogg").size(), 1u);
    EXPECT_FALSE(Playbacks("box.ogg")[0]->looped);

    // box.ogg has just been heard and the fallback is allowed, so only this flag can silence the
    // call.
    block->initialising = true;
    item.PlayItemSound("box", "_Travelling", true);
    EXPECT_EQ(Playbacks("box.ogg").size(), 1u) << "nothing is heard while the block sets itself up";
}

TEST_F(LogicalSceneItemTest, AStateWithoutARecordActsEmptyAfterOneWarning)
{
    LogicalClickableItem& lamp = Lamp();
    lamp.BindSurface("room", true, Room());
    Start();
    // Watch is not called in this test, because its handler reads the record of the state entered
    // and 2400 has none.
    EXPECT_TRUE(lamp.SetState(2400, true));
    EXPECT_EQ(LogCount("WARNING (#LO): Item lamp has no record for state 2400"), 1);
    EXPECT_FALSE(lamp.Click(Set("lamp_off"), false));
    EXPECT_FALSE(lamp.MouseEnter(Set("lamp_off")));
    // The state being left has no record here, and the move to 2001 has to work without one.
    EXPECT_TRUE(lamp.SetState(2001, true));
    EXPECT_EQ(lamp.GetState(), 2001u);
    EXPECT_EQ(LogCount("has no record"), 1);
}

TEST_F(LogicalSceneItemTest, WithoutSmoothChangesRecordsSwitchAtOnce)
{
    // With smooth changes lamp_off is still fading after SetState; here it has to be off by the
    // time the call returns.
    auto& lamp = Load<LogicalClickableItem>(R"lua({item = "lamp", smooth_changes = false, states = {
        {state = 2000, sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 2001, sets = {{asset = "lamp_on", screen = "room"}}}}})lua");
    lamp.BindSurface("room", true, Room());
    Start();
    lamp.SetState(2001, true);
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());
    EXPECT_FALSE(Set("lamp_off")->IsEnabled());
    EXPECT_FALSE(Set("lamp_on")->IsFading());
}

TEST_F(LogicalSceneItemTest, TheMouseOverRecordDecidesWhatEnteringAnswers)
{
    // The three records show the same picture, so only the cursor entries differ: with none,
    // entering answers true; with want_mouse_over or primary_mouse_over it answers false.
    auto& item = Load<LogicalClickableItem>(R"lua({item = "lamp", states = {
        {state = 2000, sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 2001, want_mouse_over = "use", sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 2002, primary_mouse_over = "hand", sets = {{asset = "lamp_off", screen = "room"}}}}})lua");
    item.BindSurface("room", true, Room());
    Start();
    struct Case
    {
        uint32_t state;
        bool answer;
    };
    for (const Case& c : {Case{2000, true}, Case{2001, false}, Case{2002, false}}) {
        item.SetState(int(c.state), false);
        EXPECT_EQ(item.MouseEnter(Set("lamp_off")), c.answer) << c.state;
        EXPECT_FALSE(item.MouseEnter(Set("lamp_on"))) << c.state;
        EXPECT_TRUE(item.MouseLeave(Set("lamp_off"))) << c.state;
        EXPECT_FALSE(item.MouseLeave(Set("shelf"))) << c.state;
    }
}

} // namespace
} // namespace zandor_interactive
