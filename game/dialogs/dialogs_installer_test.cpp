// What the dialogs library puts into the game: its window classes and the
// surfaces' way to the game's cursor.
#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/game_window_link.h"

#include "game/controls/cursor.h"
#include "game/core/game_window_interface.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/core/window_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using DialogsInstallerTest = test::WindowTest;

TEST_F(DialogsInstallerTest, RegistersTheWindowClassesOnceAndForwardsTheSecondaryCursor)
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
                          Case{"AnimatedWindow", AnimatedWindow::GetClassId()},
                          Case{"GameWindow", GameWindow::GetClassId()}}) {
        SCOPED_TRACE(c.name);
        QL50::TWindowCreator creator = FindGameWindowClass(c.name);
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(reinterpret_cast<QL50::TClassId>(creator), c.id) << "the creator is the class's identity";
        std::unique_ptr<QL50::TWindow> window(creator());
        EXPECT_STREQ(window->GetClassName(), c.name);
    }
    EXPECT_EQ(test::FatalMessageOf(&RegisterDialogWindowClasses),
              "Window class BasicWindow is registered twice");

    SetGameWindowInterface(nullptr);
    // The installer's surface types stay registered for the process;
    // later cases register their own.
    ClearSurfaceTypes();
}

TEST_F(DialogsInstallerTest, TheSurfacesReachTheGameCursorThroughTheDialogs)
{
    // What the installer puts in place, once a process.
    GameWindowLink dialogs;
    SetGameWindowInterface(&dialogs);
    MakeCursor("default");
    Cursor::AttachToWindowManager();
    GetGameWindowInterface().SetSecondaryCursor("pick");
    EXPECT_EQ(std::string(Cursor::GetSecondaryName().c_str()), "pick");
    GetGameWindowInterface().SetSecondaryCursor("");
    EXPECT_EQ(std::string(Cursor::GetSecondaryName().c_str()), "");

    // A surface's activation takes the secondary picture away.
    ASSERT_TRUE(Cursor::SetSecondaryCursor("use", false));
    AddFile("scripts/surfaces/visual_item_surface.lua", "surface = {}");
    auto surface = std::make_shared<VisualItemSurface>("dev/plain/");
    surface->SetName("plain");
    surface->Load();
    surface->Activate();
    EXPECT_EQ(std::string(Cursor::GetSecondaryName().c_str()), "");

    // Quitting takes the cursor off the screen; it stays for the tear-down.
    QL50::PlatformEvent move;
    move.type = QL50::kEventMouseMove;
    move.point = QL50::TPoint(500, 400);
    m_manager->HandleEvent(move);
    ASSERT_TRUE(Cursor::GetInstance()->IsMouseInside());
    GetGameWindowInterface().RemoveCursorFromOverlays();
    m_manager->HandleEvent(move);
    ASSERT_NE(Cursor::GetInstance(), nullptr);
    EXPECT_FALSE(Cursor::GetInstance()->IsMouseInside()) << "it no longer hears the mouse";
    EXPECT_TRUE(Cursor::SetCursorClass("corner"));
    SetGameWindowInterface(nullptr);
}

} // namespace
} // namespace zandor_interactive
