// The pause menu on the sample's description: its window rectangle and the
// releases on and beyond its edges, a release while it already hides, its
// buttons locked under a dialogue and while the game quits, the close event
// once hidden; in a pause window: Escape hides it and its container closes
// the window; content without its sets is fatal, naming them.
#include "game/dialogs/dialogs_installer.h"
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/pause_surface.h"
#include "game/dialogs/pause_window.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// The click and the closing sound have files of their own, so that State can count the plays of
// each apart.
constexpr const char* kSounds = R"(
return {
  music_lists = { { name = "menu", music = {} } },
  action_sounds = { dialog_in = { "sounds/in.ogg" }, dialog_out = { "sounds/out.ogg" },
                    button_click = { "sounds/click.ogg" }, button_click4 = { "sounds/click4.ogg" } },
  reward_sounds = {}, voiceovers = {},
}
)";

// The sample's pause menu without its fades (so that hiding ends at the
// next step), on the music clock.
constexpr const char* kPauseInfo =
    "SurfaceInfo = {ContainerSurfaceType = 1, Visible = false, Load = {SurfaceType = 'pause_surface', "
    "SurfaceRoot = 'ui/pause/', TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768, Clock = 1}}";

// Builds a session, the sample's content and a surface factory around each test. A test usually
// calls MakeMenu, acts through Click or Release and compares the one-line summary from State; the
// window test instead lets the factory build the menu from its description.
class PauseSurfaceTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    void SetUp() override
    {
        WindowTestOver::SetUp();
        // The sound manager is replaced once the sound script is in place, so that the new one is
        // created with this list present.
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kSounds);
        CreateExtendedSoundManager();
        ResetRunFlags();
        // The session must exist before a menu loads: LoadConfig joins the exit event only if it
        // finds one.
        CreateSession();
        SetGameScriptForTests(m_script.get());
        for (const char* file : {"ui/pause/visual_item_surface.lua", "ui/pause/images/palette.png"})
            AddFile(file, test::ContentFile(file));
        AddFile("ui/pause/surface_info.lua", kPauseInfo);
        AddFile("gui/dialogue/surface_info.lua", test::kSampleDialogueSurfaceInfo);
        // These are the names by which the pause window's surface list asks for its surfaces; each
        // leads to the root that holds the surface's description.
        AddFile("scripts/surfaces.lua", "Surfaces = {{name = 'ui_pause', root = 'ui/pause/'}, "
                                        "{name = 'dialogue', root = 'gui/dialogue/'}}");
        RegisterGameSurfaceTypes();
        RegisterDialogSurfaceTypes();
        CreateSurfaceFactory();
    }

    void TearDown() override
    {
        // The menu goes first, so that its destructor has run before the factory and the
        // registered types are taken down.
        menu.reset();
        // One window stays on the stack, the one the tests start from; the popped ones are
        // destroyed by the call after the loop.
        while (m_manager->GetModalStack().size() > 1)
            m_manager->PopModal();
        m_manager->DestroyPendingWindows();
        DestroySurfaceFactory();
        ClearSurfaceTypes();
        ResetRunFlags();
        SetGameScriptForTests(nullptr);
        WindowTestOver::TearDown();
    }

    // The menu loaded, shown and active, as its window shows it; it writes
    // down its close events.
    void MakeMenu(const char* root = "ui/pause/")
    {
        // A menu from an earlier call is replaced. The status is set to shown by hand, so no
        // appear transition has to be played. Subscribing after Activate loses no close event even
        // when Activate starts hiding, because hiding ends only at the next UpdateVisibility.
        menu = std::make_shared<PauseSurface>(root);
        menu->SetName("ui_pause");
        menu->SetRect(QL50::TRect(0, 0, 1024, 768));
        menu->Load();
        menu->SetVisibleStatus(ElementVisibility::kShown);
        menu->Activate();
        Subscribe(new ParametricHandler<PauseSurfaceTest, std::shared_ptr<BasicSurface>>(
                      this, &PauseSurfaceTest::OnClosed),
                  menu->ClosedEvent);
    }
    void OnClosed(std::shared_ptr<BasicSurface>) { ++closes; }

    void Release(TPoint point)
    {
        bool handled = false;
        menu->OnMouseUp(point, handled);
        // One update is enough to end the hiding, so a menu that the release sent away is already
        // hidden when this returns.
        menu->UpdateVisibility();
    }
    void Click(const char* name)
    {
        // The point comes from the button's own hit-test set, which keeps the tests free of button
        // coordinates.
        const QL50::TRect rect = menu->GetButtons().GetButton(name, true)->GetHitTestSet()->GetBounds();
        const TPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        bool handled = false;
        menu->OnMouseDown(centre, handled);
        Release(centre);
    }
    std::string State() const
    {
        // Indexed by the visibility value, so the order has to match the enumeration. In "hidden,
        // locked, closes 1, sounds 1/1" the last pair counts button_click4, then dialog_out.
        const char* names[] = {"hidden", "shown", "appearing", "disappearing"};
        return std::string(names[menu->GetVisibleStatus()]) + (menu->GetButtons().locked ? ", locked" : "") +
               ", closes " + std::to_string(closes) + ", sounds " +
               std::to_string(Played("sounds/click4.ogg")) + "/" + std::to_string(Played("sounds/out.ogg"));
    }

    std::shared_ptr<PauseSurface> menu;
    int closes = 0;
};

TEST_F(PauseSurfaceTest, AReleaseOnTheRightOrBottomEdgeResumesOneOnTheLeftOrTopEdgeDoesNot)
{
    struct Case
    {
        TPoint point;
        const char* state;
    };
    // The window covers x from 312 to 711 and y from 184 to 583. The first three points lie on its
    // outermost pixels and change nothing; the others lie one pixel beyond an edge and resume the
    // game with one click sound, one closing sound and one close event.
    const Case cases[] = {
        {TPoint(312, 300), "shown, closes 0, sounds 0/0"},          // left edge
        {TPoint(400, 184), "shown, closes 0, sounds 0/0"},          // top edge
        {TPoint(711, 583), "shown, closes 0, sounds 0/0"},          // last pixel inside
        {TPoint(712, 300), "hidden, locked, closes 1, sounds 1/1"}, // right edge
        {TPoint(400, 584), "hidden, locked, closes 1, sounds 1/1"}, // bottom edge
        {TPoint(311, 300), "hidden, locked, closes 1, sounds 1/1"}, // left of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        // All cases share one fixture, so the playbacks and the close count start afresh for each
        // new menu.
        engine->playbacks.clear();
        closes = 0;
        MakeMenu();
        EXPECT_EQ(menu->GetWindowRect(), QL50::TRect(312, 184, 712, 584));
        Release(c.point);
        EXPECT_EQ(State(), c.state);
    }
}

TEST_F(PauseSurfaceTest, AReleaseOutsideWhileHidingOnlySoundsAgain)
{
    MakeMenu();
    bool handled = false;
    // OnMouseUp is called directly instead of through Release, which would also finish the hiding.
    // That keeps the menu in its disappearing state for the second release.
    menu->OnMouseUp(TPoint(900, 700), handled);
    EXPECT_EQ(State(), "disappearing, locked, closes 0, sounds 1/1");
    // The rectangle test does not ask whether the menu is already hiding, so OnResumeClicked runs
    // again and both sounds reach 2. The hiding goes on as before, and the update below gives a
    // single close event.
    menu->OnMouseUp(TPoint(900, 700), handled);
    EXPECT_EQ(State(), "disappearing, locked, closes 0, sounds 2/2");
    menu->UpdateVisibility();
    EXPECT_EQ(State(), "hidden, locked, closes 1, sounds 2/2");
}

TEST_F(PauseSurfaceTest, ResumeHidesTheMenuAndADialogueOverItLocksItsButtonsUntilItIsActiveAgain)
{
    MakeMenu();
    EXPECT_FALSE(menu->GetButtons().locked);
    menu->Deactivate();
    EXPECT_EQ(State(), "shown, locked, closes 0, sounds 0/0");
    // The locked button does not answer, and its centre lies within the window rectangle, so the
    // release does not count as one outside either. Either way of resuming would have shown as
    // sounds 1/1.
    Click("resume");
    EXPECT_EQ(State(), "shown, locked, closes 0, sounds 0/0") << "dead under the dialogue";
    menu->Activate();
    Click("resume");
    EXPECT_EQ(State(), "hidden, locked, closes 1, sounds 1/1");
}

TEST_F(PauseSurfaceTest, AMenuActivatedWhileTheGameQuitsHidesAtOnceAndTheExitHidesAShownOne)
{
    MakeMenu();
    // Only the event is fired here and the exit flag stays down, so this covers the subscription
    // made in LoadConfig. No sound is heard, since OnExitGame is reached without a click method.
    FireSimple(GetSession()->ExitEvent);
    menu->UpdateVisibility();
    EXPECT_EQ(State(), "hidden, locked, closes 1, sounds 0/0");

    // Now the flag is raised and no event follows, so it is the check in Activate that sends the
    // new menu away. Without an update the menu is still disappearing and has not closed.
    SetExitRequested();
    closes = 0;
    MakeMenu();
    EXPECT_EQ(State(), "disappearing, locked, closes 0, sounds 0/0");
}

TEST_F(PauseSurfaceTest, InThePauseWindowEscapeHidesTheMenuAndTheWindowCloses)
{
    // The window builds the menu itself from the surface list, through the registered type and the
    // description in ui/pause, so the menu under test is the container's and not the fixture's.
    auto* pause =
        Make(PushModal("scripts/window/pause_window.lua"), static_cast<PauseWindow*>(PauseWindow::Create()),
             "{name = 'pause', x = 0, y = 0, w = 1024, h = 768, surface_list = "
             "{Surfaces = {'ui_pause', 'dialogue'}, ActiveSurface = 1}}");
    SurfaceContainer& container = pause->GetSurfaceContainer();
    auto shown =
        std::dynamic_pointer_cast<PauseSurface>(container.GetSurfaceByType(ContainerSlot::kMain, false));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetClockId(), kMusicClock);
    // Its pictures never load here: it is shown by hand.
    shown->SetVisibleStatus(ElementVisibility::kShown);
    // Activating the dialogue deactivates the menu below it, which is what locks the buttons.
    container.ActivateSurfaceByType(ContainerSlot::kDialogue);
    EXPECT_TRUE(shown->GetButtons().locked);
    // The press has to come before the release, because OnKeyUp acts only on an Escape press it
    // can take. This first Escape is used up by the dialogue and must leave the menu shown and
    // unlocked.
    pause->OnKeyDown(27, 0);
    EXPECT_TRUE(pause->OnKeyUp(27)) << "the dialogue over the menu is answered";
    EXPECT_EQ(GetTopSurfaceType(container), ContainerSlot::kMain) << "the dialogue closed";
    EXPECT_FALSE(shown->GetButtons().locked);
    EXPECT_EQ(shown->GetVisibleStatus(), ElementVisibility::kShown) << "the menu not hidden with it";
    // With no dialogue left the second Escape reaches OnExitGame of the menu.
    pause->OnKeyDown(27, 0);
    EXPECT_TRUE(pause->OnKeyUp(27));
    EXPECT_TRUE(shown->GetButtons().locked);
    // The hidden menu closes its window within a few timer steps. The limit of three turns a
    // window that never closes into a failed expectation instead of an endless loop, and testing
    // Instance first keeps the destroyed window from being used.
    for (int i = 0; i < 3 && PauseWindow::Instance != nullptr; ++i) {
        pause->OnTimer();
        m_manager->DestroyPendingWindows();
    }
    EXPECT_EQ(PauseWindow::Instance, nullptr);
    EXPECT_EQ(m_manager->GetModalStack().size(), 1u);
}

TEST_F(PauseSurfaceTest, ContentWithoutTheSetsItNeedsIsFatalNamingThem)
{
    // The sample's data with the named item or text left out.
    const auto without = [this](const char* list, const char* name) {
        // Writes a second root, bad/, whose script runs the sample's own and copies over every
        // item but the named one. With "surface_texts" and "paused_window_txt_menu" the result
        // lacks just the text of the main-menu button, so each case fails for one reason only.
        AddFile("bad/images/palette.png", test::ContentFile("ui/pause/images/palette.png"));
        AddFile("bad/visual_item_surface.lua",
                std::string("local t = dofile('ui/pause/visual_item_surface.lua') local kept = {} "
                            "for _, item in ipairs(t.") +
                    list + ".Items) do if item.name ~= '" + name +
                    "' then kept[#kept + 1] = item end end t." + list + ".Items = kept return t");
    };
    struct Case
    {
        const char* list;
        const char* name;
        const char* fatal;
    };
    // The first set is asked for by LoadConfig itself, the other two while the buttons are added.
    // A missing picture set and a missing text set give different messages.
    const Case cases[] = {
        {"surface_items", "paused_window_rg_pausewindowdimensions",
         "Set with name 'paused_window_rg_pausewindowdimensions' not found"},
        {"surface_items", "paused_window_pr_rules", "Set with name 'paused_window_pr_rules' not found"},
        {"surface_texts", "paused_window_txt_menu",
         "Text set 'paused_window_txt_menu' used by button was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        without(c.list, c.name);
        auto bad = std::make_shared<PauseSurface>("bad/");
        bad->SetRect(QL50::TRect(0, 0, 1024, 768));
        // Load alone has to fail: the surface is neither shown nor activated.
        EXPECT_EQ(test::FatalMessageOf([&] { bad->Load(); }), c.fatal);
    }
}

} // namespace
} // namespace zandor_interactive
