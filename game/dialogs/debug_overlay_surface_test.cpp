// The developer overlay in a game window: its rows before and after it is
// shown, the two columns of cheat buttons and the cheats they run, names
// that would clash with the overlay's own, the rebuild for a new top
// surface, the mouse it keeps from the surfaces beneath, and an overlay
// without a game window.
#include "game/dialogs/debug_overlay_surface.h"
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/game_window.h"

#include "game/core/cheat_set.h"
#include "game/core/game_flow_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;

// Answers one area as empty.
class EmptyAreaLogic : public SceneLogicInterface
{
public:
    // With "zoom" empty and the menu not, the row can be seen to say both True and False.
    bool IsAreaEmpty(const str& area) const override { return area == "zoom"; }
};

// Sets up a two-episode story, a menu and a zoom-in with cheats of their own, and the overlay with
// its global cheats, then opens them in a real game window.
class DebugOverlayTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    void SetUp() override
    {
        WindowTestOver::SetUp();
        CreateSession();
        SetGameScriptForTests(m_script.get());
        // Made before the flow manager and released after it in TearDown, so the manager never
        // outlives the stores.
        stores = std::make_unique<test::StoresScope>();
        // The sample's story, told over this window's surfaces.
        AddFile("scripts/flow.lua", R"(return {
            {EpisodeName = "Study - visit 1", Character = 1, Visit = 1, Act = 1, EnteringScene = "ui_menu",
             Scenes = {"ui_menu", "zoom"}},
            {EpisodeName = "Study - visit 2", Character = 1, Visit = 2, Act = 1, EnteringScene = "ui_menu",
             Scenes = {"ui_menu"}, Jewelboard = "jb_study"}})");
        // Created once flow.lua is in place, since the two episodes come from there.
        CreateGameFlowManager();
        InstallFake(&SetSceneLogicInterface, std::make_unique<EmptyAreaLogic>());
        AddFile("scripts/global_lo_script.lua",
                "return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}}}}");
        RegisterGameSurfaceTypes();
        RegisterDialogSurfaceTypes();
        // Two letters pick the slot: "ui_menu" has 'u' at 0 and 'm' at 3 and goes to slot 1.
        // "ui_empty_zoomin" has 'e' at 3 and goes to slot 3, like "zoom".
        for (const char* name : {"ui_menu", "zoom", "ui_empty_zoomin"})
            AddFile(std::string(name) + "/surface_info.lua",
                    std::string("SurfaceInfo = {ContainerSurfaceType = ") +
                        (name[0] == 'u' && name[3] == 'm' ? "1" : "3") +
                        ", Visible = true, Load = {SurfaceType = 'basic_surface', SurfaceRoot = '" + name +
                        "/'}}");
        // "Both" differs from the global cheat "both" in case alone, which sets up the clash
        // between the columns.
        AddFile("ui_menu/cheats.lua", "return {{name = 'shake', callback = \"gCheat = 'menu shake'\"}, "
                                      "{name = 'Both', callback = \"gCheat = 'menu both'\"}}");
        AddFile("zoom/cheats.lua", "return {{name = 'peek', callback = \"gCheat = 'zoom peek'\"}}");
        // Starts out hidden, so the tests can look at the overlay as loading left it before they
        // show it.
        AddFile("overlay/surface_info.lua",
                "SurfaceInfo = {ContainerSurfaceType = 15, Visible = false, "
                "Load = {SurfaceType = 'debug_overlay_surface', SurfaceRoot = 'gui/debug_overlay/', "
                "TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768, Pervasive = true}}");
        AddFile("gui/debug_overlay/visual_item_surface.lua",
                test::FixtureFile("dialogs/debug_overlay/visual_item_surface.lua"));
        AddFile("gui/debug_overlay/cheats.lua", test::FixtureFile("dialogs/debug_overlay/cheats.lua"));
        AddFile("gui/debug_overlay/images/palette.png", test::ContentFile("gui/border/images/palette.png"));
        AddFile("scripts/surfaces.lua",
                "Surfaces = {{name = 'ui_menu', root = 'ui_menu/'}, "
                "{name = 'zoom', root = 'zoom/'}, {name = 'overlay', root = 'overlay/'}, "
                "{name = 'ui_empty_zoomin', root = 'ui_empty_zoomin/'}}");
        // Comes last, when the surface types are registered and the surface list is written.
        CreateSurfaceFactory();
    }

    void TearDown() override
    {
        // The fixture's own reference goes first, or it would keep the overlay alive after the
        // window, the factory and the stores are gone. The rest is taken down roughly in reverse
        // of SetUp.
        overlay.reset();
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        DestroyGameFlowManager();
        stores.reset();
        SetGameScriptForTests(nullptr);
        WindowTestOver::TearDown();
    }

    // The game window over the menu, a zoom-in and the hidden overlay.
    GameWindow* Open()
    {
        GameWindow* window =
            Make(PushModal("scripts/window/game_window.lua"), new GameWindow(),
                 "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                 "{'ui_menu', 'zoom', 'overlay'}, ActiveSurface = 1}}");
        // The cast gives null if the name led to another type of surface, which the tests check
        // where it matters.
        overlay = std::dynamic_pointer_cast<DebugOverlaySurface>(
            window->GetSurfaceContainer().FindSurface("overlay"));
        return window;
    }
    // Goes through hidden, so that becoming shown is a change and triggers the rebuild even if the
    // overlay was shown already.
    void Show()
    {
        overlay->SetVisibleStatus(ElementVisibility::kHidden);
        overlay->SetVisibleStatus(ElementVisibility::kShown);
    }
    std::string Row(const char* key) { return overlay->GetRowValue(key).c_str(); }
    // Joins the names in list order, which is the cheat set's order and not the file's: "Both"
    // comes before "shake" although the menu's file lists "shake" first.
    static std::string Names(const std::list<std::shared_ptr<ItemButton>>& buttons)
    {
        std::string names;
        for (const std::shared_ptr<ItemButton>& button : buttons)
            names += std::string(names.empty() ? "" : ",") + button->GetName().c_str();
        return names;
    }
    std::shared_ptr<ItemButton> Button(const char* name)
    {
        return overlay->GetButtons().GetButton(name, true);
    }
    // Presses and releases at the centre of the button's hit area, so the click takes the same
    // path through the overlay as a real mouse.
    void Click(const char* name)
    {
        const QL50::TRect rect = Button(name)->GetHitTestSet()->GetBounds();
        const TPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        bool handled = false;
        overlay->OnMouseDown(centre, handled);
        // The press has set the flag, and the release has to start as an event nobody has handled
        // yet.
        handled = false;
        overlay->OnMouseUp(centre, handled);
    }

    std::unique_ptr<test::StoresScope> stores;
    std::shared_ptr<DebugOverlaySurface> overlay;
};

TEST_F(DebugOverlayTest, TheRowsSayUndefinedUntilShownAndThenDescribeTheFlowAndTheWindow)
{
    // On from the start, yet the row says DISABLED until the cheat mode is raised as well.
    GetSession()->SetDebugDraw(true);
    Open();
    // Set after the window was opened: the row reads the session when the overlay is shown, not
    // when it is loaded.
    GetSession()->SetStartSurfaceName("ho_study");
    ASSERT_NE(overlay, nullptr);
    for (const char* key : DebugOverlaySurface::kRowKeys)
        EXPECT_EQ(Row(key), "Undefined") << key;
    // The surface's column is filled on showing, while the global one already exists after
    // loading.
    EXPECT_EQ(Names(overlay->GetSurfaceCheatButtons()), "");
    EXPECT_EQ(Names(overlay->GetGlobalCheatButtons()), "both,broken,unlock")
        << "built with the configuration";

    Show();
    // The first episode names no jewel board, so its row is empty and not "none", which would mean
    // that there is no episode. The progress counts from 0.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"currentvisit", "1 visit"},
        {"cmdline", "ho_study"},
        {"debugdraw", "DISABLED"},
        {"pausewindow", "ENABLED"},
        {"currentcharacter", "edith (Id=\"1\")"},
        {"currentact", "Act 1 (Study - visit 1)"},
        {"flowprogress", "0/2"},
        {"currentjbcontroller", ""},
        {"currentactivesurface", "ui_menu"},
        {"sceneisempty", "ui_menu (False)"},
        {"gameflowdebugtype", "Follow Story"},
    };
    for (const auto& [key, value] : rows)
        EXPECT_EQ(Row(key), value) << key;

    // The debug-draw flag is still on, so raising the cheat mode is enough to turn its row to
    // ENABLED.
    GetSession()->SetCheatMode(true);
    GetSession()->ToggleIgnorePauseWindow();
    Show();
    EXPECT_EQ(Row("debugdraw"), "ENABLED");
    EXPECT_EQ(Row("pausewindow"), "DISABLED");
}

TEST_F(DebugOverlayTest, CheatsNamedLikeAButtonOrSetOfTheOverlayGetNoButton)
{
    Open();
    Show();
    // "both" clashes with the menu's "Both" in another case, "Close" with
    // the close button, "txtcmdlinekey" with a row's set.
    EXPECT_EQ(Names(overlay->GetSurfaceCheatButtons()), "Both,shake");
    EXPECT_EQ(Names(overlay->GetGlobalCheatButtons()), "broken,unlock");
    // At the load "Close" and "txtcmdlinekey" are turned away, which makes 2. On showing, "both"
    // joins them because the menu's "Both" is there first, which makes 3.
    EXPECT_EQ(LogCount("is named like a button or set of the overlay"), 2 + 3) << "at the load, and shown";
    // A second rebuild would show whether removing the buttons had also taken a set of the
    // overlay's own with the same name.
    Show();
    EXPECT_EQ(Names(overlay->GetGlobalCheatButtons()), "broken,unlock") << "the rebuild keeps the sets";
    EXPECT_EQ(Row("cmdline"), "");
    // The row's key set survives, since the cheat of that name never got into the list that is
    // removed.
    EXPECT_NE(overlay->GetItemManager()->GetSet("txtcmdlinekey", true), nullptr);
    // The columns stand under their templates, 2 pixels apart.
    const QL50::TRect first = Button("broken")->GetHitTestSet()->GetBounds();
    const QL50::TRect second = Button("unlock")->GetHitTestSet()->GetBounds();
    EXPECT_EQ(first.left, 220);
    EXPECT_EQ(first.top, 300);
    // The template's height of 24 plus the gap of 2.
    EXPECT_EQ(second.top - first.top, 26);
}

TEST_F(DebugOverlayTest, AClickRunsTheTopSurfacesCheatElseTheOverlaysAndRefreshesTheRows)
{
    Open();
    Show();
    // The menu knows this cheat and runs it itself; "unlock" below is unknown to the menu and
    // falls through to the overlay's own set.
    Click("shake");
    EXPECT_EQ(LuaString("gCheat"), "menu shake");
    Click("unlock");
    EXPECT_EQ(LuaString("gCheat"), "unlock");

    // Moves the story on behind the overlay's back, so the row can change only through the refresh
    // that follows a click.
    GetGameStateStore()->CurrentEpisode->Get() = 1;
    Click("broken");
    EXPECT_TRUE(Logged("the cheat broke"));
    EXPECT_EQ(Row("flowprogress"), "1/2") << "the rows refresh after a failing cheat too";
    EXPECT_EQ(Names(overlay->GetGlobalCheatButtons()), "broken,unlock") << "a click rebuilds nothing";
}

TEST_F(DebugOverlayTest, ShownAgainAfterTheTopSurfaceChangedItOffersTheNewSurfacesCheats)
{
    GameWindow* window = Open();
    Show();
    // Brings the zoom-in in slot 3 to the top while the overlay stays shown, which by itself
    // rebuilds nothing.
    window->GetSurfaceContainer().ActivateSurfaceByType(3);
    EXPECT_EQ(Names(overlay->GetSurfaceCheatButtons()), "Both,shake") << "until shown again";
    Show();
    EXPECT_EQ(Names(overlay->GetSurfaceCheatButtons()), "peek");
    // The zoom-in has no "Both", so the global "both" gets its button back.
    EXPECT_EQ(Names(overlay->GetGlobalCheatButtons()), "both,broken,unlock");
    EXPECT_EQ(overlay->GetItemManager()->GetSet("shake", true), nullptr) << "the old buttons' sets are gone";
    EXPECT_EQ(Row("currentactivesurface"), "zoom");
    EXPECT_EQ(Row("sceneisempty"), "zoom (True)");
}

TEST_F(DebugOverlayTest, NothingBeneathHearsTheMouseAndCloseHidesTheOverlay)
{
    Open();
    Show();
    for (int kind = 0; kind < 3; ++kind) {
        bool handled = false;
        // Inside the overlay's 1024 by 768 area but away from the buttons, so the handled flag has
        // to come from the overlay itself.
        const TPoint nowhere(900, 700);
        if (kind == 0)
            overlay->OnMouseMove(nowhere, handled);
        else if (kind == 1)
            overlay->OnMouseDown(nowhere, handled);
        else
            overlay->OnMouseUp(nowhere, handled);
        EXPECT_TRUE(handled) << kind;
    }
    Click("close");
    // Not compared with hidden, because the overlay may still be on its way there.
    EXPECT_NE(overlay->GetVisibleStatus(), ElementVisibility::kShown);
}

TEST_F(DebugOverlayTest, WithoutAGameWindowTheWindowRowsSayNoneAndTheOverlaysCheatsStillRun)
{
    // Taken straight from the factory, with no window around it, so the test has to load it by
    // hand.
    overlay = std::dynamic_pointer_cast<DebugOverlaySurface>(GetSurfaceFactory()->LoadSurface("overlay"));
    ASSERT_NE(overlay, nullptr);
    overlay->Load();
    Show();
    EXPECT_EQ(Row("currentactivesurface"), "none");
    EXPECT_EQ(Row("sceneisempty"), "none");
    // The flow rows don't depend on the window and still have their values.
    EXPECT_EQ(Row("flowprogress"), "0/2");
    EXPECT_EQ(Names(overlay->GetSurfaceCheatButtons()), "");
    // With no surface on top there are no surface cheats: "both" clashes with nothing, keeps its
    // button and runs the global cheat.
    Click("both");
    EXPECT_EQ(LuaString("gCheat"), "global both");
}

} // namespace
} // namespace zandor_interactive
