// Areas: their kind state, and when they run the scene script's callbacks
// for half empty, empty and every object found, per version of the scene.
#include "game/scene_logic/sequence_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

// A hidden object of a non-list area: still to find in state 1.
class ObjectItem : public LogicalItem
{
public:
    // The name must match the one in the area's items list, since the tests look the object up by
    // it.
    ObjectItem(PuzzleLogicalBlock* owner, const char* name) : LogicalItem(owner) { m_name = name; }
    // Every state but kStateMisplaced counts as done, so placing an object and moving it to any
    // other state are the same to the area's count.
    bool IsCompleted(int) const override { return m_state != kStateMisplaced; }
    void Complete(bool) override {}
    void RestoreSavedState() override {}
    bool WantsCheckUpdate() const override { return false; }
    bool CheckUpdate() override { return false; }
    void ResetToKindState() override { m_state = kStateMisplaced; }
    void Lock(bool) override {}
    // Parents are told on every call, even with notify false or when the base reports no change,
    // so an area recounts after each SetState.
    bool SetState(int state, bool notify) override
    {
        // The base runs first so that the parents, told on the next line, already see the new
        // state when they count.
        const bool changed = LogicalItem::SetState(state, notify);
        NotifyParents();
        return changed;
    }
};

// Builds a one-block scene from Lua text and lets the tests find objects one at a time. The
// scene's callbacks do nothing but raise Lua globals, so a test learns which callback ran, and how
// often, by reading those globals back.
class AreaTest : public test::SequenceTest
{
protected:
    // The block of the script, started, with `objects` hidden objects in
    // the area "ag_room" and the game window's top surface answering the
    // kinds.
    void StartRoom(int objects, std::set<int> topKinds, const std::string& roomName = "ag_room")
    {
        // Each callback raises its own global, and "or 0" lets the first run start from a global
        // that does not exist yet.
        const std::string callbacks = "lua_callback_on_half_empty = 'half = (half or 0) + 1', "
                                      "lua_callback_on_empty = 'empty = (empty or 0) + 1', "
                                      "lua_callback_on_empty_v1 = 'v1 = (v1 or 0) + 1', "
                                      "lua_callback_on_empty_v2 = 'v2 = (v2 or 0) + 1', "
                                      "lua_callback_on_all_ho_v1 = 'all1 = (all1 or 0) + 1'";
        std::string children;
        // Two objects give "'object0', 'object1', "; Lua allows the trailing comma, and no objects
        // leave an empty items list.
        for (int i = 0; i < objects; ++i)
            children += "'object" + std::to_string(i) + "', ";
        // The item named after the room with "_v2" is the version switch: in 4001 the area runs
        // its v1 callbacks, in 5000 its v2 callbacks.
        Load("return {{LogicalItems = {{item = '" + roomName + "', items = {" + children + "}, " + callbacks +
             ", states = {{state = 3500}}}, {item = '" + roomName +
             "_v2', states = {{state = 4001}, {state = 5000}}}, {item = 'ui_menu', states = {{state = "
             "3500}}}}}}");
        block = sequence->GetCurrentBlock();
        // The objects go into the block before Start, so the names in the area's items list have
        // items behind them by then.
        for (int i = 0; i < objects; ++i)
            block->AddItem(std::make_unique<ObjectItem>(block, ("object" + std::to_string(i)).c_str()));
        Show("top", 1, std::move(topKinds));
        sequence->Start();
        // The lookup follows Start and is repeated for every scene, as the pointer belongs to the
        // block just built.
        room = block->FindArea(roomName.c_str());
    }

    // Reads a Lua global by way of __counter, so that a callback that never ran, whose global is
    // nil, reads as 0 and not as an error.
    double Counter(const char* name)
    {
        EXPECT_TRUE(Lua(std::string("__counter = ") + name + " or 0"));
        lua_getglobal(L(), "__counter");
        const double value = lua_tonumber(L(), -1);
        // The pop leaves the Lua stack as it was found, however often a test asks.
        lua_pop(L(), 1);
        return value;
    }

    // No CheckUpdate is needed after this: the object's SetState tells its parents, and that makes
    // the area count and run its callbacks.
    void Find(int i)
    {
        block->FindItem(("object" + std::to_string(i)).c_str())->SetState(kStatePlaced, true);
    }

    // Not owned: it points into the current block and is stale once the sequence is reset, until
    // StartRoom sets it again.
    LogicalAreaItem* room = nullptr;
};

TEST_F(AreaTest, TheKindStateIsTheLargestRecordedAreaState)
{
    // In "hall" 3601 is larger than 3600 yet is not chosen, so 3600 is the last state that counts
    // as an area state. In "box_zoomin" 3501 wins over 7, which lies below the range.
    Load(R"(return {{LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'hall', states = {{state = 3500}, {state = 3504}, {state = 3600}, {state = 3601}}},
        {item = 'box_zoomin', states = {{state = 3501}, {state = 7}}},
    }}})");
    sequence->Start();
    EXPECT_EQ(Item("hall")->GetState(), 3600u);
    EXPECT_EQ(Item("hall")->GetInitialState(), 3600u);
    EXPECT_EQ(Item("box_zoomin")->GetState(), 3501u);

    // An area made by hand has no state records at all, so the reset finds nothing to choose from
    // and leaves the 0 it began with.
    LogicalAreaItem& bare = static_cast<LogicalAreaItem&>(*sequence->GetCurrentBlock()->AddItem(
        std::make_unique<LogicalAreaItem>(sequence->GetCurrentBlock())));
    bare.ResetToKindState();
    EXPECT_EQ(bare.GetState(), 0u) << "no area record: the state stays";
}

TEST_F(AreaTest, HalfEmptyRunsAtExactlySixLeft)
{
    // Eight objects go to seven, six and then five. The callback runs at six and not at four, so
    // the threshold is a fixed count and not half of what the area started with.
    StartRoom(8, {25});
    Find(0);
    EXPECT_EQ(Counter("half"), 0);
    Find(1);
    EXPECT_EQ(Counter("half"), 1) << "six left";
    // Nothing was found in between; the count is simply taken again, and the callback has no
    // memory of having run at six.
    room->CheckUpdate();
    EXPECT_EQ(Counter("half"), 2) << "still six: again";
    Find(2);
    EXPECT_EQ(Counter("half"), 2);
}

TEST_F(AreaTest, VersionCallbacksRunOnceUntilTheAreaStartsAgain)
{
    // With a single object the first find empties the area, so every later CheckUpdate sees it
    // empty as well.
    StartRoom(1, {25});
    Find(0);
    EXPECT_EQ(Counter("empty"), 1);
    EXPECT_EQ(Counter("v1"), 1) << "the switch is in 4001: version 1";
    EXPECT_EQ(Counter("all1"), 1);
    room->CheckUpdate();
    EXPECT_EQ(Counter("empty"), 2) << "the plain callback runs every time";
    EXPECT_EQ(Counter("v1"), 1);
    EXPECT_EQ(Counter("all1"), 1);

    // AfterLoad re-arms the callbacks that run once. The switch is not among the room's items, so
    // CheckUpdate is called by hand to make the area look again.
    room->AfterLoad();
    Item("ag_room_v2")->SetState(5000, true);
    room->CheckUpdate();
    EXPECT_EQ(Counter("v1"), 1);
    EXPECT_EQ(Counter("v2"), 1) << "re-armed, now version 2";
    // The version has not changed this time, which shows that AfterLoad alone is enough for v2 to
    // run again.
    room->AfterLoad();
    room->CheckUpdate();
    EXPECT_EQ(Counter("v2"), 2);
}

TEST_F(AreaTest, CallbacksRunOnlyUnderAHiddenObjectSceneAndNeverForZoomins)
{
    // The second row differs from the first only in the top surface's kind, the third only in the
    // "_zoomin" suffix, so each stops the callback by itself.
    const struct
    {
        std::set<int> topKinds;
        const char* name;
        bool runs;
    } cases[] = {
        {{25}, "ag_room", true},
        {{2}, "ag_room", false},
        {{25}, "ag_room_zoomin", false},
    };
    for (const auto& c : cases) {
        // The window and the counter start afresh in each row; otherwise the 1 left by the first
        // row would fail the two that expect 0.
        window.reset();
        ASSERT_TRUE(Lua("empty = 0"));
        StartRoom(1, c.topKinds, c.name);
        Find(0);
        EXPECT_EQ(Counter("empty"), c.runs ? 1 : 0) << c.name;
        // Being empty depends on the objects alone; the surface and the name decide only whether
        // the callback runs.
        EXPECT_TRUE(room->IsEmpty()) << "empty either way";
        // From here until the next StartRoom the room pointer must not be used.
        sequence.reset();
    }
}

TEST_F(AreaTest, ARoomWithNothingToFindIsEmptyAtOnce)
{
    // The "ag_" name does not make it a hidden object area: with no objects IsHoArea is false.
    StartRoom(0, {25});
    EXPECT_TRUE(room->IsEmpty());
    EXPECT_EQ(room->CountRemaining(), 0u);
    EXPECT_FALSE(room->IsHoArea());
}

TEST_F(AreaTest, EndingItemsMustBeCompletedAndMustExist)
{
    Load(R"(return {{LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'hall', ending_items = {'deed'}, states = {{state = 3500}}},
        {item = 'deed', states = {{state = 4001}, {state = 5000}}},
    }}})");
    sequence->Start();
    LogicalAreaItem* hall = sequence->GetCurrentBlock()->FindArea("hall");
    // "hall" has no items to find, so only the ending item, still in 4001, keeps it from being
    // empty.
    EXPECT_FALSE(hall->IsEmpty());
    Item("deed")->SetState(5000, true);
    EXPECT_TRUE(hall->IsEmpty());

    sequence.reset();
    // The same scene without the item "deed".
    Load(R"(return {{LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'hall', ending_items = {'deed'}, states = {{state = 3500}}},
    }}})");
    // Load stands outside the lambda because it accepts the script; the missing ending item is
    // noticed only at Start.
    EXPECT_EQ(test::FatalMessageOf([&] { sequence->Start(); }),
              "Error with item deed definition for area hall");
}

// The object that opens the way on tells the area before the gate that waits
// for it: the area must not count itself empty in between, or the visit would
// end there. A gate that waits for nothing and was shut by a script holds
// nothing back.
TEST_F(AreaTest, TheFindThatOpensAGateOnwardDoesNotEmptyTheArea)
{
    // "book" is an item of both the room and the door, so finding it reaches two parents. "hatch"
    // leads to the same hall but lists no items, so it has nothing to wait for.
    Load(R"(return {{LogicalItems = {
        {item = 'ui_menu', states = {{state = 3500}}},
        {item = 'ag_room', items = {'book', 'door', 'hatch'}, lua_callback_on_empty = 'empty = (empty or 0) + 1',
         states = {{state = 3500}}},
        {item = 'book', states = {{state = 1}, {state = 3}}},
        {item = 'door', items = {'book'}, states = {{state = 3000}, {state = 3001}, {state = 6}}},
        {item = 'hatch', states = {{state = 3000}, {state = 3001}, {state = 6}}},
        {item = 'hall', states = {{state = 3500}}},
    }, SceneConnections = {{from = 'door', to = 'hall'}, {from = 'hatch', to = 'hall'}}}})");
    block = sequence->GetCurrentBlock();
    Show("top", 1, {25});
    sequence->Start();
    room = block->FindArea("ag_room");
    // The hatch has to be locked by hand, while the door is locked from the start because its book
    // is not found yet.
    Item("hatch")->SetState(kStateLocked, true);
    ASSERT_EQ(Item("door")->GetState(), kStateLocked);

    // One call finds the last object and unlocks the door. The room is asked while the door is
    // still locked, and the count of 0 below shows that it did not take itself for empty at that
    // moment.
    Item("book")->SetState(kStateFound, true);
    EXPECT_EQ(Item("door")->GetState(), kStateAccessController);
    EXPECT_EQ(Counter("empty"), 0) << "the door opened by the find leads on";
    EXPECT_FALSE(room->IsEmpty());

    // Once the door is open nothing waits any more and the callback runs for the first time,
    // although the hatch is still locked.
    Item("door")->SetState(kStateAccessOpen, true);
    EXPECT_TRUE(room->IsEmpty()) << "the hatch, shut by a script, waits for nothing";
    EXPECT_EQ(Counter("empty"), 1);
}

} // namespace
} // namespace zandor_interactive
