// Gates: locked while what they wait for is pending, refusing (hub and side
// paths, unfinished inventory, a blocking item) or transferring, and wired
// to their targets by the block's connections.
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_hud_item.h"

#include "game/scene_logic/hidden_object_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zandor_interactive {
namespace {

using QL50::str;

// Builds a block with one gate and its target from Lua tables. A test first makes its items with
// Gate and Make, then calls Wire, and only then clicks or completes something: the connections are
// read as names and lead to items only once Wire has run.
class GateTest : public test::HiddenObjectTest
{
protected:
    // The gate "gate" on the room's "shelf", leading to an area of the name
    // and state, with the extra keys and children.
    LogicalAccessControllerItem& Gate(const std::string& target, int targetState,
                                      const std::string& extra = "", const std::string& children = "")
    {
        // The target is made before the gate, and the hint test relies on that when it takes the
        // block's front item as the zoom-in.
        Make("{item = '" + target + "', states = {{state = " + std::to_string(targetState) + "}}}");
        auto& gate = Make<LogicalAccessControllerItem>(
            "{item = 'gate', items = {" + children + "}, " + extra +
            " states = {{state = 3000, sets = {{asset = 'shelf', screen = 'room'}}}}}");
        // Reads the connection by name; WireConnections turns it into the gate's target later.
        block->ReadSceneConnections(*Table("{{from = 'gate', to = '" + target + "'}}"));
        gate.BindSurface("room", true, Room());
        return gate;
    }
    void Wire()
    {
        // Items are started and indexed before the connections are wired, as wiring has to find
        // both ends by name.
        Start();
        block->IndexItems();
        block->WireConnections();
    }
    bool ClickGate(LogicalItem& gate) { return gate.Click(Set("shelf"), false); }
    // The room is on screen: guides may show.
    void ShowRoom()
    {
        sequence->SetSceneWindow(&window);
        sequence->SetSceneReady(true);
    }

    test::GuideRecordingWindow window;
};

TEST_F(GateTest, AGateOpensWhenItsItemsAreDoneAndPrecachesItsTarget)
{
    // The lever sits on another set than the gate's shelf, so a click on the gate cannot find it.
    Make(Object("lever", "lamp_on"));
    auto& gate = Gate("box_zoomin", 3501, "", "'lever'");
    Wire();
    // The content gives the gate state 3000, but starting it with the lever still pending locks
    // it.
    EXPECT_EQ(gate.GetState(), kStateLocked);
    EXPECT_FALSE(gate.IsInteresting());
    EXPECT_FALSE(ClickGate(gate));
    EXPECT_TRUE(sequence->GetPrecacheSurfaces().empty());

    // Completing the lever is enough: the gate follows without an update call from the test, and
    // its target joins the surfaces to precache.
    block->FindItem("lever")->Complete(false);
    EXPECT_EQ(gate.GetState(), kStateAccessController);
    EXPECT_TRUE(gate.IsInteresting());
    EXPECT_TRUE(gate.FindState(kStateAccessController)->IsClickRegistered());
    EXPECT_EQ(sequence->GetPrecacheSurfaces(), (std::vector<str>{"box_zoomin"}));

    // An unlocked gate can be clicked but does not count as completed until it moves on to its
    // open state.
    EXPECT_FALSE(gate.IsCompleted(0));
    gate.Complete(true);
    EXPECT_EQ(gate.GetState(), kStateAccessOpen) << "a gate completes in 3001";
    EXPECT_TRUE(gate.IsCompleted(0));
    EXPECT_FALSE(gate.IsInteresting());
    EXPECT_EQ(GetGateTarget(&gate), block->FindItem("box_zoomin"));
}

TEST_F(GateTest, AGateLockedAgainByAResetDrawsNoSparklesAndOpensWithThem)
{
    Make(Object("lever", "lamp_on"));
    auto& gate = Gate("box_zoomin", 3501, "interesting = true,", "'lever'");
    Wire();
    EXPECT_FALSE(gate.IsInteresting()) << "locked from the start, though its content calls it interesting";
    block->FindItem("lever")->Complete(false);
    ASSERT_TRUE(gate.IsInteresting());

    // A reset of the game: every item back to its kind's state and started.
    block->ResetStates();
    // The reset makes the lever pending again, and starting the items afterwards is what locks the
    // gate a second time.
    block->StartItems();
    EXPECT_EQ(gate.GetState(), kStateLocked);
    EXPECT_FALSE(gate.IsInteresting()) << "an interesting item sparkles whatever its state";

    block->FindItem("lever")->Complete(false);
    EXPECT_TRUE(gate.IsInteresting());
}

TEST_F(GateTest, HubsAndSidePathsRefuseUntilTheWholeChapterIsOpen)
{
    for (const char* target : {"act_hub", "sp_cellar"}) {
        SCOPED_TRACE(target);
        // Both rounds make items of the same names, so each gets a block of its own.
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        // The targets have the same state 3500 as the ho_cellar area that other tests pass into
        // freely, so the refusal here depends on the target's name.
        auto& gate = Gate(target, 3500, "lua_callback_on_fail = 'fails = (fails or 0) + 1',");
        Make("{item = 'Whole_chapter_toggle', states = {{state = 4001}}}");
        Wire();
        // Sounds played are counted over the whole test, so each round compares with the count at
        // its start.
        const size_t blocked = Played("blocked.ogg");
        Lua("fails = 0");
        // A refused click still returns true. The blocked sound and the fail callback are what
        // tell it from a transfer.
        EXPECT_TRUE(ClickGate(gate));
        EXPECT_EQ(Played("blocked.ogg"), blocked + 1);
        EXPECT_EQ(LuaString("fails"), "1");
        // Moving the toggle from 4001 to 5000 opens the chapter, and the same gate then lets the
        // click through.
        block->FindItem("Whole_chapter_toggle")->SetState(5000, true);
        EXPECT_TRUE(ClickGate(gate));
        EXPECT_EQ(Played("blocked.ogg"), blocked + 1) << "let through";
        EXPECT_EQ(LuaString("fails"), "1");
    }
}

TEST_F(GateTest, UnfinishedInventoryShowsTheFirstClickGuideOnce)
{
    Make("{item = 'inv_key', states = {{state = 1002}}}");
    auto& gate = Gate("ag_study_box_zoomin", 3501, "firstclick_tooltip = true,", "'inv_key'");
    Wire();
    // Without a window and a ready scene no guide could be recorded.
    ShowRoom();
    ASSERT_EQ(gate.GetState(), kStateAccessController) << "inventory items are never pending";
    EXPECT_TRUE(ClickGate(gate));
    EXPECT_TRUE(ClickGate(gate));
    // The guide name is built on "gate_inventory": the first refused click adds "_firstclick", the
    // second does not. Both clicks play the blocked sound.
    EXPECT_EQ(window.guides, (std::vector<std::string>{"gate_inventory_firstclick", "gate_inventory"}));
    EXPECT_EQ(Played("blocked.ogg"), 2u);
}

TEST_F(GateTest, BlockedByChainsThroughTheCompletionOfTheNamedItem)
{
    auto& gate = Gate("ho_cellar", 3500, "blocked_by = 'gate_b',");
    auto& other = Make<LogicalAccessControllerItem>("{item = 'gate_b', states = {{state = 3000}}}");
    // The blocker named here does not exist; the block still has to start and wire with such an
    // item in it.
    Make("{item = 'ho_gate_b_only', blocked_by = 'nothing_of_that_name', states = {{state = 3500}}}");
    Wire();
    EXPECT_TRUE(ClickGate(gate));
    // No dialogue maker is installed, so the null maker's warning stands as proof that a page was
    // requested.
    EXPECT_EQ(LogCount("The textual dialogue content is missing"), 1) << "the page asked for";
    EXPECT_EQ(Played("blocked.ogg"), 1u);
    // Once gate_b is completed the click passes: the blocked count stays at 1 and the gate sound
    // plays for the first time.
    other.Complete(true);
    EXPECT_TRUE(ClickGate(gate));
    EXPECT_EQ(Played("blocked.ogg"), 1u);
    EXPECT_EQ(Played("gate.ogg"), 1u) << "the transfer's sound";
}

TEST_F(GateTest, TransfersRunTheCallbackFinishTheInventoryAndAnswerByTheTargetsState)
{
    const struct
    {
        int targetState;
        bool result;
    } cases[] = {{3500, true}, {3501, true}, {3509, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetState);
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        // The owner is recorded before the key arrives, because an item without one logs a warning
        // and goes to the current character.
        sequence->SetItemCharacter("inv_key", Character::Edith);
        auto& key = Make<LogicalInvenoryItem>("{item = 'inv_key', states = {{state = 1002}}}");
        // The content never names a state above 3508. For the last case the target is made with
        // 3508 and moved to 3509 after wiring.
        auto& gate = Gate("target", std::min(c.targetState, 3508),
                          "click_param = 'from_gate', lua_callback_on_transfer = 'moves = (moves or 0) + 1',",
                          "'inv_key'");
        Wire();
        block->FindItem("target")->SetState(c.targetState, false);
        // The key has no fragments, so one update is enough to bring it into the inventory.
        key.CheckUpdate();
        ASSERT_EQ(key.GetState(), kStateInventoryCarried);
        Lua("moves = 0");
        // The target's state decides only the returned value. With 3509 the click answers false,
        // yet the callback runs and the key is used up all the same.
        EXPECT_EQ(ClickGate(gate), c.result);
        EXPECT_EQ(LuaString("moves"), "1");
        EXPECT_EQ(key.GetState(), kStateHudDone) << "the gate took the key";
        EXPECT_EQ(block->clickParameter, str("from_gate")) << "no surface of the target yet";
    }
}

TEST_F(GateTest, TheClickParameterIsTheLastTextGivenBySetterOrGate)
{
    EXPECT_EQ(block->clickParameter, str()) << "empty at first";
    block->SetClickParam("visit1");
    EXPECT_EQ(block->clickParameter, str("visit1"));
    auto& gate = Gate("ho_cellar", 3500, "click_param = 'from_gate',");
    Wire();
    EXPECT_TRUE(ClickGate(gate));
    EXPECT_EQ(block->clickParameter, str("from_gate")) << "the cellar has no surface yet";
    // An empty text is stored like another one and so clears what the gate left.
    block->SetClickParam("");
    EXPECT_EQ(block->clickParameter, str());
}

TEST_F(GateTest, WithoutTransferByClickAGateOnlySounds)
{
    auto& gate =
        Gate("ho_cellar", 3500, "transfer_by_click = false, lua_callback_on_transfer = 'moved = true',");
    Wire();
    // The click is still taken and heard, but the callback does not run, so moved stays nil.
    EXPECT_TRUE(ClickGate(gate));
    EXPECT_EQ(Played("gate.ogg"), 1u);
    EXPECT_EQ(LuaString("moved"), "nil");
}

TEST_F(GateTest, WiringSetsTargetsAndBackwardGatesAndALaterTargetWins)
{
    Make("{item = 'hall', states = {{state = 3500}}}");
    Make("{item = 'box', states = {{state = 3501}}}");
    auto& there = Make<LogicalAccessControllerItem>("{item = 'there', states = {{state = 3000}}}");
    auto& back = Make<LogicalAccessControllerItem>("{item = 'back', states = {{state = 3000}}}");
    // The gate "there" is connected twice, first to the box and then to the hall.
    block->ReadSceneConnections(*Table("{{from = 'there', to = 'box'}, {from = 'there', to = 'hall'}, {from "
                                       "= 'back', to = 'hall', backward = true}}"));
    Wire();
    EXPECT_EQ(there.GetTarget(), block->FindItem("hall"));
    EXPECT_TRUE(there.IsForward());
    EXPECT_EQ(back.GetTarget(), block->FindItem("hall"));
    EXPECT_FALSE(back.IsForward());
    const auto* box = static_cast<LogicalAreaItem*>(block->FindItem("box"));
    const auto* hall = static_cast<LogicalAreaItem*>(block->FindItem("hall"));
    // The later connection replaces the gate's target but does not take the gate off the box's
    // entrances, so both areas list it.
    EXPECT_EQ(box->GetEntrances(), (std::vector<LogicalItem*>{&there}));
    EXPECT_EQ(hall->GetEntrances(), (std::vector<LogicalItem*>{&there, &back}));
}

TEST_F(GateTest, AnOpenGateMakesItsTargetReachableFromItsArea)
{
    auto& gate = Gate("box_zoomin", 3501);
    // The gate has to be a child of the area to count among its exits.
    Make("{item = 'ho_room', items = {'gate'}, states = {{state = 3500}}}");
    Wire();
    auto* room = static_cast<LogicalAreaItem*>(block->FindItem("ho_room"));
    EXPECT_EQ(room->GetExits(), (std::vector<LogicalItem*>{&gate}));
    EXPECT_TRUE(room->HasOpenExitTo(*static_cast<LogicalAreaItem*>(block->FindItem("box_zoomin"))));
    std::vector<str> names;
    block->CollectReachableScreens("ho_room", names);
    // The list starts with the screen the search began from; the zoom-in follows through the open
    // gate.
    EXPECT_EQ(names, (std::vector<str>{"ho_room", "box_zoomin"}));
    gate.SetState(kStateLocked, true);
    names.clear();
    block->CollectReachableScreens("ho_room", names);
    EXPECT_EQ(names, (std::vector<str>{"ho_room"}));
}

TEST_F(GateTest, AHintForAnItemWhosePieceLiesBeyondAnOpenGatePointsAtThatGate)
{
    auto& gate = Gate("box_zoomin", 3501);
    Make(Object("key_b", "lamp_on"));
    // The chain the hint follows: the lock needs inv_key, inv_key is made of key_b, and key_b lies
    // in the zoom-in behind the gate.
    Make("{item = 'inv_key', items = {'key_b'}, states = {{state = 1002}}}");
    Make("{item = 'lock', items = {'inv_key'}, states = {{state = 5}}}");
    Make("{item = 'ho_room', items = {'gate', 'lock'}, states = {{state = 3500}}}");
    auto* zoomin = block->GetItems().front().get();
    ASSERT_EQ(zoomin->GetName(), str("box_zoomin"));
    Wire();
    // The piece lies in the zoom-in.
    zoomin->AddChild(block->FindItem("key_b"));
    block->FindItem("key_b")->AddParent(zoomin);
    // The search for an exit starts from the scene entered here.
    block->EnterScene("ho_room");
    EXPECT_EQ(block->FindHintExit(), nullptr) << "no hint item";
    sequence->hintItem = block->FindItem("lock");
    EXPECT_EQ(block->FindHintExit(), &gate);
    EXPECT_TRUE(block->IsHintReachableThroughExit());
    gate.SetState(kStateLocked, true);
    EXPECT_EQ(block->FindHintExit(), nullptr) << "a closed gate leads nowhere";
}

} // namespace
} // namespace zandor_interactive
