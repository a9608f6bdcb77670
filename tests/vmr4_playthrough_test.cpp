// "The Study" played whole, as a player plays it: the first run makes the
// player, plays the first half of the first visit, mutes the game in the
// options and leaves; the second resumes there, finishes both visits (the
// box, the jigsaw, the journal, the code lock, spot the difference, the
// board won by swaps after bonuses were bought, the last two objects), is asked to start
// again, does, and leaves. Every input is a real click, key or drag at the
// point a player would use, one 16 ms frame after another; every wait has
// its own frame limit.
#include "tests/attic_player.h"
#include "tests/sample_content_fixture.h"

#include "game/dialogs/chapter_tally_content.h"
#include "game/hud/hud_hints.h"

namespace {

// Frames a step may wait unless it says otherwise: screen switches take
// about 100, zoom-ins about 200.
constexpr int kStepFrames = 500;

// The texts a clean run never logs: besides errors, a sound the database
// lacks, a set a script looks for where it is not, and a puzzle asking for
// a frame it was not given.
void ExpectACleanLog(const std::string& log)
{
    // The lines are compared with an empty list, not merely counted, so a failure prints the error
    // lines themselves beside the whole log.
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    // EXPECT_EQ lets the loop go on after a miss, so one run reports all the unwanted texts that
    // turned up and not just the first.
    for (const char* text :
         {"Lua error", "#####", "FATAL", "Unable to find sound", "Set with name", "has no border to show"})
        EXPECT_EQ(CountOf(log, text), 0u) << text << "\n" << log;
}

// The store files of the profile (numbers 0 to 9) that exist.
std::vector<int> StoreFiles(const std::string& userData, const std::string& id)
{
    // Filled in rising order of number, so the tests can compare the result with a plain list such
    // as 1, 2, 7, 8, 9.
    std::vector<int> found;
    for (int store = 0; store <= 9; ++store)
        if (std::filesystem::exists(userData + id + "_" + std::to_string(store) + ".dat"))
            found.push_back(store);
    return found;
}

// A missing file gives -1 and an empty one 0, so a check for a size above 0 or for an exact size
// fails in both cases and the printed number tells which it was.
long FileSize(const std::string& path)
{
    return std::filesystem::exists(path) ? long(std::filesystem::file_size(path)) : -1L;
}

float FloatAt(const std::string& bytes, size_t offset)
{
    // The -1 stays when fewer than four bytes are left at the offset. The tests expect 0 or 0.85,
    // so a file cut short cannot pass for a stored volume. The bytes are copied because the offset
    // into the string need not be aligned for a float.
    float value = -1.0f;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The scene store 1 keeps first: a length with the closing zero, the text
// and the zero.
std::string StoredScene(const std::string& store)
{
    // The length counts the closing zero, so one is taken off for the text. For "ui_menu" the
    // length is 8, the text starts at byte 4 and seven characters are taken. A length of 0 gives
    // an empty string.
    const uint32_t length = NumberAt(store, 0);
    return length > 0 && 4 + length <= store.size() ? store.substr(4, length - 1) : "";
}

std::string TopModal()
{
    // With no window manager or no modal window the name is empty, so a step that waits for a
    // given script name goes on waiting. The window's name is the path of its script.
    TWindow* top = GetWindowManager() != nullptr ? GetWindowManager()->GetTopModal() : nullptr;
    return top != nullptr ? top->GetName().c_str() : "";
}

bool PauseMenuShown()
{
    // The shared pointer is held for the whole test, and the conditions run from left to right:
    // the menu must exist before its status is asked. The pixel comes last and shows that the menu
    // has been drawn as well as marked shown, since a click in the next step needs it on screen.
    const std::shared_ptr<game::PauseSurface> menu = PauseMenu();
    return menu && menu->GetVisibleStatus() == game::ElementVisibility::kShown && menu->IsActive() &&
           Exactly(PixelNow(320, 192), 64, 64, 64);
}

bool SpotTheDifferenceShown(game::PuzzleLogicalSequence& sequence)
{
    // The surface alone is not enough, for it can exist before its picture is on screen; the pixel
    // near the corner shows that the puzzle's own background has been drawn.
    return ShownDifferences(sequence) != nullptr && Exactly(PixelNow(8, 8), 120, 40, 160);
}

// The study's board on screen, its green screen ID showing.
game::JBSurface* ShownBoard(game::PuzzleLogicalSequence& sequence)
{
    // Null means "not yet" to the steps that call this: they return false and ask again on the
    // next frame. The name is compared before the pixel, so a board of another name is turned down
    // whatever is on screen.
    game::JBSurface* board = StudyBoard();
    if (board == nullptr || std::string(board->GetName().c_str()) != "jb_study" ||
        !Exactly(PixelNow(8, 8), 40, 180, 60))
        return nullptr;
    (void)sequence;
    return board;
}

unsigned BonusesLeft()
{
    // The count in slot 0 belongs to the first bonus, the one step 2.18 buys. An empty list counts
    // as none, so the steps can subtract without a special case.
    const std::vector<int>& counts = game::GetGameStateStore()->JbBonusCounts->Peek();
    return counts.empty() ? 0u : unsigned(counts[0]);
}

// What run 1 showed and left.
struct RunOne
{
    // The starting values here and below are mostly ones the test does not expect, such as -1 for
    // the exit code or true for a button that should be hidden. A step that is never reached
    // therefore fails its checks instead of passing by chance.
    int exitCode = -1, frames = 0, yesFrame = -1;
    std::string stuck, log, id;
    // 1.1
    bool hudHidden = false, profilesShown = true, cheater = true, noStores = false;
    int users = -1;
    std::string curuser, music;
    // 1.2, 1.3
    std::string newProfileModal, musicInStudy;
    ProfileView profiles;
    // -1 is also what FileSize gives for a missing file, so a step not reached and a file not
    // written both differ from the expected sizes.
    long defaultScenes = -1, defaultPreferences = -1;
    bool hudShownInStudy = false, barOpen = false;
    std::vector<std::string> listed;
    // 1.4 to 1.11
    int cupStatus = -1, hintsAfterHint = -1;
    std::string score, hintTarget, hintCount;
    bool hintCountClearOfTheLens = false;
    size_t stars = 0;
    uint32_t lockBeforeKey = 0, jigsawGate = 0;
    uint32_t keyCollected = 0, keyRequired = 0;
    bool keyOnBar = false, keyHeld = false, keyAfter = true;
    float hum = -1;
    std::string status;
    bool lampVoice = false;
    uint32_t keyState = 0, box = 0;
    // 1.12 to 1.17
    bool gameClockStood = false, musicClockRan = false, runningAfter = false;
    std::string pauseModal;
    float master = -1, music0 = -1;
    // Copied from the ResumeCount after the run has ended, because the count goes on rising in
    // later steps.
    int resumed = 0;
    // 1.18, 1.19
    std::string questionTitle;
    bool questionClose = true;
    std::string musicBack, profileText;
    std::string curuserAtMenu;
};

// Run 1 (1.1 to 1.21) on the fixture's fresh user folder, with the real HUD
// at the title screen.
void AddRunOne(PlayThrough& play, RunOne& seen, const std::string& userData, ResumeCount& resumed)
{
    // The steps are only queued here; they run later, inside PlayOnHandTime. At 16 ms a frame the
    // 500 frames give a step 8 seconds of game time.
    play.LimitEach(kStepFrames);
    // The pattern of the steps: an optional input, then a condition asked frame after frame until
    // it returns true. Here there is no input. The fields are filled only once the screen is up,
    // so they all describe the same frame.
    play.Add("1.1 the title screen", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.hudHidden = HudHidden();
        seen.profilesShown = ProfilesButtonShown();
        seen.cheater = TitleScreen()->GetItemManager()->GetSet("ui_menu_pr_cheatertext", false)->IsEnabled();
        seen.users = game::GetProfileManager()->GetUserCount();
        // The fallback "absent" keeps a missing entry apart from a stored "-1", which is what the
        // test expects while there is no player.
        seen.curuser =
            game::GetProfileManager()->GetPrefsDB().GetValue("curuser", "absent", TPrefsDB::kGlobals).c_str();
        seen.music = MusicPackage();
        // Read before a player exists. Run 1 later finds default_2.dat and default_9.dat, so this
        // shows that they were written in between and not left by an earlier run.
        seen.noStores = StoreFiles(userData, "default").empty();
        return true;
    });
    play.Add(
        "1.2 Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence&) {
            // Polled until the dialog's script is the top modal window. Typing the name before
            // that would send the keys somewhere else.
            seen.newProfileModal = TopModal();
            return seen.newProfileModal == "scripts/new_profile_dialog.lua";
        });
    play.Add(
        "1.3 the name, then OK",
        [](auto&) {
            // Typed with a capital T, while the test expects the profile to be called "tester":
            // the name is stored in small letters, and the title screen shows it so.
            TypeText("Tester");
            ClickAndMoveAway(452, 434);
        },
        [&](game::PuzzleLogicalSequence& s) {
            // Two waits in one: the study must be drawn with the HUD, and the bar must have
            // opened. The list names and the music are read only after both, since the study's own
            // script sets the music and opens the bar.
            if (!StudyShownWithTheRealHud(s) || !CurrentHud()->IsAdvHudVisible())
                return false;
            seen.profiles = ViewProfiles();
            seen.id = seen.profiles.identificator;
            // These belong to the default profile, not the new one. They are read by now because
            // making the player has already switched profiles, and the save before the switch has
            // left its files.
            seen.defaultScenes = FileSize(userData + "default_2.dat");
            seen.defaultPreferences = FileSize(userData + "default_9.dat");
            seen.hudShownInStudy = !HudHidden();
            seen.barOpen = CurrentHud()->IsAdvHudVisible();
            seen.listed = HudListNames();
            seen.musicInStudy = MusicPackage();
            return true;
        });
    // A click step gives the point, then the object and the state to wait for, here cup in state
    // 3. The callback reads the list line and the score after that state is reached, so it sees
    // the effect of the click.
    play.Click("1.4 cup", 232, 332, "cup", 3, [&](game::PuzzleLogicalSequence&) {
        seen.cupStatus = ListStatus("list_cup");
        seen.score = CurrentHud()->GetSetText("hud_txt_score_value").c_str();
    });
    play.Add(
        "1.5 hint", [](auto&) { ClickAndMoveAway(972, 720); },
        [&](game::PuzzleLogicalSequence&) {
            game::HudSurface* hud = CurrentHud();
            // The wait is for at least 12 effects, while the test asks for exactly 12, so a hint
            // that draws too many fails the check and one that draws too few runs into the frame
            // limit.
            if (hud->GetHints().GetHintEffects().size() < 12)
                return false;
            seen.stars = hud->GetHints().GetHintEffects().size();
            seen.hintsAfterHint = game::GetGameStateStore()->Hints->Peek();
            seen.hintCount = hud->GetSetText("hud_txt_hint").c_str();
            // The lens on the button's face (tools/sample_art/hud.svg), rim included.
            const TRect lens(936 + 14, 684 + 14, 936 + 46, 684 + 46);
            // The lens above is the square from 950,698 to 982,730, which also holds the click
            // point 972,720. The text's own bounds must not meet it. A missing count item leaves
            // the flag false, so it cannot pass as being clear of the lens.
            const game::VisualItem* count = game::GetFirstItemOfSet(*hud->GetItemManager(), "hud_txt_hint");
            seen.hintCountClearOfTheLens =
                count != nullptr && TRect::Intersect(count->GetTextBounds(), lens).IsEmpty();
            // No target gives an empty name. With the cup already found, the quill is the one list
            // object left, so the hint must point at its set.
            seen.hintTarget = hud->GetHints().GetHintTarget() != nullptr
                                  ? hud->GetHints().GetHintTarget()->GetName().c_str()
                                  : "";
            return true;
        });
    // Waits on the list line and not on the quill itself. Both list lines are done after this, yet
    // the lock is still in state 5, and the callback notes that before the key changes it.
    play.Click("1.6 quill", 632, 452, "list_quill", 1000, [&](game::PuzzleLogicalSequence& s) {
        seen.lockBeforeKey = StateOf(s, "study_lock");
        seen.jigsawGate = StateOf(s, "gate_jigsaw");
    });
    play.Click("1.7 key_a", 144, 584, "key_a", 3, [&](game::PuzzleLogicalSequence&) {
        // The first half already makes an entry on the bar, with 1 collected of 2 required.
        // Without an entry the counts stay 0 and the flag false, which the test turns down.
        if (auto entry = EdithsEntry("inv_key")) {
            seen.keyOnBar = CurrentSceneHud()->HasInventoryDrawer(entry.get());
            seen.keyCollected = entry->GetCollectedCount();
            seen.keyRequired = entry->GetRequiredCount();
        }
    });
    // The second half completes the key. From here inv_key goes from 1004, on the bar, to 1003
    // when it is taken in hand at step 1.10, and to 1000 when the lock uses it up.
    play.Click("1.8 key_b", 904, 584, "inv_key", 1004);
    // The wait is for 2001, not 2000: the lamp's callback at 2000 sets 2001, so reaching it shows
    // that the callback has run and the hum can be measured.
    play.Click("1.9 lamp", 70, 430, "study_lamp", 2001, [&](game::PuzzleLogicalSequence& s) {
        seen.hum = LampHum(s);
        if (game::BaseGuideEntry* lamp = GuideEntry("ho_study", "sample@tlp@lamp"))
            seen.lampVoice = lamp->IsVoiceOverPlaying();
    });
    // A step of its own, because the words need not be on the status line in the same frame as the
    // lamp's new state. The text is compared whole, so part of a message or an older one keeps the
    // step waiting.
    play.Add("1.9 the lamp's status line", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.status = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        return seen.status == "The lamp hums as it lights the desk.";
    });
    // The clicks before this moved the pointer away afterwards. The pointer is brought to the bar
    // first and the click follows only when the bar is visible, for the key's slot lies on it.
    play.Add(
        "1.10 the bar under the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); },
        [](game::PuzzleLogicalSequence&) { return CurrentHud()->IsAdvHudVisible(); });
    play.Click("1.10 the key in slot 1", 568, 720, "inv_key", 1003, [&](game::PuzzleLogicalSequence&) {
        // The entry is tested for null before the comparison: otherwise no entry and an empty hand
        // would be equal and count as the key being held.
        const auto entry = EdithsEntry("inv_key");
        seen.keyHeld = entry != nullptr && game::GameWindow::GetInstance()->GetHeldItem() == entry;
    });
    play.Click("1.11 lock", 510, 260, "study_lock", 2, [&](game::PuzzleLogicalSequence& s) {
        // Three results of one click: the key has left the bar, its state is 1000 and the box's
        // gate has opened at 3000. Run 2 relies on that gate to reach the gem.
        seen.keyAfter = EdithsEntry("inv_key") != nullptr;
        seen.keyState = StateOf(s, "inv_key");
        seen.box = StateOf(s, "gate_box");
    });
    play.Add(
        "1.12 Escape",
        [](auto&) {
            // Down and up are both sent, as a real key press does, so the key is not left pressed
            // for the steps that follow.
            Send(kEventKeyDown, 27, 0, 0);
            Send(kEventKeyUp, 27, 0, 0);
        },
        [&](game::PuzzleLogicalSequence&) {
            if (!PauseMenuShown())
                return false;
            seen.pauseModal = TopModal();
            // Both clocks are read in the frame in which the menu is found shown. The pause must
            // stop the game's clock and leave the music's running; checking one alone would miss a
            // pause that stops both or neither.
            seen.gameClockStood = GameClockStands();
            seen.musicClockRan = !game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Add(
        "1.13 Options", [](auto&) { ClickAndMoveAway(512, 250); },
        [](game::PuzzleLogicalSequence&) {
            // The window pointer is tested first because the next condition goes through it. The
            // container's top surface must be the dialogue, and the dialogue must be fully shown,
            // before the mute box can be clicked.
            return game::PauseWindow::Instance != nullptr &&
                   game::GetTopSurfaceType(game::PauseWindow::Instance->GetSurfaceContainer()) ==
                       game::ContainerSlot::kDialogue &&
                   PauseDialogueShown();
        });
    play.Add(
        "1.14 the mute box", [](auto&) { ClickAndMoveAway(314, 306); },
        [&](game::PuzzleLogicalSequence&) {
            // Muting must bring the whole volume to zero, so the exact comparison is meant. The
            // step ends only when the sound manager reports it, not when the box merely looks
            // ticked.
            seen.master = GetSoundManager()->GetVolume(-1);
            return seen.master == 0.0f;
        });
    play.Add(
        "1.15 the music knob dragged to its start",
        [](auto&) {
            // The whole drag goes out in one action: to the knob, press, move left to x 440,
            // release, then away. The release has to come after the move, or the knob would be let
            // go where it started.
            Send(kEventMouseMove, 0, 661, 462);
            Send(kEventLeftDown, 0, 661, 462);
            Send(kEventMouseMove, 0, 440, 462);
            Send(kEventLeftUp, 0, 440, 462);
            Send(kEventMouseMove, 0, 900, 700);
        },
        [&](game::PuzzleLogicalSequence&) {
            // Read from the preferences, not the sound manager, for the mute already silences
            // everything there. The same value is later found in the player's store 9 at byte 28.
            seen.music0 = game::GetGamePreferencesStore()->SoundVolumes().Get()[game::svtMusic];
            return true;
        });
    // Both halves are needed: the menu may be drawn while the dialogue is still going, and the
    // Resume click must reach the menu.
    play.Add(
        "1.16 the frame's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [](game::PuzzleLogicalSequence&) { return PauseMenuShown() && PauseDialogueHidden(); });
    play.Add(
        "1.17 Resume",
        [&](auto&) {
            // Subscribed just before the click, so this Resume is the first event counted. Leaving
            // the pause for the main menu in step 1.18 is the second, which gives the 2 the test
            // expects. The handler keeps a pointer to the count, which must outlive the run.
            game::Subscribe(new game::SimpleHandler<ResumeCount>(&resumed, &ResumeCount::Add),
                            game::GetSession()->ResumeEvent);
            ClickAndMoveAway(512, 410);
        },
        [&](game::PuzzleLogicalSequence& s) {
            // The pause window must be gone altogether, not just hidden, before the clock is asked
            // whether it runs again.
            if (game::PauseWindow::Instance != nullptr || !StudyShownWithTheRealHud(s))
                return false;
            seen.runningAfter = !GameClockStands();
            return true;
        });
    // The shared steps open the pause menu and choose the main menu; the function given here is
    // the last wait, for the exit question. Its title and its Close are read while the question is
    // up, before Yes takes it away.
    AddMainMenuThroughPause(play, "1.18 the main menu", [&](game::PuzzleLogicalSequence& s) {
        if (!PauseExitQuestionShown(s))
            return false;
        const DialogueView view = ViewPauseDialogue();
        seen.questionTitle = view.title;
        seen.questionClose = view.closeShown;
        return true;
    });
    play.Add(
        "1.19 Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!TitleScreenShown(s))
                return false;
            // Read on the way back, so these show what returning to the title restores: its own
            // music, and the player who now exists.
            seen.musicBack = MusicPackage();
            seen.profileText = ProfileText();
            seen.curuserAtMenu = ViewProfiles().curuser;
            return true;
        });
    // The frame of the final Yes goes to yesFrame. It starts at -1, so a value above 0 tells the
    // test that the whole list of steps was played.
    AddQuitThroughTheQuestion(
        play, "1.20 Exit", [](auto&) { ClickAndMoveAway(512, 556); }, seen.yesFrame);
}

} // namespace

class SamplePlayThrough : public SampleContent
{
protected:
    // Run 1 from a fresh user folder: the title screen without a player,
    // the program started as its main starts it.
    RunOne PlayRunOne()
    {
        // A cap for the whole run, 6000 frames of 16 ms or 96 seconds of game time, apart from the
        // limits of the single steps. A run that reaches it did not end by the player's Exit.
        constexpr int kFrames = 6000;
        // The HUD, the start setting and the tester flag are set before the program starts,
        // because PlayOnHandTime runs it from start to end in one call.
        RegisterRealHud();
        SetSetting("sample", "title");
        g_run.tester = false;
        // These three must stay in this function: the queued steps refer to them until
        // PlayOnHandTime returns. What the test needs is copied into the result afterwards.
        RunOne seen;
        ResumeCount resumed;
        PlayThrough play;
        // The steps keep references: the folder's name lives through the run.
        const std::string userData = UserData();
        AddRunOne(play, seen, userData, resumed);
        seen.exitCode = PlayOnHandTime(play, kFrames);
        seen.frames = g_run.frames;
        seen.stuck = play.Stuck();
        seen.resumed = resumed.count;
        seen.log = Log();
        return seen;
    }

    // A new start of the program in the same folders.
    void NextRun()
    {
        // Services, settings and the run's record go back to fresh values while the user folder is
        // left as it is. What the second run knows of the player therefore comes from the files.
        // Anything set up for a run, such as its hooks or the tester flag, has to be set after
        // this call.
        EngineServices() = TEngineServices();
        ClearSettings();
        g_run = TestRun();
    }
};

// Starts the program twice: a short run without input for the banner, then run 1 in a fresh
// folder. The values gathered on the way are checked in the order of the steps, then the log, then
// the files the player leaves on disk.
TEST_F(SamplePlayThrough, RunOneMakesThePlayerPlaysTheFirstHalfMutesAndLeaves)
{
    // The program itself: its banner, and a clean run at the title screen.
    ExpectCleanRun(120, "");
    const std::string banner = Log();
    const std::string rule(48, '=');
    // Its first three lines: a rule, the developer configuration, a rule.
    const auto line = [&banner](size_t number) {
        size_t start = 0;
        for (size_t i = 0; i < number && start != std::string::npos; ++i)
            start = banner.find('\n', start) + 1;
        return banner.substr(start, banner.find('\n', start) - start);
    };
    // The texts are searched for inside the line rather than compared with it, so what the log
    // puts in front of them does not matter.
    EXPECT_NE(line(0).find(rule), std::string::npos) << banner;
    EXPECT_NE(line(1).find(": Starting game with developer config 'Unknown'"), std::string::npos) << banner;
    EXPECT_NE(line(2).find(rule), std::string::npos) << banner;
    // Clears away what the banner's run left. Without it, run 1 would not start in a folder
    // without a player, and its log would not be its own.
    FreshProgramFolder();

    const RunOne seen = PlayRunOne();
    EXPECT_EQ(seen.exitCode, 0) << "stuck at " << seen.stuck << "\n" << seen.log;
    // Stops the test here when the run did not reach its end: the checks below would otherwise
    // fail in a long row on starting values and hide the step that was stuck.
    ASSERT_GT(seen.yesFrame, 0) << "stuck at " << seen.stuck << "\n" << seen.log;
    EXPECT_LT(seen.frames, 6000) << "the program ended by itself";
    // 1.1
    EXPECT_TRUE(seen.hudHidden);
    EXPECT_FALSE(seen.profilesShown) << "no player yet";
    EXPECT_FALSE(seen.cheater);
    EXPECT_EQ(seen.users, 0);
    // The setting is "-1" while there is no player and "0" for the first one, as step 1.3 finds.
    EXPECT_EQ(seen.curuser, "-1");
    EXPECT_EQ(seen.music, "main_theme");
    EXPECT_TRUE(seen.noStores) << "no store file before the first player";
    // 1.2, 1.3
    EXPECT_EQ(seen.newProfileModal, "scripts/new_profile_dialog.lua");
    EXPECT_EQ(seen.profiles.name, "tester");
    EXPECT_EQ(seen.profiles.curuser, "0");
    // An ASSERT, because the id is the front part of the store files' names and the file checks
    // below mean nothing without it.
    ASSERT_FALSE(seen.id.empty());
    EXPECT_EQ(seen.id.find_first_not_of("0123456789"), std::string::npos) << seen.id;
    // An exact size in bytes, so adding or removing a field of this store changes it, and so does
    // a different starting state.
    EXPECT_EQ(seen.defaultScenes, 177) << "saved before the switch to the new player";
    EXPECT_EQ(seen.defaultPreferences, 72);
    EXPECT_TRUE(seen.hudShownInStudy);
    EXPECT_TRUE(seen.barOpen) << "the study opens the bar after its first drawing";
    EXPECT_EQ(seen.listed, (std::vector<std::string>{"list_cup", "list_quill"}));
    EXPECT_EQ(seen.musicInStudy, "study");
    // 1.4 to 1.11
    EXPECT_EQ(seen.cupStatus, 1);
    EXPECT_EQ(seen.score, "Score: 500");
    EXPECT_EQ(seen.stars, 12u);
    EXPECT_EQ(seen.hintsAfterHint, 2);
    EXPECT_EQ(seen.hintCount, "2");
    EXPECT_TRUE(seen.hintCountClearOfTheLens) << "the hint count drawn over the lens";
    EXPECT_EQ(seen.hintTarget, "ho_study_pr_quill");
    // Both list objects are found by now, and the study must still not count as finished. The
    // lock's state 5 is what holds it back until the key is used.
    EXPECT_EQ(seen.lockBeforeKey, 5u) << "the lock waits, so the study is not empty";
    EXPECT_EQ(seen.jigsawGate, 3000u);
    EXPECT_TRUE(seen.keyOnBar);
    EXPECT_EQ(seen.keyCollected, 1u);
    EXPECT_EQ(seen.keyRequired, 2u);
    EXPECT_FLOAT_EQ(seen.hum, 0.6f);
    EXPECT_TRUE(seen.lampVoice) << "the lamp's voice-over speaks";
    EXPECT_EQ(seen.status, "The lamp hums as it lights the desk.");
    EXPECT_TRUE(seen.keyHeld);
    EXPECT_FALSE(seen.keyAfter) << "the lock used the key up";
    EXPECT_EQ(seen.keyState, 1000u);
    EXPECT_EQ(seen.box, 3000u);
    // 1.12 to 1.17
    EXPECT_EQ(seen.pauseModal, "scripts/window/pause_window.lua");
    EXPECT_TRUE(seen.gameClockStood);
    EXPECT_TRUE(seen.musicClockRan);
    EXPECT_EQ(seen.master, 0.0f);
    EXPECT_EQ(seen.music0, 0.0f);
    EXPECT_TRUE(seen.runningAfter);
    EXPECT_EQ(seen.resumed, 2) << "Resume, then the pause left for the main menu";
    // 1.18, 1.19
    EXPECT_FALSE(seen.questionTitle.empty());
    EXPECT_EQ(seen.questionTitle.find("#####"), std::string::npos);
    EXPECT_FALSE(seen.questionClose);
    EXPECT_EQ(seen.musicBack, "main_theme");
    EXPECT_EQ(seen.profileText, "Player: tester");
    EXPECT_EQ(seen.curuserAtMenu, "0");

    // The log.
    const std::string& log = seen.log;
    // The callback at state 3500 is logged together with its script. These two lines show that the
    // study's music and the opening of the bar came from it, and not from the test's own doing.
    EXPECT_NE(log.find("WARNING (#LO): Callback[ho_study, 3500]: SetMusicPackage('study'); "
                       "SetAdvHudStayDuration(600000)"),
              std::string::npos);
    EXPECT_NE(log.find("WARNING (#LO): Callback[ho_study, 3500]: HandleAnimationSeek('AdvHud','visible'); "
                       "HandleAnimation('AdvHud','pause')"),
              std::string::npos);
    EXPECT_NE(log.find("Callback[study_lamp, 2000]: SetLOState('study_lamp', 2001)"), std::string::npos);
    // Each name is the set that was hit, not the object: the lamp was clicked while it was dark,
    // hence lamp_off. This proves that the points used in the steps land on the things they are
    // meant for.
    for (const char* set : {"cup", "quill", "key_a", "key_b", "lamp_off", "lock"})
        EXPECT_NE(log.find(std::string("Clicked on ho_study_pr_") + set), std::string::npos) << set;
    ExpectACleanLog(log);

    // The files of the player.
    const std::string data = UserData();
    const std::string& id = seen.id;
    // The exact list also fails on a store that should not be there, not just on a missing one.
    EXPECT_EQ(StoreFiles(data, id), (std::vector<int>{1, 2, 7, 8, 9}));
    const std::string scenes = ReadFile(data + id + "_1.dat");
    // The player left from the title screen, so that is the scene kept first, although the study
    // was the last one played.
    EXPECT_EQ(StoredScene(scenes), "ui_menu");
    // The states at the end of run 1. Run 2 reads several of them again from the live objects, so
    // a state that is saved but not restored shows up there.
    const std::map<std::string, uint32_t> expected = {
        {"cup", 3},   {"list_cup", 1000}, {"quill", 3},         {"list_quill", 1000}, {"key_a", 3},
        {"key_b", 3}, {"inv_key", 1000},  {"study_lamp", 2001}, {"study_lock", 2},    {"gate_box", 3000}};
    // Not const, because looking up a name that is missing adds it with 0. No expected state is 0,
    // so a missing object fails under its own name.
    std::map<std::string, uint32_t> logged = LoggedStates(scenes);
    for (const auto& [name, state] : expected)
        EXPECT_EQ(logged[name], state) << name;
    // Read as numbers at fixed places: the episode at byte 0, the jewels at 8 and the hints left
    // at 16. The area and its list lines are kept as plain text further on, so a search is enough
    // for them.
    const std::string state = ReadFile(data + id + "_2.dat");
    EXPECT_EQ(NumberAt(state, 0), 0u) << "the first episode";
    EXPECT_EQ(NumberAt(state, 8), 0u) << "no jewels yet";
    EXPECT_EQ(NumberAt(state, 16), 2u) << "one hint used";
    for (const char* name : {"ho_study", "list_cup", "list_quill"})
        EXPECT_NE(state.find(name), std::string::npos) << name;
    const std::string preferences = ReadFile(data + id + "_9.dat");
    EXPECT_EQ(preferences.size(), 72u);
    // The size is tested first so that a short file gives -1 and a failed check, not a read past
    // its end.
    EXPECT_EQ(preferences.size() > 10 ? preferences[10] : -1, 1) << "muted";
    EXPECT_EQ(FloatAt(preferences, 28), 0.0f) << "the music's volume";
    // The volumes lie eight bytes apart from byte 20: kind 0 at 20, kind 2 at 36, kind 6 at 68,
    // whose four bytes end the 72-byte file. Kind 1 at 28 is the music, left out here because it
    // was dragged to zero; the others must be untouched by the drag and the mute.
    for (size_t kind : {0u, 2u, 3u, 4u, 5u, 6u})
        EXPECT_EQ(FloatAt(preferences, 20 + 8 * kind), 0.85f) << "kind " << kind;
    EXPECT_GT(FileSize(data + id + "_7.dat"), 0) << "the act's counts";
    const std::string motions = ReadFile(data + id + "_8.dat");
    EXPECT_NE(motions.find("hub_act1"), std::string::npos);
    EXPECT_NE(motions.find("ShowGuide('HudCharacterShow')"), std::string::npos);
}

namespace {

// What run 2 showed and left.
struct RunTwo
{
    // As in run 1, most starting values are ones the test does not expect. 99 is used for counts
    // where 0 is a proper answer, so a count that was never read is not taken for an empty one.
    int yesFrame = -1;
    // 2.1, 2.2
    std::string profileText;
    bool profilesShown = false;
    float master = -1;
    unsigned episodeAtStart = 99, jewelsAtStart = 99;
    int hintsAtStart = -1;
    std::vector<std::string> storedListAtStart;
    uint32_t lock = 0, box = 0, cup = 0, quill = 0, keyA = 0, keyB = 0, lamp = 0;
    int cupLine = -1, quillLine = -1;
    float hum = -1;
    bool keyInBar = true, barOpen = false;
    uint32_t keyCharacter = 0;
    int foundObjects = -1;
    // 2.3 to 2.5
    std::string zoomin;
    float humInBox = -1, humBack = -1;
    unsigned jewelsAfterGem = 0;
    uint32_t boxAfterGem = 0;
    // 2.6 to 2.8
    bool jigsawButtons = false;
    PartFound part;
    int modelTurns = -1, turnsAfter = -1;
    float modelX = 0, modelY = 0;
    Pixel finished{};
    std::string cursor;
    uint32_t jigsawGate = 0;
    unsigned jewelsAfterJigsaw = 0;
    // 2.9, 2.10
    int endedAt = -1, journalAt = -1;
    unsigned episode = 99;
    uint32_t timekeeper = 0, visitTwo = 0, codelockGate = 0, spotdiffGate = 0, boardGate = 0;
    bool storedList = true;
    std::string stateAtJournal;
    // 2.11 to 2.16
    std::vector<std::string> secondList;
    bool cardInBar = false;
    uint32_t codelockDone = 0, codelockAfterCardBack = 0;
    std::string differencesBefore, differencesAfter;
    unsigned jewelsAfterDifferences = 0;
    uint32_t spotdiffDone = 0;
    // 2.17 to 2.20
    int shopState = -1;
    unsigned jewelsInShop = 0, jewelsAfterShop = 99, bonusesBought = 0;
    bool purchasesAt125 = false, purchasesAt0 = true;
    std::string bonusText;
    unsigned remainingAtStart = 0;
    int bonusUses = 0;
    SwapPlay swaps;
    uint32_t boardWon = 0, boardDone = 0;
    unsigned jewelsAfterBoard = 0;
    // 2.21: the attic's list asked first, then its cubes.
    uint32_t clockWaiting = 0, clockLineWaiting = 0, clockAfterLids = 0;
    int clockLineStatusWaiting = -1;
    bool completedWaiting = true;
    std::string atticStatus;
    AtticPlay attic;
    // 2.21, 2.22
    bool completed = false;
    int tallyScore = -1, tallyBoard = -1;
    std::vector<std::string> scoresAfterTally;
    unsigned episodeAtEnd = 99, jewelsAtEnd = 99, bonusesAtEnd = 99;
    std::string stateAtEnd;
    // 2.23, 2.24
    bool resetClose = true;
    std::vector<int> storesAfterYes;
    std::vector<std::string> listAfterReset, storedListAfterReset;
    uint32_t lockAfterReset = 0, codelockAfterReset = 0, spotdiffAfterReset = 0, boardAfterReset = 0;
    bool completedAfterReset = true;
    // The HUD's journal and pause buttons in the second visit and after the
    // reset; the words the end of the story leaves on the status line.
    bool journalInVisitTwo = false, pauseInVisitTwo = false, journalAfterReset = false,
         pauseAfterReset = false;
    std::string endMessage;
    int endMessageAt = -1, titleAt = -1;
};

// Whether every purchase button of the shop on the game window's dialogue
// is enabled (or every one disabled).
bool AllPurchases(bool enabled)
{
    const auto dialogue = GameDialogue();
    // The cast finds out whether the dialogue's content is the shop; other content gives null, and
    // so does a dialogue that is not there.
    const auto shop =
        dialogue ? std::dynamic_pointer_cast<game::UpgradesContent>(dialogue->GetCurrentContent()) : nullptr;
    // Without a shop the answer is false whichever state was asked for. False thus means "not all
    // of them", and it does not follow that the buttons are in the opposite state.
    if (!shop)
        return false;
    for (const char* name : {"Bonus1", "Bonus2", "Bonus3", "Bonus4"})
        if (shop->GetButtons().GetButton(name, true)->IsEnabled() != enabled)
            return false;
    return true;
}

// Run 2 (2.1 to 2.25) on run 1's user folder.
void AddRunTwo(PlayThrough& play, RunTwo& seen, const std::string& userData, const std::string& id)
{
    // The steps are queued before the program starts, so the store is asked for anew in each step
    // rather than kept. These two helpers are local and are captured by value, since they are gone
    // when the steps run; what the steps capture by reference belongs to the caller and must live
    // through the run.
    const auto store = [] { return game::GetGameStateStore(); };
    const auto storedList = [] {
        std::vector<std::string> names;
        for (const QL50::str& name : game::GetGameStateStore()->GetAreaItemList("ho_study"))
            names.emplace_back(name.c_str());
        return names;
    };
    play.LimitEach(kStepFrames);
    play.Add("2.1 the title screen", nullptr, [&, store, storedList](game::PuzzleLogicalSequence& s) {
        if (!TitleScreenShown(s))
            return false;
        seen.profileText = ProfileText();
        seen.profilesShown = ProfilesButtonShown();
        // Read on the title screen, before the study is entered: the mute must come back with the
        // player's preferences and not wait for the options to be opened.
        seen.master = GetSoundManager()->GetVolume(-1);
        seen.episodeAtStart = store()->CurrentEpisode->Peek();
        seen.jewelsAtStart = store()->Jewels->Peek();
        seen.hintsAtStart = store()->Hints->Peek();
        seen.storedListAtStart = storedList();
        return true;
    });
    play.Add(
        "2.2 Play", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence& s) {
            // The same wait as in run 1, and the objects are read only after it, so their states
            // are those restored from the store and not those of a scene still loading.
            if (!StudyShownWithTheRealHud(s) || !CurrentHud()->IsAdvHudVisible())
                return false;
            seen.lock = StateOf(s, "study_lock");
            seen.box = StateOf(s, "gate_box");
            seen.cup = StateOf(s, "cup");
            seen.quill = StateOf(s, "quill");
            seen.keyA = StateOf(s, "key_a");
            seen.keyB = StateOf(s, "key_b");
            seen.lamp = StateOf(s, "study_lamp");
            seen.cupLine = ListStatus("list_cup");
            seen.quillLine = ListStatus("list_quill");
            seen.hum = LampHum(s);
            seen.keyInBar = EdithsEntry("inv_key") != nullptr;
            seen.barOpen = CurrentHud()->IsAdvHudVisible();
            // The number stays 0 if inv_key is not listed at all, which the test tells apart from
            // the expected 1. The key was used up, yet its owner must still be known after
            // loading.
            for (const auto& [name, character] : s.GetItemCharacters())
                if (std::string(name.c_str()) == "inv_key")
                    seen.keyCharacter = character;
            // Store 7: the act's found objects of run 1 (cup, quill, both key
            // halves).
            seen.foundObjects = game::GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(6);
            // Runs the dump for its output in the log, where the test looks for it later; the
            // clean log check at the end also catches an error it might raise.
            game::GetGameScript()->DoLuaString("DebugDumpInventoryContainers()");
            return true;
        });
    play.Add(
        "2.3 box", [](auto&) { ClickAndMoveAway(510, 360); },
        [&](game::PuzzleLogicalSequence& s) {
            // The zoom-in's name can change before its picture is complete, so two pixels are
            // checked too. The second, at 512,334, is the very point where the next step clicks
            // the gem.
            if (s.GetCurrentZoomin() != "ag_study_box_zoomin" ||
                !Exactly(PixelNow(270, 142), 240, 120, 180) || !Exactly(PixelNow(512, 334), 60, 200, 230))
                return false;
            seen.zoomin = s.GetCurrentZoomin().c_str();
            seen.humInBox = LampHum(s);
            return true;
        });
    // Two callbacks of the gem lie behind this click: the one at state 1 pays the 100 jewels, the
    // one at state 3 sets the box's gate to 3001. Waiting for 3 lets both be read together.
    play.Click("2.4 gem", 512, 334, "gem", 3, [&, store](game::PuzzleLogicalSequence& s) {
        seen.jewelsAfterGem = store()->Jewels->Peek();
        seen.boxAfterGem = StateOf(s, "gate_box");
    });
    play.Add(
        "2.5 the frame's Close", [](auto&) { ClickAndMoveAway(512, 537); },
        [&](game::PuzzleLogicalSequence& s) {
            // The hum is measured again after the zoom-in is left. It was lowered inside the box,
            // and going back must bring it up to 0.6 and not leave it low.
            if (!s.GetCurrentZoomin().IsEmpty() || !StudyShownWithTheRealHud(s))
                return false;
            seen.humBack = LampHum(s);
            return true;
        });
    play.Add(
        "2.6 jigsaw gate", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            // The model must already hold its parts, because the steps below take the first one by
            // index. The skip button shows that the HUD has changed over to the puzzle's own
            // buttons.
            if (jigsaw == nullptr || jigsaw->GetModel().GetParts().empty() || !HudButtonShown("skip"))
                return false;
            seen.jigsawButtons = HudButtonShown("reset") && HudButtonShown("back");
            return true;
        });
    // 2.7: the part sought in the frame once it has faded in (800 ms).
    play.Add("2.7 the part faded in", nullptr, FramesPass(60));
    play.Add("2.7 the part found in the frame", nullptr, [&](game::PuzzleLogicalSequence& s) {
        game::PuzzleSurface* jigsaw = ShownJigsaw(s);
        if (jigsaw == nullptr)
            return false;
        // The part is sought twice: as pixels in a picture of the whole screen, and in the model.
        // The clicks use the place seen on screen, as a player would; the model's place is kept so
        // that the test can compare the two.
        seen.part = FindThePart(Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight)));
        const game::JigsawModel::Part& part = jigsaw->GetModel().GetParts()[0];
        seen.modelTurns = int(part.quarterTurns % 4);
        seen.modelX = part.GetDisplayPosition().x;
        seen.modelY = part.GetDisplayPosition().y;
        // The roof shown, whichever way the part lies.
        return seen.part.redCount >= 6 * 6;
    });
    // How far the part is turned is known only while the program runs, so three turn steps are
    // queued in any case and those not needed send no input.
    for (int turn = 1; turn <= 3; ++turn) {
        play.Add(
            "2.7 turn " + std::to_string(turn),
            [&, turn](auto&) {
                // The turns still missing are (4 - turns) % 4. A part at 3 needs one, so turn 1
                // clicks and turns 2 and 3 do nothing; a part at 0 needs (4 - 0) % 4 = 0, and no
                // step clicks.
                if (turn > (4 - seen.modelTurns) % 4)
                    return;
                const int x = seen.part.CentreX(), y = seen.part.CentreY();
                DoubleClick(x, y);
            },
            AfterFrames(44));
    }
    // The button goes down here and comes up in the next step, with frames between them, so that
    // the model can be seen holding the part. Another click in between would break the drag.
    play.Add(
        "2.7 the part taken",
        [&](auto&) {
            Send(kEventMouseMove, 0, seen.part.CentreX(), seen.part.CentreY());
            Send(kEventLeftDown, 0, seen.part.CentreX(), seen.part.CentreY());
        },
        [&](game::PuzzleLogicalSequence& s) {
            // The turns are read on each try and the last reading stays. It must be 0 here, since
            // a part that still lies turned would not fit when it is dropped.
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr)
                return false;
            seen.turnsAfter = int(jigsaw->GetModel().GetParts()[0].quarterTurns % 4);
            return jigsaw->GetModel().GetHeldComponent() != nullptr;
        });
    play.Add(
        "2.7 the part dropped on its slot",
        [](auto&) {
            Send(kEventMouseMove, 0, 512, 320);
            Send(kEventLeftUp, 0, 512, 320);
        },
        [&](game::PuzzleLogicalSequence& s) {
            // Dropping the part solves the puzzle only if it snaps to its slot, so the solved
            // phase proves the place as well as the release. The pixel and the cursor are read at
            // that moment, before the picture fades.
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            if (jigsaw == nullptr || jigsaw->GetPhase() != game::PuzzleSurface::kSolved)
                return false;
            seen.finished = PixelNow(490, 345);
            seen.cursor = game::Cursor::GetSecondaryName().c_str();
            return true;
        });
    play.Add("2.7 the finished picture faded", nullptr, FramesPass(110));
    // The solved jigsaw stays up until it is clicked. The point lies low on the screen; the study
    // coming back is the sign that the click was taken.
    play.Add(
        "2.8 the finishing click", [](auto&) { ClickAndMoveAway(512, 600); },
        [&, store](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            seen.jigsawGate = StateOf(s, "gate_jigsaw");
            seen.jewelsAfterJigsaw = store()->Jewels->Peek();
            return true;
        });
    // The end of the visit is taken from the log file, which is read again on each frame until the
    // callback's line is there. The frame number is the start of the wait that the test measures
    // up to the journal.
    play.Add("2.9 the first visit's end", nullptr, [&](game::PuzzleLogicalSequence&) {
        if (ReadFile(userData + "logfile.txt").find("Callback[ho_study, 3500]: Sample_EndVisit1()") ==
            std::string::npos)
            return false;
        seen.endedAt = g_frame;
        return true;
    });
    // Everything is read in the first frame in which the journal is shown, before its Close. The
    // player's store is read from disk at the same moment, which shows that the new episode has
    // been saved by then and not just when the program ends.
    play.Add("2.10 the journal first", nullptr, [&, store, id](game::PuzzleLogicalSequence& s) {
        if (!JournalShown(s))
            return false;
        seen.journalAt = g_frame;
        seen.episode = store()->CurrentEpisode->Peek();
        seen.storedList = store()->HasAreaItemList("ho_study");
        seen.timekeeper = StateOf(s, "ho_study_timekeeper");
        seen.visitTwo = StateOf(s, "ho_study_v2");
        seen.codelockGate = StateOf(s, "gate_codelock");
        seen.spotdiffGate = StateOf(s, "gate_spotdiff");
        seen.boardGate = StateOf(s, "gate_board");
        seen.stateAtJournal = ReadFile(userData + id + "_2.dat");
        return true;
    });
    play.Add(
        "2.11 the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    // One pixel for each gate, 55 to the left of and 40 above the point clicked later: yellow for
    // the code lock at 910,165, purple for spot the difference at 380,165 and green for the board
    // at 660,165. The list must have lines too, for it can come later than the picture.
    play.Add("2.11 the second visit's gates and list", nullptr, [&](game::PuzzleLogicalSequence&) {
        if (PaletteName(PixelNow(855, 125)) != "yellow" || PaletteName(PixelNow(325, 125)) != "purple" ||
            PaletteName(PixelNow(605, 125)) != "green")
            return false;
        seen.secondList = HudListNames();
        return !seen.secondList.empty();
    });
    // Returns true at once, whatever it finds. A missing button then fails its own check at the
    // end of the test and does not stop the rest of the story.
    play.Add("2.11 the HUD's buttons", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.journalInVisitTwo = HudButtonShown("journal_closed") || HudButtonShown("journal_opened");
        seen.pauseInVisitTwo = HudButtonShown("pause");
        return true;
    });
    play.Add(
        "2.12 code-lock gate", [](auto&) { ClickAndMoveAway(910, 165); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_codelock_zoomin" && Exactly(PixelNow(320, 142), 240, 210, 40);
        });
    // The keys' places in the order they are pressed. The last pair is used by a step of its own
    // below, because the fifth digit opens the lock and no longer just adds to what has been
    // entered.
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = digits[i];
        play.Add(
            "2.13 digit " + std::to_string(i + 1), [x, y](auto&) { ClickAndMoveAway(x, y); },
            [i](game::PuzzleLogicalSequence&) {
                // The cast gives null while the zoom-in is not the code lock, and the step waits.
                // The length must be exactly i + 1 before the next click, so a digit that is lost
                // or taken twice is noticed at that digit.
                auto* lock = dynamic_cast<game::CodeSurface*>(GameZoomin().get());
                return lock != nullptr && lock->GetEntered().Length() == i + 1;
            });
    }
    // Waits for the name card to reach the bar at 1004 instead of for a fifth digit, since this
    // digit completes the code. The gate is read in the same frame and must already be done.
    play.Click("2.13 digit 5", digits[4].first, digits[4].second, "finamecardvic1", 1004,
               [&](game::PuzzleLogicalSequence& s) {
                   const auto card = EdithsEntry("finamecardvic1");
                   seen.cardInBar = card != nullptr && CurrentSceneHud()->HasInventoryDrawer(card.get());
                   seen.codelockDone = StateOf(s, "gate_codelock");
               });
    play.Add(
        "2.14 the frame's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin().IsEmpty() && StudyShownWithTheRealHud(s);
        });
    // The card taken from the bar and put back: the lock is done once.
    const auto barShown = [](game::PuzzleLogicalSequence&) {
        return CurrentHud() != nullptr && CurrentHud()->IsAdvHudVisible();
    };
    play.Add(
        "2.14 the bar shown by the mouse", [](auto&) { Send(kEventMouseMove, 0, 568, 720); }, barShown);
    // The card goes from 1004 to 1003 in the hand and back to 1004 below. It reaches 1004 a second
    // time that way, which is the point: the gate's change to 3001 must not be set off again.
    play.Click("2.14 the name card taken", 568, 720, "finamecardvic1", 1003);
    play.Add(
        "2.14 the bar shown again", [](auto&) { Send(kEventMouseMove, 0, 568, 720); }, barShown);
    play.Click(
        "2.14 the name card put back", 568, 720, "finamecardvic1", 1004,
        [&](game::PuzzleLogicalSequence& s) { seen.codelockAfterCardBack = StateOf(s, "gate_codelock"); });
    play.Add(
        "2.15 spot-the-difference gate", [](auto&) { ClickAndMoveAway(380, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!SpotTheDifferenceShown(s))
                return false;
            // Read before the first click, so it shows 0/2 and proves that the puzzle starts with
            // nothing found.
            seen.differencesBefore = DifferencesStatus(*ShownDifferences(s));
            return true;
        });
    play.Add(
        "2.16 the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [](game::PuzzleLogicalSequence& s) {
            return ShownDifferences(s) != nullptr && ShownDifferences(s)->GetFoundCount() == 1;
        });
    play.Add(
        "2.16 the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&, store](game::PuzzleLogicalSequence& s) {
            // The status and the jewels are read while the finished puzzle is still up; once the
            // study returns there is no puzzle left to ask.
            game::DifferencesSurface* puzzle = ShownDifferences(s);
            if (puzzle == nullptr || !puzzle->IsCompleted())
                return false;
            seen.differencesAfter = DifferencesStatus(*puzzle);
            seen.jewelsAfterDifferences = store()->Jewels->Peek();
            return true;
        });
    // No input here: the finished puzzle must lead back to the study by itself.
    play.Add("2.16 back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.spotdiffDone = StateOf(s, "gate_spotdiff");
        return true;
    });
    // Whole-number division gives 468 frames, just under 7.5 seconds at 16 ms each.
    play.Limit(7500 / 16);
    play.Add(
        "2.17 board gate", [](auto&) { ClickAndMoveAway(660, 165); },
        [&, store](game::PuzzleLogicalSequence& s) {
            // The board and the shop over it must both be there. The content is cast last, when
            // the dialogue is known to be shown, so an unrelated dialogue does not pass for the
            // shop.
            game::JBSurface* board = ShownBoard(s);
            const auto dialogue = GameDialogue();
            if (board == nullptr || !GameDialogueShown() ||
                !std::dynamic_pointer_cast<game::UpgradesContent>(dialogue->GetCurrentContent()))
                return false;
            seen.shopState = board->GetBoardState();
            seen.jewelsInShop = store()->Jewels->Peek();
            seen.purchasesAt125 = AllPurchases(true);
            return true;
        });
    // The condition is true at once, so the five clicks follow one another without waiting for a
    // purchase to show. With 125 jewels and nothing left afterwards, each costs 25. The next step
    // is the one that waits for the result.
    for (int i = 0; i < 5; ++i)
        play.Add(
            "2.18 a purchase of the first bonus", [](auto&) { ClickAndMoveAway(302, 504); },
            [](auto&) { return true; });
    play.Add("2.18 the purchases paid", nullptr, [&, store](auto&) {
        // Set on each try, so what stays is the reading of the frame in which the jewels reached
        // 0. The buttons are judged at that same moment, when nothing can be bought any more.
        seen.jewelsAfterShop = store()->Jewels->Peek();
        seen.bonusesBought = BonusesLeft();
        seen.purchasesAt0 = AllPurchases(false);
        return seen.jewelsAfterShop == 0;
    });
    play.Add(
        "2.19 the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&](game::PuzzleLogicalSequence& s) {
            game::JBSurface* board = ShownBoard(s);
            // Closing the shop is not enough: the board must be ready for the player. The time
            // left is read at that point, so at least 179000 ms shows that the clock did not run
            // down while the shop was open.
            if (board == nullptr || board->GetBoardState() != game::BoardState::kAwaitingInput)
                return false;
            seen.bonusText = CurrentHud()->GetSetText("txt_hud_jbbonus1").c_str();
            seen.remainingAtStart = CurrentHud()->GetRemainingMs();
            return true;
        });
    // 500 frames and 100 more, 600 in all or 9.6 seconds of game time.
    play.Limit(8000 / 16 + 100);
    SwapUntilTheStudysBoardIsWon(play, seen.swaps, 60);
    play.Add("2.20 back in the study", nullptr, [&, store](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        // Bought less left: with 5 bought and 3 left, 2 were used. The counts are made signed
        // first, so a wrong count gives a negative number and not a huge one. The test compares
        // this with the number of uses the swaps reported.
        seen.bonusUses = int(seen.bonusesBought) - int(BonusesLeft());
        seen.boardWon = StateOf(s, "jb_study_minigame");
        seen.boardDone = StateOf(s, "gate_board");
        seen.jewelsAfterBoard = store()->Jewels->Peek();
        return true;
    });
    play.Limit(7500 / 16);
    play.Click("2.21 book", 382, 532, "list_book", 1000);
    play.Click("2.21 candle", 812, 332, "list_candle", 1000);
    // The list done opens the door to the attic, whose own list of three
    // ends the second visit.
    play.Until("2.21 the attic's door open", nullptr, "gate_attic", 3000);
    // The area's name changes with the switch, so the scene must also be ready and its brown
    // corner drawn before the attic's points are clicked.
    play.Add(
        "2.21 the attic", [](auto&) { ClickAndMoveAway(986, 485); },
        [](game::PuzzleLogicalSequence& s) {
            return std::string(s.GetShownAreaName().c_str()) == "ho_attic" && s.IsSceneReady() &&
                   Exactly(PixelNow(8, 8), 139, 69, 19);
        });
    // The list first: the lantern and the globe lie in sight, the clock
    // waits for the cubes, and the status line says so.
    play.Click("2.21 lantern", 182, 212, "list_lantern", 1000);
    play.Click("2.21 globe", 532, 232, "list_globe", 1000);
    // The clock is not to be had yet, so there is no state to wait for; 60 frames, about one
    // second, give the click time to do nothing. The next step then checks that the clock is still
    // waiting.
    play.Add(
        "2.21 the clock's beam", [](auto&) { ClickAndMoveAway(882, 202); }, FramesPass(60));
    play.Add("2.21 the attic waiting for its cubes", nullptr, [&, store](game::PuzzleLogicalSequence& s) {
        // All the signs of waiting are noted together: the hint on the status line, the clock at
        // 6, its line at 1001 and greyed, and the game not yet complete. Two of the three list
        // objects must not be enough to end the visit.
        seen.atticStatus = HudStatusText();
        seen.clockWaiting = StateOf(s, "clock");
        seen.clockLineWaiting = StateOf(s, "list_clock");
        seen.clockLineStatusWaiting = ListStatus("list_clock");
        seen.completedWaiting = store()->GameCompleted->Peek();
        return !seen.atticStatus.empty();
    });
    // The study's spot the difference, played there, shows done on its face.
    PlayEveryCubesPuzzles(play, seen.attic, {"mg_spotdiff"});
    // No input: once the lids are open the clock must come by itself, from state 6 to 1, and only
    // then is it clicked.
    play.Add("2.21 the clock on its beam", nullptr, [&](game::PuzzleLogicalSequence& s) {
        seen.clockAfterLids = StateOf(s, "clock");
        return seen.clockAfterLids == 1;
    });
    // The usual limit is set again for the steps from here on.
    play.LimitEach(kStepFrames);
    play.Click("2.21 clock", 882, 202, "list_clock", 1000);
    play.Add("2.21 the second visit's end", nullptr, [&, store](game::PuzzleLogicalSequence&) {
        if (ReadFile(userData + "logfile.txt").find("Callback[ho_attic, 3500]: Sample_AtticDone()") ==
            std::string::npos)
            return false;
        seen.completed = store()->GameCompleted->Peek();
        return true;
    });
    play.Add("2.22 the end message", nullptr, [&](game::PuzzleLogicalSequence&) {
        // The text and the frame are written on each try, so in the end they hold the first frame
        // with the right message. That frame is compared with the title screen's to prove their
        // order.
        seen.endMessage = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        seen.endMessageAt = g_frame;
        // The status line still holds an earlier message until the end's
        // guide writes over it.
        return seen.endMessage.find("Well done") != std::string::npos;
    });
    // The last episode ends with the act's tally: its four counters count up
    // on their own, then its Close; the chapter score lands in the scores.
    play.Add("2.22 the chapter tally counted", nullptr, [&](auto&) {
        const auto dialogue = GameDialogue();
        const auto tally =
            dialogue && GameDialogueShown()
                ? std::dynamic_pointer_cast<game::ChapterTallyContent>(dialogue->GetCurrentContent())
                : nullptr;
        // The counters are read when the tally has finished. Target 1 is the board's points and
        // target 3 the whole score, the number that must turn up in the score table.
        if (!tally || tally->GetPhase() != game::ChapterTallyContent::kFinishedPhase)
            return false;
        seen.tallyBoard = tally->GetTarget(1);
        seen.tallyScore = tally->GetTarget(3);
        return true;
    });
    play.Limit(3000);
    play.Add(
        "2.22 the tally's Close", [](auto&) { ClickAndMoveAway(512, 547); },
        [&](auto&) {
            // The table is read only after the tally has gone, since its Close is what puts the
            // score there. Each entry becomes one text of name, score and level, so a single
            // comparison covers all three.
            if (GameDialogueShown())
                return false;
            seen.scoresAfterTally.clear();
            for (const game::ScoreEntry& entry : game::GetScoreTable()->GetEntries())
                seen.scoresAfterTally.push_back(std::string(entry.name.c_str()) + " " +
                                                std::to_string(entry.score) + " " +
                                                std::to_string(entry.level));
            return true;
        });
    play.Add("2.22 the title screen after the last episode", nullptr,
             [&, store, id](game::PuzzleLogicalSequence& s) {
                 if (!TitleScreenShown(s))
                     return false;
                 seen.titleAt = g_frame;
                 // Stays true only if the game was complete at the attic's end and still is on the
                 // title screen, after the last episode and the tally have passed.
                 seen.completed = seen.completed && store()->GameCompleted->Peek();
                 seen.episodeAtEnd = store()->CurrentEpisode->Peek();
                 seen.jewelsAtEnd = store()->Jewels->Peek();
                 seen.bonusesAtEnd = BonusesLeft();
                 seen.stateAtEnd = ReadFile(userData + id + "_2.dat");
                 return true;
             });
    // The same button as in steps 1.2 and 2.2, but a finished game must bring the question here
    // and not open the study.
    play.Add(
        "2.23 Play on the finished game", [](auto&) { ClickAndMoveAway(512, 268); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!ResetQuestionShown(s))
                return false;
            seen.resetClose = ViewGameDialogue(0, 0).closeShown;
            return true;
        });
    play.Add(
        "2.24 Yes, start again",
        [&, userData, id](auto&) {
            ClickAndMoveAway(432, 429);
            // Read in the same action as the click, before another frame goes by. Later the new
            // story begins to write its own stores, and the deletion could no longer be seen.
            seen.storesAfterYes = StoreFiles(userData, id);
        },
        [&, store](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            // The list comes in with the study's first drawings.
            seen.listAfterReset = HudListNames();
            // Leaves before the stored list is copied below. The names are appended there, so the
            // copy must be made once, on the try that succeeds, or it would hold them twice.
            if (seen.listAfterReset.empty())
                return false;
            for (const QL50::str& name : store()->GetAreaItemList("ho_study"))
                seen.storedListAfterReset.emplace_back(name.c_str());
            seen.lockAfterReset = StateOf(s, "study_lock");
            seen.codelockAfterReset = StateOf(s, "gate_codelock");
            seen.spotdiffAfterReset = StateOf(s, "gate_spotdiff");
            seen.boardAfterReset = StateOf(s, "gate_board");
            seen.completedAfterReset = store()->GameCompleted->Peek();
            seen.journalAfterReset = HudButtonShown("journal_closed") || HudButtonShown("journal_opened");
            seen.pauseAfterReset = HudButtonShown("pause");
            return true;
        });
    AddMainMenuThroughPause(play, "2.25 the main menu");
    // Yes leads back to the title screen, from which the program is left. The restarted story is
    // saved on the way out, and the test looks at those files last.
    play.Add(
        "2.25 Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    AddQuitThroughTheQuestion(
        play, "2.25 Exit", [](auto&) { ClickAndMoveAway(512, 556); }, seen.yesFrame);
}

} // namespace

// Plays run 1 again in full, since it needs that run's files and must not depend on the other
// test. Then it starts the program anew on the same folder, plays run 2, checks it in the order of
// the steps, and ends with a third short start that reads back what was saved.
TEST_F(SamplePlayThrough, RunTwoResumesFinishesBothVisitsStartsAgainAndLeaves)
{
    const RunOne first = PlayRunOne();
    // Run 2 rests on what run 1 saved, so the test stops here if run 1 did not end well and names
    // the step it was stuck at.
    ASSERT_EQ(first.exitCode, 0) << "run 1 stuck at " << first.stuck << "\n" << first.log;
    const std::string id = first.id;
    ASSERT_FALSE(id.empty());

    NextRun();
    // 40000 frames are 640 seconds of game time, enough for both visits with the attic's puzzles.
    // It has to stay above what the steps need, or a good run would be cut off.
    constexpr int kFrames = 40000;
    RegisterRealHud();
    SetSetting("sample", "title");
    g_run.tester = false;
    RunTwo seen;
    PlayThrough play;
    // Kept in a variable of the test because the steps refer to the name until the run is over.
    const std::string userData = UserData();
    AddRunTwo(play, seen, userData, id);
    EXPECT_EQ(PlayOnHandTime(play, kFrames), 0) << StuckAt(play);
    ASSERT_GT(seen.yesFrame, 0) << StuckAt(play);
    const std::string log = Log();
    EXPECT_LT(g_run.frames, kFrames) << "the program ended by itself";

    // 2.1, 2.2: resumed where run 1 left.
    EXPECT_EQ(seen.profileText, "Player: tester");
    EXPECT_TRUE(seen.profilesShown);
    EXPECT_EQ(seen.master, 0.0f) << "the player is muted";
    EXPECT_EQ(seen.episodeAtStart, 0u);
    EXPECT_EQ(seen.jewelsAtStart, 0u);
    EXPECT_EQ(seen.hintsAtStart, 2);
    EXPECT_EQ(seen.storedListAtStart, (std::vector<std::string>{"list_cup", "list_quill"}));
    EXPECT_EQ(seen.lock, 2u);
    EXPECT_EQ(seen.box, 3000u);
    for (uint32_t state : {seen.cup, seen.quill, seen.keyA, seen.keyB})
        EXPECT_EQ(state, 3u);
    EXPECT_EQ(seen.lamp, 2001u);
    EXPECT_EQ(seen.cupLine, 1);
    EXPECT_EQ(seen.quillLine, 1);
    EXPECT_FLOAT_EQ(seen.hum, 0.6f) << "the hum restarted";
    EXPECT_FALSE(seen.keyInBar);
    EXPECT_TRUE(seen.barOpen);
    EXPECT_EQ(seen.keyCharacter, 1u) << "the key was edith's";
    EXPECT_EQ(seen.foundObjects, 4);
    EXPECT_NE(log.find("ACTUAL"), std::string::npos) << "the inventory dump";
    // 2.3 to 2.5
    EXPECT_EQ(seen.zoomin, "ag_study_box_zoomin");
    // A tolerance instead of an exact value, for the hum here is the lamp's 0.6 lowered by the
    // zoom-in, to about a quarter.
    EXPECT_NEAR(seen.humInBox, 0.15f, 0.01f) << "the zoom-in's sound area";
    EXPECT_EQ(seen.jewelsAfterGem, 100u);
    EXPECT_EQ(seen.boxAfterGem, 3001u);
    EXPECT_NE(log.find("Callback[gem, 1]: AddToJewels(100)"), std::string::npos);
    EXPECT_NE(log.find("Callback[gem, 3]: SetLOState('gate_box', 3001)"), std::string::npos);
    EXPECT_FLOAT_EQ(seen.humBack, 0.6f);
    // 2.6 to 2.8
    EXPECT_TRUE(seen.jigsawButtons);
    // The part lies in the scatter area; its roof, which the probe finds, may stand above its centre.
    EXPECT_TRUE(seen.modelX >= 100 && seen.modelX <= 924 && seen.modelY >= 100 && seen.modelY <= 514)
        << seen.modelX << "," << seen.modelY;
    // The distances across and down are added: 4 across and 16 down make 20 and pass, 10 and 16
    // make 26 and fail. The margin allows for the roof being found instead of the whole part.
    EXPECT_LE(std::abs(seen.part.CentreX() - int(seen.modelX)) +
                  std::abs(seen.part.CentreY() - int(seen.modelY)),
              24)
        << "the part is drawn where it lies: " << seen.modelX << "," << seen.modelY;
    EXPECT_EQ(seen.turnsAfter, 0) << "turned upright by double clicks";
    EXPECT_TRUE(IsGreen(seen.finished));
    EXPECT_EQ(seen.cursor, "") << "the finished picture asks for nothing: the pointer keeps no mark";
    EXPECT_EQ(seen.jigsawGate, 3001u);
    EXPECT_EQ(seen.jewelsAfterJigsaw, 100u) << "the jigsaw pays nothing";
    // 2.9, 2.10
    EXPECT_GE(seen.journalAt - seen.endedAt, 3000 / 16) << "the episode's finish waits its three seconds";
    EXPECT_EQ(seen.episode, 1u);
    EXPECT_EQ(seen.timekeeper, 4002u);
    EXPECT_EQ(seen.visitTwo, 5000u);
    EXPECT_EQ(seen.codelockGate, 3000u);
    EXPECT_EQ(seen.spotdiffGate, 3000u);
    EXPECT_EQ(seen.boardGate, 3000u);
    // The finished visit's list must be gone from the live store and, as checked below, from the
    // saved one, or the next start would bring back its lines.
    EXPECT_FALSE(seen.storedList);
    EXPECT_EQ(NumberAt(seen.stateAtJournal, 0), 1u) << "saved in the second episode";
    EXPECT_EQ(NumberAt(seen.stateAtJournal, 8), 100u);
    EXPECT_EQ(seen.stateAtJournal.find("list_cup"), std::string::npos);
    // 2.11 to 2.16
    EXPECT_EQ(seen.secondList, (std::vector<std::string>{"list_book", "list_candle"}));
    EXPECT_TRUE(seen.cardInBar);
    EXPECT_EQ(seen.codelockDone, 3001u);
    EXPECT_EQ(seen.codelockAfterCardBack, 3001u);
    // Two counts that belong together: this one looks for the change made by the opened lock's
    // callback, the next for the same change from anywhere. Both being 1 means that nothing else
    // made it.
    EXPECT_EQ(CountOf(log, "Callback[codelock_opened, 5000]: SetLOState('gate_codelock', 3001)"), 1u)
        << "the lock is done once, however often the card goes back to the bar";
    EXPECT_EQ(CountOf(log, "SetLOState('gate_codelock', 3001)"), 1u) << log;
    EXPECT_EQ(seen.differencesBefore, "0/2");
    EXPECT_EQ(seen.differencesAfter, "2/2");
    // The gem's 100 and 25 from the differences. This is the sum spent in the shop below, five
    // times 25.
    EXPECT_EQ(seen.jewelsAfterDifferences, 125u);
    EXPECT_EQ(seen.spotdiffDone, 3001u);
    // 2.17 to 2.20
    EXPECT_EQ(seen.shopState, game::BoardState::kUpgrades);
    EXPECT_EQ(seen.jewelsInShop, 125u);
    EXPECT_TRUE(seen.purchasesAt125);
    EXPECT_EQ(seen.jewelsAfterShop, 0u);
    EXPECT_EQ(seen.bonusesBought, 5u);
    EXPECT_TRUE(seen.purchasesAt0);
    EXPECT_EQ(seen.bonusText, "5");
    EXPECT_GE(seen.remainingAtStart, 179000u);
    EXPECT_GE(seen.swaps.swaps, 3) << "the board is won by swaps";
    EXPECT_EQ(seen.bonusUses, seen.swaps.bonusUses) << "a bonus only where no swap made a line";
    EXPECT_EQ(seen.boardWon, 5000u);
    EXPECT_EQ(seen.boardDone, 3001u);
    // The shop left 0, so all of the 30 comes from the board.
    EXPECT_EQ(seen.jewelsAfterBoard, 30u) << "the board pays 30";
    // 2.21: the list asked first waits for the cubes; every cube played.
    EXPECT_EQ(seen.clockWaiting, 6u) << "the clock waits for the lids";
    EXPECT_EQ(seen.clockLineWaiting, 1001u);
    EXPECT_EQ(seen.clockLineStatusWaiting, 2) << "the clock's line greyed";
    EXPECT_FALSE(seen.completedWaiting);
    EXPECT_EQ(seen.atticStatus,
              "The clock appears on its beam once every cube stands open: solve the puzzles on their faces.");
    // The expected list is the attic's own without the one puzzle already solved in the study, so
    // a puzzle added to the attic is expected here without a change to the test.
    std::vector<std::string> played = AtticPuzzleNames();
    played.erase(std::find(played.begin(), played.end(), "mg_spotdiff"));
    EXPECT_EQ(seen.attic.entered, played);
    EXPECT_EQ(seen.attic.done, played);
    EXPECT_EQ(seen.attic.opened, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.clockAfterLids, 1u);
    // 2.21, 2.22
    EXPECT_TRUE(seen.completed);
    // The epilogue is the last episode; without a player it passes at once,
    // saying why, and starts no movie host.
    EXPECT_EQ(seen.episodeAtEnd, 2u);
    // The board's 30, and 125 from the attic's puzzles played to their end.
    constexpr unsigned kJewelsAtEnd = 30 + 125;
    // The shop emptied the purse, so the earlier jewels do not count: 30 from the board and 125
    // from the attic make 155.
    EXPECT_EQ(seen.jewelsAtEnd, kJewelsAtEnd);
    // The attic's puzzles must not use up bonuses: what is left is the 5 bought less those used on
    // the study's board.
    EXPECT_EQ(seen.bonusesAtEnd, 5u - unsigned(seen.bonusUses));
    EXPECT_EQ(NumberAt(seen.stateAtEnd, 0), 2u);
    EXPECT_EQ(CountOf(log, "TFlashHost: no movie player is available to play assets/movies/epilogue.swf"), 1u)
        << log;
    EXPECT_NE(log.find("no X11 window to show it in"), std::string::npos) << log;
    // Together with the line found above, this shows that the movie was passed over and never
    // started.
    EXPECT_EQ(CountOf(log, "TFlashHost: playing"), 0u) << log;
    EXPECT_EQ(NumberAt(seen.stateAtEnd, 8), kJewelsAtEnd);
    // The board was won, so its points must reach the tally. The whole score is greater still,
    // since other counters add to it.
    EXPECT_GE(seen.tallyBoard, 1000) << "the board's points are the tally's";
    EXPECT_GT(seen.tallyScore, seen.tallyBoard);
    EXPECT_EQ(seen.scoresAfterTally,
              (std::vector<std::string>{"tester " + std::to_string(seen.tallyScore) + " 1"}))
        << "the chapter score lands in the scores";
    // 2.23, 2.24
    EXPECT_FALSE(seen.resetClose) << "the restart question has no Close";
    // Store 9 holds the preferences, so the mute and the volumes outlive a new story while its
    // progress is wiped.
    EXPECT_EQ(seen.storesAfterYes, std::vector<int>{9})
        << "stores 0 to 8 deleted at once, the preferences kept";
    EXPECT_EQ(seen.listAfterReset, (std::vector<std::string>{"list_cup", "list_quill"}))
        << "the HUD lists the new story's lines only";
    EXPECT_EQ(seen.storedListAfterReset, (std::vector<std::string>{"list_cup", "list_quill"}));
    // The same 5 as in run 1 before the key was used. The second visit's gates are back at 6,
    // waiting, so nothing done in either visit has come through the restart.
    EXPECT_EQ(seen.lockAfterReset, 5u);
    EXPECT_EQ(seen.codelockAfterReset, 6u);
    EXPECT_EQ(seen.spotdiffAfterReset, 6u);
    EXPECT_EQ(seen.boardAfterReset, 6u);
    EXPECT_FALSE(seen.completedAfterReset);
    // The HUD's buttons after the jigsaw, in the second visit and after the
    // reset; the end message shown while the title screen is on its way.
    EXPECT_TRUE(seen.journalInVisitTwo);
    EXPECT_TRUE(seen.pauseInVisitTwo);
    EXPECT_TRUE(seen.journalAfterReset);
    EXPECT_TRUE(seen.pauseAfterReset);
    EXPECT_EQ(seen.endMessage,
              "Every cube stands open and the attic's list is found: the house has given up all "
              "its secrets. Well done!");
    // The message comes first; the tally's Close then brings the title.
    EXPECT_GT(seen.titleAt, seen.endMessageAt);
    EXPECT_NE(log.find("Callback[ho_attic, 3500]: Sample_AtticDone()"), std::string::npos);
    ExpectACleanLog(log);

    // 2.25: rewritten at the exit.
    const std::string data = UserData();
    EXPECT_EQ(StoredScene(ReadFile(data + id + "_1.dat")), "ui_menu");
    const std::string state = ReadFile(data + id + "_2.dat");
    // The restarted story has been saved over the finished one: the first episode, and none of the
    // 155 jewels.
    EXPECT_EQ(NumberAt(state, 0), 0u);
    EXPECT_EQ(NumberAt(state, 8), 0u);
    // What the stores hold, as the next start reads them.
    NextRun();
    // The starting values are the opposite of what is expected, so a hook that is never called
    // fails the checks below.
    bool completed = true;
    unsigned episode = 99, jewels = 99;
    // The store is read from inside the run, at frame 2 of 4, while the program is up and has
    // loaded the player. The hook is set after NextRun, which would clear it, and it writes to the
    // locals above, so the run must end within this test.
    g_run.afterUpdate = [&](int frame) {
        if (frame != 2)
            return;
        completed = game::GetGameStateStore()->GameCompleted->Peek();
        episode = game::GetGameStateStore()->CurrentEpisode->Peek();
        jewels = game::GetGameStateStore()->Jewels->Peek();
    };
    EXPECT_EQ(RunInProcess(4), 0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(episode, 0u);
    EXPECT_EQ(jewels, 0u);
}
