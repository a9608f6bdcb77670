// The session's tear-down frees the controls' shared pictures.
#include "game/controls/controls_installer.h"

#include "game/controls/controls_test_support.h"
#include "game/core/session_hooks.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TRect;

using ControlsInstallerTest = test::ControlsTest;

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
    CheckBox newBox("b", TRect(0, 0, 0, 0));
    Slider newSlider("b", TRect(100, 300, 300, 0));
    EXPECT_EQ(newBox.width, 30);
    EXPECT_EQ(newSlider.rect.bottom, 330);
    ClearSessionHooks();
}

} // namespace
} // namespace zandor_interactive
