/*
 * Drives the scrolling puzzle scene through its public calls, on a test board whose state changes
 * and resets are recorded as lines that Take hands over and clears. A run follows one path: a
 * start request, an update that takes it and starts the door, then frames until the door's end
 * begins the run. Tests stop at some point on that path and check the scene, the door, the records
 * or the timer values in the store. The start request is static and outlives any one scene, so a
 * reset clears it before each test. Settings are read while a scene is being made, so they must be
 * written first.
 */
#include "game/minigames_board/scrolling_puzzle_surface.h"

#include "game/minigames_board/board_test_support.h"
#include "game/minigames_board/minigames_board_installer.h"

#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/scrolling_puzzle_evaluation_content.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"
#include "game/surfaces/surface_container.h"

#include "game/core/fatal_test_support.h"
#include "game/core/game_state_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using Strings = std::vector<std::string>;

// The same size as the background box that SetUp puts into the scene's item file.
const TRect kScreen(0, 0, 1024, 768);

// Each test starts with no start request pending, both board states at their starting values, the
// door registered and no records waiting.
class ScrollingPuzzleTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the board and the files used below belong to it.
        BoardSurfaceTest::SetUp();
        AddFile("scripts/dialogue_contents/visual_item_content.lua",
                test::ContentFile("scripts/dialogue_contents/visual_item_content.lua"));
        // A scene loads all three dialogue contents with its configuration, so their files have to
        // be in place before the first scene is made further down.
        for (const char* name : {"info", "chapter_tally", "scrolling_puzzle_evaluation"}) {
            const std::string root = std::string("dialog/kinds/") + name + "/";
            AddFile(root + "visual_item_content.lua",
                    test::FixtureFile(std::string("dialogs/") + name + "/visual_item_content.lua"));
            AddFile(root + "images/palette.png", test::ContentFile("gui/border/images/palette.png"));
        }
        // The scene's own items bring the content's kit, which the
        // dialogues' items are made with.
        AddFile("scene/visual_item_surface.lua", "local K = SampleKit return { surface_items = K.Items({ "
                                                 "K.Box('sp_cave_ef_bg', 'navy', 0, 0, 1024, "
                                                 "768) }) }");
        // 45000 differs from the default of 60000, so a test can tell a value that was read from
        // one that was left alone.
        Settings("scene_timer = 45000, placing_item = 'inv_rope'");
        board->currentScene = "sp_cave";
        // The bare index is there for its side effect: it adds a default entry for the scene's
        // parallax area.
        board->paralaxAreas["sp_cave"];
        // A reset moves the placement to 5 and the rope to 1004 and skips whatever is already
        // there, so both start at other values to make the change show up in the records.
        board->states = {{"sp_cave_startplacement", 2}, {"inv_rope", 1000}};
        // The door must exist before the reset below, which is fatal when no animation has this
        // name.
        door = RegisterAnimation("DoorFadeOut");
        // A start request left by an earlier test goes with a reset.
        const std::string fatal = test::FatalMessageOf([this] { Puzzle()->Leave(); });
        ASSERT_EQ(fatal, "");
        // The reset has just changed both states, so they are put back and its records dropped.
        board->states = {{"sp_cave_startplacement", 2}, {"inv_rope", 1000}};
        Take();
    }

    void TearDown() override
    {
        // The fixture's hold on the door goes first, so that it does not outlast what the base
        // fixture takes down.
        door.reset();
        BoardSurfaceTest::TearDown();
    }

    // Replaces the whole settings table; the argument is the text between its braces, so passing
    // nothing leaves each setting at its default. A scene made earlier keeps what it has loaded.
    void Settings(const std::string& settings)
    {
        AddFile("scripts/surfaces/scrolling_puzzle_surface.lua",
                "surface = {scrolling_settings = {" + settings + "}}");
    }

    std::shared_ptr<ScrollingPuzzleSurface> Puzzle()
    {
        // Making a scene also runs its first update, which starts the placement. Those records are
        // dropped here; a test that wants to see them calls Make itself.
        auto puzzle = Make<ScrollingPuzzleSurface>("sp_cave", kScreen);
        Take();
        return puzzle;
    }

    // The door fades out and the run begins.
    void Run(ScrollingPuzzleSurface& puzzle)
    {
        // The request only sets a flag. The update after it takes the flag and starts the door;
        // without that update the frames that follow would have no fade to play.
        ScrollingPuzzleSurface::RequestStart();
        puzzle.Update();
        FadeDoor();
    }

    // Frame by frame until the door's second has passed.
    void FadeDoor()
    {
        for (int frame = 0; frame < 70; ++frame) {
            Step();
            // The sequencer is updated by hand after each step; when it ends, the scene's handler
            // for the finished fade begins the run.
            door->GetSequencer()->Update();
        }
    }

    // Held so that tests can step the door and read its progress. This reference also keeps the
    // animation from being purged as unused, until a test lets go of it.
    std::shared_ptr<KeyedAnimation> door;
};

TEST_F(ScrollingPuzzleTest, TheSettingsAndTheThreeContentsComeWithTheConfiguration)
{
    auto puzzle = Puzzle();
    EXPECT_EQ(puzzle->GetSceneTimer(), 45000u);
    EXPECT_EQ(puzzle->GetPlacingItem(), "inv_rope");
    EXPECT_TRUE(puzzle->GetEvaluation());
    EXPECT_TRUE(puzzle->IsOfKind(19) && puzzle->IsOfKind(18) && puzzle->IsOfKind(2));

    Settings("");
    EXPECT_EQ(Puzzle()->GetSceneTimer(), 60000u);
    // The timer is kept in 32 unsigned bits: -1 lies below that range, and 4294967296, which is 2
    // to the 32nd, lies one above its largest value. Both must stop the load instead of wrapping
    // round to some other time.
    for (const auto& c :
         {std::pair<const char*, const char*>{"scene_timer = -1",
                                              "Table element 'scene_timer' can not be negative number."},
          {"scene_timer = 4294967296", "Table element 'scene_timer' contains too big  value."}}) {
        Settings(c.first);
        EXPECT_EQ(test::FatalMessageOf([this] { Puzzle(); }), c.second);
    }
}

TEST_F(ScrollingPuzzleTest, ThePlacementRunsOnTheFirstUpdateAndAtEveryResetUnlessAlreadyOpen)
{
    // Loading runs the first update.
    auto puzzle = Make<ScrollingPuzzleSurface>("sp_cave", kScreen);
    EXPECT_EQ(Take(), Strings{"sp_cave_startplacement = 5"});
    // Back at 2 the placement could run again, so an update that records nothing shows that only
    // the first one starts it.
    board->states["sp_cave_startplacement"] = 2;
    puzzle->Update();
    EXPECT_TRUE(Take().empty());

    puzzle->Leave();
    // The area last: it picks what its window shows where the layers start.
    EXPECT_EQ(Take(),
              (Strings{"sp_cave_startplacement = 5", "inv_rope = 1004", "sp_cave back to its kind's state"}));
    // Now the placement is due again while the rope already has its reset value, so the second
    // reset must write the first and pass over the second.
    board->states["sp_cave_startplacement"] = 2;
    board->states["inv_rope"] = 1004;
    puzzle->Leave();
    EXPECT_EQ(Take(), (Strings{"sp_cave_startplacement = 5", "sp_cave back to its kind's state"}));
}

TEST_F(ScrollingPuzzleTest, AStartRequestFadesTheDoorAndTheRunBeginsWhenItHasFaded)
{
    auto puzzle = Puzzle();
    puzzle->Activate();
    std::shared_ptr<BasicSurface> surface = puzzle;
    ScrollingPuzzleSurface::RequestStart();
    puzzle->Update();
    EXPECT_FALSE(ScrollingPuzzleSurface::IsStartRequested());
    EXPECT_TRUE(puzzle->IsDoorFaded());
    EXPECT_TRUE(door->GetSequencer()->IsRunning());
    EXPECT_FALSE(puzzle->IsRunning());
    // The clock does not start with the fade: the mode stays at none until the door has gone and
    // the run begins.
    EXPECT_EQ(Store().TimerMode->Peek(), kTimerNone);

    FadeDoor();
    EXPECT_TRUE(puzzle->IsRunning());
    EXPECT_EQ(Store().TimerMode->Peek(), kTimerScrolling);
    EXPECT_EQ(Store().ScrollingTimerValue->Peek(), 45000u);

    InstallGameMinigamesBoard();
    EXPECT_TRUE(GetScrollingPuzzleInterface().IsHeld(surface));

    // The press waits for the layers; the playing surface never sees it.
    Take();
    bool handled = false;
    puzzle->OnMouseDown(TPoint(300, 200), handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(puzzle->GetPendingClick().x, 300);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScrollingPuzzleTest, AResetEndsTheRunAndLeavesTheSceneReadyForANewOneWithoutEndingTheGame)
{
    auto puzzle = Puzzle();
    puzzle->Activate();
    puzzle->Update();
    Run(*puzzle);
    ASSERT_TRUE(puzzle->IsRunning());
    // Stands for a clock that has partly run down, so the 45000 found after the reset must have
    // been written by the reset.
    Store().ScrollingTimerValue->Get() = 1234;
    // A request made during a run is still pending when the reset comes, and must not start
    // another run afterwards.
    ScrollingPuzzleSurface::RequestStart();
    Take();

    puzzle->Leave();
    // No placement line this time: loading already set it to 5, and a reset skips a placement that
    // is open.
    EXPECT_EQ(Take(), (Strings{"inv_rope = 1004", "sp_cave back to its kind's state"}));
    EXPECT_FALSE(puzzle->IsRunning());
    EXPECT_FALSE(puzzle->IsFirstRun());
    EXPECT_FALSE(ScrollingPuzzleSurface::IsStartRequested());
    // The door is back at its beginning and held there, so the next request has a whole fade to
    // play.
    EXPECT_TRUE(door->GetSequencer()->IsPaused());
    EXPECT_DOUBLE_EQ(door->GetSequencer()->GetProgress(), 0.0);
    EXPECT_EQ(Store().TimerMode->Peek(), kTimerNone);
    EXPECT_EQ(Store().ScrollingTimerValue->Peek(), 45000u);

    // The reset leaves a request to end the run, and the next update answers it by blocking finds.
    puzzle->Update();
    EXPECT_TRUE(Store().MisplacedBlocking->Peek());
    Store().MisplacedBlocking->Get() = true;
    puzzle->Update();
    // The next run, once its curtain is gone, takes finds again.
    Run(*puzzle);
    EXPECT_TRUE(puzzle->IsRunning());
    EXPECT_FALSE(Store().MisplacedBlocking->Peek()) << "the new run's finds blocked";
    // Had the end request survived its first answer, this update would block the finds of the run
    // that has just begun.
    puzzle->Update();
    EXPECT_FALSE(Store().MisplacedBlocking->Peek()) << "the end request is answered once";

    // A reset before any run, and one more after it, end nothing either.
    auto fresh = Puzzle();
    fresh->Leave();
    fresh->Update();
    fresh->Leave();
    fresh->Update();
    EXPECT_FALSE(fresh->IsRunning());

    // And the scene can be run again.
    Run(*puzzle);
    EXPECT_TRUE(puzzle->IsRunning());
}

TEST_F(ScrollingPuzzleTest, DeactivationDropsTheBlockingAndTheTimer)
{
    auto puzzle = Puzzle();
    puzzle->Activate();
    Run(*puzzle);
    // The start of a run clears the blocking, so it is switched on by hand to show that
    // deactivation clears it too.
    Store().MisplacedBlocking->Get() = true;
    puzzle->Deactivate();
    EXPECT_FALSE(Store().MisplacedBlocking->Peek());
    EXPECT_EQ(Store().TimerMode->Peek(), kTimerNone);
}

TEST_F(ScrollingPuzzleTest, SIsTakenOnlyWithCheatsAndAScrollingPuzzleOnTop)
{
    auto puzzle = Puzzle();
    // The order matters: the scene is tried outside the container first, because adding it is not
    // undone within the test.
    for (const bool onTop : {false, true}) {
        if (onTop) {
            puzzle->SetContainerType(ContainerSlot::kMain);
            m_window->container.AddSurface(puzzle);
        }
        for (const bool cheats : {false, true}) {
            SCOPED_TRACE(std::string(cheats ? "cheats" : "no cheats") + (onTop ? ", on top" : ""));
            GetSession()->SetCheatMode(cheats);
            bool handled = false;
            puzzle->OnKeyDown('S', 0, handled);
            EXPECT_EQ(handled, cheats && onTop);
            // In the last round S has just been taken. Without this line its answer would still
            // stand and R would seem to be taken as well.
            handled = false;
            puzzle->OnKeyDown('R', 0, handled);
            EXPECT_FALSE(handled);
        }
    }
}

TEST_F(ScrollingPuzzleTest, AMissingDoorIsFatalAndAPlacingItemThatIsNotThereIsSkipped)
{
    // With no state of that name on the board, the reset leaves the item out and still puts the
    // area back.
    board->states.erase("inv_rope");
    auto puzzle = Puzzle();
    puzzle->Leave();
    EXPECT_EQ(Take(), Strings{"sp_cave back to its kind's state"});

    Settings("placing_item = ''");
    Puzzle()->Leave();

    door.reset();
    // The purge drops only animations that nobody holds, so the fixture's own reference has to go
    // on the line before.
    Manager().PurgeUnusedAnimations();
    EXPECT_EQ(test::FatalMessageOf([this] { Puzzle()->Leave(); }),
              "Can not locate animation with name DoorFadeOut");
}

TEST_F(ScrollingPuzzleTest, TheGoMessageGoesToTheFrontOfTheEffects)
{
    auto puzzle = Puzzle();
    puzzle->ShowGoParticle();
    ASSERT_TRUE(puzzle->GetGoEffect());
}

// The player's way out is the HUD's Back; the scene's clock running out
// runs what the scene's settings ask for, and nothing without them.
TEST_F(ScrollingPuzzleTest, BackIsShownOnActivationAndTheClockRunningOutRunsTheTimeUpScript)
{
    // The script counts its runs in a global, so a further run would turn the 1 checked below into
    // a 2.
    Settings("scene_timer = 45000, lua_on_time_up = 'timeUps = (timeUps or 0) + 1'");
    auto puzzle = Puzzle();
    puzzle->Activate();
    const Strings activated = Take();
    // The record is searched rather than compared whole, so other lines written by the activation
    // do not matter.
    EXPECT_NE(std::find(activated.begin(), activated.end(), "hud back shown"), activated.end());
    Run(*puzzle);
    // Called directly, so the test need not wait for 45 seconds of clock.
    puzzle->OnTimeUp();
    EXPECT_EQ(LuaString("timeUps"), "1");
    EXPECT_TRUE(puzzle->IsRunning()) << "the scene itself goes on";

    Settings("scene_timer = 45000");
    auto plain = Puzzle();
    EXPECT_TRUE(plain->GetTimeUpScript().IsEmpty());
    plain->OnTimeUp();
    // The count is still that of the first scene: a scene without a script adds nothing to it.
    EXPECT_EQ(LuaString("timeUps"), "1");
}

} // namespace
} // namespace zandor_interactive
