// The game window's dialogue and the pause window: options, credits, rules
// and the bonus shop, the screen switch, the pause menu, the close request,
// focus loss and the developers' scene list.
#include "tests/sample_content_fixture.h"

#include "game/core/game_version.h"

namespace {

// A rules page with its picture and its words.
bool RulesPageIsWhole(game::RulesContent& rules)
{
    // The item is looked up by its set name and can be missing, so the null test has to stand
    // before GetText. A page that lacks either part counts as not whole, and the caller notes its
    // number instead of crashing.
    const game::VisualItem* words = game::GetFirstItemOfSet(rules.GetItemManager(), "txtimageareatext");
    return rules.GetImageArea()->GetPicture() != nullptr && words != nullptr && !words->GetText().IsEmpty();
}

} // namespace

// The test is written as a script of steps that runs inside the program: the afterFrame hook calls
// script.Run once a frame, a ThenWhen step waits for its condition and then acts, and a Then step
// is tried again until it returns true. The steps only gather what they find in seen. The judging
// comes after the run has ended, so a wrong value doesn't stop the later steps from running.
TEST_F(SampleContent, TheOptionsCreditsRulesAndBonusShopWorkOnTheGameWindowsDialogue)
{
    // The two waits for pictures below may take up to 300 frames each, which leaves 800 of the
    // 1400 for the other steps. Steps added to the script may need a larger number, or the run
    // ends before the script does.
    constexpr int kFrames = 1400;
    RegisterTestHud();
    SetSetting("sample", "scene");
    // A desktop larger than the window, so that the windowed start holds.
    OverrideDesktopSize(1920, 1080);
    const auto is = [](const Pixel& p, int r, int g, int b) { return IsNear(p, r, g, b); };
    // The flags start at the opposite of what is expected at the end, and jewels at 1 where 0 is
    // expected, so a step that never ran can't pass by its defaults. The list bareRulesPages is
    // different: it starts empty, as it should end, and means something only because the script is
    // asserted to have finished.
    struct Seen
    {
        Pixel fullScreenBox{}, muteBox{}, credits{}, rulesSwatch{}, rulesPicture{}, cornerRivet{};
        std::string version;
        bool fullScreenChecked = true, muted = false, creditsOnTop = false, optionsBeneath = false;
        std::vector<std::string> creditHeadings;
        int brassInFirstHeading = -1;
        float master = -1, music = -1;
        int clicks = -1, dialogOut = -1;
        bool prevAtFirst = true, prevOnSecond = false;
        std::vector<int> bareRulesPages;
        std::string counter, boardPageTitle;
        Pixel boardPageGold{};
        bool enabledAt125 = false, disabledAt0 = false;
        unsigned jewels = 1;
        int bonus = -1;
        std::string hand;
        std::string fullScreenStored;
        std::string id;
        bool windowFullScreen = true;
        int end = -1;
    } seen;
    // These live outside the steps because rules and upgrades are filled in one step and read
    // again in later ones. The steps capture them by reference, so they have to outlast the run.
    std::shared_ptr<game::UpgradesContent> upgrades;
    std::shared_ptr<game::OptionsContent> options;
    std::shared_ptr<game::RulesContent> rules;
    int playing = 0;
    Script script;
    // Counts the sounds playing at this moment. Read just before and just after one click, the
    // difference is what that click started, while sounds that play through both readings cancel
    // out. Take the first reading directly before the click, since a sound that ends in between
    // would lower the result.
    const auto played = [] { return int(game::GetExtendedSoundManager()->GetPlayingCount()); };
    script.ThenWhen(IsSceneReady, [] { game::OpenOptionsDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        options = std::dynamic_pointer_cast<game::OptionsContent>(GameDialogue()->GetCurrentContent());
        // Both boxes are read before anything is clicked. The click on (314,306) below ticks the
        // mute box, after which its middle would show ink and no longer the paper colour expected
        // of an unticked box.
        seen.fullScreenBox = PixelNow(314, 256);
        seen.muteBox = PixelNow(314, 306);
        // The rim's rivet in the panel's lower right corner, (478,378) on
        // the panel, and the version line.
        seen.cornerRivet = PixelNow(262 + 478, 184 + 378);
        // If the content on top is not the options, the cast gives null and the version text stays
        // empty, which the comparison with the engine's version then reports.
        if (options)
            seen.version =
                game::GetFirstItemOfSet(options->GetItemManager(), "txtVersionInfo")->GetText().c_str();
        seen.fullScreenChecked = options && options->GetFullScreenBox()->checked;
        // The stored choice and the sound manager's volume are read straight after the click, so
        // the test also requires that muting takes effect at once and not at the next opening or
        // at the exit.
        Click(314, 306);
        seen.muted = game::GetGamePreferencesStore()->SoundsMuted().Peek();
        seen.master = GetSoundManager()->GetVolume(-1);
        // A drag made by hand: move onto the knob, press, move along the same row, release. The
        // press has to hit the knob where it stands at the start, x 661. The end, x 440, is the
        // start of its travel, where the volume is expected to be exactly 0.
        Send(kEventMouseMove, 0, 661, 462);
        Send(kEventLeftDown, 0, 661, 462);
        Send(kEventMouseMove, 0, 440, 462);
        Send(kEventLeftUp, 0, 440, 462);
        seen.music = game::GetGamePreferencesStore()->SoundVolumes().Get()[game::svtMusic];
        // The sound is muted by now, yet the Close is still expected to add a playing sound: what
        // is counted is sounds that run, not how loud they are.
        playing = played();
        Click(512, 587);
        seen.dialogOut = played() - playing;
    });
    // The wait for the dialogue to be hidden matters. Without it the next step's GameDialogueShown
    // could be answered by the first opening, still on its way out, and the click for the credits
    // would go to the wrong place.
    script.ThenWhen(GameDialogueHidden, [] { game::OpenOptionsDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        playing = played();
        Click(692, 544);
        seen.clicks = played() - playing;
        seen.creditsOnTop =
            bool(std::dynamic_pointer_cast<game::CreditsContent>(GameDialogue()->GetCurrentContent()));
        // The contents are ordered from the top down, so the second one lies directly under the
        // credits. The size is tested first because stepping past the end of a shorter list is
        // undefined.
        const auto& contents = GameDialogue()->GetContents();
        seen.optionsBeneath = contents.size() >= 2 &&
                              std::dynamic_pointer_cast<game::OptionsContent>(*std::next(contents.begin()));
    });
    // Stays at -1 until the step is first tried, then holds that frame, so the wait is measured
    // from the step's own start and not from the start of the run.
    int creditsFrom = -1;
    script.Then([&](int frame) {
        // The credits' pictures load in real time: wait for the swatch, up
        // to five seconds of frames, before it is judged.
        if (creditsFrom < 0)
            creditsFrom = frame;
        seen.credits = PixelNow(280, 212);
        // A step first tried at frame 200 is repeated while the swatch is missing, up to frame
        // 499. At frame 500 it goes on with whatever colour it has, so a picture that never loads
        // shows up as a failed colour check and not as a script that stands still.
        if (!is(seen.credits, 40, 80, 220) && frame - creditsFrom < 300)
            return false;
        // A heading whose item is missing is left out of the list. The comparison with the six
        // expected texts then fails and prints which ones were found.
        if (auto credits =
                std::dynamic_pointer_cast<game::CreditsContent>(GameDialogue()->GetCurrentContent()))
            for (const char* set : {"txtMainHead", "txtEngieneeringHead", "txtArtTeamHead", "txtThanksHead",
                                    "txtMusicHead", "txtImagesHead"})
                if (game::VisualItem* text = game::GetFirstItemOfSet(credits->GetItemManager(), set))
                    seen.creditHeadings.push_back(text->GetText().c_str());
        // The first heading's brass letters, below the frame's header.
        const Frame shown(PixelsNow(0, 0, kScreenWidth, kScreenHeight));
        // The count goes from -1, not looked at, to 0 here, because the loop adds to it. The loop
        // covers 20 rows of 224 pixels, 4480 in all, and looks them up in one captured frame
        // instead of reading the screen for each.
        seen.brassInFirstHeading = 0;
        for (int y = 248; y < 268; ++y)
            for (int x = 400; x < 624; ++x) {
                const Pixel p = shown.At(x, y);
                // The three channel differences are summed and the sum has to stay under 40. A
                // pixel of (220,190,100) differs by 10 + 4 + 7 = 21 and counts; the paper colour
                // (246,236,212) differs by 16 + 42 + 105 = 163 and does not. The comparison adds 1
                // or 0.
                seen.brassInFirstHeading +=
                    std::abs(p.r - 230) + std::abs(p.g - 194) + std::abs(p.b - 107) < 40;
            }
        // One click on the credits' Close. The next step waits until the dialogue is hidden, so
        // the options beneath have to go with it; if they came back to the top, the script would
        // stop there.
        Click(512, 567);
        return true;
    });
    script.ThenWhen(GameDialogueHidden, [] { game::OpenRulesDialogue(); });
    script.ThenWhen(GameDialogueShown, [&] {
        rules = std::dynamic_pointer_cast<game::RulesContent>(GameDialogue()->GetCurrentContent());
        seen.rulesSwatch = PixelNow(280, 192);
        seen.rulesPicture = PixelNow(504, 298);
        // The button is fetched once and asked again after the page has turned, so both readings
        // are of the same object: hidden on page 1, visible on page 2.
        const auto prev = rules->GetButtons().GetButton("PrevButton", true);
        seen.prevAtFirst = prev->GetVisibility() == game::ItemButton::kVisible;
        Click(652, 544);
        seen.prevOnSecond = prev->GetVisibility() == game::ItemButton::kVisible;
        seen.counter = game::GetFirstItemOfSet(rules->GetItemManager(), "txtcounter")->GetText().c_str();
        // Every page from the second on, through Next: its picture and its
        // words; the jewel board's page, the last but one, is looked at.
        for (int page = 2; page <= 20; ++page) {
            // Page 2 is already open from the click above, so the first round only looks. Pages 3
            // to 20 take one click each, 18 in all, and the loop leaves page 20 open for the next
            // step, which depends on it.
            if (page > 2)
                Click(652, 544);
            // This asks whether the page has a picture object and words, not whether the picture's
            // pixels have arrived. It can therefore be asked directly after the click, unlike the
            // colour checks, which have to wait for the loader.
            if (!RulesPageIsWhole(*rules))
                seen.bareRulesPages.push_back(page);
        }
    });
    int boardPageFrom = -1;
    script.Then([&](int frame) {
        // Its picture loads in real time, like the credits'.
        if (boardPageFrom < 0)
            boardPageFrom = frame;
        // Title and colour are read again at each try, so what the checks see belongs to the last
        // frame of the wait.
        seen.boardPageTitle = game::GetFirstItemOfSet(rules->GetItemManager(), "txtTitle")->GetText().c_str();
        seen.boardPageGold = PixelNow(550, 298);
        if (!is(seen.boardPageGold, 240, 210, 40) && frame - boardPageFrom < 300)
            return false;
        // From page 20 to page 21, the last. It is checked here and not in the loop because the
        // board's page had to stay open while its picture loaded.
        Click(652, 544);
        if (!RulesPageIsWhole(*rules))
            seen.bareRulesPages.push_back(21);
        Click(512, 587);
        return true;
    });
    // As the jewel board shows its shop.
    script.ThenWhen(GameDialogueHidden, [&] {
        // The amount is chosen to run out exactly: five purchases are expected to leave 0 jewels,
        // so each costs 25 and the amount goes 125, 100, 75, 50, 25, 0. It is set before the
        // shop's buttons and texts are updated, so that they can show it.
        game::GetGameStateStore()->Jewels->Get() = 125;
        upgrades = game::MakeDialogueContent<game::UpgradesContent>();
        const auto dialogue = GameDialogue();
        dialogue->SetContent(upgrades);
        upgrades->UpdatePurchaseButtons();
        upgrades->RefreshTexts();
        game::GameWindow::GetInstance()->GetSurfaceContainer().ActivateSurface(dialogue);
    });
    // True when all four buttons are in the asked state. allPurchases(false) is not the opposite
    // of allPurchases(true): with two buttons enabled and two disabled, both give false. That is
    // why the two states are asked for separately, before and after the purchases.
    const auto allPurchases = [&](bool enabled) {
        for (const char* name : {"Bonus1", "Bonus2", "Bonus3", "Bonus4"})
            if (upgrades->GetButtons().GetButton(name, true)->IsEnabled() != enabled)
                return false;
        return true;
    };
    script.ThenWhen(GameDialogueShown, [&] { seen.enabledAt125 = allPurchases(true); });
    // The counter is shared and captured by value, so the step holds its own reference to the
    // number.
    auto bought = std::make_shared<int>(0);
    script.Then([&, bought](int) {
        // One click at each try, and the step is done at the fifth. The purchases are thereby
        // spread over separate frames instead of coming as five clicks in one.
        Click(302, 504);
        return ++*bought == 5;
    });
    script.Then([&](int) {
        // Read in a step of its own after the fifth purchase. Index 0 of the bonus counts belongs
        // to Bonus1, the button clicked above; the text read below is the same number as the shop
        // shows it.
        seen.jewels = game::GetGameStateStore()->Jewels->Peek();
        seen.bonus = game::GetGameStateStore()->JbBonusCounts->Peek()[0];
        seen.disabledAt0 = allPurchases(false);
        seen.hand =
            game::GetFirstItemOfSet(upgrades->GetItemManager(), "txt_hud_jbbonus1")->GetText().c_str();
        Click(512, 587);
        return true;
    });
    script.Then([&](int frame) {
        if (!GameDialogueHidden())
            return false;
        // Taken after the dialogue has gone but while the program still runs. The profile's id is
        // needed after the exit, when it gives the names of the saved files.
        seen.fullScreenStored = StoredFullScreen();
        seen.windowFullScreen = TPlatform::Instance()->IsFullScreen();
        seen.id = game::GetProfileManager()->GetUserIdentificator(0).c_str();
        seen.end = frame;
        return true;
    });
    // The hook captures the script, and the script's steps capture the locals above, all by
    // reference. This works because the run starts and ends within this function.
    g_run.afterFrame = [&](int frame) { script.Run(frame); };
    // Frames of a few milliseconds of real time: the dialogs' pictures load on
    // the loader thread in real time, and the case reads them a set number of
    // frames after each opens.
    g_run.afterUpdate = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    EXPECT_EQ(RunInProcess(kFrames, "--start-surface=ho_study"), 0);
    // The override is set back before the first ASSERT. A failed ASSERT leaves the function at
    // once and would skip any cleanup written after it.
    OverrideDesktopSize(0, 0);
    upgrades.reset();
    options.reset();
    rules.reset();
    // The remaining checks make sense only if every step ran. When the script stopped early this
    // names the step, and it spares the reader a list of failures that merely show default values.
    ASSERT_EQ(script.Done(), script.Count()) << "stopped at step " << script.Done() << "\n" << Log();

    // The options: boxes drawn with the content's faces, mute, music, Close.
    // The middle of a box: the tick's green ink when checked, else paper.
    EXPECT_TRUE(is(seen.fullScreenBox, 246, 236, 212)) << "unchecked: the windowed start";
    EXPECT_TRUE(is(seen.muteBox, 246, 236, 212));
    EXPECT_FALSE(seen.fullScreenChecked);
    EXPECT_TRUE(seen.muted);
    EXPECT_EQ(seen.master, 0.0f);
    EXPECT_EQ(seen.music, 0.0f) << "dragged to the travel's start";
    EXPECT_GE(seen.dialogOut, 1) << "\"dialog_out\"";
    EXPECT_TRUE(is(seen.cornerRivet, 201, 160, 64))
        << "the Credits button leaves the corner's rivet in sight";
    // One version: the options show what the engine was given and logged.
    EXPECT_EQ(seen.version, std::string("VER: ") + game::kGameVersion);
    EXPECT_NE(Log().find(std::string(", version ") + game::kGameVersion + "."), std::string::npos) << Log();
    // The credits above the options, and one Close for both.
    EXPECT_GE(seen.clicks, 1) << "\"button_click2\"";
    EXPECT_TRUE(seen.creditsOnTop);
    EXPECT_TRUE(seen.optionsBeneath);
    EXPECT_TRUE(is(seen.credits, 40, 80, 220)) << "the credits' blue swatch";
    EXPECT_EQ(seen.creditHeadings, (std::vector<std::string>{"Made by", "Engine", "Art", "Thanks",
                                                             "Music and sound", "Pictures"}));
    EXPECT_GE(seen.brassInFirstHeading, 20) << "the first heading shows below the frame's header";
    // The rules.
    EXPECT_TRUE(is(seen.rulesSwatch, 139, 69, 19)) << "the rules' brown swatch";
    EXPECT_TRUE(is(seen.rulesPicture, 194, 184, 140)) << "the page's picture: the glass over the cup";
    EXPECT_FALSE(seen.prevAtFirst);
    EXPECT_TRUE(seen.prevOnSecond);
    // The page numbers are collected instead of a single flag, so a failure prints which pages
    // were bare.
    EXPECT_EQ(seen.bareRulesPages, std::vector<int>{}) << "pages without a picture, which show no text";
    EXPECT_EQ(seen.counter, "2/21")
        << "finding things, hints, a page per puzzle, the jewel board and leaving one";
    EXPECT_EQ(seen.boardPageTitle, "The jewel board");
    EXPECT_TRUE(is(seen.boardPageGold, 240, 210, 40)) << "its card's gold cells, where a line was";
    // The shop.
    EXPECT_TRUE(seen.enabledAt125);
    EXPECT_EQ(seen.jewels, 0u);
    EXPECT_EQ(seen.bonus, 5);
    EXPECT_TRUE(seen.disabledAt0);
    EXPECT_EQ(seen.hand, "x5");
    // The screen mode held.
    EXPECT_EQ(seen.fullScreenStored, "0");
    EXPECT_FALSE(seen.windowFullScreen);

    // Saved at the exit.
    ASSERT_FALSE(seen.id.empty());
    const std::string preferences = ReadFile(UserData() + seen.id + "_9.dat");
    // An ASSERT and not an EXPECT, because byte 10 and the four bytes from 28 are read next, and
    // substr throws when its start lies past the end of the string.
    ASSERT_EQ(preferences.size(), 72u);
    EXPECT_EQ(preferences[10], '\x01') << "muted";
    EXPECT_EQ(preferences.substr(28, 4), std::string(4, '\0')) << "the music's volume 0.0f";
    // The game state: episode, spare count, jewels, coins, hints, then the
    // bonus counts with their number first.
    const std::string state = ReadFile(UserData() + seen.id + "_2.dat");
    // With four bytes to each number, the order above puts the episode at 0, the jewels at 8, the
    // coins at 12, the hints at 16, the number of bonus counts at 20 and the first count at 24.
    // That count ends at byte 28, hence the least size asked for.
    ASSERT_GE(state.size(), 28u);
    EXPECT_EQ(state.substr(8, 4), std::string(4, '\0')) << "no jewels left";
    // The lowest byte comes first, so 5 is stored as 05 00 00 00. The length 4 has to be given:
    // without it the string would end at the first zero byte and hold one character.
    EXPECT_EQ(state.substr(24, 4), std::string("\x05\0\0\0", 4)) << "five of bonus 1";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// On a desktop no larger than the game's picture the windowed start holds,
// the window made small enough for the work area. The full-screen box in the
// paused study's options goes to full screen and back: each switch remakes
// the device, and the paused study is drawn again as it was, not left black;
// the box and the stored choice follow the display.
TEST_F(SampleContent, TheFullScreenBoxSwitchesBothWaysOnASmallDesktopAndThePausedSceneStaysDrawn)
{
    RegisterTestHud();
    SetSetting("sample", "scene");
    OverrideDesktopSize(1024, 768);
    // The task counts how often the reset list runs it; the comma raises the count and then gives
    // true as the result. The list receives the address of this local, so the last step takes it
    // off the list again before the function ends.
    struct CountResets : TTask
    {
        int count = 0;
        bool Run() override { return ++count, true; }
    } resets;
    struct State
    {
        bool display = true, box = true;
        std::string stored;
        Pixel scene{};
    };
    State atOpen, afterFirst, afterSecond;
    // Takes one snapshot from separate sources: the platform's display mode, the box in the open
    // options, the stored setting and a pixel of the study outside the panel. Without a dialogue,
    // or with other content on top, the box counts as unticked and nothing is dereferenced.
    const auto note = [](State& state) {
        const auto dialogue = PauseDialogue();
        const auto options =
            dialogue ? std::dynamic_pointer_cast<game::OptionsContent>(dialogue->GetCurrentContent())
                     : nullptr;
        state.display = TPlatform::Instance()->IsFullScreen();
        state.box = options != nullptr && options->GetFullScreenBox()->checked;
        state.stored = StoredFullScreen();
        state.scene = PixelNow(8, 8);
    };
    PlayThrough play;
    play.EndWhenDone();
    // A step is a name, an action and a condition to wait for. With nullptr for the action it only
    // waits, and its condition may also record what it finds.
    play.Add("the study shown", nullptr, StudyShown);
    play.Add(
        "Escape", [](auto&) { PressEscape(); }, PauseMenuInPlace);
    play.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 250); },
        [](game::PuzzleLogicalSequence&) { return PauseDialogueShown(); });
    // The study's pixel from this snapshot is later compared exactly with the ones after the
    // switches. A snapshot taken in the middle of a fade could differ from them for that reason
    // alone.
    play.Add("the options faded in", nullptr, FramesPass(30));
    play.Add("the options open", nullptr, [&](auto&) {
        note(atOpen);
        // The counter joins the list only here, so resets of the device before this step are not
        // counted and the expected number is just the two switches.
        TPlatform::Instance()->GetResetTaskList()->AddTask(&resets);
        return true;
    });
    // The five frames let the switch finish and the scene be drawn again before the next snapshot.
    play.Add(
        "the box", [](auto&) { Click(314, 256); }, FramesPass(5));
    play.Add("full screen", nullptr, [&](auto&) {
        note(afterFirst);
        return true;
    });
    // The same point is clicked in full screen as in the window: the position belongs to the
    // game's picture and not to the desktop, so it holds in both modes.
    play.Add(
        "the box again", [](auto&) { Click(314, 256); }, FramesPass(5));
    play.Add("a window again", nullptr, [&](auto&) {
        note(afterSecond);
        TPlatform::Instance()->GetResetTaskList()->RemoveTask(&resets);
        return true;
    });
    // The result is kept instead of being asserted on the spot, so that the desktop override is
    // taken back first; a failed ASSERT would leave the function before that line.
    const ::testing::AssertionResult played = Played(play, 1600, "--start-surface=ho_study");
    OverrideDesktopSize(0, 0);
    ASSERT_TRUE(played);
    EXPECT_FALSE(atOpen.display) << "the windowed start holds";
    EXPECT_FALSE(atOpen.box);
    EXPECT_TRUE(afterFirst.display);
    EXPECT_TRUE(afterFirst.box);
    EXPECT_EQ(afterFirst.stored, "1");
    EXPECT_FALSE(afterSecond.display);
    EXPECT_FALSE(afterSecond.box);
    EXPECT_EQ(afterSecond.stored, "0");
    EXPECT_EQ(resets.count, 2) << "the device remade for each switch";
    // This has to hold for the comparison below to mean anything: had the study been black before
    // the switch, a black one after it would pass as unchanged.
    EXPECT_FALSE(Exactly(atOpen.scene, 0, 0, 0)) << "the paused study drawn at all";
    for (const State* after : {&afterFirst, &afterSecond})
        EXPECT_TRUE(Exactly(after->scene, atOpen.scene.r, atOpen.scene.g, atOpen.scene.b))
            << "the paused study drawn after the switch as before it: " << int(after->scene.r) << ","
            << int(after->scene.g) << "," << int(after->scene.b) << " against " << int(atOpen.scene.r) << ","
            << int(atOpen.scene.g) << "," << int(atOpen.scene.b);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The pause menu's Main menu asks whether to leave: No keeps the pause menu,
// Yes goes to the main menu. The credits open on the game window's dialogue
// and only their Close answers.
TEST_F(SampleContent, ThePauseMenuAsksBeforeLeavingAndTheCreditsCloseOnlyByTheirButton)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        DialogueView question, credits;
        bool creditsAfterPresses = false;
        int creditsClose = -1, yesClick = -1;
        int playing = 0;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown with the real HUD", nullptr, [](game::PuzzleLogicalSequence& s) {
        return StudyShownWithAnyHud(s) && CurrentHud() != nullptr;
    });
    // The condition passed in also records. It notes the question in the frame in which it is
    // first found open, because the next step's click on No takes it away. The second use of the
    // helper below leaves this argument out, as the question has been judged by then.
    AddMainMenuThroughPause(play, "the main menu", [&](game::PuzzleLogicalSequence& s) {
        if (!PauseExitQuestionShown(s))
            return false;
        seen.question = ViewPauseDialogue();
        seen.question.probe = PixelNow(320, 292);
        return true;
    });
    // Two things are required together: the question is gone, and the pause menu stands beneath
    // it. Waiting for the first alone would also accept a No that closed the whole pause window.
    play.Add(
        "No", [](auto&) { ClickAndMoveAway(592, 429); },
        [](game::PuzzleLogicalSequence& s) { return PauseDialogueHidden() && PauseMenuInPlace(s); });
    play.Add(
        "Resume", [](auto&) { ClickAndMoveAway(512, 410); },
        [](game::PuzzleLogicalSequence& s) {
            return game::PauseWindow::Instance == nullptr && StudyShownWithAnyHud(s);
        });
    play.Add(
        "the credits", [](auto&) { game::OpenCreditsDialogue(); },
        [&](game::PuzzleLogicalSequence&) {
            if (!GameDialogueShown())
                return false;
            // The two numbers are the point whose colour the view takes as its probe, here the
            // credits' swatch. The later call passes (0,0) because it uses nothing but the credits
            // flag.
            seen.credits = ViewGameDialogue(280, 212);
            return true;
        });
    play.Add(
        "presses on the credits",
        [](auto&) {
            ClickAndMoveAway(512, 300);
            ClickAndMoveAway(300, 212);
        },
        [&](game::PuzzleLogicalSequence&) {
            // The step ends whatever it finds. If a press did close the credits, the flag is false
            // and its check says so, instead of the play waiting for a state that can't come back.
            seen.creditsAfterPresses = GameDialogueShown() && ViewGameDialogue(0, 0).credits;
            return true;
        });
    play.Add(
        "the credits' Close",
        [&](auto&) {
            // The count is taken in the action, directly around the click, so sounds that start
            // while the step waits for the dialogue to close are not mixed in.
            seen.playing = PlayingSounds();
            ClickAndMoveAway(512, 567);
            seen.creditsClose = PlayingSounds() - seen.playing;
        },
        DialogueHiddenInTheStudy);
    AddMainMenuThroughPause(play, "the main menu again");
    play.Add(
        "Yes",
        [&](auto&) {
            seen.playing = PlayingSounds();
            ClickAndMoveAway(432, 429);
            seen.yesClick = PlayingSounds() - seen.playing;
        },
        [](game::PuzzleLogicalSequence& s) {
            // The name alone is not enough: the menu's scene must also be ready and the pause
            // window gone, so a Yes that changes the scene but leaves the pause window standing
            // doesn't pass.
            return std::string(s.GetShownAreaName().c_str()) == "ui_menu" && s.IsSceneReady() &&
                   game::PauseWindow::Instance == nullptr;
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    // The exit question: its white swatch, the title, no Close.
    EXPECT_TRUE(seen.question.exitQuestion);
    EXPECT_TRUE(IsNear(seen.question.probe, 255, 255, 255)) << "the question's white swatch";
    EXPECT_EQ(seen.question.title, "Leave the game?") << "\"jb@dlg@title\"";
    EXPECT_FALSE(seen.question.closeShown);
    // The credits: the blue swatch, the title, Close the only control.
    EXPECT_TRUE(seen.credits.credits);
    EXPECT_TRUE(IsNear(seen.credits.probe, 40, 80, 220)) << "the credits' blue swatch";
    EXPECT_EQ(seen.credits.title, "Credits") << "\"credits@dlt@title\"";
    EXPECT_TRUE(seen.credits.closeShown);
    EXPECT_TRUE(seen.creditsAfterPresses) << "presses on the credits change nothing";
    EXPECT_GE(seen.creditsClose, 1) << "\"dialog_out\"";
    EXPECT_GE(seen.yesClick, 1) << "\"button_click2\"";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Escape pauses the game (the music runs on) behind the pause menu, whose
// options open over it in the pause window's dialogue; their Close leaves
// the menu, whose Resume gives the game its clocks back.
TEST_F(SampleContent, EscapePausesTheStudyBehindThePauseMenuWhoseOptionsOpenInThePauseWindow)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        Pixel menu{};
        bool pausedInMenu = false, musicInMenu = false, runningAfter = false;
        float master = -1, music = -1;
        int closeSounds = -1;
    } seen;
    // The handler subscribed further down gets this object's address, so it is declared here,
    // where it outlasts the run.
    ResumeCount resumed;
    const auto exactly = [](const Pixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; };
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown", nullptr, StudyShownWithAnyHud);
    play.Add(
        "Escape",
        [](auto&) {
            Send(kEventKeyDown, 27, 0, 0);
            Send(kEventKeyUp, 27, 0, 0);
        },
        [&](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            // An existing menu is not enough; it has to be fully shown and active. The swatch is
            // compared exactly, and a menu still fading in could give a mixed colour.
            if (!menu || menu->GetVisibleStatus() != game::ElementVisibility::kShown || !menu->IsActive())
                return false;
            seen.menu = PixelNow(320, 192);
            // The two readings belong together: the game's clock has to stand while the music's
            // clock runs, both in the same frame.
            seen.pausedInMenu = GameClockStands();
            seen.musicInMenu = !game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Add(
        "Options", [](auto&) { ClickAndMoveAway(512, 250); },
        [](game::PuzzleLogicalSequence&) {
            // The window's existence is tested before its container is used. The top surface has
            // to be the dialogue as well, so options lying open under the menu would not be
            // accepted.
            return game::PauseWindow::Instance != nullptr &&
                   game::GetTopSurfaceType(game::PauseWindow::Instance->GetSurfaceContainer()) ==
                       game::ContainerSlot::kDialogue &&
                   PauseDialogueShown();
        });
    play.Add(
        "the mute box and the music knob",
        [&](auto&) {
            // The same positions as in the game window's options: the box, the knob's drag and, in
            // the next step, the Close. The same panel in the pause window is expected to lie at
            // the same place on the screen.
            Click(314, 306);
            seen.master = GetSoundManager()->GetVolume(-1);
            Send(kEventMouseMove, 0, 661, 462);
            Send(kEventLeftDown, 0, 661, 462);
            Send(kEventMouseMove, 0, 440, 462);
            Send(kEventLeftUp, 0, 440, 462);
            seen.music = game::GetGamePreferencesStore()->SoundVolumes().Get()[game::svtMusic];
        },
        [](game::PuzzleLogicalSequence&) { return true; });
    play.Add(
        "the frame's Close",
        [&](auto&) {
            const int playing = PlayingSounds();
            ClickAndMoveAway(512, 587);
            seen.closeSounds = PlayingSounds() - playing;
        },
        [](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            return menu && menu->IsActive() && PauseDialogueHidden();
        });
    play.Add(
        "Resume",
        [&](auto&) {
            // Subscribed directly before the click on Resume, so the count covers this one
            // resumption and is expected to be exactly 1.
            game::Subscribe(new game::SimpleHandler<ResumeCount>(&resumed, &ResumeCount::Add),
                            game::GetSession()->ResumeEvent);
            ClickAndMoveAway(512, 410);
        },
        [&](game::PuzzleLogicalSequence&) {
            // The clock is looked at once the pause window is gone; before that it may rightly
            // still stand.
            if (game::PauseWindow::Instance != nullptr)
                return false;
            seen.runningAfter = !GameClockStands();
            return true;
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(exactly(seen.menu, 64, 64, 64)) << "the pause menu's dark swatch";
    EXPECT_TRUE(seen.pausedInMenu);
    EXPECT_TRUE(seen.musicInMenu);
    EXPECT_EQ(seen.master, 0.0f) << "muted";
    EXPECT_EQ(seen.music, 0.0f);
    EXPECT_GE(seen.closeSounds, 1) << "\"dialog_out\"";
    EXPECT_TRUE(seen.runningAfter);
    EXPECT_EQ(resumed.count, 1);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Escape answers what lies on top as its Close or No: the rules opened from
// the pause menu close, the question whether to leave answers No, the pause
// menu resumes, and the quit question answers No; each leaves what lay
// beneath in place.
TEST_F(SampleContent, EscapeAnswersTheTopmostQuestionOrPanelAsItsNoOrClose)
{
    constexpr int kFrames = 2400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool rules = false, stayedAfterRules = false, stayedAfterQuestion = false, runningAfterQuit = false;
        int pauseAfterQuit = -1;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown", nullptr, StudyShownWithAnyHud);
    play.Add(
        "Escape", [](auto&) { PressEscapeAndItsCharacter(); }, PauseMenuInPlace);
    play.Add(
        "Rules", [](auto&) { ClickAndMoveAway(512, 330); },
        [&](game::PuzzleLogicalSequence&) {
            const auto dialogue = PauseDialogue();
            // PauseDialogueShown comes first and guards the dereference after it. The single
            // equals sign is meant: the result is stored and at the same time decides whether the
            // step is done.
            return PauseDialogueShown() &&
                   (seen.rules =
                        bool(std::dynamic_pointer_cast<game::RulesContent>(dialogue->GetCurrentContent())));
        });
    play.Add(
        "Escape closes the rules", [](auto&) { PressEscapeAndItsCharacter(); },
        [&](game::PuzzleLogicalSequence& s) {
            // Here too the value is stored within the condition. The menu is looked at only when
            // the dialogue is already hidden, so the flag speaks of the state after Escape was
            // answered.
            return PauseDialogueHidden() && (seen.stayedAfterRules = PauseMenuInPlace(s));
        });
    play.Add(
        "Main menu", [](auto&) { ClickAndMoveAway(512, 490); }, PauseExitQuestionShown);
    play.Add(
        "Escape answers No", [](auto&) { PressEscapeAndItsCharacter(); },
        [&](game::PuzzleLogicalSequence& s) {
            // The shown area is compared as well, since an Escape taken for Yes would leave the
            // study for the main menu.
            return PauseDialogueHidden() && (seen.stayedAfterQuestion = PauseMenuInPlace(s)) &&
                   std::string(s.GetShownAreaName().c_str()) == "ho_study";
        });
    play.Add(
        "Escape resumes", [](auto&) { PressEscapeAndItsCharacter(); },
        [](game::PuzzleLogicalSequence& s) {
            return game::PauseWindow::Instance == nullptr && StudyShownWithAnyHud(s);
        });
    play.Add(
        "a close request", [](auto&) { Send(kEventClose, 0, 0, 0); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallyExit) > 0; });
    // The question is in place after its 300 ms.
    play.Add("the quit question in place", nullptr, AfterFrames(30));
    play.Add(
        "Escape answers the quit question No", [](auto&) { PressEscapeAndItsCharacter(); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallyExit) == 0; });
    play.Add("the game plays on", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.runningAfterQuit = !GameClockStands();
        // An int and not a flag, so that three cases can be told apart: -1 for never looked at, 0
        // for no pause window and 1 for one that is open.
        seen.pauseAfterQuit = game::PauseWindow::Instance != nullptr ? 1 : 0;
        return true;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_TRUE(seen.rules);
    EXPECT_TRUE(seen.stayedAfterRules) << "the pause menu under the rules";
    EXPECT_TRUE(seen.stayedAfterQuestion) << "No keeps the pause menu and the study";
    EXPECT_TRUE(seen.runningAfterQuit) << "No gives the game its clocks back";
    EXPECT_EQ(seen.pauseAfterQuit, 0) << "the Escape that answered opens no pause menu";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// A close request asks once whether to quit; No gives the game its clocks
// back, the skip question opened from Lua closes on No, and Yes blacks out
// and ends the program.
TEST_F(SampleContent, ACloseRequestAsksOnceNoPlaysOnAndYesEndsTheGame)
{
    constexpr int kFrames = 1600;
    RegisterTestHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        int questions = 0, afterSecondRequest = 0, skipQuestions = 0;
        bool pausedWhileAsked = false, runningAfterNo = false;
        int yesFrame = -1;
    } seen;
    // EndWhenDone is left out on purpose, unlike in the other plays. The program has to end by
    // itself after Yes, and the number of frames run is what proves it.
    PlayThrough play;
    play.Add("the study shown", nullptr, StudyShown);
    const auto closeRequest = [](auto&) { Send(kEventClose, 0, 0, 0); };
    play.Add("a close request", closeRequest, [&](game::PuzzleLogicalSequence&) {
        // Both values are noted at each try before the step decides, so they come from the first
        // frame in which the question is there.
        seen.questions = ModalsNamed(kReallyExit);
        seen.pausedWhileAsked = GameClockStands();
        return seen.questions > 0;
    });
    // The window is in place after its 300 ms.
    play.Add("a second close request", closeRequest, AfterFrames(30));
    play.Add(
        "No",
        [&](auto&) {
            // Counted just before the click on No, 30 frames after the second request. A request
            // that opened another question would give 2 here; 1 shows that it was absorbed by the
            // one already open.
            seen.afterSecondRequest = ModalsNamed(kReallyExit);
            ClickAndMoveAway(582, 429);
        },
        [&](game::PuzzleLogicalSequence&) {
            if (ModalsNamed(kReallyExit) != 0)
                return false;
            seen.runningAfterNo = !GameClockStands();
            return true;
        });
    play.Add(
        "the skip question",
        [](auto&) {
            // The result of the Lua call is not looked at. If the string fails, no question opens,
            // the step's condition stays false and the play reports this step as the one it stuck
            // at.
            luaL_dostring(game::GetGameLuaState(),
                          "DisplayDialog { 'scripts/really_skip_minigame.lua', name = 'really_skip' }");
        },
        [&](game::PuzzleLogicalSequence&) { return (seen.skipQuestions = ModalsNamed(kReallySkip)) > 0; });
    play.Add("its No after 300 ms", nullptr, AfterFrames(30));
    play.Add(
        "No closes it", [](auto&) { ClickAndMoveAway(582, 429); },
        [](game::PuzzleLogicalSequence&) { return ModalsNamed(kReallySkip) == 0; });
    AddQuitThroughTheQuestion(play, "another close request", closeRequest, seen.yesFrame);
    EXPECT_EQ(PlayOnHandTime(play, kFrames, "--start-surface=ho_study"), 0);
    // yesFrame is filled by the quit helper, which received it by reference. If it is still -1 the
    // play never got as far as Yes, and the step it stuck at is printed.
    ASSERT_GT(seen.yesFrame, 0) << StuckAt(play);
    EXPECT_EQ(seen.questions, 1);
    EXPECT_TRUE(seen.pausedWhileAsked);
    EXPECT_EQ(seen.afterSecondRequest, 1) << "no second question";
    EXPECT_TRUE(seen.runningAfterNo) << "No gives the game its clocks back";
    EXPECT_EQ(seen.skipQuestions, 1);
    // The black-out of a second on the game clock ends the program.
    EXPECT_LT(g_run.frames, kFrames) << "the program ended by itself";
    // A second is about 60 frames, and 50 leaves some room. Yes at frame 400 and the end at 460
    // gives 60 and passes; an end at 410 gives 10 and would mean that the black-out was cut short.
    EXPECT_GE(g_run.frames - seen.yesFrame, 50);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Losing the focus pauses behind the menu with its other fade, and getting it
// back keeps the pause; the menu's Main menu asks in the pause window and
// Yes leaves for the main menu without the pause window.
TEST_F(SampleContent, FocusLossPausesWithTheOtherFadeAndMainMenuAsksInThePauseWindow)
{
    constexpr int kFrames = 2000;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        bool normalFade = true, musicStandsAway = false, pausedAfterFocus = false, questionInPause = false;
    } seen;
    PlayThrough play;
    play.EndWhenDone();
    play.Add("the study shown", nullptr, StudyShownWithAnyHud);
    // Away from the game even the music stands, and with it the menu's fade.
    play.Add(
        "focus lost", [](auto&) { Send(kEventActivate, 0, 0, 0); },
        [&](game::PuzzleLogicalSequence&) {
            // Only the menu's existence is asked for. Its fade stands still while the focus is
            // away, so waiting for it to be fully shown, as the next step does, would never end
            // here.
            if (!PauseMenu())
                return false;
            seen.normalFade = game::PauseWindow::Instance->UsesNormalAppearTransition();
            seen.musicStandsAway = game::GetClockManager()->FindClock(game::kMusicClock)->IsPausedByManager();
            return true;
        });
    play.Add(
        "focus back", [](auto&) { Send(kEventActivate, 1, 0, 0); },
        [&](game::PuzzleLogicalSequence&) {
            std::shared_ptr<game::PauseSurface> menu = PauseMenu();
            // With the focus back the fade can run on, so the menu now has to arrive at fully
            // shown and active. The clock is read in that same frame, to show that the return of
            // the focus did not resume the game.
            if (!menu || menu->GetVisibleStatus() != game::ElementVisibility::kShown || !menu->IsActive())
                return false;
            seen.pausedAfterFocus = GameClockStands();
            return true;
        });
    play.Add(
        "Main menu", [](auto&) { ClickAndMoveAway(512, 490); },
        [&](game::PuzzleLogicalSequence&) {
            if (!PauseDialogueShown())
                return false;
            const auto dialogue =
                game::GetDialogueSurface(game::PauseWindow::Instance->GetSurfaceContainer());
            // The type of the content tells the question from any other panel that could be open
            // in the pause window's dialogue.
            seen.questionInPause =
                bool(std::dynamic_pointer_cast<game::CommonExitContent>(dialogue->GetCurrentContent()));
            return true;
        });
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); },
        [](game::PuzzleLogicalSequence& s) {
            return game::PauseWindow::Instance == nullptr &&
                   std::string(s.GetShownAreaName().c_str()) == "ui_menu" && s.IsSceneReady();
        });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    EXPECT_FALSE(seen.normalFade) << "focus loss opens with the other fade";
    EXPECT_TRUE(seen.musicStandsAway);
    EXPECT_TRUE(seen.pausedAfterFocus);
    EXPECT_TRUE(seen.questionInPause);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// The developers' screens, which the sample content ships (the strategy
// guide and the scene list): only the game window becomes a cheat window.
namespace {

// Puts the fixture's game window script over the one in the given assets folder.
// overwrite_existing is needed because copy_file treats an existing target as an error. A copy
// that fails throws, so the test can't go on with the ordinary window.
void AddDeveloperScreenFixtures(const std::string& assets)
{
    const std::string fixtures = std::string(VMR4_FIXTURES_DIR) + "/dialogs/";
    std::filesystem::copy_file(fixtures + "cheat_window/game_window.lua",
                               assets + "scripts/window/game_window.lua",
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// No script of steps here: the afterFrame hook walks through the stages itself. A stage is open
// while its frame number is below 0; the hook handles the first open one and returns, so the key
// and the click are sent once and in separate frames. The scripts have to be replaced before the
// run starts, as the window is made from them.
TEST_F(SampleContent, TheCheatWindowsSceneListShowsEveryScreenAndEntersTheChosenOne)
{
    AddDeveloperScreenFixtures(Assets());
    RegisterRealHud();
    SetSetting("sample", "scene");
    constexpr int kFrames = 900;
    // The study's label: the second column (from x 132, 120 wide), first row
    // (from y 40, 24 high).
    constexpr int kLabelX = 132, kLabelY = 40, kLabelW = 120, kLabelH = 24;
    struct
    {
        int sceneFrame = -1, keyFrame = -1, listFrame = -1, clickFrame = -1, backFrame = -1;
        bool cheatWindow = false;
        Pixel around{}, label{}, back{};
        int darkInLabel = 0;
        std::string hudShown;
    } seen;
    g_run.afterFrame = [&](int frame) {
        // The hook is also called in frames where the window or its sequence may not exist yet;
        // those are passed over. Once backFrame is set nothing more is done, so the findings stay
        // as they were.
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        if (sequence == nullptr || seen.backFrame > 0)
            return;
        const std::string shown = sequence->GetShownAreaName().c_str();
        if (seen.sceneFrame < 0) {
            // The scene being ready is not taken as proof that it is drawn, so the study's own
            // colour at (8,8) is waited for too.
            if (shown == "ho_study" && sequence->IsSceneReady() && IsNear(PixelNow(8, 8), 240, 140, 20)) {
                seen.sceneFrame = frame;
                seen.cheatWindow = std::string(window->GetClassName()) == "CheatWindow";
                // Runs once, since sceneFrame has just been set and this branch is not entered
                // again. The checks below count on that: they expect one warning for each of the
                // three calls.
                game::GetGameScript()->DoLuaString(
                    "SetTestingWallpaper() SetTestingScreensaver() PreviewTestingScreensaver()");
            }
            return;
        }
        if (seen.keyFrame < 0) {
            Send(kEventKeyDown, 'M', 0, 0);
            Send(kEventKeyUp, 'M', 0, 0);
            seen.keyFrame = frame;
            return;
        }
        if (seen.listFrame < 0) {
            if (shown == "ui_scene_list" && sequence->IsSceneReady() &&
                IsNear(PixelNow(512, 700), 255, 255, 255)) {
                seen.listFrame = frame;
                // The point is (192,65): the middle of the label's width, 132 + 60, and one row
                // beyond its lower edge, 40 + 24 + 1. The label's own sample at (134,42) lies just
                // inside its corner, away from the middle where the name may be drawn.
                seen.around = PixelNow(kLabelX + kLabelW / 2, kLabelY + kLabelH + 1);
                seen.label = PixelNow(kLabelX + 2, kLabelY + 2);
                const std::vector<uint8_t> box = PixelsNow(kLabelX, kLabelY, kLabelW, kLabelH);
                // The bytes come three to a pixel, so the 120 by 24 box gives 8640 bytes and 2880
                // pixels. A pixel counts as dark when all three channels are below 60, which keeps
                // a strong but coloured pixel out of the count.
                for (size_t i = 0; i + 2 < box.size(); i += 3)
                    seen.darkInLabel += box[i] < 60 && box[i + 1] < 60 && box[i + 2] < 60 ? 1 : 0;
            }
            return;
        }
        if (seen.clickFrame < 0) {
            // Clicks at (142,52), inside the label, and moves the pointer off again, so it doesn't
            // rest on what opens next.
            ClickAndMoveAway(kLabelX + 10, kLabelY + kLabelH / 2);
            seen.clickFrame = frame;
            return;
        }
        // The list's first entry is the attic, above the study.
        if (shown == "ho_attic" && sequence->IsSceneReady() && IsNear(PixelNow(8, 8), 139, 69, 19)) {
            seen.backFrame = frame;
            seen.back = PixelNow(8, 8);
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    EXPECT_TRUE(seen.cheatWindow);
    // The scene functions reach the desktop functions, which find neither
    // the testing wallpaper nor a screensaver beside the game here.
    for (const char* line :
         {"SetDesktopWallpaper: there is no wallpaper ", "SetDesktopScreensaver: there is no screensaver ",
          "StartScreensaver: there is no screensaver "})
        EXPECT_EQ(WarningsWith(line), 1) << line;
    // Two of the three calls concern the screensaver, the setting and the preview, and each
    // warning names its path; the wallpaper's warning does not add to this count.
    EXPECT_EQ(WarningsWith("/program/Velmor6Screensaver.scr"), 2);
    ASSERT_GT(seen.listFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.around, 255, 255, 255)) << "white around the labels";
    EXPECT_FALSE(IsNear(seen.label, 255, 255, 255)) << "the template's face";
    EXPECT_GT(seen.darkInLabel, 10) << "the name in black";
    ASSERT_GT(seen.backFrame, 0) << Log();
    EXPECT_TRUE(IsNear(seen.back, 139, 69, 19)) << "brown, the attic's swatch";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}
