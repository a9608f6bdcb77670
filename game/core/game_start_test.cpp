/*
 * Sends system events, shutdown, command lines and script calls into the game and checks what they
 * leave behind, with fakes in place of its windows. The fixture registers the fake classes, a
 * clock hook and a fake window interface, then creates the session, whose events it can subscribe
 * to once it exists. A test sets flags in a struct shared with the fake interface, sends an event
 * and reads the recorded events, the dialogs a Lua stub collected and the clocks. Window
 * destructors and the clock hook write to one journal, which gives the order of teardown.
 */
#include "game/core/game_start.h"

#include "game/core/game_test_support.h"
#include "game/core/script_utilities.h"

#include "core/platform/file.h"
#include "core/platform/file_data.h"
#include "core/platform/file_index.h"
#include "core/platform/platform_data.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zandor_interactive {
namespace {

using QL50::TClassId;
using QL50::TModalWindow;
using QL50::TWindow;

// Window destructors cannot reach the fixture, so they go through this pointer. TearDown sets it
// back to null first, and windows destroyed after that record nothing.
std::vector<std::string>* g_journal = nullptr;

// Stand-ins for the game window and pause window classes: found by the class
// identity their creators give them.
template <int Tag> class FakeClassWindow : public TModalWindow
{
public:
    static TWindow* Create() { return new FakeClassWindow(); }
    bool IsKindOf(TClassId id) const override
    {
        // The address of Create serves as the class id. Tags 1 and 2 instantiate two separate
        // functions, so a fake pause window does not answer to the game window's id; other ids go
        // on to TModalWindow.
        return id == reinterpret_cast<TClassId>(&Create) || TModalWindow::IsKindOf(id);
    }
    ~FakeClassWindow() override
    {
        if (g_journal != nullptr)
            g_journal->push_back(GetClockManager() != nullptr ? "window closed, clocks alive"
                                                              : "window closed, clocks gone");
    }
};
using FakeGameWindow = FakeClassWindow<1>;
using FakePauseWindow = FakeClassWindow<2>;

struct FakeWindowState
{
    bool exists = true;
    bool flash = false;
    bool mainMenu = false;
    bool dialogue = false;
    int topKind = 0;
    int skips = 0;
    int flashStops = 0;
};

class FakeGameWindowInterface : public GameWindowInterface
{
public:
    explicit FakeGameWindowInterface(FakeWindowState* state) : m_state(state) {}
    bool HasGameWindow() const override { return m_state->exists; }
    bool IsFlashMainSurface() const override { return m_state->flash; }
    void StopFlashMovie() override { ++m_state->flashStops; }
    bool IsMainMenuMainSurface() const override { return m_state->mainMenu; }
    bool IsDialogueOnTop() const override { return m_state->dialogue; }
    bool IsTopSurfaceOfKind(int kind) const override { return kind == m_state->topKind; }
    void SkipTopSurface() override { ++m_state->skips; }

private:
    FakeWindowState* m_state;
};

struct EventRecorder
{
    std::vector<std::string> calls;
    void OnPause() { calls.push_back("paused"); }
    void OnResume() { calls.push_back("resumed"); }
};

class GameStartTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        g_journal = &m_journal;
        RegisterGameWindowClass("GameWindow", &FakeGameWindow::Create);
        RegisterGameWindowClass("PauseWindow", &FakePauseWindow::Create);
        RegisterSessionHook(kStepClockManager, {"clocks", &CreateClockManager, [this] {
                                                    m_journal.push_back("clocks destroyed");
                                                    DestroyClockManager();
                                                }});
        SetGameWindowInterface(&m_windowInterface);
        CreateSession();
        Subscribe(new SimpleHandler<EventRecorder>(&m_events, &EventRecorder::OnPause),
                  GetSession()->PauseEvent);
        Subscribe(new SimpleHandler<EventRecorder>(&m_events, &EventRecorder::OnResume),
                  GetSession()->ResumeEvent);
        // The window scripts' opener, recorded.
        ASSERT_TRUE(
            Lua("gDialogs = {} function DisplayDialog(t) table.insert(gDialogs, t.name .. ':' .. t[1]) end"));
    }
    void TearDown() override
    {
        g_journal = nullptr;
        test::GameCoreTest::TearDown();
    }

    // Hands one event straight to the handler, with no event loop between. For kEventActivate,
    // data 1 is focus gained and 0 focus lost.
    void Send(int type, int data = 0)
    {
        QL50::PlatformEvent event;
        event.type = type;
        event.data = data;
        GameSystemEvent(&event);
    }

    // Joins the recorded calls with spaces, so comparing the whole string also checks their
    // number: a second opening would add a second entry.
    std::string Dialogs() { return LuaString("table.concat(gDialogs, ' ')"); }
    bool GamePaused() { return GetClockManager()->FindClock(kGameClock)->IsPausedByManager(); }
    bool MusicPaused() { return GetClockManager()->FindClock(kMusicClock)->IsPausedByManager(); }
    bool QuitPosted() { return m_frame->platform->GetData()->framework.IsQuitPosted(); }

    FakeWindowState m_window;
    FakeGameWindowInterface m_windowInterface{&m_window};
    EventRecorder m_events;
    std::vector<std::string> m_journal;
};

TEST_F(GameStartTest, ACloseRequestAsksOnceAndKeepsTheMusicGoing)
{
    m_manager->PushModal(FakeGameWindow::Create());
    Send(QL50::kEventClose);
    EXPECT_EQ(Dialogs(), "really_exit:scripts/window/really_exit_window.lua");
    EXPECT_EQ(m_events.calls, (std::vector<std::string>{"resumed"}));
    EXPECT_TRUE(GamePaused());
    EXPECT_FALSE(MusicPaused());

    // The recording DisplayDialog opens no window, so the test puts one named really_exit on the
    // stack itself. The second request meets it there, and neither list grows.
    m_manager->PushModal(QL50::window_test::NewModal("really_exit"));
    Send(QL50::kEventClose);
    EXPECT_EQ(Dialogs(), "really_exit:scripts/window/really_exit_window.lua") << "no second question";
    EXPECT_EQ(m_events.calls.size(), 1u) << "and no second event";

    // Coming back to the window while the question is shown keeps the game
    // standing as the pause window would.
    Send(QL50::kEventActivate, 1);
    EXPECT_TRUE(GamePaused());
    EXPECT_FALSE(MusicPaused());
    EXPECT_FALSE(QuitPosted());
}

TEST_F(GameStartTest, ACloseRequestWithoutAGameWindowQuits)
{
    m_window.exists = false;
    Send(QL50::kEventClose);
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(Dialogs(), "");
    EXPECT_EQ(m_events.calls, (std::vector<std::string>{"resumed"}));
    EXPECT_FALSE(GamePaused());
}

TEST_F(GameStartTest, ACloseRequestOverAMovieStopsIt)
{
    m_window.flash = true;
    Send(QL50::kEventClose);
    EXPECT_EQ(m_window.flashStops, 1);
}

TEST_F(GameStartTest, LosingFocusPausesTheGameUnlessAMenuDialogueOrMovieIsShown)
{
    struct Case
    {
        const char* name;
        bool mainMenu, dialogue, flash, earlyQuit;
        std::vector<std::string> events;
        std::string dialogs;
        bool gamePaused;
    };
    // A menu or dialogue holds back the event as well as the pause window; a movie holds back the
    // window and the clock pause but still lets "paused" through. The quitting row has to stay
    // last, because the loop sets the exit request and does not take it back.
    const Case cases[] = {
        {"scene", false, false, false, false, {"paused"}, "pause:scripts/window/pause_window.lua", true},
        {"main menu", true, false, false, false, {}, "", false},
        {"dialogue on top", false, true, false, false, {}, "", false},
        {"movie", false, false, true, false, {"paused"}, "", false},
        {"quitting", false, false, false, true, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.mainMenu = c.mainMenu;
        m_window.dialogue = c.dialogue;
        m_window.flash = c.flash;
        if (c.earlyQuit)
            SetExitRequested();
        // The first row leaves the game clock paused and the second expects it running, so events,
        // dialog list and clocks are put back before each row.
        m_events.calls.clear();
        ASSERT_TRUE(Lua("gDialogs = {}"));
        GetClockManager()->SetRunningState(1);
        TWindow* gameWindow = FakeGameWindow::Create();
        m_manager->PushModal(gameWindow);

        Send(QL50::kEventActivate, 0);
        EXPECT_EQ(m_events.calls, c.events);
        EXPECT_EQ(Dialogs(), c.dialogs);
        EXPECT_EQ(GamePaused(), c.gamePaused);
        if (c.gamePaused) {
            EXPECT_TRUE(MusicPaused());
            EXPECT_FALSE(PauseOpenedNormally()) << "the game paused itself";
        }
        m_manager->PopModal();
        m_manager->DestroyPendingWindows();
    }
    EXPECT_TRUE(ExitRequested());
}

TEST_F(GameStartTest, RegainingFocusResumesEverythingOrOnlyTheMusicBehindThePauseWindow)
{
    GetClockManager()->SetRunningState(3);
    Send(QL50::kEventActivate, 1);
    EXPECT_FALSE(GamePaused());
    EXPECT_EQ(m_events.calls, (std::vector<std::string>{"resumed"}));

    // The first half let the game clock go, so the state is set again. Behind the pause window,
    // focus leaves the game clock paused and sends no event.
    m_events.calls.clear();
    GetClockManager()->SetRunningState(3);
    m_manager->PushModal(FakePauseWindow::Create());
    Send(QL50::kEventActivate, 1);
    EXPECT_TRUE(GamePaused());
    EXPECT_FALSE(MusicPaused());
    EXPECT_TRUE(m_events.calls.empty());
}

TEST_F(GameStartTest, ShutdownClosesTheGamesWindowsBeforeTheSessionGoes)
{
    m_manager->PushModal(FakeGameWindow::Create());
    m_manager->PushModal(QL50::window_test::NewModal("dialog"));
    GameShutdown();
    // Exactly two entries, in this order. The modal named dialog is not a FakeClassWindow and
    // writes none, so its closing shows in the stack size below.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"window closed, clocks alive", "clocks destroyed"}));
    EXPECT_EQ(GetSession(), nullptr);
    EXPECT_EQ(m_manager->GetModalStack().size(), 1u) << "only the screen is left";
}

TEST_F(GameStartTest, TheStartSurfaceComesOnlyFromItsOption)
{
    // The option must begin an argument, and its value ends at the next space: the fourth row
    // gives "ho_study" without "--cheat", while the x in the last row makes the text part of
    // another word and the name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"options=quitafterframes=600&sample=showcase", ""},
        {"--start-surface=ho_study", "ho_study"},
        {"options=sample=scene --start-surface=ho_study --cheat", "ho_study"},
        {"x--start-surface=nope", ""},
    };
    for (const auto& [commandLine, expected] : cases)
        EXPECT_EQ(std::string(ParseStartSurfaceName(commandLine).c_str()), expected) << commandLine;
}

TEST_F(GameStartTest, SkippingTheTopMiniGameSkipsOnlyAMiniGame)
{
    // With topKind at 0 the skip is refused with a logged error. Kind 21 is the one
    // SkipCurrentTopMinigame asks about, so setting it lets one skip through.
    SkipCurrentTopMinigame();
    EXPECT_TRUE(
        Logged("ERROR (#SURFACE): Trying to skip surface which is not derived from minigame surface"));
    EXPECT_EQ(m_window.skips, 0);
    m_window.topKind = 21;
    SkipCurrentTopMinigame();
    EXPECT_EQ(m_window.skips, 1);
}

TEST_F(GameStartTest, WindowGlobalsActOnTheTopModalWindowAndNeverOnTheScreen)
{
    RegisterGameGlobals();
    ASSERT_TRUE(Lua("StartFadeout()"));
    EXPECT_EQ(m_manager->GetModalStack().size(), 1u) << "the screen stays";

    TModalWindow* dialog = QL50::window_test::NewModal("dialog");
    TWindow* first = QL50::window_test::NewModal("first");
    TWindow* second = QL50::window_test::NewModal("second");
    dialog->AddChild(first, false);
    dialog->AddChild(second, false);
    m_manager->PushModal(dialog);
    ASSERT_TRUE(Lua("move_to_front('nobody')"));
    ASSERT_TRUE(Lua("move_to_front('first')"));
    EXPECT_EQ(dialog->GetChildren().Front(), first);
    // The screen and the dialog make 2 entries here. The fadeout takes the dialog off, so a count
    // of 1 now means that it worked.
    ASSERT_TRUE(Lua("StartFadeout()"));
    EXPECT_EQ(m_manager->GetModalStack().size(), 1u);
    UnregisterGameGlobals();
}

TEST_F(GameStartTest, BugReportsCopyTheLogToAPlainFileNameOnly)
{
    RegisterGameGlobals();
    char pattern[] = "/tmp/zi_user_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string user = pattern;
    const std::string folder = user + "/data";
    std::filesystem::create_directories(folder);
    QL50::SetFileRoots(folder.c_str(), user.c_str(), user.c_str());
    QL50::SetLogPath(nullptr);
    // Less than one block of 4096 bytes, exactly one, and three blocks and 7 bytes (12295), so a
    // copy that drops a partial last block is noticed.
    for (size_t size : {size_t(100), size_t(4096), size_t(4096 * 3 + 7)}) {
        // The temporary stream closes at the end of the statement, so the whole log is written
        // before the script copies it.
        std::ofstream(folder + "/logfile.txt", std::ios::binary) << std::string(size, 'x');
        ASSERT_TRUE(Lua("SaveBugReport('report')"));
        std::ifstream report(folder + "/report.txt", std::ios::binary);
        std::stringstream bytes;
        bytes << report.rdbuf();
        EXPECT_EQ(bytes.str().size(), size);
    }
    // A refused name is no script error. "../escape" would climb from the data folder to
    // escape.txt in the user folder, the first path checked; "a/b" would need a folder a, the
    // second.
    for (const char* name : {"../escape", "a/b", "a\\b", "user:x", ""}) {
        // Lua's long brackets take the text as it is, so the backslash in a\b reaches the function
        // and is not read as an escape.
        ASSERT_TRUE(Lua(std::string("SaveBugReport([[") + name + "]])"));
        EXPECT_FALSE(std::filesystem::exists(user + "/escape.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/a")) << name;
    }
    UnregisterGameGlobals();
    QL50::SetFileRoots("", "", "");
    std::filesystem::remove_all(user);
    QL50::SetLogPath(m_logDir.c_str());
}

} // namespace
} // namespace zandor_interactive
