// The title screen: the first player, the next run, later episodes, its
// smaller buttons and the high scores.
#include "tests/sample_content_fixture.h"

#include "game/dialogs/info_content.h"

#include "core/renderer/png_file.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

// The first run at the title screen: no player yet, Play asks for a name and
// starts the story with it; the pause menu's Main menu leads back, Exit asks
// once and Yes ends the program. No tally ran, so no score file is written.
TEST_F(SampleContent, TheTitleScreenMakesTheFirstPlayerAndStartsTheStoryAndItsExitEndsTheGame)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    struct Seen
    {
        bool hudHidden = false, profilesShown = true, cheater = true, profilesAfter = false, version = true;
        bool pausedAway = true;
        int users = -1, questions = 0, afterSecondExit = 0;
        std::string curuser, music, newProfileModal, name, id, text, musicBack;
        int yesFrame = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.hudHidden = HudHidden();
        seen.profilesShown = ProfilesButtonShown();
        seen.cheater = TitleScreen()->GetItemManager()->GetSet("ui_menu_pr_cheatertext", false)->IsEnabled();
        seen.users = game::GetProfileManager()->GetUserCount();
        seen.curuser =
            game::GetProfileManager()->GetPrefsDB().GetValue("curuser", "absent", TPrefsDB::kGlobals).c_str();
        seen.music = MusicPackage();
        seen.version = TitleScreen()->GetItemManager()->GetSet("txtVersionInfo", false)->IsEnabled();
        return true;
    });
    // The title screen keeps playing while the window is away.
    play.Add(
        "focus lost", [](auto&) { Send(kEventActivate, 0, 0, 0); }, AfterFrames(10));
    play.Add(
        "focus back",
        [&](auto&) {
            seen.pausedAway = game::PauseWindow::Instance != nullptr;
            Send(kEventActivate, 1, 0, 0);
        },
        AfterFrames(10));
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence&) {
            TWindow* top = GetWindowManager()->GetTopModal();
            seen.newProfileModal = top != nullptr ? top->GetName().c_str() : "";
            return seen.newProfileModal == "scripts/new_profile_dialog.lua";
        });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("Tester");
            ClickAndMoveAway(452, 434);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.name = game::GetProfileManager()->GetProfileName(0).c_str();
            seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
            return true;
        });
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s))
                return false;
            seen.musicBack = MusicPackage();
            seen.text = ProfileText();
            seen.profilesAfter = ProfilesButtonShown();
            return true;
        });
    play.Add(
        "Exit", [](auto&) { ClickAndMoveAway(512, 556); },
        [&](game::PuzzleLogicalSequence&) { return (seen.questions = ModalsNamed(kReallyExit)) > 0; });
    play.Add(
        "Exit again", [](auto&) { ClickAndMoveAway(512, 556); }, AfterFrames(30));
    play.Add(
        "Yes",
        [&](auto&) {
            seen.afterSecondExit = ModalsNamed(kReallyExit);
            seen.yesFrame = g_frame;
            ClickAndMoveAway(442, 429);
        },
        [](game::PuzzleLogicalSequence&) { return false; });
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_GT(seen.yesFrame, 0) << StuckAt(play);
    EXPECT_TRUE(seen.hudHidden);
    EXPECT_FALSE(seen.profilesShown) << "no player yet";
    EXPECT_FALSE(seen.cheater);
    EXPECT_FALSE(seen.version) << "the version text never shows";
    EXPECT_FALSE(seen.pausedAway) << "no pause over the title screen";
    EXPECT_EQ(seen.users, 0);
    EXPECT_EQ(seen.curuser, "-1");
    EXPECT_EQ(seen.music, "main_theme");
    EXPECT_EQ(seen.name, "tester");
    EXPECT_EQ(seen.text, "Player: tester");
    EXPECT_TRUE(seen.profilesAfter);
    EXPECT_EQ(seen.musicBack, "main_theme");
    EXPECT_EQ(seen.questions, 1);
    EXPECT_EQ(seen.afterSecondExit, 1) << "an open question is not opened again";
    EXPECT_LT(g_run.frames, kFrames) << "the program ended by itself";
    for (const char* store : {"_1.dat", "_2.dat", "_9.dat"})
        EXPECT_TRUE(std::filesystem::exists(UserData() + seen.id + store)) << seen.id << store;
    EXPECT_FALSE(std::filesystem::exists(UserData() + "score.dat")) << "no tally, no score file";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The player's next run: the title screen names the player and Play goes on
// with the story; a finished game asks before it starts again, saying what
// starting again costs (its words under the title's header, above Yes and
// No), and Yes deletes the stores' files (not the preferences) and starts
// from scratch.
TEST_F(SampleContent, TheTitleScreenNamesThePlayerAndAFinishedGameAsksBeforeStartingAgain)
{
    constexpr int kFrames = 3000;
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::string text, id, title, question, questionPlace;
        bool profilesShown = false, closeShown = true, completedAfter = true, storeBefore = false;
        std::vector<std::string> leftAfterYes;
        bool preferencesKept = false;
        int exitFrame = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.text = ProfileText();
        seen.profilesShown = ProfilesButtonShown();
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    play.Add(
        "the game completed", [](auto&) { RunLua("SetGameCompleted(true)"); }, AfterFrames(1));
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    play.Add(
        "Play on the finished game",
        [&](auto&) {
            game::GetStorageManager()->SaveAll();
            seen.storeBefore = std::filesystem::exists(UserData() + seen.id + "_2.dat");
            ClickAndMoveAway(512, 268);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!ResetQuestionShown(s))
                return false;
            const DialogueView view = ViewGameDialogue(0, 0);
            seen.closeShown = view.closeShown;
            seen.title = view.title;
            const auto dialogue = GameDialogue();
            const auto question =
                std::dynamic_pointer_cast<game::ResetGameContent>(dialogue->GetCurrentContent());
            const game::VisualItem& words =
                *game::GetFirstItemOfSet(question->GetItemManager(), "txtContent");
            seen.question = words.GetText().c_str();
            // Between the header that carries the title and the buttons.
            const auto* border = dynamic_cast<game::BorderSurface*>(dialogue->GetOverSurface().get());
            const TRect header =
                game::GetFirstPictureOfSet(*border->GetItemManager(), "border_pr_header").GetScreenRect();
            const TRect yes =
                game::GetFirstPictureOfSet(question->GetItemManager(), "game_reset_pr_yesbutton")
                    .GetScreenRect();
            const TRect panel = question->GetBounds();
            seen.questionPlace =
                ItemTextPlace(words, TRect(panel.left, header.bottom, panel.right, yes.top), 6);
            return true;
        });
    play.Add(
        "Yes, start again",
        [&](auto&) {
            ClickAndMoveAway(432, 429);
            for (int store = 0; store <= 8; ++store)
                if (std::filesystem::exists(UserData() + seen.id + "_" + std::to_string(store) + ".dat"))
                    seen.leftAfterYes.push_back(std::to_string(store));
            seen.preferencesKept = std::filesystem::exists(UserData() + seen.id + "_9.dat");
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.completedAfter = game::GetGameStateStore()->GameCompleted->Peek();
            return true;
        });
    AddMainMenuThroughPause(play, "the main menu again");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    AddQuitThroughTheQuestion(
        play, "Exit", [](auto&) { ClickAndMoveAway(512, 556); }, seen.exitFrame);
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0);
    ASSERT_GT(seen.exitFrame, 0) << StuckAt(play);
    EXPECT_EQ(seen.text, "Player: tester");
    EXPECT_TRUE(seen.profilesShown);
    EXPECT_FALSE(seen.closeShown) << "the restart question has no Close";
    EXPECT_EQ(seen.title, "Start again?");
    EXPECT_EQ(seen.question, "This removes your progress and your high score. The Extras stay open.");
    EXPECT_EQ(seen.questionPlace, "inside");
    EXPECT_TRUE(seen.storeBefore);
    EXPECT_EQ(seen.leftAfterYes, std::vector<std::string>()) << "stores 0 to 8 deleted at once";
    EXPECT_TRUE(seen.preferencesKept);
    EXPECT_FALSE(seen.completedAfter);
    EXPECT_LT(g_run.frames, kFrames);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A game left in its second episode goes on there: the sample has no hub
// for the act, so Play warns once and enters the episode's scene.
TEST_F(SampleContent, PlayInALaterEpisodeWithoutItsHubEntersTheEpisodesScene)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough first;
    first.Add("the title screen", nullptr, TitleScreenShown);
    first.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    first.Add(
        "the episode finished", [](auto&) { RunLua("FinishCurrentEpisodeWithoutDelay()"); },
        [](game::PuzzleLogicalSequence& s) {
            return &game::GetGameFlowManager()->GetCurrentEpisode() ==
                       &game::GetGameFlowManager()->GetEpisode(1) &&
                   s.IsSceneReady();
        });
    int yesFrame = -1;
    AddQuitThroughTheQuestion(
        first, "a close request", [](auto&) { Send(kEventClose, 0, 0, 0); }, yesFrame);
    EXPECT_EQ(PlayOnHandTime(first, kFrames), 0);
    ASSERT_GT(yesFrame, 0) << StuckAt(first);

    g_run = TestRun();
    EngineServices() = TEngineServices();
    ClearSettings();
    RegisterRealHud();
    SetSetting("sample", "title");
    PlayThrough second;
    second.Add("the title screen", nullptr, TitleScreenShown);
    second.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    ASSERT_TRUE(Played(second, kFrames / 2));
    EXPECT_EQ(WarningsWith("hub_act1"), 1) << Log();
}

// Started at the title screen by name: developer mode shows the cheater text.
TEST_F(SampleContent, TheTitleScreenStartedByNameShowsTheCheaterText)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    Pixel marker{};
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        marker = PixelNow(1012, 12);
        return true;
    });
    ASSERT_TRUE(Played(play, 400, "--start-surface=ui_menu"));
    EXPECT_TRUE(IsNear(marker, 240, 120, 180)) << marker.r << "," << marker.g << "," << marker.b;
}

// Play without a player, the dialog closed and opened again: one new player
// starts the story once, and the menu no longer waits. The logo opens only a
// web address.
TEST_F(SampleContent, OnePlayerMadeAfterTwoPlaysStartsTheStoryOnceAndTheLogoOpensOnlyWebAddresses)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    std::vector<std::string> opened;
    game::MainMenuSurface::SetUrlOpener([&](const QL50::str& url) {
        opened.emplace_back(url.c_str());
        return [] { return TLinkOutcome::kOpened; };
    });
    struct Seen
    {
        size_t createdBefore = 0, createdWaiting = 0, createdAfter = 0;
    } seen;
    const auto created = [] { return game::GetProfileManager()->UserCreated.size(); };
    const auto dialogOpen = [](game::PuzzleLogicalSequence&) {
        return ModalsNamed("scripts/new_profile_dialog.lua") == 1;
    };
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.createdBefore = created();
        const auto menu = TitleScreen();
        for (const char* url : {"https://example.org/", "", "ftp://example.org/", "http://example.org/a"}) {
            SetSetting("publisherurl", url);
            menu->OnLogoClicked(nullptr);
        }
        return true;
    });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, dialogOpen);
    play.Add(
        "the dialog closed", [](auto&) { GetWindowManager()->PopModal(); },
        [](game::PuzzleLogicalSequence& s) {
            return !ModalsNamed("scripts/new_profile_dialog.lua") && TitleScreenShown(s);
        });
    play.Add(
        "Play again", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!dialogOpen(s))
                return false;
            seen.createdWaiting = created();
            return true;
        });
    play.Add(
        "the name, then OK",
        [](auto&) {
            TypeText("Ann");
            ClickAndMoveAway(452, 434);
        },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithAnyHud(s))
                return false;
            seen.createdAfter = created();
            return true;
        });
    const ::testing::AssertionResult played = Played(play, 1200);
    game::MainMenuSurface::SetUrlOpener(nullptr);
    ASSERT_TRUE(played);
    EXPECT_EQ(seen.createdWaiting, seen.createdBefore + 1) << "one subscription for two Plays";
    EXPECT_EQ(seen.createdAfter, seen.createdBefore);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/", "http://example.org/a"}));
    EXPECT_EQ(WarningsWith("publisher address"), 1);
    EXPECT_EQ(WarningsWith("not a web address"), 1);
}

// The title screen's Website where no browser opens the address, the
// desktop's opener failing or missing: a box says so and shows the
// address, and the log tells it. Where the opener opens it, nothing more
// shows and nothing is logged.
TEST_F(SampleContent, TheWebsiteThatNoBrowserOpensIsShownInABox)
{
    struct Case
    {
        const char* what;
        // The desktop's opener, a script; none on the path without one.
        const char* opener;
        bool told;
    };
    const Case cases[] = {
        {"no browser answers the opener", "#!/bin/sh\ntouch \"$0.ran\"\nexit 3\n", true},
        {"no opener at all", nullptr, true},
        {"a browser opens it", "#!/bin/sh\ntouch \"$0.ran\"\nexit 0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0])
            StartAnotherRun();
        const std::string bin = m_root + "/bin";
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        const std::string opener = bin + "/xdg-open";
        EnvironmentScope environment;
        const char* path = std::getenv("PATH");
        environment.Set("PATH", c.opener != nullptr ? bin + ":" + (path != nullptr ? path : "") : bin);
        if (c.opener != nullptr) {
            std::ofstream(opener) << c.opener;
            chmod(opener.c_str(), 0755);
        }
        RegisterRealHud();
        SetSetting("sample", "title");
        struct Seen
        {
            std::vector<uint8_t> before, after;
            std::string caption, text;
            bool dialogue = false;
        } seen;
        constexpr int kLeft = 262, kTop = 284, kWidth = 500, kHeight = 200;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s))
                return false;
            seen.before = PixelsNow(kLeft, kTop, kWidth, kHeight);
            return true;
        });
        play.Add(
            "Website", [](auto&) { ClickAndMoveAway(924, 714); },
            [&](auto&) {
                if (c.told)
                    return GameDialogueShown();
                return std::filesystem::exists(opener + ".ran") && !TitleScreen()->IsOpeningLink();
            });
        play.Add("the box faded in, if any", nullptr, FramesPass(40));
        play.Add("what shows", nullptr, [&](auto&) {
            KeepScreen("website_not_opened");
            seen.after = PixelsNow(kLeft, kTop, kWidth, kHeight);
            seen.dialogue = GameDialogueShown();
            if (const auto box = seen.dialogue ? std::dynamic_pointer_cast<game::InfoContent>(
                                                     GameDialogue()->GetCurrentContent())
                                               : nullptr) {
                seen.caption =
                    game::GetFirstItemOfSet(box->GetItemManager(), "txtCaption")->GetText().c_str();
                seen.text = game::GetFirstItemOfSet(box->GetItemManager(), "txtContent")->GetText().c_str();
            }
            return true;
        });
        ASSERT_TRUE(PlayedToTheEnd(play, 3000)) << StuckAt(play);
        // The box lies over the middle of the menu: most of it changes.
        size_t changed = 0;
        for (size_t i = 0; i + 3 < seen.after.size(); i += 4) {
            int d = 0;
            for (size_t k = 0; k < 3; ++k)
                d += std::abs(int(seen.after[i + k]) - int(seen.before[i + k]));
            changed += d > 40 ? 1 : 0;
        }
        const size_t pixels = size_t(kWidth) * size_t(kHeight);
        EXPECT_EQ(seen.dialogue, c.told);
        EXPECT_EQ(WarningsWith("could not be opened"), c.told ? 1 : 0) << Log();
        if (c.told) {
            EXPECT_GT(changed, pixels / 2) << "no box drawn over the menu";
            EXPECT_EQ(seen.caption, "Website");
            EXPECT_NE(seen.text.find("https://example.org/"), std::string::npos) << seen.text;
        } else {
            EXPECT_LT(changed, pixels / 50) << "something drawn over the menu";
        }
    }
}

// A desktop opener first on PATH that finds no browser, after a search that
// lasts until the test lets it answer (20 seconds at least, and not much
// longer). It notes its process id as it starts.
class SearchingOpener
{
public:
    explicit SearchingOpener(const std::string& folder) : m_pidFile(folder + "/pid"), m_go(folder + "/go")
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/xdg-open")
            << "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > '" << m_pidFile << ".tmp'\n"
            << "mv '" << m_pidFile << ".tmp' '" << m_pidFile << "'\n"
            << "i=0; while [ ! -e '" << m_go << "' ] && [ $i -lt 400 ]; do "
            << "sleep 0.05; i=$((i+1)); done\nexit 3\n";
        chmod((folder + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_environment.Set("PATH", folder + ":" + (path != nullptr ? path : ""));
    }

    bool Started() const { return std::filesystem::exists(m_pidFile); }
    void Answer() const { std::ofstream(m_go) << ""; }
    bool Answered() const { return std::filesystem::exists(m_go); }
    // Gone, and reaped: a process ended but not reaped still answers.
    bool Reaped() const
    {
        pid_t pid = 0;
        std::ifstream(m_pidFile) >> pid;
        return pid > 0 && kill(pid, 0) < 0 && errno == ESRCH;
    }

private:
    std::string m_pidFile, m_go;
    EnvironmentScope m_environment;
};

inline void ClickWebsite()
{
    ClickAndMoveAway(924, 714);
}

// The title screen's Website while the desktop's opener takes its time to
// look for a browser: the frames go on meanwhile, and the box fades in once
// it answers. A program that quits while the opener still looks ends it: no
// process of it is left, reaped or not, and the next run starts as ever.
TEST_F(SampleContent, TheWebsiteLookupNeverHoldsTheFramesAndEndsWithTheProgram)
{
    constexpr int kLeft = 262, kTop = 284, kWidth = 500, kHeight = 200;
    {
        SCOPED_TRACE("the program quits while the opener looks");
        const SearchingOpener opener(m_root + "/bin");
        RegisterRealHud();
        SetSetting("sample", "title");
        bool shown = false;
        PlayThrough play;
        play.EndWhenDone();
        play.LimitEach(1500);
        play.Add("the title screen", nullptr, TitleScreenShown);
        play.Add(
            "Website", [](auto&) { ClickWebsite(); }, [&](auto&) { return opener.Started(); });
        play.Add("frames while it looks", nullptr, [&, frames = FramesPass(20)](auto& s) {
            shown = shown || GameDialogueShown();
            return frames(s);
        });
        ASSERT_TRUE(Played(play, 3000)) << StuckAt(play);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(opener.Reaped()) << "the opener outlived the program, or was left unreaped";
        EXPECT_FALSE(opener.Answered());
        EXPECT_EQ(WarningsWith("could not be opened"), 0);
    }

    StartAnotherRun();
    SCOPED_TRACE("the opener answers late");
    const SearchingOpener opener(m_root + "/bin");
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::vector<uint8_t> before;
        // How far the box has come over the menu, frame by frame from the
        // answer: the share of its pixels changed from the menu.
        std::vector<double> fade;
        int lookedFrames = 0;
        bool shownWhileLooking = false, stillLooking = false;
    } seen;
    const auto boxShare = [&] {
        const std::vector<uint8_t> now = PixelsNow(kLeft, kTop, kWidth, kHeight);
        size_t changed = 0;
        for (size_t i = 0; i + 3 < now.size(); i += 4) {
            int d = 0;
            for (size_t k = 0; k < 3; ++k)
                d += std::abs(int(now[i + k]) - int(seen.before[i + k]));
            changed += d > 40 ? 1 : 0;
        }
        return double(changed) / (double(kWidth) * kHeight);
    };
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.before = PixelsNow(kLeft, kTop, kWidth, kHeight);
        return true;
    });
    play.Add(
        "Website", [](auto&) { ClickWebsite(); }, [&](auto&) { return opener.Started(); });
    play.Add("frames while it looks", nullptr, [&](auto&) {
        seen.shownWhileLooking = seen.shownWhileLooking || GameDialogueShown();
        if (++seen.lookedFrames < 60)
            return false;
        seen.stillLooking = !opener.Reaped() && TitleScreen()->IsOpeningLink();
        return true;
    });
    play.Add(
        "the answer", [&](auto&) { opener.Answer(); },
        [&](auto&) { return !TitleScreen()->IsOpeningLink(); });
    play.Add("the box fades in", nullptr, [&](auto&) {
        seen.fade.push_back(boxShare());
        return GameDialogueShown() && seen.fade.size() > 1 &&
               seen.fade.back() == seen.fade[seen.fade.size() - 2];
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000)) << StuckAt(play);
    EXPECT_FALSE(seen.shownWhileLooking);
    EXPECT_TRUE(seen.stillLooking) << "the frames waited for the opener";
    ASSERT_FALSE(seen.fade.empty());
    EXPECT_GT(seen.fade.back(), 0.5) << "no box drawn over the menu";
    // Fully drawn after the dialogs' fade of 800 ms (50 frames) and its
    // loads, well within a second and a half, and on the way there drawn
    // part way in, not in one step after a wait.
    EXPECT_LE(seen.fade.size(), 90u);
    int between = 0;
    for (double share : seen.fade)
        between += share > 0.1 * seen.fade.back() && share < 0.9 * seen.fade.back() ? 1 : 0;
    EXPECT_GE(between, 2) << "the box did not fade in";
    EXPECT_EQ(WarningsWith("could not be opened"), 1) << Log();
    EXPECT_TRUE(opener.Reaped());
}

// Website, then Play while the opener still looks: the opener goes on (a
// browser it found would open), and its answer, come while the story runs,
// is logged but not put in a box over the title screen when the player is
// back there.
TEST_F(SampleContent, AWebsiteAnswerThatComesAfterTheTitleScreenIsLeftIsOnlyLogged)
{
    const SearchingOpener opener(m_root + "/bin");
    RegisterRealHud();
    SetSetting("sample", "title");
    bool told = false;
    PlayThrough play;
    play.EndWhenDone();
    play.LimitEach(1500);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Website", [](auto&) { ClickWebsite(); }, [&](auto&) { return opener.Started(); });
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithAnyHud);
    play.Add(
        "the answer", [&](auto&) { opener.Answer(); }, [&](auto&) { return opener.Reaped(); });
    AddMainMenuThroughPause(play, "back to the title");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    play.Add("a while at the title", nullptr, [&, frames = FramesPass(60)](auto& s) {
        told = told || GameDialogueShown();
        return frames(s);
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 4000)) << StuckAt(play);
    EXPECT_FALSE(told) << "the box came up long after the player had gone on";
    EXPECT_EQ(WarningsWith("could not be opened"), 1) << Log();
}

// The program itself starts at the title screen and runs its frames cleanly.
TEST_F(SampleContent, TheProgramStartsAtTheTitleScreenAndRunsCleanly)
{
    ExpectCleanRun(120, "");
}

// The title screen's smaller buttons: the cheat region takes its click and
// does nothing, premium before it is unlocked opens nothing, and Exit over a
// cutscene ends the game without asking.
TEST_F(SampleContent, TheTitleScreensCheatRegionLockedPremiumAndExitOverACutscene)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        bool afterCheatRegion = false, dialogueAfterPremium = true, exitRequested = false;
        int questions = -1;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "the cheat region", [](auto&) { ClickAndMoveAway(1012, 756); }, AfterFrames(10));
    play.Add(
        "premium, locked",
        [&](game::PuzzleLogicalSequence& s) {
            seen.afterCheatRegion = TitleScreenShown(s) && !GameDialogueShown();
            TitleScreen()->OnPremiumClicked(nullptr);
        },
        AfterFrames(40));
    play.Add(
        "Exit over a cutscene",
        [&](auto&) {
            seen.dialogueAfterPremium = GameDialogueShown() || !GameDialogueHidden();
            RunLua("PushModal('cutscene_dialog')");
            TitleScreen()->OnExitClicked(nullptr);
            seen.exitRequested = game::ExitRequested();
            seen.questions = ModalsNamed(kReallyExit);
            GetWindowManager()->PopModal();
        },
        AfterFrames(5));
    ASSERT_TRUE(Played(play, 600));
    EXPECT_TRUE(seen.afterCheatRegion);
    EXPECT_FALSE(seen.dialogueAfterPremium) << "nothing opens before premium is unlocked";
    EXPECT_TRUE(seen.exitRequested);
    EXPECT_EQ(seen.questions, 0) << "no question over a cutscene";
}

// The title screen's Scores: the high-score page over the title screen, its
// white swatch at the panel's corner, the headings, ten rows on alternating
// backgrounds; Close leads back to the title screen.
TEST_F(SampleContent, TheTitleScreensScoresShowTheHighScorePageAndCloseLeadsBack)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    struct Seen
    {
        std::vector<std::string> headings;
        size_t rows = 0;
        Pixel swatch{}, firstRow{}, secondRow{};
        bool menuAfter = false;
    } seen;
    PlayThrough play;
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Scores", [](auto&) { ClickAndMoveAway(512, 484); },
        [&](game::PuzzleLogicalSequence&) {
            const auto page =
                GameDialogue()
                    ? std::dynamic_pointer_cast<game::ScoreContent>(GameDialogue()->GetCurrentContent())
                    : nullptr;
            if (!page || !GameDialogueShown())
                return false;
            seen.headings.clear();
            for (const char* name :
                 {"txtScoreColRank", "txtScoreColName", "txtScoreColScore", "txtScoreColLevel"}) {
                game::VisualItem* text = game::GetFirstItemOfSet(page->GetItemManager(), name);
                seen.headings.emplace_back(text != nullptr ? text->GetText().c_str() : "");
            }
            seen.rows = page->GetRows().size();
            // The 500 x 400 panel centred: the place column's left edge at 282,
            // the first row below the headings at 234.
            seen.swatch = PixelNow(270, 192);
            seen.firstRow = PixelNow(284, 260);
            seen.secondRow = PixelNow(284, 290);
            return true;
        });
    play.Add(
        "Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!GameDialogueHidden() || !TitleScreenShown(s))
                return false;
            seen.menuAfter = true;
            return true;
        });
    ASSERT_TRUE(Played(play, 1200));
    EXPECT_EQ(seen.headings, (std::vector<std::string>{"Place", "Name", "Score", "Act"}));
    EXPECT_EQ(seen.rows, 10u);
    EXPECT_TRUE(IsNear(seen.swatch, 255, 255, 255))
        << seen.swatch.r << "," << seen.swatch.g << "," << seen.swatch.b;
    // The rows' two tones of wood (tools/sample_art/dialog_score.svg).
    EXPECT_TRUE(IsNear(seen.firstRow, 106, 63, 34))
        << seen.firstRow.r << "," << seen.firstRow.g << "," << seen.firstRow.b;
    EXPECT_TRUE(IsNear(seen.secondRow, 122, 74, 40))
        << seen.secondRow.r << "," << seen.secondRow.g << "," << seen.secondRow.b;
    EXPECT_TRUE(seen.menuAfter);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A player's run (no "testmarks=1"): the title screen shows its picture
// where the tests' screen-ID swatch would be, and where the developer
// marker would be.
TEST_F(SampleContent, ThePlayersTitleScreenShowsNoTestSwatch)
{
    constexpr int kFrames = 600;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    g_run.testMarks = false;
    void* art = nullptr;
    int width = 0, height = 0, channels = 0, alpha = 0;
    const auto artAt = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(art) + (size_t(y) * size_t(width) + size_t(x)) * 4;
        EXPECT_EQ(p[3], 255) << "the picture is opaque at " << x << "," << y;
        return Pixel{p[2], p[1], p[0]};
    };
    const std::pair<int, int> places[] = {{2, 2}, {8, 8}, {14, 13}, {1008, 8}, {1018, 18}};
    std::vector<std::string> differing;
    bool shown = false;
    PlayThrough play;
    play.Add("the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        const auto menu = TitleScreen();
        return menu && menu->GetVisibleStatus() == game::ElementVisibility::kShown && menu->IsActive() &&
               std::string(s.GetShownAreaName().c_str()) == "ui_menu";
    });
    play.Add("faded in", nullptr, AfterFrames(60));
    play.Add("the corners", nullptr, [&](game::PuzzleLogicalSequence&) {
        // Read through the engine's files, as the title screen read it.
        if (!ReadPngFile("ui/menu/images/title.png", &art, &width, &height, &channels, &alpha) ||
            width != 1024)
            return false;
        shown = true;
        for (const auto& [x, y] : places) {
            const Pixel drawn = PixelNow(x, y);
            const Pixel want = artAt(x, y);
            if (!IsNear(drawn, want.r, want.g, want.b))
                differing.push_back(std::to_string(x) + "," + std::to_string(y) + ": (" +
                                    std::to_string(drawn.r) + "," + std::to_string(drawn.g) + "," +
                                    std::to_string(drawn.b) + ") not (" + std::to_string(want.r) + "," +
                                    std::to_string(want.g) + "," + std::to_string(want.b) + ")");
        }
        return true;
    });
    const ::testing::AssertionResult played = Played(play, kFrames);
    FreePngPixels(art);
    EXPECT_TRUE(played);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
}

// Extras clicked before the game is complete: the balloon that says why the
// extras stay shut shows over the button and goes again a few seconds
// later, rather than staying over the title screen and its windows.
TEST_F(SampleContent, TheLockedExtrasNoticeShowsAndGoesAgain)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    const auto noticeShown = [] {
        for (const auto& balloon : LiveBalloons())
            if (balloon->GetVisibility() == game::ElementVisibility::kShown &&
                std::string(balloon->GetTextKey().c_str()) == "sample@tlp@premium")
                return true;
        return false;
    };
    bool shownAfterwards = true;
    PlayThrough play;
    play.LimitEach(900);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Extras", [](auto&) { ClickAndMoveAway(100, 714); },
        [&](game::PuzzleLogicalSequence&) { return noticeShown(); });
    // Five seconds and the balloon's fade, at 16 ms a frame.
    play.Add("eight seconds later", nullptr, FramesPass(500));
    play.Add("the notice then", nullptr, [&](auto&) {
        shownAfterwards = noticeShown();
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, 1800));
    EXPECT_FALSE(shownAfterwards) << "the notice still over the title screen";
}
