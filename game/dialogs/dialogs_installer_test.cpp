// What the dialogs library puts into the game: its window classes and the
// surfaces' way to the cursor.
#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogs_test_support.h"

#include "game/surfaces/dialogs_interface.h"

#include "game/core/window_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using DialogsInstallerTest = test::WindowTest;

TEST_F(DialogsInstallerTest, RegistersBothWindowClassesOnceAndForwardsTheSecondaryCursor)
{
    InstallGameDialogs();
    // The installer acts once a process; the classes again, from scratch.
    ClearGameWindowClasses();
    RegisterDialogWindowClasses();
    struct Case
    {
        const char* name;
        QL50::TClassId id;
    };
    for (const Case& c : {Case{"BasicWindow", BasicWindow::GetClassId()},
                          Case{"AnimatedWindow", AnimatedWindow::GetClassId()}}) {
        SCOPED_TRACE(c.name);
        QL50::TWindowCreator creator = FindGameWindowClass(c.name);
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(reinterpret_cast<QL50::TClassId>(creator), c.id) << "the creator is the class's identity";
        std::unique_ptr<QL50::TWindow> window(creator());
        EXPECT_STREQ(window->GetClassName(), c.name);
    }
    EXPECT_EQ(test::FatalMessageOf(&RegisterDialogWindowClasses),
              "Window class BasicWindow is registered twice");

    GetDialogsInterface().SetSecondaryCursor("pick");
    GetDialogsInterface().SetSecondaryCursor("");
    EXPECT_EQ(cursor.secondaries, (std::vector<std::string>{"pick", ""}));
    SetDialogsInterface(nullptr);
}

} // namespace
} // namespace zandor_interactive
