// The game window: its press ring and input lock, Escape, the exit fade, the
// held entry, the game clock its work runs on, and how the rest of the game
// reaches it.
#include "game/dialogs/game_window.h"

#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/game_window_link.h"

#include "game/animation/effect_list.h"
#include "game/core/clock_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/flash_surface.h"

#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {

// Only ever held through pointers here.
class InventoryEntry;

namespace {

using QL50::TPoint;

// ActiveSurface is a slot number, not a place in the list: the scene stands in slot 1. The Escape
// test activates the dialogue with 10, though only two surfaces are listed there.
constexpr const char* kStyle = "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                               "{'scene', 'hud', 'dlg'}, ActiveSurface = 1}}";

// A main surface that says it is a movie.
class GameMovieSurface : public test::SlotSurface
{
public:
    // Shares the fixture's log, so what the base surface records for the movie lands beside the
    // entries of the other surfaces.
    GameMovieSurface(std::vector<std::string>* log, const QL50::str& root)
        : SlotSurface("", 0, log, QL50::TRect(0, 0, 100, 100), root.c_str())
    {
    }
    bool IsOfKind(int kind) const override
    {
        // Adds the flash kind to those the base answers to. Nothing is played; the Escape test
        // needs no more than a main surface that claims the kind.
        return kind == FlashSurface::kKind || SlotSurface::IsOfKind(kind);
    }
};

// An entry of the inventory is opaque to the window: any distinct pointer
// stands for one.
std::shared_ptr<InventoryEntry> Entry()
{
    // The result shares ownership of the int but points at it under the entry type, so the last
    // release deletes an int and the incomplete type is never destroyed. The pointer may be
    // compared but not dereferenced. Two entries differ as long as both are alive, because live
    // objects have different addresses.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<InventoryEntry>(owner, reinterpret_cast<InventoryEntry*>(owner.get()));
}

// Writes down what the window asks of its guides.
class RecordingGuides : public GuideManagerInterface
{
public:
    // The log belongs to the fixture and must outlive the guides. Surfaces write to the same one,
    // so the order between guides and surfaces can be checked.
    explicit RecordingGuides(std::vector<std::string>* log) : m_log(log) {}
    void Update() override { Write("update"); }
    void LoadGuides(const QL50::str& folder) override { Write(std::string("load ") + folder.c_str()); }
    void SetTriggerParameter(const QL50::str& parameter) override
    {
        // The quotes keep an empty parameter visible: clearing it is logged as parameter ''.
        Write(std::string("parameter '") + parameter.c_str() + "'");
    }
    void FireTrigger(int kind) override { Write("fire " + std::to_string(kind)); }
    void FinishEntries(int type) override { Write("finish " + std::to_string(type)); }
    // The item handlers ignore their pointers, which lets the guides test fire these events with
    // null.
    void OnMisplaced(LogicalItem*, LogicalItem*) override { Write("misplaced"); }
    void OnLogicalItem(LogicalItem*) override { Write("item"); }
    void OnPlacementClicked(LogicalItem*) override { Write("placement"); }
    void OnClickableClicked(QL50::str name) override { Write(std::string("clickable ") + name.c_str()); }

private:
    void Write(const std::string& what) { m_log->push_back("guides " + what); }

    std::vector<std::string>* m_log;
};

// Gives each test a session, described surfaces and a script whose functions write down what the
// window asks of them. Tests read the requests back from the Lua strings shown and posted, the
// events from the log, and the session's pause events from the pauses counter.
class GameWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        test::WindowTest::SetUp();
        // Each pair is a surface name and the container slot it stands in.
        Describe(
            {{"scene", 1}, {"hud", 2}, {"dlg", 10}, {"movie", 1}, {"ui_menu", 1}, {"ui_empty_zoomin", 3}});
        RegisterSurfaceType("movie_slot", [this](const QL50::str& root) {
            return std::make_shared<GameMovieSurface>(&log, root);
        });
        AddFile("movie/surface_info.lua", "SurfaceInfo = {ContainerSurfaceType = 1, Visible = true, "
                                          "Load = {SurfaceType = 'movie_slot', SurfaceRoot = 'movie/'}}");
        SetGameScriptForTests(m_script.get());
        std::filesystem::create_directories(m_logDir + "/user");
        // The folder is created first, so that the user root names a directory that exists.
        QL50::SetFileRoots((m_logDir + "/user").c_str(), "", "");
        AddFile("scripts/global_lo_script.lua",
                "return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}, "
                "{item = 'scene', states = {{state = 3500}}}, "
                "{item = 'movie', states = {{state = 3500}}}}}}");
        // The script functions append instead of overwriting, so a request made twice shows up
        // twice. A dialog is noted as its name, a colon and its first entry, as in
        // "pause:scripts/window/pause_window.lua". A message is its name followed by its kind, so
        // Quit with kQuitNow = 5 reads "Quit5", and a second one would make it "Quit5Quit5".
        ASSERT_TRUE(Lua("shown = '' function DisplayDialog(t) shown = shown .. t.name .. ':' .. t[1] end "
                        "kQuitNow = 5 posted = '' "
                        "function CreateNamedMessage(kind, name) return name .. kind end "
                        "function PostMessage(message) posted = posted .. message end"));
        // The session has to exist before the handler can be attached to its pause event.
        CreateSession();
        Subscribe(new SimpleHandler<GameWindowTest>(this, &GameWindowTest::OnPause),
                  GetSession()->PauseEvent);
    }

    void TearDown() override
    {
        // Closes the window before the creator and the script are taken away. The guide creator is
        // reset because one test installs a lambda that captures the fixture, which is about to be
        // destroyed.
        Close();
        SetGuideManagerCreator(nullptr);
        SetGameScriptForTests(nullptr);
        test::WindowTest::TearDown();
    }

    GameWindow* Open(const std::string& style = kStyle)
    {
        return Make(PushModal("scripts/window/game_window.lua"), new GameWindow(), style);
    }
    void Close()
    {
        // Popping and destroying are separate steps, and both are run here so that
        // GameWindow::GetInstance is null again when a test goes on.
        m_manager->PopModalUntil("scripts/window/game_window.lua");
        m_manager->DestroyPendingWindows();
    }
    bool Saw(const std::vector<std::string>& seen, const std::string& line)
    {
        return std::find(seen.begin(), seen.end(), line) != seen.end();
    }

    void OnPause() { ++pauses; }

    int pauses = 0;
};

// Follows the global lookups through one lifetime of the window: empty before it opens, all
// agreeing on the same window and sequence while it lives, and empty again once it is destroyed.
TEST_F(GameWindowTest, IsTheGamesWindowWhileItLives)
{
    EXPECT_EQ(GameWindow::GetInstance(), nullptr);
    GameWindowLink link;
    EXPECT_FALSE(link.HasGameWindow());
    EXPECT_EQ(GetMainSurface(), nullptr);
    EXPECT_FALSE(IsMainSurfaceFlash());

    GameWindow* window = Open();
    EXPECT_STREQ(window->GetClassName(), "GameWindow");
    EXPECT_TRUE(window->IsKindOf(BasicWindow::GetClassId()));
    EXPECT_EQ(GameWindow::GetInstance(), window);
    EXPECT_EQ(&GetCurrentWindow(), window);
    EXPECT_NE(GetCurrentSequence(), nullptr);
    EXPECT_EQ(GetCurrentSequence(), window->GetSequence());
    EXPECT_TRUE(link.HasGameWindow());
    // The hud and dlg surfaces are listed in higher slots, yet the scene is on top, so a higher
    // slot alone does not put a surface there.
    EXPECT_EQ(link.GetTopSurfaceName(), "scene");
    EXPECT_EQ(GetMainSurface()->GetName(), "scene");
    EXPECT_FALSE(IsDialogueOnTop());

    Close();
    EXPECT_EQ(GameWindow::GetInstance(), nullptr);
    EXPECT_EQ(GetCurrentSequence(), nullptr);
}

// The index names the slot last written, so press n lands in slot n modulo 10: press 1 in slot 1,
// press 10 in slot 0, press 11 in slot 1 again. Each press uses its own number as its coordinate,
// which shows who wrote a slot.
TEST_F(GameWindowTest, PressesFillARingOfTen)
{
    GameWindow* window = Open();
    window->OnMouseDown(TPoint(1, 1));
    EXPECT_EQ(window->GetMouseDownIndex(), 1u) << "the first press lands in slot 1";
    for (int press = 2; press <= 10; ++press)
        window->OnMouseDown(TPoint(press, press));
    EXPECT_EQ(window->GetMouseDownIndex(), 0u) << "the tenth in slot 0";
    EXPECT_EQ(window->GetMouseDownHistory()[0].x, 10);
    window->OnMouseDown(TPoint(11, 11));
    EXPECT_EQ(window->GetMouseDownHistory()[1].x, 11) << "the eleventh overwrites the first";
}

TEST_F(GameWindowTest, LockedInputRefusesPressesButNotMovesOrKeys)
{
    GameWindow* window = Open();
    GameWindowLink link;
    link.SetInputLocked(true);
    EXPECT_TRUE(window->IsInputLocked());
    // Empties the log, so that the checks below see only what arrived after the lock.
    Take();
    EXPECT_FALSE(window->OnMouseDown(TPoint(50, 50)));
    EXPECT_FALSE(window->OnMouseUp(TPoint(50, 50)));
    EXPECT_FALSE(window->OnExtendedMouseEvent(TPoint(50, 50), 1));
    EXPECT_EQ(window->GetMouseDownIndex(), 0u) << "a refused press is not remembered";
    EXPECT_TRUE(window->OnMouseMove(TPoint(30, 40)));
    EXPECT_TRUE(window->OnKeyDown(32, 0));
    const std::vector<std::string> seen = Take();
    EXPECT_TRUE(Saw(seen, "scene move"));
    EXPECT_TRUE(Saw(seen, "scene key 32"));
    EXPECT_FALSE(Saw(seen, "scene down"));
    EXPECT_FALSE(Saw(seen, "scene up"));
    // Moves pass the lock, so the remembered pointer position stays current while presses are
    // refused.
    EXPECT_EQ(window->GetLastMousePosition().x, 30);
    EXPECT_EQ(window->GetLastMousePosition().y, 40);

    window->SetInputLocked(false);
    EXPECT_TRUE(window->OnMouseUp(TPoint(50, 50)));
}

TEST_F(GameWindowTest, EscapeIsSwallowedByAMovieAnswersADialogueOrElsePausesOnTheReleaseOfItsPress)
{
    struct Case
    {
        const char* surfaces;
        // The slot that is active when the window opens; 10 puts the dialogue on top.
        int active;
        const char* shown; // the dialog the window script was asked for
        int pauses;
    };
    // Only the plain scene leads to a pause, asked for once through the script and once through
    // the session's event. The dialogue and the movie take the key, and neither kind of request is
    // made.
    const Case cases[] = {
        {"'scene', 'dlg'", 1, "pause:scripts/window/pause_window.lua", 1},
        {"'scene', 'dlg'", 10, "", 0},
        {"'movie', 'dlg'", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.surfaces) + " " + std::to_string(c.active));
        // The script string and the counter outlive each window, so both are reset before the next
        // case.
        ASSERT_TRUE(Lua("shown = ''"));
        pauses = 0;
        GameWindow* window =
            Open(std::string("{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = "
                             "{Surfaces = {") +
                 c.surfaces + "}, ActiveSurface = " + std::to_string(c.active) + "}}");
        EXPECT_FALSE(window->OnKeyUp(32)) << "other keys are never taken on release";
        // A release whose press went elsewhere (to a question it answered)
        // is taken and does nothing.
        EXPECT_TRUE(window->OnKeyUp(GameWindow::kEscapeKey));
        EXPECT_EQ(LuaString("shown"), "");
        EXPECT_EQ(pauses, 0);
        // The release takes effect only after this press has reached the window; the same release
        // just above changed nothing.
        window->OnKeyDown(GameWindow::kEscapeKey, 0);
        EXPECT_TRUE(window->OnKeyUp(GameWindow::kEscapeKey));
        EXPECT_EQ(LuaString("shown"), c.shown);
        EXPECT_EQ(pauses, c.pauses);
        // Each case opens its own window, so the old one must be gone before the loop goes round.
        Close();
    }
}

TEST_F(GameWindowTest, LeavingFadesOutThenQuitsFromTheGameWindowsModal)
{
    GameWindow* window = Open();
    // A modal above the game window's own, so that the final check shows the quit removing this
    // one as well.
    PushModal("above");
    FireSimple(GetSession()->ExitEvent);
    ASSERT_EQ(window->GetEffectList()->GetCount(), 2u);

    // Without the player's confirmation the fade ends and nothing more.
    for (int frame = 0; frame < 70; ++frame) {
        // Time moves only when the test moves it: 70 frames of 16 ms make 1120 ms, enough for the
        // fade to run out.
        test::FakeNow() += 16;
        window->OnTimer();
    }
    EXPECT_EQ(LuaString("posted"), "");

    FireSimple(GetSession()->ExitEvent);
    // The confirmation comes after the event here and before it in the next test; both orders end
    // in the quit.
    SetExitRequested();
    for (int frame = 0; frame < 70; ++frame) {
        test::FakeNow() += 16;
        window->OnTimer();
    }
    EXPECT_EQ(LuaString("posted"), "Quit5");
    EXPECT_EQ(ModalNames(), (std::vector<std::string>{"_screen_"}))
        << "down to the game window's and that too";
}

TEST_F(GameWindowTest, APausedGameClockStopsTheWindowsTimedWork)
{
    GameWindow* window = Open();
    SetExitRequested();
    FireSimple(GetSession()->ExitEvent);
    // With state 3 the game clock stands still. The loop passes 100 frames of 16 ms, 1600 ms in
    // all, which is more than the 1120 ms that complete the fade once state 1 lets the clock run
    // again.
    GetClockManager()->SetRunningState(3);
    for (int frame = 0; frame < 100; ++frame) {
        test::FakeNow() += 16;
        window->OnTimer();
    }
    EXPECT_EQ(LuaString("posted"), "") << "the fade stands while the game clock does";
    GetClockManager()->SetRunningState(1);
    for (int frame = 0; frame < 70; ++frame) {
        test::FakeNow() += 16;
        window->OnTimer();
    }
    EXPECT_EQ(LuaString("posted"), "Quit5");
}

// Sets the offset once and then follows it: replacing the first entry with the second leaves x at
// 5, and only setting no entry brings it back to 0.
TEST_F(GameWindowTest, AHeldEntryIsReplacedOrDroppedAndTheOffsetGoesWithIt)
{
    GameWindow* window = Open();
    GameWindowLink dialogs;
    EXPECT_EQ(dialogs.GetHeldItem(), nullptr);
    const auto first = Entry();
    const auto second = Entry();
    window->SetHeldItem(first, false);
    window->SetHeldItemOffset(QL50::TVec2(5.0f, 6.0f));
    EXPECT_EQ(dialogs.GetHeldItem(), first);
    window->SetHeldItem(second, true);
    EXPECT_EQ(window->GetHeldItem(), second) << "replaced without a fly-back";
    EXPECT_EQ(window->GetHeldItemOffset().x, 5.0f);
    window->SetHeldItem(nullptr, false);
    EXPECT_EQ(window->GetHeldItem(), nullptr);
    EXPECT_EQ(window->GetHeldItemOffset().x, 0.0f);
}

TEST_F(GameWindowTest, WithoutAnyWindowTheCurrentWindowIsFatal)
{
    // This lookup returns a reference and so has no null to give; without a window it ends in a
    // fatal error, where GameWindow::GetInstance would answer null.
    EXPECT_EQ(test::FatalMessageOf([] { GetCurrentWindow(); }), "Strange - we don't have any window!");
    SurfaceContainer empty;
    EXPECT_EQ(test::FatalMessageOf([&] { GetTopSurfaceType(empty); }), "Can not locate surface by pointer");
}

TEST_F(GameWindowTest, GuidesLoadFromTheHudStepFirstAndHearTheScene)
{
    // Must be installed before the window opens, because the load request is already in the log
    // right after Open.
    SetGuideManagerCreator([this](SurfaceContainer&) { return std::make_unique<RecordingGuides>(&log); });
    TriggerGuidesByName("nobody"); // no window: nothing
    GameWindow* window = Open();
    std::vector<std::string> seen = Take();
    EXPECT_TRUE(Saw(seen, "guides load hud"));
    window->OnTimer();
    seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "guides update") << "guides step before the surfaces";

    // Each event the sequence fires below must reach the guides as one log line, in the order
    // fired.
    PuzzleLogicalSequence& sequence = *window->GetSequence();
    FireParametric2<LogicalItem*, LogicalItem*>(sequence.wrongPlacement, nullptr, nullptr);
    FireParametric<LogicalItem*>(sequence.itemStateChanged, nullptr);
    FireParametric<LogicalItem*>(sequence.itemClicked, nullptr);
    FireParametric<QL50::str>(sequence.clickableClicked, QL50::str("lamp"));
    // One call makes four log lines: the parameter is set, triggers 9 and 7 fire while it holds,
    // and then it is emptied so that it does not carry over to a later trigger.
    TriggerGuidesByName("study");
    // Goes through the link to show that it reaches the guides of the open window.
    GameWindowLink().FinishGuideEntries(3);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"guides misplaced", "guides item", "guides placement",
                                        "guides clickable lamp", "guides parameter 'study'", "guides fire 9",
                                        "guides fire 7", "guides parameter ''", "guides finish 3"}));
}

} // namespace
} // namespace zandor_interactive
