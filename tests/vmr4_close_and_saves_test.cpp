// What a newcomer meets in the first minutes of the sample game, played as
// the program runs it: the window's close button, saves that reach the disk
// while playing, a data folder that takes no saves, names in any alphabet,
// and a program started without its assets.
#include "tests/sample_content_fixture.h"

#include "game/core/save_failure_notice.h"
#include "game/dialogs/chapter_tally_content.h"
#include "game/hud/hud_status_line.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include "core/platform/window_procedure.h"
#include "core/widgets/text_window.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The close button of the window (or Alt+F4), as the host reports it.
void HostCloseRequest()
{
    host::window::Event event;
    event.kind = host::window::EventKind::CloseRequest;
    WindowProc(*TPlatform::Instance()->GetData(), event);
}

std::vector<int> StoreFilesOf(const std::string& userData, const std::string& id)
{
    std::vector<int> found;
    for (int store = 0; store <= 9; ++store)
        if (std::filesystem::exists(userData + id + "_" + std::to_string(store) + ".dat"))
            found.push_back(store);
    return found;
}

// A host close request asks whether to quit, on the title screen and in
// the scene alike; a second request while it asks does nothing more; No
// plays on; Yes quits with the saves written.
TEST_F(SampleContent, AHostCloseRequestAsksAndIsAnsweredBothWaysOnTheTitleScreenAndInTheScene)
{
    constexpr int kFrames = 2000;
    struct Case
    {
        const char* name;
        const char* sample;
        const char* commandLine;
        std::function<bool(game::PuzzleLogicalSequence&)> shown;
    };
    const Case cases[] = {
        {"title screen", "title", "", TitleScreenShown},
        {"scene", "scene", "--start-surface=ho_study", StudyShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProgramFolder();
        g_run = TestRun();
        if (std::string(c.sample) == "scene")
            RegisterTestHud();
        else
            RegisterRealHud();
        SetSetting("sample", c.sample);
        struct Seen
        {
            int questions = -1, afterSecond = -1, afterNo = -1, again = -1;
            bool shownAfterNo = false;
            int yesFrame = -1;
            std::string id;
        } seen;
        PlayThrough play;
        play.LimitEach(600);
        play.Add("shown", nullptr, [&](game::PuzzleLogicalSequence& s) {
            if (!c.shown(s))
                return false;
            seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            return true;
        });
        play.Add(
            "a close request", [](auto&) { HostCloseRequest(); },
            [&](game::PuzzleLogicalSequence&) { return (seen.questions = ModalsNamed(kReallyExit)) > 0; });
        play.Add(
            "a second close request after 300 ms", [](auto&) {}, AfterFrames(30));
        play.Add(
            "the second request", [](auto&) { HostCloseRequest(); }, AfterFrames(10));
        play.Add(
            "No",
            [&](auto&) {
                seen.afterSecond = ModalsNamed(kReallyExit);
                ClickAndMoveAway(582, 429);
            },
            [&](game::PuzzleLogicalSequence& s) {
                if (ModalsNamed(kReallyExit) != 0)
                    return false;
                seen.afterNo = 0;
                seen.shownAfterNo = c.shown(s);
                return true;
            });
        play.Add(
            "another close request", [](auto&) { HostCloseRequest(); },
            [&](game::PuzzleLogicalSequence&) { return (seen.again = ModalsNamed(kReallyExit)) > 0; });
        play.Add("Yes after 300 ms", nullptr, AfterFrames(30));
        play.Add(
            "Yes",
            [&](auto&) {
                seen.yesFrame = g_frame;
                ClickAndMoveAway(442, 429);
            },
            [](game::PuzzleLogicalSequence&) { return false; });
        EXPECT_EQ(PlayOnHandTime(play, kFrames, c.commandLine), 0);
        ASSERT_GT(seen.yesFrame, 0) << StuckAt(play);
        EXPECT_EQ(seen.questions, 1);
        EXPECT_EQ(seen.afterSecond, 1) << "no second question";
        EXPECT_TRUE(seen.shownAfterNo) << "No plays on";
        EXPECT_EQ(seen.again, 1) << "the window script still runs its dialogs";
        EXPECT_LT(g_run.frames, kFrames) << "Yes ended the program";
        EXPECT_FALSE(StoreFilesOf(UserData(), seen.id).empty()) << "the saves are written";
        const std::string log = Log();
        for (const char* text : {"Lua error", "HandleGetMessage"})
            EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
        EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
        EngineServices() = TEngineServices();
        ClearSettings();
    }
}

unsigned StoredJewels()
{
    return game::GetGameStateStore()->Jewels->Peek();
}

// Progress reaches the disk when the player goes back to the title screen,
// not only at the end of the run: what a kill -9 there leaves (the data
// folder as it is at that moment) starts the next run where the player was.
TEST_F(SampleContent, ProgressIsSavedOnReturningToTheTitleScreenSoAKilledGameResumesThere)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    const std::string snapshot = m_root + "/snapshot";
    struct Seen
    {
        std::string id;
        std::vector<int> atTheStudy, atTheTitle;
        int exitFrame = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    play.Add(
        "jewels won",
        [&](auto&) {
            seen.atTheStudy = StoreFilesOf(UserData(), seen.id);
            game::GetGameStateStore()->Jewels->Get() = 4321;
        },
        [](auto&) { return true; });
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s))
                return false;
            // What a kill now would leave behind.
            seen.atTheTitle = StoreFilesOf(UserData(), seen.id);
            std::filesystem::copy(UserData(), snapshot, std::filesystem::copy_options::recursive);
            return true;
        });
    AddQuitThroughTheQuestion(
        play, "Exit", [](auto&) { ClickAndMoveAway(512, 556); }, seen.exitFrame);
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_GT(seen.exitFrame, 0) << StuckAt(play);
    EXPECT_FALSE(seen.atTheStudy.empty()) << "entering the study saved";
    EXPECT_NE(std::find(seen.atTheTitle.begin(), seen.atTheTitle.end(), 2), seen.atTheTitle.end());

    // The next start from what the kill left.
    std::filesystem::remove_all(UserData());
    std::filesystem::rename(snapshot, UserData());
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    SetSetting("sample", "title");
    unsigned jewels = 0;
    g_run.afterUpdate = [&](int frame) {
        if (frame == 5)
            jewels = StoredJewels();
    };
    EXPECT_EQ(RunInProcessOnHandTime(20), 0);
    EXPECT_EQ(jewels, 4321u);
}

// A game killed outright (SIGKILL: no exit of its own, no save on the way
// out) six seconds after a new player found two objects: the next start
// shows both found. The game runs in a child of the test, on the test's
// clock, and kills itself when the six seconds have passed there.
TEST_F(SampleContent, TwoObjectsFoundSurviveAKillSixSecondsLater)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    const std::string stuck = m_root + "/stuck.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        PlayThrough play;
        play.LimitEach(1500);
        play.Add("the title screen", nullptr, TitleScreenShown);
        play.Add(
            "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
        play.Click("cup", 232, 332, "list_cup", 1000);
        play.Click("quill", 632, 452, "list_quill", 1000);
        play.Add("six seconds later", nullptr, AfterFrames(6000 / 16));
        play.Add(
            "the kill", [](auto&) { raise(SIGKILL); }, [](auto&) { return false; });
        PlayOnHandTime(play, 4000);
        std::ofstream(stuck) << play.Stuck();
        _exit(3);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the game never reached the kill\n" << Log();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "stuck at " << ReadFile(stuck) << "\n"
                                                                    << Log();

    // The next start, from what the kill left.
    g_run = TestRun();
    SetSetting("sample", "title");
    uint32_t cup = 0, quill = 0;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            cup = StateOf(s, "list_cup");
            quill = StateOf(s, "list_quill");
            return true;
        });
    play.EndWhenDone();
    ASSERT_TRUE(Played(play, 3000));
    EXPECT_EQ(cup, 1000u);
    EXPECT_EQ(quill, 1000u);
}

// The act's tally on the game window's dialogue, or null.
std::shared_ptr<game::ChapterTallyContent> ShownTally()
{
    const auto dialogue = GameDialogue();
    return dialogue && GameDialogueShown()
               ? std::dynamic_pointer_cast<game::ChapterTallyContent>(dialogue->GetCurrentContent())
               : nullptr;
}

// The act's tally as drawn: each counter's number, without its divisors;
// -1 for one that does not show.
std::vector<int> DrawnTally()
{
    const auto tally = ShownTally();
    std::vector<int> numbers;
    for (const char* name :
         {"searchscreenvalue", "jewelboardvalue", "unusedhintsvalue", "chapterscorevalue"}) {
        game::VisualItemSet* set = tally ? tally->GetItemManager().GetSet(name, true) : nullptr;
        game::VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
        if (item == nullptr || !set->IsEnabled()) {
            numbers.push_back(-1);
            continue;
        }
        std::string digits;
        for (const char c : std::string(item->GetText().c_str()))
            if (c >= '0' && c <= '9')
                digits += c;
        numbers.push_back(digits.empty() ? -1 : std::stoi(digits));
    }
    return numbers;
}

// The jewel board won, the game left through the pause menu and ended; the
// next start, in a new process, finishes the attic's list: the act's tally
// shows the board's points, and its rows, one of them cut short by a press,
// add up to the chapter score that goes into the high scores.
TEST_F(SampleContent, TheBoardsPointsSurviveARestartAndTheTallysRowsAddUp)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    uint32_t seed = 105;
    game::SetBoardSeedSourceForTests([&seed] { return ++seed; });
    struct SeedsBack
    {
        ~SeedsBack() { game::SetBoardSeedSourceForTests(nullptr); }
    } seedsBack;
    const std::string stuck = m_root + "/stuck.txt";
    const std::string won = m_root + "/won.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        SwapPlay swaps;
        int boardPoints = -1, exitFrame = -1;
        PlayThrough play;
        play.LimitEach(1500);
        play.Add("the title screen", nullptr, TitleScreenShown);
        play.Add(
            "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
        OpenTheSecondVisitThroughTheJournal(play);
        play.Add(
            "the board's gate", [](auto&) { ClickAndMoveAway(660, 165); },
            [](auto&) { return StudyBoard() != nullptr && ShopShown(); });
        play.Add(
            "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
            [](auto&) {
                game::JBSurface* board = StudyBoard();
                return board != nullptr && board->GetBoardState() == game::BoardState::kAwaitingInput;
            });
        SwapUntilTheStudysBoardIsWon(play, swaps, 60);
        play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            boardPoints = game::GetStatisticsManager()->GetCurrentActStatistics().GetJewelboardScore();
            return true;
        });
        AddMainMenuThroughPause(play, "the main menu");
        play.Add(
            "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
        AddQuitThroughTheQuestion(
            play, "Exit", [](auto&) { ClickAndMoveAway(512, 556); }, exitFrame);
        const int exitCode = PlayOnHandTime(play, 12000);
        std::ofstream(stuck) << play.Stuck();
        std::ofstream(won) << boardPoints;
        _exit(exitFrame > 0 && exitCode == 0 ? 0 : 3);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the first run never ended\n" << Log();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stuck at " << ReadFile(stuck) << "\n"
                                                               << Log();
    const int boardPoints = std::stoi(ReadFile(won));
    ASSERT_GT(boardPoints, 0) << "the board pays points";

    // The next start: the study's second visit, the attic's cubes done by
    // script, its list found by the player.
    g_run = TestRun();
    SetSetting("sample", "title");
    const auto atticShown = [](game::PuzzleLogicalSequence& s) {
        return ShownArea(s) == "ho_attic" && s.GetCurrentZoomin().IsEmpty() &&
               IsNear(PixelNow(8, 8), 139, 69, 19);
    };
    std::vector<int> cutShort, drawn;
    std::vector<std::string> scores;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    play.Add(
        "the cubes done",
        [](auto&) {
            for (int cube = 1; cube <= 5; ++cube)
                RunLua(("SetLOState('gate_cube" + std::to_string(cube) + "', 3001)").c_str());
        },
        [](auto&) { return true; });
    play.Click("book", 382, 532, "list_book", 1000);
    play.Click("candle", 812, 332, "list_candle", 1000);
    play.Until("the door opens", nullptr, "gate_attic", 3000);
    play.Add(
        "the door", [](auto&) { ClickAndMoveAway(986, 485); }, atticShown);
    play.Click("lantern", 182, 212, "list_lantern", 1000);
    play.Click("globe", 532, 232, "list_globe", 1000);
    play.Click("clock", 882, 202, "list_clock", 1000);
    play.Add("the tally counting its first row", nullptr, [](auto&) {
        const auto tally = ShownTally();
        return tally && tally->GetPhase() == 0 && tally->GetShownValue() > 0;
    });
    play.Add(
        "a press on the tally", [](auto&) { ClickAndMoveAway(512, 300); },
        [&](auto&) {
            cutShort = DrawnTally();
            return true;
        });
    play.Add("the tally counted", nullptr, [&](auto&) {
        const auto tally = ShownTally();
        if (!tally || tally->GetPhase() != game::ChapterTallyContent::kFinishedPhase)
            return false;
        drawn = DrawnTally();
        return true;
    });
    play.Add(
        "the tally's Close", [](auto&) { ClickAndMoveAway(512, 547); },
        [&](auto&) {
            if (GameDialogueShown())
                return false;
            for (const game::ScoreEntry& entry : game::GetScoreTable()->GetEntries())
                scores.push_back(std::string(entry.name.c_str()) + " " + std::to_string(entry.score));
            return true;
        });
    play.EndWhenDone();
    ASSERT_TRUE(Played(play, 8000));
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_GT(cutShort[0], 0);
    EXPECT_EQ(cutShort[0], drawn[0]) << "the row cut short shows its whole count";
    EXPECT_GT(drawn[0], 0) << "the attic's and the study's finds";
    EXPECT_EQ(drawn[1], boardPoints) << "the board's points outlive the first process";
    EXPECT_GE(drawn[2], 0);
    EXPECT_EQ(drawn[3], drawn[0] + drawn[1] + drawn[2]) << "the chapter score is the sum of the rows shown";
    EXPECT_EQ(scores, std::vector<std::string>{"tester " + std::to_string(drawn[3])});
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The save files as they stand: each one's name with its inode and its
// change time, which every write (a new file renamed over the old) changes.
std::map<std::string, std::string> SaveFileStamps(const std::string& folder)
{
    std::map<std::string, std::string> stamps;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".dat" || name == "prefsdb.dat")
            continue;
        struct stat info
        {
        };
        if (stat(entry.path().c_str(), &info) == 0)
            stamps[name] = std::to_string(info.st_ino) + "@" + std::to_string(info.st_ctim.tv_sec) + "." +
                           std::to_string(info.st_ctim.tv_nsec);
    }
    return stamps;
}

// A player who sits in the study and does nothing changes nothing: once the
// entry's own progress is written, ten idle seconds write no save file.
TEST_F(SampleContent, AnIdleGameWritesNoSaveFile)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    std::map<std::string, std::string> before, after;
    PlayThrough play;
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    play.Add("the entry written", nullptr, AfterFrames(8000 / 16));
    play.Add(
        "idle from here", [&](auto&) { before = SaveFileStamps(UserData()); }, [](auto&) { return true; });
    play.Add("ten idle seconds", nullptr, AfterFrames(10000 / 16));
    play.Add(
        "after them", [&](auto&) { after = SaveFileStamps(UserData()); }, [](auto&) { return true; });
    play.EndWhenDone();
    ASSERT_TRUE(Played(play, 3000));
    EXPECT_FALSE(before.empty()) << "the entry's progress is saved";
    EXPECT_EQ(after, before) << "nothing changed, nothing written";
}

// Before the first profile exists nothing is saved by a screen switch.
TEST_F(SampleContent, NoSaveFileIsWrittenBeforeThePlayerHasAProfile)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    bool titleShown = false;
    std::vector<std::string> saves;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!(titleShown = TitleScreenShown(s)))
            return false;
        for (const auto& entry : std::filesystem::directory_iterator(UserData()))
            if (entry.path().extension() == ".dat" && entry.path().filename() != "prefsdb.dat")
                saves.push_back(entry.path().filename().string());
        return true;
    });
    EXPECT_EQ(PlayOnHandTime(play, 300), 0);
    EXPECT_TRUE(titleShown);
    EXPECT_EQ(saves, std::vector<std::string>());
}

// A save that cannot be written: the file name of each store's temporary
// file is taken by a folder, which makes the write fail as a read-only
// folder does, for root as for anyone.
void BlockSaves(const std::string& userData, const std::string& id)
{
    for (int store = 0; store <= 9; ++store)
        std::filesystem::create_directories(userData + id + "_" + std::to_string(store) + ".dat.tmp");
}

constexpr const char* kSaveFailed = "scripts/window/save_failed_window.lua";

// The text of the save-failure message on top, or "" when none is open.
std::string SaveFailureMessage()
{
    if (ModalsNamed(kSaveFailed) == 0)
        return "";
    TText* shown = AsText(GetWindowManager()->GetTopModal()->FindChild("message", -1));
    return shown != nullptr ? shown->GetLabel().c_str() : "";
}

// The first save that fails tells the player at once, in a message that
// stays until the player closes it, which folder takes no saves; a second
// failure tells no one again; the log says why; play goes on beneath and
// the old save stays whole.
TEST_F(SampleContent, AFailedSaveInTheSceneIsToldOnceByAMessageAndTheOldSaveStaysWhole)
{
    constexpr int kFrames = 2000;
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::string id, oldStore, message, status, messageLater, messagePlace;
        bool noticedFirst = false, studyAfter = false;
        int messages = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    play.Add("the HUD in place", nullptr, AfterFrames(60));
    play.Add(
        "a save that fails",
        [&](auto&) {
            game::GetGameStateStore()->Jewels->Get() = 1234;
            game::GetStorageManager()->SaveAll();
            seen.oldStore = ReadFile(UserData() + seen.id + "_2.dat");
            BlockSaves(UserData(), seen.id);
            game::GetGameStateStore()->Jewels->Get() = 5678;
            game::GetStorageManager()->SaveProgress();
            seen.noticedFirst = game::IsSaveFailureNoticed();
            seen.message = SaveFailureMessage();
            seen.messagePlace = TextPlaceOnPanel(kSaveFailed, "message");
        },
        AfterFrames(10));
    play.Add(
        "another that fails",
        [&](auto&) {
            seen.status = HudStatusText();
            game::GetGameStateStore()->Jewels->Get() = 9;
            game::GetStorageManager()->SaveProgress();
            seen.messages = ModalsNamed(kSaveFailed);
        },
        AfterFrames(120));
    play.Add("still there, the game beneath", nullptr, [&](game::PuzzleLogicalSequence& s) {
        seen.messageLater = SaveFailureMessage();
        seen.studyAfter = StudyShownWithAnyHud(s);
        TPlatform::Instance()->Quit(0);
        return true;
    });
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_FALSE(seen.oldStore.empty()) << StuckAt(play);
    EXPECT_TRUE(seen.noticedFirst);
    // The folder, too long for the box whole, by its last folders.
    const std::string folder = "/\u2026/data/Nuvik/Velmorin4_Orrivane";
    EXPECT_EQ(seen.message,
              "Your progress cannot be saved in " + folder + ". You can play on, but it will not be kept.")
        << "told at the first failure";
    EXPECT_EQ(seen.messagePlace, "inside") << "wrapped inside its panel";
    EXPECT_EQ(seen.status.find(folder), std::string::npos) << "not a passing line: " << seen.status;
    EXPECT_EQ(seen.messages, 1) << "told once";
    EXPECT_EQ(seen.messageLater, seen.message) << "it waits for the player";
    EXPECT_TRUE(seen.studyAfter) << "play goes on";
    EXPECT_EQ(ReadFile(UserData() + seen.id + "_2.dat"), seen.oldStore) << "the old save is whole";
    const std::string log = Log();
    EXPECT_NE(log.find("Is a directory"), std::string::npos) << "the log says why\n" << log;
    EXPECT_EQ(CountOf(log, "Telling the player that progress is not saved in " + m_root +
                               "/data/Nuvik/Velmorin4_Orrivane"),
              1u)
        << "the log names the folder whole\n"
        << log;
}

// The profile's save files and their good copies in the folder, by name.
std::map<std::string, std::string> SaveFilesIn(const std::string& folder, const std::string& id)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(id + "_", 0) == 0 &&
            (entry.path().extension() == ".dat" || entry.path().extension() == ".good"))
            files[name] = ReadFile(entry.path().string());
    }
    return files;
}

// A full disk (a small file system made full, where the test may mount
// one) on the title screen: the content's message names the folder and
// says that the disk is full, once; the old save and every good copy stay
// whole; OK closes it and the game goes on. With room again, the next save
// leaves every save file with its good copy.
TEST_F(SampleContent, AFullDiskOnTheTitleScreenIsToldByAMessageAndTheOldSaveStaysWhole)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    bool mounted = false;
    struct Seen
    {
        std::string id, oldStore, body, bodyPlace, filler;
        std::map<std::string, std::string> before, whenFull;
        std::vector<std::string> withoutGoodCopy;
        int messages = -1, messagesAfterOk = -1;
        bool titleAfter = false;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        game::GetGameStateStore()->Jewels->Get() = 1234;
        game::GetStorageManager()->SaveAll();
        seen.oldStore = ReadFile(UserData() + seen.id + "_2.dat");
        // The data folder moves onto a small file system, which is then
        // filled to the last byte.
        const std::string saved = m_root + "/saved";
        std::filesystem::copy(UserData(), saved, std::filesystem::copy_options::recursive);
        if (mount("tmpfs", UserData().c_str(), "tmpfs", 0, "size=256k") == 0) {
            mounted = true;
            std::filesystem::copy(saved, UserData(), std::filesystem::copy_options::recursive);
            seen.filler = UserData() + "filler";
            std::ofstream filler(seen.filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), std::streamsize(block.size())))
                filler.flush();
        } else {
            std::printf("[ NOTE ] no tmpfs may be mounted here; the saves are blocked instead\n");
            BlockSaves(UserData(), seen.id);
        }
        seen.before = SaveFilesIn(UserData(), seen.id);
        return true;
    });
    play.Add(
        "a save on the title screen",
        [&](auto&) {
            game::GetGameStateStore()->Jewels->Get() = 5678;
            game::GetStorageManager()->SaveProgress();
        },
        [&](game::PuzzleLogicalSequence&) {
            seen.messages = ModalsNamed(kSaveFailed);
            if (seen.messages == 0)
                return false;
            TWindow* text = GetWindowManager()->GetTopModal()->FindChild("message", -1);
            if (TText* shown = AsText(text))
                seen.body = shown->GetLabel().c_str();
            seen.bodyPlace = TextPlaceOnPanel(kSaveFailed, "message");
            return true;
        });
    play.Add("OK after 300 ms", nullptr, AfterFrames(30));
    play.Add(
        "OK", [](auto&) { ClickAndMoveAway(512, 259 + 206); },
        [&](game::PuzzleLogicalSequence& s) {
            if (ModalsNamed(kSaveFailed) != 0)
                return false;
            seen.messagesAfterOk = 0;
            seen.titleAfter = TitleScreenShown(s);
            // The next failure tells no one again.
            game::GetGameStateStore()->Jewels->Get() = 9;
            game::GetStorageManager()->SaveProgress();
            return true;
        });
    play.Add("quiet, then room again", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.messages = ModalsNamed(kSaveFailed);
        seen.whenFull = SaveFilesIn(UserData(), seen.id);
        if (mounted)
            std::filesystem::remove(seen.filler);
        else
            for (int store = 0; store <= 9; ++store)
                std::filesystem::remove(UserData() + seen.id + "_" + std::to_string(store) + ".dat.tmp");
        game::GetStorageManager()->SaveProgress();
        for (const auto& [name, bytes] : SaveFilesIn(UserData(), seen.id)) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0)
                continue;
            const std::string good = ReadFile(UserData() + name + ".good");
            if (good.size() != bytes.size() + 16 || good.compare(0, bytes.size(), bytes) != 0)
                seen.withoutGoodCopy.push_back(name);
        }
        TPlatform::Instance()->Quit(0);
        return true;
    });
    const int exitCode = PlayOnHandTime(play, kFrames);
    if (mounted)
        umount2(UserData().c_str(), MNT_DETACH);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(seen.messagesAfterOk, 0) << StuckAt(play);
    const std::string folder = "/\u2026/data/Nuvik/Velmorin4_Orrivane";
    EXPECT_EQ(seen.body, mounted ? "Your progress cannot be saved in " + folder +
                                       " because the disk is full. You can play on, but it will not be kept "
                                       "until there is room again."
                                 : "Your progress cannot be saved in " + folder +
                                       ". You can play on, but it will not be kept.");
    EXPECT_EQ(seen.bodyPlace, "inside") << seen.body;
    EXPECT_TRUE(seen.titleAfter);
    EXPECT_EQ(seen.messages, 0) << "told once";
    EXPECT_EQ(seen.whenFull, seen.before) << "the old saves and their good copies stay whole";
    EXPECT_EQ(seen.whenFull[seen.id + "_2.dat"], seen.oldStore);
    ASSERT_FALSE(seen.before.empty());
    EXPECT_EQ(seen.withoutGoodCopy, std::vector<std::string>()) << "every save has its good copy again";
}

// The built program started as a child in the program folder, with the
// environment given on top of the test's private folders.
struct Child
{
    pid_t pid = -1;
    int status = 0;
    bool ended = false;

    // Waits at most the seconds for the child to end.
    bool WaitFor(double seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return ended = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~Child()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

class ChildProgram : public SampleContent
{
protected:
    void Start(Child& child, const std::vector<std::string>& environment, const std::string& argument)
    {
        const std::string program = m_root + "/program/VMR4";
        if (!std::filesystem::exists(program))
            std::filesystem::copy_file(VMR4_PROGRAM, program);
        const std::string output = m_root + "/output.txt";
        child.pid = fork();
        if (child.pid == 0) {
            if (chdir((m_root + "/program").c_str()) != 0)
                _exit(120);
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            for (const std::string& entry : environment)
                putenv(strdup(entry.c_str()));
            execl(program.c_str(), program.c_str(), argument.empty() ? nullptr : argument.c_str(), nullptr);
            _exit(121);
        }
    }
    std::string Output() const { return ReadFile(m_root + "/output.txt"); }
};

// SIGTERM ends a running game as its own quit does: exit code 0, and the
// player's progress saved.
TEST_F(ChildProgram, SigtermEndsTheGameWithExitCodeZeroAndItsSaves)
{
    // The player, made by a run before.
    g_run.afterUpdate = [](int frame) {
        if (frame == 5)
            game::GetGameStateStore()->Jewels->Get() = 77;
    };
    ASSERT_EQ(RunInProcessOnHandTime(20), 0);
    EngineServices() = TEngineServices();
    ClearSettings();
    std::filesystem::remove(UserData() + "logfile.txt");

    Child child;
    Start(child, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, "");
    // Up and running: its title screen's music has been asked for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Log().find("Quitting") == std::string::npos && CountOf(Log(), "main_theme") == 0 &&
           std::chrono::steady_clock::now() < until && !child.WaitFor(0.2)) {
    }
    ASSERT_FALSE(child.ended) << Output() << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(child.pid, SIGTERM);
    ASSERT_TRUE(child.WaitFor(60)) << "SIGTERM did not end the game\n" << Log();
    ASSERT_TRUE(WIFEXITED(child.status)) << Output();
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << Output();
    const std::string log = Log();
    EXPECT_NE(log.find("Quit requested by a signal."), std::string::npos) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator(UserData()))
        if (entry.path().extension() == ".dat")
            saves.push_back(entry.path().filename().string());
    EXPECT_FALSE(saves.empty());
}

// Without its assets the program says where they should be and how to make
// them, and exits with 1 before it starts anything.
TEST_F(ChildProgram, AMissingAssetsFolderIsToldAndEndsWithExitCodeOne)
{
    for (const char* what : {"folder", "start script"}) {
        SCOPED_TRACE(what);
        FreshProgramFolder();
        if (std::string(what) == "folder")
            std::filesystem::remove_all(Assets());
        else
            std::filesystem::remove(Assets() + "scripts/surfaces.lua");
        Child child;
        Start(child, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, "");
        ASSERT_TRUE(child.WaitFor(60));
        ASSERT_TRUE(WIFEXITED(child.status));
        EXPECT_EQ(WEXITSTATUS(child.status), 1);
        const std::string expected = "the game's assets folder " + m_root +
                                     "/program/assets is missing or incomplete; ./tools/play.sh builds it";
        EXPECT_NE(Output().find(expected), std::string::npos) << Output();
        EXPECT_FALSE(std::filesystem::exists(UserData() + "logfile.txt")) << "nothing started";
    }
}

// Types the text's characters as the platform delivers them: one event a
// code point.
void TypeCodePoints(const std::u32string& text)
{
    for (char32_t c : text)
        Send(kEventCharacter, int(c), 0, 0);
}

bool NewPlayerDialogOpen()
{
    TWindow* top = GetWindowManager()->GetTopModal();
    return top != nullptr && std::string(top->GetName().c_str()) == "scripts/new_profile_dialog.lua";
}

std::string NewProfileLabel(const char* window)
{
    TWindow* top = GetWindowManager()->GetTopModal();
    TText* text = top != nullptr ? AsText(top->FindChild(window, -1)) : nullptr;
    return text != nullptr ? text->GetLabel().c_str() : "";
}

// Names keep their letters: ASCII capitals are lowered, every other letter
// the font can show stays as typed, and one it cannot show is refused with
// the dialog's notice. They survive a restart.
TEST_F(SampleContent, NamesInAnyAlphabetTheFontShowsAreTypedStoredAndReadBack)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    struct Seen
    {
        std::string typed, notice, noticeBefore, text, emptyMessage;
        bool openAfterEmpty = false;
        int playersAfterCancel = -1;
        int others = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [](game::PuzzleLogicalSequence&) { return NewPlayerDialogOpen(); });
    play.Add(
        "OK with no name", [](auto&) { ClickAndMoveAway(452, 434); },
        [&](game::PuzzleLogicalSequence&) {
            seen.openAfterEmpty = NewPlayerDialogOpen();
            seen.emptyMessage = NewProfileLabel("message");
            return !seen.emptyMessage.empty();
        });
    // Cancel leaves for the title and makes no one; Play asks again.
    play.Add(
        "Cancel", [](auto&) { ClickAndMoveAway(572, 434); },
        [&](game::PuzzleLogicalSequence& s) {
            if (NewPlayerDialogOpen() || !TitleScreenShown(s))
                return false;
            seen.playersAfterCancel = game::GetProfileManager()->GetUserCount();
            return true;
        });
    play.Add(
        "Play again", [](auto&) { ClickAndMoveAway(512, 268); },
        [](game::PuzzleLogicalSequence&) { return NewPlayerDialogOpen(); });
    play.Add(
        "the name typed",
        [&](auto&) {
            TypeCodePoints(U"Zo\u00EB");
            seen.noticeBefore = NewProfileLabel("notice");
            TypeCodePoints(U"\u6F22\u5B57");
            seen.typed = NewProfileLabel("profile_name");
            seen.notice = NewProfileLabel("notice");
        },
        AfterFrames(5));
    play.Add(
        "OK", [](auto&) { ClickAndMoveAway(452, 434); }, StudyShownWithAnyHud);
    play.Add(
        "more players",
        [&](auto&) {
            seen.others = 0;
            for (const char* name :
                 {"\u0141ucja", "\u0395\u03BB\u03AD\u03BD\u03B7", "\u0416\u0430\u043D\u043D\u0430"})
                seen.others += game::GetProfileManager()->CreateAndSwitchToNewUser(name) == 0 ? 1 : 0;
            TPlatform::Instance()->Quit(0);
        },
        AfterFrames(1));
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_EQ(seen.others, 3) << StuckAt(play);
    EXPECT_TRUE(seen.openAfterEmpty);
    EXPECT_EQ(seen.emptyMessage, "Type your name first.");
    EXPECT_EQ(seen.playersAfterCancel, 0);
    EXPECT_EQ(seen.typed, "Zo\u00EB") << "\u6F22\u5B57 refused";
    EXPECT_EQ(seen.noticeBefore, " ");
    EXPECT_EQ(seen.notice, "That letter cannot be shown here.");

    // The restart reads them back as stored.
    EngineServices() = TEngineServices();
    ClearSettings();
    g_run = TestRun();
    g_run.tester = false;
    SetSetting("sample", "title");
    std::vector<std::string> names;
    g_run.afterUpdate = [&](int frame) {
        if (frame != 5)
            return;
        game::ProfileManager* profiles = game::GetProfileManager();
        for (int user = 0; user < profiles->GetUserCount(); ++user)
            names.push_back(profiles->GetProfileName(user).c_str());
    };
    EXPECT_EQ(RunInProcessOnHandTime(20), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"zo\u00EB", "\u0141ucja", "\u0395\u03BB\u03AD\u03BD\u03B7",
                                               "\u0416\u0430\u043D\u043D\u0430"}));
}

} // namespace
