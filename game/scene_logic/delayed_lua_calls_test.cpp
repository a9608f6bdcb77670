/*
 * Checks how delayed Lua calls are accepted, named, routed to a surface, run and carried over a
 * save. The queued code appends to the Lua global marks, so a test queues calls, steps the fake
 * clock with Run and then reads Marks, or looks a motion up by name on a surface's motion manager.
 * A new session is played by destroying and recreating the GameMotionManager over the same user
 * folder. SetUp has to create that manager before a test queues anything.
 */
#include "game/scene_logic/delayed_lua_calls.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include "game/animation/game_motion_manager.h"
#include "game/animation/motion_manager.h"
#include "game/surfaces/surface_container.h"

#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zandor_interactive {
namespace {

using namespace QL50;

class DelayedLuaCallsTest : public test::SceneLogicTest
{
protected:
    void SetUp() override
    {
        test::SceneLogicTest::SetUp();
        m_userDir = m_logDir + "/user";
        std::filesystem::create_directories(m_userDir);
        // The roots point into the test's own folder before the manager is created, because
        // creating it reads the saved store.
        SetFileRoots(m_userDir.c_str(), "", "");
        CreateGameMotionManager();
        ASSERT_TRUE(ContentLua("marks = '' function Mark(x) marks = marks .. tostring(x) end"));
        place.currentScene = "room";
        place.container = &container;
    }

    void TearDown() override
    {
        // A surface that goes with a call pending leaves it with the manager, so the surfaces are
        // released while the manager still exists; zoomin is a reference the fixture itself holds.
        container.Clear();
        zoomin.reset();
        DestroyGameMotionManager();
        test::SceneLogicTest::TearDown();
    }

    // A loaded visual-item surface of the name in the slot, active. Its
    // motions persist, as a scene's do.
    std::shared_ptr<VisualItemSurface> Open(const char* name, int32_t slot)
    {
        auto opened = std::make_shared<VisualItemSurface>("dev/test/");
        opened->GetMotionManager()->SetPersistent(true);
        opened->SetName(name);
        opened->SetContainerType(slot);
        opened->SetRect(TRect(0, 0, 200, 100));
        opened->Load();
        container.AddSurface(opened);
        container.ActivateSurfaceByType(slot);
        return opened;
    }

    // Frames of 16 ms, each updating the surfaces' motions.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            test::FakeNow() += 16;
            for (const SurfacePair& pair : container.GetActiveSurfaces())
                pair.surface->Update();
        }
    }

    std::string Marks() { return LuaString("marks"); }

    // The session's end and the next start: store 8 is saved and read.
    void Restart()
    {
        DestroyGameMotionManager();
        CreateGameMotionManager();
    }

    std::string m_userDir;
    SurfaceContainer container;
    DelayedCallPlace place;
    std::shared_ptr<VisualItemSurface> zoomin;
};

TEST_F(DelayedLuaCallsTest, QueuedTextMustBeOneCall)
{
    struct Case
    {
        const char* code;
        bool queued;
    };
    // Accepted forms may have spaces, number arguments and a closing semicolon. Refused are two
    // calls in a row, with or without a semicolon between them, a quote that ends its string
    // early, a call through a table and an assignment.
    const Case cases[] = {
        {"SetLOState('jb_upgradesdone',EnumLIS.CustomEndState);", true},
        {"ShowTooltipAt( 612.000000, 386.000000, 'JbBurried')", true},
        {"Notify('lamp');", true},
        {"HandleAnimation('clock','play')", true},
        {"Mark(1) Mark(2)", false},
        {"Mark('a'); Mark('b')", false},
        {"Mark('o'neil')", false},
        {"os.exit()", false},
        {"x = 1", false},
    };
    auto room = Open("room", ContainerSlot::kMain);
    for (const Case& c : cases) {
        EXPECT_EQ(QueueDelayedLuaCall(place, c.code, 100, ""), c.queued) << c.code;
        if (!c.queued) {
            EXPECT_TRUE(Logged(std::string("Lua code \"") + c.code + "\" is refused")) << c.code;
        }
    }
}

TEST_F(DelayedLuaCallsTest, TheGamesOwnTextsKeepTheirForm)
{
    EXPECT_EQ(FormatSetStateCall("lamp", 2000), "SetLOState('lamp',2000)");
    EXPECT_EQ(FormatNotifyCall("lamp"), "Notify('lamp');");
    EXPECT_EQ(FormatShowGuideCall("intro"), "ShowGuide('intro')");
    EXPECT_EQ(FormatHandleAnimationCall("clock", "play"), "HandleAnimation('clock','play')");
    EXPECT_EQ(FormatParametricCall("OpenBox", "gem"), "OpenBox('gem')");
    EXPECT_EQ(FormatShowHudEntryCall("key"), "ShowHudEntry('key')");
    // A quote inside an argument ends the string early: such a call is
    // refused rather than run as whatever follows.
    auto room = Open("room", ContainerSlot::kMain);
    // The formatter does not escape its argument: o'neil gives Mark('o'neil'), the same text the
    // table above expects to be refused.
    EXPECT_FALSE(QueueDelayedLuaCall(place, FormatParametricCall("Mark", "o'neil"), 100, ""));
}

TEST_F(DelayedLuaCallsTest, RunsAfterItsDelayUnderConsecutiveNames)
{
    auto room = Open("room", ContainerSlot::kMain);
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('a')", 100, ""));
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('a')", 100, ""));
    // The counter starts at 0, so the two calls are named 1 and 2 although their code is the same.
    // The motions are found under that name with a letter, D or L, after it.
    EXPECT_NE(room->GetMotionManager()->FindMotion("1D"), nullptr);
    EXPECT_NE(room->GetMotionManager()->FindMotion("2L"), nullptr);
    // Five frames make 80 ms, short of the delay of 100; three more make 128 ms, by which time
    // both calls have run.
    Run(5);
    EXPECT_EQ(Marks(), "");
    Run(3);
    EXPECT_EQ(Marks(), "aa");
}

TEST_F(DelayedLuaCallsTest, DroppedCasesQueueNothingAndTakeNoName)
{
    auto room = Open("room", ContainerSlot::kMain);
    // This surface holds no visual items. It takes the HUD slot so that the room stays in the main
    // one.
    auto plain = std::make_shared<test::TestSurface>("plain", &log);
    plain->SetContainerType(ContainerSlot::kHud);
    container.AddSurface(plain);

    EXPECT_FALSE(QueueDelayedLuaCall(place, "Mark('a')", 0, ""));
    EXPECT_FALSE(QueueDelayedLuaCall(place, "", 100, ""));
    EXPECT_FALSE(QueueDelayedLuaCall(place, "Mark('a')", 100, "plain"));
    place.initialising = true;
    EXPECT_FALSE(QueueDelayedLuaCall(place, "Mark('a')", 100, ""));
    place.initialising = false;
    // Twenty frames are 320 ms, well past the delay of 100, so a call queued by mistake would have
    // left its mark.
    Run(20);
    EXPECT_EQ(Marks(), "");
    // The counter is saved with the player, so a dropped call must be turned away before it takes
    // a number.
    EXPECT_EQ(GetGameMotionManager()->GetNameCounter(), 0u);
    EXPECT_TRUE(QueueDelayedLuaCall(place, "Mark('a')", 100, "", 4, "given"));
    EXPECT_NE(room->GetMotionManager()->FindMotion("givenD"), nullptr);
    EXPECT_EQ(GetGameMotionManager()->GetNameCounter(), 0u) << "a named call takes no number";
}

TEST_F(DelayedLuaCallsTest, TheTargetIsTheNamedSurfaceElseTheZoominOnTopElseTheScene)
{
    auto room = Open("room", ContainerSlot::kMain);
    place.currentZoomin = "box";
    // The zoom-in is known but not on top yet: the scene gets the call.
    EXPECT_EQ(GetDelayedCallSurface(place), "room");
    zoomin = Open("box", ContainerSlot::kZoomin);
    EXPECT_EQ(GetDelayedCallSurface(place), "box");
    // Both surfaces draw on one counter: the zoom-in's call is 1 and the room's is 2.
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('z')", 100, ""));
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('r')", 100, "room"));
    EXPECT_NE(zoomin->GetMotionManager()->FindMotion("1L"), nullptr);
    EXPECT_NE(room->GetMotionManager()->FindMotion("2L"), nullptr);
    // The box is still active in its slot, but without a current zoom-in name the scene is the
    // target again.
    place.currentZoomin = "";
    EXPECT_EQ(GetDelayedCallSurface(place), "room");
}

TEST_F(DelayedLuaCallsTest, ACallForTheCurrentSceneNotLoadedWaitsUnderTheEmptyNameForever)
{
    // With no surface named and the room not loaded, the call is parked under the empty name, not
    // under "room". Opening the room later therefore does not pick it up.
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('a')", 100, ""));
    EXPECT_EQ(GetGameMotionManager()->PeekStates().count(""), 1u);
    auto room = Open("room", ContainerSlot::kMain);
    Run(20);
    EXPECT_EQ(Marks(), "");
}

TEST_F(DelayedLuaCallsTest, ACallOutlivesItsSurfaceAndASaveAndKeepsCounting)
{
    {
        auto room = Open("room", ContainerSlot::kMain);
        ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('late')", 200, ""));
        // Only 48 of the 200 ms have passed when the surface goes, so the call is still pending.
        Run(3);
        container.Clear();
    }
    // Parked with the player's store and read back by the next run.
    ASSERT_TRUE(GetGameMotionManager()->GetStore().SaveIfDirty());
    Restart();
    EXPECT_EQ(GetGameMotionManager()->PeekStates().count("room"), 1u);
    auto room = Open("room", ContainerSlot::kMain);
    Run(20);
    EXPECT_EQ(Marks(), "late");
    // The call before the restart took number 1, so this one must be 2; a counter that began again
    // would reuse a name.
    ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('next')", 100, ""));
    EXPECT_NE(room->GetMotionManager()->FindMotion("2D"), nullptr) << "the counter came back with the save";
}

TEST_F(DelayedLuaCallsTest, ASavedCallOfALibraryFunctionIsRefused)
{
    {
        auto room = Open("room", ContainerSlot::kMain);
        // One call in form, so it is queued; what it names is only judged
        // when the text comes back from the save.
        ASSERT_TRUE(QueueDelayedLuaCall(place, "print('x')", 200, ""));
        ASSERT_TRUE(QueueDelayedLuaCall(place, "Mark('kept')", 200, ""));
        // No frame has run, so both calls are still pending and are parked together.
        container.Clear();
    }
    ASSERT_TRUE(GetGameMotionManager()->GetStore().SaveIfDirty());
    Restart();
    auto room = Open("room", ContainerSlot::kMain);
    Run(20);
    EXPECT_TRUE(Logged("Saved Lua code \"print('x')\" is dropped"));
    // Refusing one saved call must not cost the surface its other calls.
    EXPECT_EQ(Marks(), "kept");
}

} // namespace
} // namespace zandor_interactive
