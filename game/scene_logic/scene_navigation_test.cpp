// The sequence in the game window: what it does with presses, hovers and
// the container's surface events, how it moves between screens, and the
// scene functions that move, register and queue.
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/sequence_scene_logic.h"
#include "game/scene_logic/sequence_test_support.h"

#include "game/animation/delay_motion.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/lua_motion.h"
#include "game/core/clock_manager.h"
#include "game/core/game_state_store.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using namespace QL50;
using SurfacePtr = std::shared_ptr<BasicSurface>;

// A child of an area that takes clicks on the set of its own name and
// writes down what reaches it.
class ProbeItem : public LogicalItem
{
public:
    // The log is borrowed from the fixture, and several probes write into the same one, so a test
    // reads their entries in the order they happened.
    ProbeItem(PuzzleLogicalBlock* owner, const char* name, std::vector<std::string>* log)
        : LogicalItem(owner), m_log(log)
    {
        // The name doubles as the click target: Click compares it with the set's name, so a probe
        // called "lamp" answers presses on a set called "lamp" and no others.
        m_name = name;
    }
    bool IsCompleted(int) const override { return false; }
    void Complete(bool) override {}
    void RestoreSavedState() override {}
    bool WantsCheckUpdate() const override { return false; }
    bool CheckUpdate() override { return false; }
    void ResetToKindState() override { m_state = 1; }
    void Lock(bool) override {}
    bool ReceivesClicks() const override { return true; }
    bool ReceivesMouseOver() const override { return true; }
    // A click is taken only for a set that exists and bears the item's own name. Taken clicks are
    // not written to the log; the tests see them through the sequence's own log line instead.
    bool Click(VisualItemSet* set, bool) override { return set != nullptr && set->GetName() == m_name; }
    // The set is ignored, so a probe notes every enter that is routed to it, whichever set the
    // pointer is over. That is how a test can see which areas the sequence passed an event to.
    bool MouseEnter(VisualItemSet*) override
    {
        m_log->push_back(std::string(m_name.c_str()) + " enter");
        return true;
    }
    // Like MouseEnter this notes the call without looking at the set, so a missing "leave" entry
    // means that the event was not passed to this item.
    bool MouseLeave(VisualItemSet*) override
    {
        m_log->push_back(std::string(m_name.c_str()) + " leave");
        return true;
    }

private:
    std::vector<std::string>* m_log;
};

// A HUD whose bar reports clicks and whose effects the test sees cleared.
class ProbeHud : public test::SlotSurface, public SceneHud
{
public:
    explicit ProbeHud(std::vector<std::string>* log) : SlotSurface("hud", ContainerSlot::kHud, log) {}
    void ClearEffects() override { ++cleared; }
    // Hands out the HUD's own event, so whoever subscribes to it must unsubscribe before going
    // away. The HUD can outlive the sequence, and a handler left behind would point at a dead
    // object.
    Event* GetInventoryEntryClicked() override { return &entryClicked; }

    Event entryClicked;
    int cleared = 0;
};

// Scene "hall" (lamp), zoom-in "box" (gem) in state 3501, menu and journal.
constexpr const char* kScript = R"(return {{LogicalItems = {
    {item = 'ui_menu', states = {{state = 3500}}},
    {item = 'ui_journal', states = {{state = 3500}}},
    {item = 'hall', items = {'lamp'}, states = {{state = 3500}}},
    {item = 'ag_room', states = {{state = 3500}}},
    {item = 'box_zoomin', items = {'gem'}, states = {{state = 3501}}},
}}})";

class SceneNavigationTest : public test::SequenceTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first and is torn down last, so the managers created here live
        // inside its lifetime.
        test::SequenceTest::SetUp();
        CreateGameMotionManager();
        CreateGameStateStore();
        // The feedback sounds of the scene's input and moves.
        DestroyExtendedSoundManager();
        // The script has to be in place before the sound manager is created again below. The tests
        // look playbacks up by a piece of the file name, not by the action: the action
        // empty_click2 plays sounds/empty_click.ogg and is found as "empty_click".
        AddFile("scripts/common_sounds.lua", R"(return {
  music_lists = { { name = "theme", music_periode = 0, music = { "music/theme.ogg" } } },
  action_sounds = {
    empty_click2 = { "sounds/empty_click.ogg" }, dialog_in = { "sounds/dialog_in.ogg" },
    hud_item_take = { "sounds/take.ogg" }, hud_item_place = { "sounds/place.ogg" },
  },
})");
        CreateExtendedSoundManager();
    }

    void TearDown() override
    {
        // The sequence goes before the state store and the motion manager because it works with
        // both; destroying them first would leave it without them during its own teardown. A test
        // that has already reset the sequence loses nothing here, as resetting an empty pointer
        // does nothing.
        sequence.reset();
        DestroyGameStateStore();
        DestroyGameMotionManager();
        test::SequenceTest::TearDown();
    }

    // The sequence started in "hall", the HUD in its slot unless not asked.
    void StartHall(bool withHud = true)
    {
        Load(kScript);
        block = sequence->GetCurrentBlock();
        // The script lists "lamp" and "gem" as children of their areas but gives them no entries
        // of their own, so the probes fill those places. They are added before Start so that the
        // sequence starts with them.
        block->AddItem(std::make_unique<ProbeItem>(block, "lamp", &log));
        block->AddItem(std::make_unique<ProbeItem>(block, "gem", &log));
        if (withHud) {
            hud = std::make_shared<ProbeHud>(&log);
            window->container.AddSurface(hud);
        }
        hall = Show("hall", 1, {2});
        sequence->Start();
        // The store's load starts the player at the menu; the tests play in
        // the hall.
        sequence->SetCurrentScene("hall");
        // No real switch runs in the test, so the container's completion event is fired by hand.
        // It is this event that makes the scene ready for presses.
        FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, hall);
    }

    // A set of the name, owned by the test.
    VisualItemSet* Set(const char* name)
    {
        sets.push_back(std::make_unique<VisualItemSet>(name));
        return sets.back().get();
    }

    // The press is reported for the hall surface, whatever the set is called, and no release
    // follows. The mouse therefore counts as held until a test fires MouseUpEvent.
    void Press(const char* set)
    {
        FireParametric2<SurfacePtr, VisualItemSet*>(window->container.ItemHook0Event, hall, Set(set));
    }

    // Stays null when StartHall is called without a HUD and in tests that do not call StartHall at
    // all.
    std::shared_ptr<ProbeHud> hud;
    std::shared_ptr<test::KindSurface> hall;
    std::vector<std::unique_ptr<VisualItemSet>> sets;
};

TEST_F(SceneNavigationTest, PressesWaitForTheScreenThenRouteOrSoundEmpty)
{
    StartHall();
    // Undoes the readiness that StartHall left behind, to get back to the moment before a switch
    // has completed. A press must then have no effect: no sound and no held mouse.
    sequence->SetSceneReady(false);
    Press("nothing");
    EXPECT_TRUE(Playbacks("empty_click").empty()) << "ignored until the screen is switched in";
    EXPECT_FALSE(sequence->GetScriptHelper()->mouseHeld);

    FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, hall);
    ASSERT_TRUE(sequence->IsSceneReady());
    ASSERT_EQ(block->GetOpenScene(), block->FindArea("hall"));
    // Moves the fake time on, so that the press does not fall on the same moment as the start of
    // the scene.
    test::FakeNow() += 500;
    Press("lamp");
    EXPECT_TRUE(Logged("Clicked on lamp\n"));
    EXPECT_FALSE(Logged("Clicked on lamp\n\n")) << "one line, no empty one after it";
    EXPECT_TRUE(sequence->GetScriptHelper()->mouseHeld);
    EXPECT_EQ(sequence->GetScriptHelper()->mouseHoldStart, GetCurrentGameClock()->GetTime())
        << "the hold is timed from the press";
    // No probe is called "nothing", so the press finds no taker and gives the empty click. The
    // count of one covers the whole test, which also shows that neither the early press nor the
    // one on the lamp made that sound.
    Press("nothing");
    EXPECT_EQ(Playbacks("empty_click").size(), 1u);
    FireSimple(window->container.MouseUpEvent);
    EXPECT_FALSE(sequence->GetScriptHelper()->mouseHeld);
}

TEST_F(SceneNavigationTest, UnderAZoominEnteringReachesBothAreasAndLeavingNeither)
{
    StartHall();
    FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, hall);
    auto box = Show("box_zoomin", 3, {1, 3});
    // Completing the switch of a zoom-in surface makes it the current zoom-in; the hall stays open
    // beneath it.
    FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, box);
    EXPECT_EQ(sequence->GetCurrentZoomin(), "box_zoomin");
    // Empties the log of what showing the surfaces wrote, so that the next comparison sees the
    // hover events alone.
    Take();
    // ItemHook2Event reports entering a set and ItemHook4Event leaving it. Both are fired for
    // "gem", yet the lamp in the hall below notes the enter too, while the leave is noted by
    // neither probe as long as the zoom-in is open.
    FireParametric2<SurfacePtr, VisualItemSet*>(window->container.ItemHook2Event, box, Set("gem"));
    FireParametric2<SurfacePtr, VisualItemSet*>(window->container.ItemHook4Event, box, Set("gem"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"lamp enter", "gem enter"}));

    // The zoom-in goes back behind the scene: the scene is entered again.
    LogicalItem* entered = nullptr;
    struct Listener
    {
        // Points at the test's local variable, so the area passed with the event can be read after
        // the listener has run.
        LogicalItem** entered;
        void OnEntered(LogicalItem* area) { *entered = area; }
    } listener{&entered};
    Subscribe(new ParametricHandler<Listener, LogicalItem*>(&listener, &Listener::OnEntered),
              sequence->sceneEntered);
    FireParametric<SurfacePtr>(window->container.SurfaceDeactivatedEvent, box);
    EXPECT_EQ(sequence->GetCurrentZoomin(), "");
    EXPECT_EQ(block->GetOpenZoomin(), nullptr);
    EXPECT_EQ(entered, block->FindArea("hall"));
    // With the zoom-in gone, the same leave event that was dropped before reaches the hall's lamp
    // again. The gem belongs to the closed area and stays silent.
    FireParametric2<SurfacePtr, VisualItemSet*>(window->container.ItemHook4Event, hall, Set("lamp"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"lamp leave"}));
    // A handler built anew from the same object and method stands for the one subscribed above.
    // The listener is a local of this test while the sequence lives until TearDown, so it must not
    // stay subscribed.
    Unsubscribe(new ParametricHandler<Listener, LogicalItem*>(&listener, &Listener::OnEntered),
                sequence->sceneEntered);
}

TEST_F(SceneNavigationTest, SwitchingScreensKeepsTheHistoryAndPrecachesWhatIsReachable)
{
    StartHall();
    // Set beforehand so that the check after the switch means something: moving to another screen
    // has to clear the flag, just as it has to clear the HUD's effects.
    GetGameStateStore()->MisplacedBlocking->Get() = true;
    sequence->previousScreen = "ag_room";
    // The history moves along by one place: with the player in "hall" and "ag_room" as the
    // previous screen, the switch makes "hall" the previous one and "ag_room" the one before it.
    sequence->SwitchToScreen("ui_journal", true, "");
    EXPECT_EQ(hud->cleared, 1);
    EXPECT_FALSE(GetGameStateStore()->MisplacedBlocking->Peek());
    EXPECT_TRUE(sequence->IsSceneReady());
    EXPECT_EQ(sequence->GetCurrentScene(), "ui_journal");
    EXPECT_EQ(sequence->previousScreen, "hall");
    EXPECT_EQ(sequence->screenBeforePrevious, "ag_room");
    ASSERT_EQ(window->container.GetPendingSwitches().size(), 1u);

    // Back from the journal: to the scene, then past the journal to the one
    // before it.
    sequence->GoBack();
    EXPECT_EQ(sequence->GetCurrentScene(), "hall");
    EXPECT_EQ(sequence->previousScreen, "ui_journal");
    // A plain shift of the history would put "hall" here. Going back keeps "ag_room" instead, so
    // the second GoBack can pass over the journal and does not bounce between the journal and the
    // hall.
    EXPECT_EQ(sequence->screenBeforePrevious, "ag_room");
    sequence->GoBack();
    EXPECT_EQ(sequence->GetCurrentScene(), "ag_room");

    // A screen the script does not define is a fatal error that names it, not a switch that is
    // quietly dropped.
    EXPECT_EQ(test::FatalMessageOf([&] { sequence->SwitchToScreen("cellar", true, ""); }),
              "Trying to enter nonexisting screen cellar");
}

TEST_F(SceneNavigationTest, GoingBackFollowsTheHistoryTable)
{
    struct Case
    {
        const char* previous;
        bool complete;
        const char* lands; // the current scene afterwards
    };
    // An empty previous screen and one the script does not know both end at the menu, where a
    // direct SwitchToScreen to an unknown name is fatal. For "ag_room" and "ui_menu" the completed
    // flag makes no difference.
    const Case cases[] = {
        {"ui_menu", false, "ui_menu"}, {"ui_menu", true, "ui_menu"}, {"", false, "ui_menu"},
        {"ag_room", false, "ag_room"}, {"ag_room", true, "ag_room"}, {"cellar", true, "ui_menu"},
    };
    StartHall();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.previous) + (c.complete ? " complete" : ""));
        // GoBack changes both the current scene and the history, and the cases share one sequence,
        // so each case sets all its inputs afresh.
        sequence->SetCurrentScene("hall");
        sequence->previousScreen = c.previous;
        GetGameStateStore()->GameCompleted->Get() = c.complete;
        sequence->GoBack();
        EXPECT_EQ(sequence->GetCurrentScene(), c.lands);
    }
}

TEST_F(SceneNavigationTest, ThroughAGateTheScreenOpensFromItsGateBackToWhereThePlayerCame)
{
    // The study's open gates: one to the menu without a picture, then one to
    // the room from the shelf; the closed one to the journal never answers.
    Load(R"(return {{LogicalItems = {
    {item = 'ui_menu', states = {{state = 3500}}},
    {item = 'ui_journal', states = {{state = 3500}}},
    {item = 'ag_room', states = {{state = 3500}}},
    {item = 'ho_study', items = {'to_journal', 'to_menu', 'to_room'}, states = {{state = 3500}}},
    {item = 'to_journal', states = {{state = 3000, sets = {{asset = 'lamp_on', screen = 'ho_study'}}}}},
    {item = 'to_menu', states = {{state = 3000}}},
    {item = 'to_room', states = {{state = 3000, sets = {{asset = 'shelf', screen = 'ho_study'}}}}},
  },
  SceneConnections = {{from = 'to_journal', to = 'ui_journal'}, {from = 'to_menu', to = 'ui_menu'},
                      {from = 'to_room', to = 'ag_room'}},
}})");
    block = sequence->GetCurrentBlock();
    window->container.AddSurface(std::make_shared<ProbeHud>(&log));
    Show("ui_menu", 1, {});
    // The gates are looked up by name before the sequence starts, so the items are indexed first.
    block->IndexItems();
    // Only the two gates whose states name a picture are bound to the study's surface. The gate to
    // the menu has none, which later makes the screen open from the cursor.
    for (const char* gate : {"to_journal", "to_room"})
        block->FindItem(gate)->BindSurface("ho_study", true, Room());
    sequence->Start();
    // In state 6 the gate no longer counts as open. It is the first in the study's list, so it
    // also shows that a search without a destination passes over closed gates and goes on to
    // "to_menu".
    block->FindItem("to_journal")->SetState(6, false);
    const auto gateBack = [&](const char* scene, const char* to) -> LogicalItem* {
        return sequence->FindAccessController(scene, to);
    };
    EXPECT_EQ(gateBack("ho_study", "ag_room"), block->FindItem("to_room"));
    EXPECT_EQ(gateBack("ho_study", ""), block->FindItem("to_menu")) << "the first open gate";
    EXPECT_EQ(gateBack("ho_study", "ui_journal"), nullptr) << "that gate is closed";
    EXPECT_EQ(gateBack("ag_room", "ho_study"), nullptr) << "the room has no gates";

    // The point a screen opens from is the centre of the gate's picture, taken here from the
    // surface itself so that the test does not depend on the layout's numbers.
    const TVec2 shelf = Room()->GetItemManager()->GetSet("shelf", false)->GetCenter();
    const TPoint cursor = GetCursorPoint();
    // If the cursor happened to be on the shelf, both origins would be equal and the cases below
    // could not tell them apart.
    ASSERT_FALSE(int(shelf.x) == cursor.x && int(shelf.y) == cursor.y) << shelf.x << "," << shelf.y;
    // Coming from "ag_room" finds the gate with the shelf and opens there, unless the cursor is
    // asked for. Coming from "ui_menu" finds a gate without a picture, and an empty name finds
    // that same gate as the first open one, so both fall back to the cursor.
    const struct
    {
        bool fromCursor;
        const char* comingFrom;
        bool fromShelf;
    } cases[] = {
        {false, "ag_room", true}, {true, "ag_room", false}, {false, "ui_menu", false}, {false, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comingFrom) + (c.fromCursor ? " from the cursor" : ""));
        sequence->SetCurrentScene(c.comingFrom);
        sequence->SwitchToScreen("ho_study", c.fromCursor, c.comingFrom);
        // No switch is completed between the cases, yet there is one pending each time: a new
        // switch to the study takes the place of the one still waiting.
        ASSERT_EQ(window->container.GetPendingSwitches().size(), 1u);
        const PendingSwitch& pending = window->container.GetPendingSwitches().begin()->second;
        EXPECT_EQ(std::string(pending.name.c_str()), "ho_study");
        // The centre is cut to whole pixels toward zero, so a centre at x 40.5 is expected as 40.
        const TPoint expected = c.fromShelf ? TPoint(int(shelf.x), int(shelf.y)) : cursor;
        EXPECT_EQ(pending.x, expected.x);
        EXPECT_EQ(pending.y, expected.y);
    }
}

TEST_F(SceneNavigationTest, EnteringAnAreaWaitsForItsSurfaceAndSoundsTheDoor)
{
    StartHall();
    FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, hall);
    window->container.AddSurface(
        std::make_shared<test::SlotSurface>("ui_empty_zoomin", ContainerSlot::kZoomin, &log));
    // Entering a zoom-in only asks for the switch. The scene is not ready until the container
    // reports it completed, and the current scene stays "hall", since a zoom-in does not replace
    // it.
    sequence->EnterArea(block->FindItem("box_zoomin"));
    EXPECT_FALSE(sequence->IsSceneReady());
    EXPECT_EQ(Playbacks("dialog_in").size(), 1u);
    EXPECT_EQ(sequence->GetCurrentScene(), "hall");
    ASSERT_EQ(window->container.GetPendingSwitches().size(), 1u);
    EXPECT_EQ(window->container.GetPendingSwitches().begin()->second.name, "box_zoomin");

    // The script's ways in: a zoom-in area opens over the scene, an unknown
    // one is a content error.
    ScriptHelper& helper = *sequence->GetScriptHelper();
    EXPECT_EQ(test::FatalMessageOf([&] { helper.EnterZoomin("cellar"); }),
              "Trying to enter nonexistent Scene LO cellar");
    EXPECT_EQ(test::FatalMessageOf([&] { helper.EnterArea("cellar"); }),
              "Trying to enter nonexistent Scene LO cellar");
    // The switch to "box_zoomin" has not been completed, and still the scene changes at once: a
    // scene area is not held back by a waiting zoom-in.
    helper.EnterArea("ag_room");
    EXPECT_EQ(sequence->GetCurrentScene(), "ag_room") << "a scene area is switched to";
    // The screen just switched to must be among the surfaces to precache.
    EXPECT_NE(std::find(sequence->GetPrecacheSurfaces().begin(), sequence->GetPrecacheSurfaces().end(),
                        QL50::str("ag_room")),
              sequence->GetPrecacheSurfaces().end());
}

// The game core (journal, flow, the cube menu) enters areas the way the
// scripts do.
TEST_F(SceneNavigationTest, TheGameCoreEntersAreasAsTheScriptsDo)
{
    // Made before the sequence is started and given no reference to it, so it has to find the
    // running sequence by itself when EnterArea is called.
    SequenceSceneLogic logic;
    StartHall();
    FireParametric<SurfacePtr>(window->container.SwitchCompletedEvent, hall);
    window->container.AddSurface(
        std::make_shared<test::SlotSurface>("ui_empty_zoomin", ContainerSlot::kZoomin, &log));
    logic.EnterArea("box_zoomin");
    EXPECT_FALSE(sequence->IsSceneReady());
    EXPECT_EQ(sequence->GetCurrentScene(), "hall") << "a zoom-in opens over the scene";
    ASSERT_EQ(window->container.GetPendingSwitches().size(), 1u);
    EXPECT_EQ(window->container.GetPendingSwitches().begin()->second.name, "box_zoomin");
    logic.EnterArea("ag_room");
    EXPECT_EQ(sequence->GetCurrentScene(), "ag_room") << "a scene area is switched to";
    EXPECT_EQ(test::FatalMessageOf([&] { logic.EnterArea("cellar"); }),
              "Trying to enter nonexistent Scene LO cellar");
}

TEST_F(SceneNavigationTest, ItemSlotsOutsideTheThreeWarnAndDoNothing)
{
    StartHall();
    ScriptHelper& helper = *sequence->GetScriptHelper();
    helper.SetItemInt("lamp", 2, 7);
    // Writes the float of the same slot that holds the integer 7. The integer must read back
    // unchanged, so the two kinds are stored apart.
    helper.SetItemFloat("lamp", 2, 1.5);
    EXPECT_EQ(helper.GetItemInt("lamp", 2), 7u);
    helper.SetItemInt("lamp", 3, 9);
    // An index above 2147483647 would turn negative if it were read as a signed number and could
    // pass a check of the upper bound alone. It has to be refused like 3, the first index past the
    // end.
    helper.SetItemFloat("lamp", 4000000000u, 2.5);
    EXPECT_EQ(helper.GetItemInt("lamp", 3), 0u);
    // One warning for each of the two refused writes and one for the read of slot 3, which answers
    // 0.
    EXPECT_EQ(LogCount("has no script slot"), 3);
    EXPECT_EQ(helper.GetItemInt("nobody", 0), 0u);
    EXPECT_EQ(LogCount("has no script slot"), 3) << "an unknown item is quiet";
}

TEST_F(SceneNavigationTest, DelayedWrappersQueueTheirTextsForTheScreenOnShow)
{
    StartHall(false);
    // A screen whose surface is not loaded: its calls wait under the name
    // the caller gave.
    sequence->SetCurrentScene("ag_room");
    ScriptHelper& helper = *sequence->GetScriptHelper();
    // The item's name goes into the code, not into the place where the call waits: it is parked
    // under the empty name, as the checks below show.
    helper.DelaySetLOState("lamp", 2000, 100);
    helper.DelayedSurfaceLuaCall("Mark('x')", 100, "hall_motions");
    // A notification is for the screen the player is on, not for a surface
    // named like the item.
    helper.DelayedNotify("lamp");
    // A reference to the live states, not a snapshot, which is why the call queued further down
    // appears in it too.
    const GameMotionManager::States& parked = GetGameMotionManager()->PeekStates();
    EXPECT_EQ(parked.count("lamp"), 0u);
    EXPECT_EQ(parked.count("hall_motions"), 1u);
    ASSERT_EQ(parked.count(""), 1u);
    std::vector<std::string> codes;
    // Each call is queued as a delay and a Lua motion side by side, so the cast picks out the ones
    // that carry code.
    for (const auto& [name, motion] : parked.at("").motions)
        if (auto* lua = dynamic_cast<LuaMotion*>(motion.get()))
            codes.push_back(lua->GetCode().c_str());
    EXPECT_EQ(codes, (std::vector<std::string>{"SetLOState('lamp',2000)", "Notify('lamp');"}));
    helper.DelayedLeaveBackFrom("hall");
    ASSERT_EQ(parked.count("hud"), 1u);
    const auto& hudCalls = parked.at("hud").motions;
    // The leading number counts the queued calls: this is the fourth after the state change, the
    // surface call and the notification. The letter tells the Lua motion, L, from its delay, D.
    ASSERT_EQ(hudCalls.count("4L"), 1u);
    EXPECT_EQ(dynamic_cast<LuaMotion*>(hudCalls.at("4L").get())->GetCode(), "LeaveBackFrom('hall');");
    EXPECT_EQ(dynamic_cast<DelayMotion*>(hudCalls.at("4D").get())->GetDelay(), 5300u);
}

TEST_F(SceneNavigationTest, TheBarHearsTheSequenceOnlyWhileItLives)
{
    StartHall();
    ASSERT_EQ(hud->entryClicked.size(), 1u);
    // An entry click that hangs nothing on the cursor and takes nothing off
    // it is silent, but holds the mouse.
    FireParametric<const std::shared_ptr<InventoryEntry>&>(hud->entryClicked, nullptr);
    EXPECT_TRUE(sequence->GetScriptHelper()->mouseHeld);
    EXPECT_TRUE(Playbacks("take").empty());
    EXPECT_TRUE(Playbacks("place").empty());

    // The HUD stays with the window when the sequence goes.
    sequence.reset();
    EXPECT_TRUE(hud->entryClicked.empty());
    EXPECT_TRUE(window->container.ItemHook0Event.empty());
    EXPECT_TRUE(window->container.SwitchCompletedEvent.empty());
}

TEST_F(SceneNavigationTest, ClosingAZoominHidesItLocksItAndTakesItOffTheTop)
{
    StartHall();
    ScriptHelper& helper = *sequence->GetScriptHelper();
    auto box = Show("box_zoomin", ContainerSlot::kZoomin, {3});
    // The delayed close belongs to the zoom-in, which runs no motions here.
    helper.DelayCloseZoomin(300);
    EXPECT_EQ(GetGameMotionManager()->GetNameCounter(), 0u);
    EXPECT_TRUE(GetGameMotionManager()->PeekStates().empty());
    // Puts the main surface on top of the zoom-in, the situation in which
    // DeactivateZoominWhenOnTop must leave both the box and the stack alone.
    window->container.ActivateSurfaceByType(ContainerSlot::kMain);
    const size_t depth = window->container.GetActivationStack().size();
    helper.DeactivateZoominWhenOnTop();
    EXPECT_EQ(box->GetVisibleStatus(), ElementVisibility::kShown)
        << "only a zoom-in surface on top is taken off";
    EXPECT_EQ(window->container.GetActivationStack().size(), depth);

    // Brings the zoom-in back to the top, so that closing it has to uncover the main surface at
    // the front of the stack.
    window->container.ActivateSurfaceByType(ContainerSlot::kZoomin);

    ASSERT_TRUE(Lua("CloseZoomin()"));
    EXPECT_TRUE(box->IsInputBlocked());
    // Any status other than shown will do, so the check does not depend on whether hiding takes
    // time.
    EXPECT_NE(box->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(window->container.GetActivationStack().front(), ContainerSlot::kMain);
}

TEST_F(SceneNavigationTest, TheScriptsReachTheScreensByTheirFunctions)
{
    StartHall();
    // The current zoom-in is an empty name while none is open, so asking for '' answers true
    // there, whereas InScene('') is false because the player is in a scene. WriteRequest only has
    // to run without a Lua error.
    ASSERT_TRUE(Lua("a = InScene('hall') b = InScene('') c = ZoominActive('') WriteRequest('anything')"));
    EXPECT_EQ(LuaString("a"), "true");
    EXPECT_EQ(LuaString("b"), "false");
    EXPECT_EQ(LuaString("c"), "true") << "no zoom-in is open";
    ASSERT_TRUE(Lua("LeaveBackFrom('')"));
    EXPECT_EQ(sequence->GetCurrentScene(), "hall") << "an empty name leaves nothing";
}

} // namespace
} // namespace zandor_interactive
