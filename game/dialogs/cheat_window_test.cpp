// The developers' game window: the game window's behaviour, its keys with and
// without the developer flag, Control for a waiting jewel board, and Tab.
#include "game/dialogs/cheat_window.h"

#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/jewel_board_questions.h"

#include "game/core/session.h"
#include "game/core/window_classes.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/basic_surface.h"

#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

// Fills the four slots the tests touch; 'tools' goes to slot 12, the one Tab toggles.
constexpr const char* kCheatStyle =
    "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
    "{'scene', 'hud', 'dlg', 'tools'}, ActiveSurface = 1}}";

// A main surface that is a jewel board and counts its starts.
class WaitingBoard : public test::SlotSurface, public JewelBoardAnswers
{
public:
    WaitingBoard(std::vector<std::string>* log, const QL50::str& root)
        : SlotSurface("", 0, log, QL50::TRect(0, 0, 100, 100), root.c_str())
    {
    }
    // OnKeyUp asks for the kind before it casts, so without this answer the board would never be
    // started.
    bool IsOfKind(int kind) const override { return kind == kBoardKind || SlotSurface::IsOfKind(kind); }
    int GetState() const override { return 0; }
    void AbandonGame() override {}
    void ResetGoldTiles() override {}
    bool OnSolved(bool) override { return false; }
    void StartAfterUpgrades() override { ++starts; }
    void SetTimeUpCount(int) override {}
    void OnTimeUp() override {}

    // Static because the surface factory makes the board and the tests hold no pointer to it. The
    // count outlives a test, so SetUp puts it back to 0.
    static inline int starts = 0;
};

// Builds a small set of surfaces, scripts and a session in which a cheat window can be opened; the
// surfaces and a Lua stub record what reaches them.
class CheatWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        test::WindowTest::SetUp();
        // The number is the container slot: 1 is the main slot, and 12 must agree with
        // CheatWindow::kToggledSlot.
        Describe({{"scene", 1},
                  {"hud", 2},
                  {"dlg", 10},
                  {"tools", 12},
                  {"ui_scene_list", 1},
                  {"ui_menu", 1},
                  {"ui_empty_zoomin", 3}});
        // The type name has to match the SurfaceType in the board's surface_info.lua below, which
        // also puts the board into slot 1, where OnKeyUp looks for it.
        RegisterSurfaceType("board_slot", [this](const QL50::str& root) {
            return std::make_shared<WaitingBoard>(&log, root);
        });
        AddFile("board/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 1, Visible = true, "
                                          "Load = {SurfaceType = 'board_slot', SurfaceRoot = 'board/'}}");
        AddFile("scripts/surfaces.lua",
                "Surfaces = {{name = 'scene', root = 'scene/'}, {name = 'hud', root = "
                "'hud/'}, {name = 'dlg', root = 'dlg/'}, {name = 'tools', root = "
                "'tools/'}, {name = 'ui_scene_list', root = 'ui_scene_list/'}, "
                "{name = 'board', root = 'board/'}, {name = 'ui_menu', root = 'ui_menu/'}, "
                "{name = 'ui_empty_zoomin', root = 'ui_empty_zoomin/'}}");
        // The factory is replaced after the surface list has been written, so that the new one is
        // created with this list in place.
        DestroySurfaceFactory();
        CreateSurfaceFactory();
        SetGameScriptForTests(m_script.get());
        std::filesystem::create_directories(m_logDir + "/user");
        QL50::SetFileRoots((m_logDir + "/user").c_str(), "", "");
        AddFile(
            "scripts/global_lo_script.lua",
            "return {{LogicalItems = {{item = 'scene', states = {{state = 3500}}}, "
            "{item = 'ui_scene_list', states = {{state = 3500}}}, "
            "{item = 'board', states = {{state = 3500}}}, {item = 'ui_menu', states = {{state = 3500}}}}}}");
        // Stands in for the script's dialog call and appends 'name:path' to a string, so a test
        // sees both which dialog was asked for and how often.
        ASSERT_TRUE(Lua("shown = '' function DisplayDialog(t) shown = shown .. t.name .. ':' .. t[1] end"));
        CreateSession();
        WaitingBoard::starts = 0;
    }

    void TearDown() override
    {
        // The windows go first, while the script and the session they use are still there; the
        // script pointer is cleared before the base class tears down the rest.
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
        SetGameScriptForTests(nullptr);
        test::WindowTest::TearDown();
    }

    // Pushes a modal window and puts a cheat window with the given style into it. The pointer is
    // good until that modal is popped and the pending windows are destroyed.
    CheatWindow* Open(const std::string& style = kCheatStyle)
    {
        return Make(PushModal("scripts/window/game_window.lua"), new CheatWindow(), style);
    }
    // Compares whole log lines, so a part of a line is not enough.
    bool Saw(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(CheatWindowTest, IsFoundWhereverTheGameWindowIsLookedFor)
{
    ClearGameWindowClasses();
    RegisterGameWindowClass("GameWindow", &GameWindow::Create);
    RegisterGameWindowClass("CheatWindow", &CheatWindow::Create);
    CheatWindow* window = Open();
    EXPECT_STREQ(window->GetClassName(), "CheatWindow");
    EXPECT_EQ(GameWindow::GetInstance(), window);
    EXPECT_EQ(&GetCurrentWindow(), window);
    // Both base classes have to be recognised, or lookups made for the plain game window would
    // miss this one.
    EXPECT_TRUE(window->IsKindOf(GameWindow::GetClassId()));
    EXPECT_TRUE(window->IsKindOf(BasicWindow::GetClassId()));
    // The kinship goes one way: a plain game window is no cheat window.
    EXPECT_FALSE(GameWindow().IsKindOf(CheatWindow::GetClassId()));
    QL50::TWindow* root = m_manager->GetModalStack().back();
    // A search by the base class's name finds the derived window too.
    EXPECT_EQ(FindChildWindow(root, "GameWindow"), window);
    EXPECT_EQ(FindChildWindow(root, "CheatWindow"), window);
}

TEST_F(CheatWindowTest, KeysReachTheSurfacesAndCountAsHandledOnlyWithTheDeveloperFlag)
{
    CheatWindow* window = Open();
    struct Case
    {
        int key;
        bool developer;
        bool handled;
    };
    // 'A' has no shortcut and still counts as handled with the flag. 'M' with the flag is left out
    // here because it changes the scene; it is checked after the loop.
    const Case cases[] = {
        {'A', false, false}, {'M', false, false}, {'3', false, false}, {'A', true, true},
        {'E', true, true},   {'3', true, true},   {'Q', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.developer ? " developer" : ""));
        GetSession()->SetCheatMode(c.developer);
        // Cleared for each case, so that a line left by an earlier key can't satisfy the check
        // below.
        log.clear();
        EXPECT_EQ(window->OnKeyDown(c.key, 0), c.handled);
        // The log holds the key as a number: 'A' gives "scene key 65".
        EXPECT_TRUE(Saw("scene key " + std::to_string(c.key))) << "the surfaces hear the key first";
    }
    // Reads the list anew at each call, since the key press in between is what changes it.
    auto listed = [window] {
        const std::vector<QL50::str>& names = window->GetSequence()->GetPrecacheSurfaces();
        return std::find(names.begin(), names.end(), QL50::str("ui_scene_list")) != names.end();
    };
    GetSession()->SetCheatMode(false);
    window->OnKeyDown('M', 0);
    EXPECT_FALSE(listed()) << "no scene list without the flag";
    GetSession()->SetCheatMode(true);
    window->OnKeyDown('M', 0);
    EXPECT_TRUE(listed());
    EXPECT_EQ(window->GetSequence()->GetCurrentScene(), "ui_scene_list");
}

TEST_F(CheatWindowTest, EscapePausesAsOnTheGameWindowButTheReleaseIsNotHandled)
{
    CheatWindow* window = Open();
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        GetSession()->SetCheatMode(developer);
        // The stub appends, so after this reset a second pause dialog in the same round would show
        // as a longer string.
        ASSERT_TRUE(Lua("shown = ''"));
        window->OnKeyDown(GameWindow::kEscapeKey, 0);
        EXPECT_FALSE(window->OnKeyUp(GameWindow::kEscapeKey));
        EXPECT_EQ(LuaString("shown"), "pause:scripts/window/pause_window.lua");
        EXPECT_FALSE(window->OnKeyUp('A'));
    }
}

TEST_F(CheatWindowTest, ReleasingControlStartsAWaitingBoardFlagOrNot)
{
    CheatWindow* scene = Open();
    EXPECT_FALSE(scene->OnKeyUp(CheatWindow::kControlKey)) << "a scene is no board";
    // The first window is taken down completely before another is opened under the same script
    // name.
    m_manager->PopModalUntil("scripts/window/game_window.lua");
    m_manager->DestroyPendingWindows();

    CheatWindow* window = Open("{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                               "{'board', 'hud', 'dlg', 'tools'}, ActiveSurface = 1}}");
    for (bool developer : {false, true}) {
        GetSession()->SetCheatMode(developer);
        EXPECT_TRUE(window->OnKeyUp(CheatWindow::kControlKey)) << developer;
    }
    // One start for each of the two rounds, with the flag down and up.
    EXPECT_EQ(WaitingBoard::starts, 2);
    // The code is compared as the engine's signed byte.
    EXPECT_TRUE(window->OnKeyUp(CheatWindow::kControlKey & 0xFF));
    // -120 & 0xFF is 136, which the cast to a signed byte turns back into -120, so this release
    // counts as the third start.
    EXPECT_EQ(WaitingBoard::starts, 3);
}

TEST_F(CheatWindowTest, TabShowsAndHidesTheToolSurfaceAndNeedsOne)
{
    CheatWindow* window = Open();
    GetSession()->SetCheatMode(true);
    std::shared_ptr<BasicSurface> tools = window->GetSurfaceContainer().GetSurfaceByType(12, false);
    // Hidden by hand, so the first Tab has to show the surface whatever state it began in.
    tools->SetVisibleStatus(ElementVisibility::kHidden);
    EXPECT_TRUE(window->OnKeyDown(CheatWindow::kTabKey, 0));
    EXPECT_NE(tools->GetVisibleStatus(), ElementVisibility::kHidden);
    EXPECT_TRUE(window->OnKeyDown(CheatWindow::kTabKey, 0));
    // Hiding may pass through a disappearing phase, so either state will do.
    EXPECT_TRUE(tools->GetVisibleStatus() == ElementVisibility::kHidden ||
                tools->GetVisibleStatus() == ElementVisibility::kDisappearing);
    m_manager->PopModalUntil("scripts/window/game_window.lua");
    m_manager->DestroyPendingWindows();

    CheatWindow* bare = Open("{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                             "{'scene', 'hud', 'dlg'}, ActiveSurface = 1}}");
    // The developer flag is still up from above, so Tab reaches the slot lookup, which ends in a
    // fatal error when slot 12 is empty.
    EXPECT_EQ(test::FatalMessageOf([bare] { bare->OnKeyDown(CheatWindow::kTabKey, 0); }),
              "Can not locate surface by type");
}

} // namespace
} // namespace zandor_interactive
