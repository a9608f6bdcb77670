// The session's set-up makes the cursor, the game's init puts it on the
// screen, and the tear-down frees the controls' shared pictures and deletes
// the cursor.
#include "game/controls/controls_installer.h"

#include "game/controls/controls_test_support.h"
#include "game/controls/cursor_test_support.h"
#include "game/core/session_hooks.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TRect;

using ControlsInstallerTest = test::CursorTest;

TEST_F(ControlsInstallerTest, TheSessionsImageReleaseMakesBoxesAndSlidersLoadTheirPicturesAgain)
{
    ClearSessionHooks();
    InstallGameControls();
    CheckBoxPictures(24);
    SliderPictures(10, 10, 16);
    CheckBox box("a", TRect(0, 0, 0, 0));
    Slider slider("a", TRect(100, 300, 300, 0));
    CheckBoxPictures(30);
    SliderPictures(20, 10, 30);

    ReleaseSharedImages();
    DropFinishedLoads();
    CheckBox newBox("b", TRect(0, 0, 0, 0));
    Slider newSlider("b", TRect(100, 300, 300, 0));
    EXPECT_EQ(newBox.width, 30);
    EXPECT_EQ(newSlider.rect.bottom, 330);
    ClearSessionHooks();
}

TEST_F(ControlsInstallerTest, TheSessionMakesTheCursorOnTheMusicClockAndItsTearDownDeletesIt)
{
    ClearSessionHooks();
    InstallGameControls();
    InstallGameControls();
    FixtureContent();
    {
        // Whatever clock is current around the set-up, the cursor's
        // timelines follow the music clock, which runs in the pause.
        const ClockScope game(kGameClock);
        RunSessionStep(kStepCursor);
        EXPECT_EQ(GetClockManager()->GetStackDepth(), 2u) << "the load pops what it pushed";
    }
    ASSERT_NE(Cursor::GetInstance(), nullptr);
    EXPECT_TRUE(AttachCursorWindow());
    GetClockManager()->SetRunningState(2);
    MoveMouse(500, 400);
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    DrawFrame(13);
    EXPECT_EQ(Pixel(540, 440), kPick) << "grown in on the music clock";

    UndoSessionSteps();
    EXPECT_EQ(Cursor::GetInstance(), nullptr);
    EXPECT_FALSE(Cursor::SetCursorClass("default"));
    DrawFrame();
    EXPECT_EQ(Pixel(540, 440), kBackdrop) << "off the screen with it";
    ClearSessionHooks();
}

} // namespace
} // namespace zandor_interactive
