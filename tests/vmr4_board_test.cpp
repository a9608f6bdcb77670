// The study's jewel board: its gate, presses and swaps, the shop before it,
// the pause, the skip and the win.
#include "tests/sample_content_fixture.h"

// Drives the game frame by frame through the study's jewel board and checks what the player would
// see and earn. The first two tests hang a callback on g_run.afterFrame that works as a small
// state machine: a frame number still below zero marks a stage not yet reached. The last two queue
// steps on a PlayThrough, each pairing an optional action with a condition that is asked until it
// holds. StartTheStudysBoardWithFiveBonuses queues the shared opening for both. Observations are
// gathered in local structs during the run and mostly asserted after it, so the structs must
// outlive the run.
TEST_F(SampleContent, TheStudysBoardGateOpensTheBoardWithItsTilesAndAJewelFallsIn)
{
    constexpr int kFrames = 500;
    RegisterTestHud();
    SetSetting("sample", "scene");
    BoardRun seen;
    // The stages run in order, each opened by the frame number the one before it stored. The
    // callback itself never writes tiles, swatch or hole; they come from WalkToTheStudysBoard,
    // which receives the same record.
    g_run.afterFrame = [&](int frame) {
        if (!WalkToTheStudysBoard(seen, frame))
            return;
        if (seen.boardFrame > 0 && seen.dropFrame < 0 && frame >= seen.boardFrame + 2) {
            game::GetGameScript()->DoLuaString("AddSingleJewel(2,2,false)");
            seen.dropFrame = frame;
            return;
        }
        // 63 frames of 16 ms are 1008 ms, the second a jewel has to land. If no jewel colour shows
        // in that window, jewelFrame stays negative, the shop stage is never entered and the
        // assertion on jewelFrame fails.
        if (seen.dropFrame > 0 && seen.jewelFrame < 0 && frame <= seen.dropFrame + 63) {
            const std::string colour = PaletteName(PixelNow(512, 330));
            // Three jewel colours are recognised by palette name, the fourth by its channel
            // values.
            if (colour == "red" || colour == "green" || colour == "blue" ||
                IsNear(PixelNow(512, 330), 240, 160, 20)) {
                seen.jewelFrame = frame;
                seen.jewel = colour;
            }
            return;
        }
        if (seen.jewelFrame > 0 && seen.upgradesFrame < 0) {
            // The board's state and the dialogue's content are read in this same callback, so the
            // window has to be up by the time the script call returns.
            game::GetGameScript()->DoLuaString("ShowUpgradesWindow()");
            seen.upgradesFrame = frame;
            auto* board = dynamic_cast<game::JBSurface*>(game::GetMainSurface().get());
            // Without a board the state is recorded as -1, so the failure appears in the
            // expectations after the run instead of as a null access inside a frame.
            seen.upgradesState = board != nullptr ? board->GetBoardState() : -1;
            seen.bound = board != nullptr && board->IsBound();
            std::shared_ptr<game::DialogueSurface> dialogue =
                game::GetDialogueSurface(game::GameWindow::GetInstance()->GetSurfaceContainer());
            // The cast tells the bonus shop from other dialogue content: a dialogue showing
            // something else counts as not shown.
            seen.shopShown = dialogue != nullptr && std::dynamic_pointer_cast<game::UpgradesContent>(
                                                        dialogue->GetCurrentContent()) != nullptr;
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.sceneFrame, 0) << Log();
    ASSERT_GT(seen.boardFrame, 0) << "the gate leads to the board\n" << Log();
    EXPECT_EQ(PaletteName(seen.swatch), "green");
    // Fatal, because a loop over too few tiles would pass without having looked at the whole
    // board.
    ASSERT_EQ(seen.tiles.size(), 21u);
    for (size_t i = 0; i < seen.tiles.size(); ++i)
        EXPECT_TRUE(IsGrey(seen.tiles[i]))
            << "cell " << i << ": " << seen.tiles[i].r << "," << seen.tiles[i].g << "," << seen.tiles[i].b;
    EXPECT_FALSE(IsGrey(seen.hole)) << "a hole shows no tile";
    ASSERT_GT(seen.jewelFrame, 0) << "a jewel lands within a second\n" << Log();
    EXPECT_EQ(seen.upgradesState, 1);
    EXPECT_TRUE(seen.shopShown) << "the board opens the bonus shop";
    EXPECT_TRUE(seen.bound);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

// Five jewels fall onto a plus-shaped board, the middle one is pressed, then its right neighbour,
// and finally a hole. Which kinds fall is not fixed here, so the test accepts both a scoring swap
// and a bump and asks the rules beforehand which to expect.
TEST_F(SampleContent, OnTheStudysBoardAPressSelectsAJewelAndANeighbourSwapsOrBumps)
{
    constexpr int kFrames = 600;
    // The middle cell and its four neighbours, the board's only cells here.
    const game::CellPos kCells[] = {{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}};
    // Written before the run starts, so that the board the gate opens is built from this layout.
    WriteThePlusBoard(Assets());
    RegisterTestHud();
    SetSetting("sample", "scene");
    BoardRun seen;
    struct
    {
        // Each number is both the record of when a stage ran and the guard that keeps it from
        // running twice; -1 means not yet.
        int fillFrame = -1, selectFrame = -1, swapFrame = -1, settledFrame = -1, holeFrame = -1;
        // afterHole starts at 0,0 so that the -1 expected at the end can come only from the board
        // and not from the initial value.
        game::CellPos selected, afterHole{0, 0};
        QL50::TVec2 marker;
        bool markerShown = false, valid = false, bothMoving = false;
        std::string before, after;
        size_t clickLogs = 0, mismatchLogs = 0;
        int scoreBefore = 0, scoreAfter = 0;
    } hand;
    // Looked up anew on every call because the main surface changes during the walk; it gives null
    // while another surface is up. The lambdas below use it unchecked, which holds because the
    // callback returns early on null.
    const auto board = [] { return dynamic_cast<game::JBSurface*>(game::GetMainSurface().get()); };
    // Writes the five type indices in the order of kCells, for example "0 2 1 0 3 ", so one string
    // comparison shows whether any cell changed its kind.
    const auto kinds = [&] {
        std::string text;
        for (const game::CellPos& cell : kCells)
            text += std::to_string(board()->GetModel().GetCell(cell.x, cell.y)->GetJewelTypeIndex()) + " ";
        return text;
    };
    // A cell without a jewel counts as not idle, so a stage waiting on this passes neither during
    // a fall nor while a cell is waiting for its refill.
    const auto allIdle = [&] {
        for (const game::CellPos& cell : kCells) {
            const game::GameSet* jewel = board()->GetModel().GetJewelAt(cell.x, cell.y);
            if (jewel == nullptr || jewel->motion != game::GameSet::kIdle)
                return false;
        }
        return true;
    };
    g_run.afterFrame = [&](int frame) {
        // Also the null check that the later stages and the lambdas rely on.
        if (!WalkToTheStudysBoard(seen, frame) || board() == nullptr)
            return;
        if (hand.fillFrame < 0) {
            game::GetGameScript()->DoLuaString("JewelStartGameplay() AddSingleJewel(1,2,false) "
                                               "AddSingleJewel(2,1,false) AddSingleJewel(2,2,false) "
                                               "AddSingleJewel(2,3,false) AddSingleJewel(3,2,false)");
            // The presses in the stages below are meant to reach the board, so input is unlocked
            // as part of the filling.
            board()->UnlockInput();
            // Unnamed, their plays leave a line in the log.
            game::GetExtendedSoundManager()->ForgetSound("jb_gemclick");
            game::GetExtendedSoundManager()->ForgetSound("jb_mismatch");
            hand.fillFrame = frame;
            return;
        }
        if (hand.selectFrame < 0) {
            if (!allIdle())
                return;
            // Selection, marker and log are read straight after the press, in the same frame, so
            // the press must be handled before Click returns.
            Click(512, 330);
            hand.selectFrame = frame;
            hand.selected = board()->Swaps().GetSelectedCell();
            game::VisualItemSet* marker = board()->GetItemManager()->GetSetContaining("_ef_preselect", false);
            hand.marker = marker->GetCenter();
            hand.markerShown = marker->IsEnabled();
            // Counted now because the settled stage presses the middle cell again, which could add
            // a second line.
            hand.clickLogs = CountOf(Log(), "Unable to find sound 'jb_gemclick'");
            return;
        }
        if (hand.swapFrame < 0) {
            // Asked before the press, while both jewels still rest in their cells. The answer
            // decides which expectations apply after the run.
            hand.valid = board()->GetModel().GetRules().TestSwap(false, {2, 2}, {2, 3}, 0) ==
                         game::SwapVerdict::kAllowed;
            // Kinds and score are taken before the press too, since a valid swap changes both.
            hand.before = kinds();
            hand.scoreBefore = board()->GetModel().GetBoardScore();
            // One cell is 52 pixels wide: 512 + 52 = 564 is the cell to the right of the middle.
            // That cell is {2, 3}, so a position's first number is the row and its second the
            // column.
            Click(564, 330);
            hand.swapFrame = frame;
            // Read in the frame of the press. Both cells are checked, so it does not matter
            // whether the model has already exchanged the two jewels.
            hand.bothMoving = board()->GetModel().GetJewelAt(2, 2)->motion == game::GameSet::kMoving &&
                              board()->GetModel().GetJewelAt(2, 3)->motion == game::GameSet::kMoving;
            return;
        }
        if (hand.settledFrame < 0) {
            // Rest comes after the bump back, or after the explosion and refill, so the kinds and
            // score below are final for this swap.
            if (!allIdle())
                return;
            hand.settledFrame = frame;
            hand.after = kinds();
            hand.scoreAfter = board()->GetModel().GetBoardScore();
            hand.mismatchLogs = CountOf(Log(), "Unable to find sound 'jb_mismatch'");
            // Selects a jewel again, so that the press on the hole in the next stage has a
            // selection to clear.
            Click(512, 330);
            return;
        }
        if (hand.holeFrame < 0) {
            // 52 pixels left of and above the middle is cell {1, 1}, which is not among the five
            // cells of the plus.
            Click(460, 278);
            hand.holeFrame = frame;
            hand.afterHole = board()->Swaps().GetSelectedCell();
        }
    };
    EXPECT_EQ(RunInProcessOnHandTime(kFrames, "--start-surface=ho_study"), 0);
    ASSERT_GT(seen.boardFrame, 0) << "the gate leads to the board\n" << Log();
    ASSERT_GT(hand.selectFrame, 0) << "the five jewels land and rest\n" << Log();
    EXPECT_TRUE(game::IsSameCell(hand.selected, game::CellPos{2, 2}));
    EXPECT_TRUE(hand.markerShown);
    EXPECT_NEAR(hand.marker.x, 512.0f, 1.0f);
    EXPECT_NEAR(hand.marker.y, 330.0f, 1.0f);
    EXPECT_EQ(hand.clickLogs, 1u) << "jb_gemclick";
    ASSERT_GT(hand.settledFrame, 0) << "the jewels rest again\n" << Log();
    // Either branch can be taken from run to run, depending on the kinds that fell.
    if (hand.valid) {
        // The line the swap made explodes, scores, and the board refills.
        EXPECT_GT(hand.scoreAfter, hand.scoreBefore);
        EXPECT_EQ(hand.mismatchLogs, 0u);
    } else {
        EXPECT_EQ(hand.after, hand.before) << "the grid is unchanged";
        // The bump's "jb_mismatch" is queued on the HUD's motions, which
        // this test's HUD has none of: it is not played here.
    }
    EXPECT_TRUE(hand.bothMoving) << "both jewels move at the press";
    ASSERT_GT(hand.holeFrame, 0);
    EXPECT_EQ(hand.afterHole.x, -1) << "a press on the hole clears the selection";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}

namespace {

// What the start of a game on the study's board showed.
struct StudyBoardStart
{
    // closeFrame and gameFrame hold values of g_frame; their difference is the time from the
    // shop's Close to the player's turn.
    int shopState = -1, closeFrame = -1, gameFrame = -1;
    // jewelsAfterBuying starts at 99 because 0 is the value hoped for: a step that never ran must
    // not look like a paid purchase.
    unsigned jewelsInShop = 0, jewelsAfterBuying = 99, bonusCount = 0;
    bool purchasesDisabled = false;
    std::string bonusText;
    bool countClearOfItsButton = false;
    unsigned remainingAtStart = 0, timerMode = 0;
};

// From the study with the real HUD, set to the second visit with 125
// jewels: the board's gate, five purchases of the first bonus in the shop at
// the board's first frame, the shop's Close, until the player's turn.
void StartTheStudysBoardWithFiveBonuses(PlayThrough& play, StudyBoardStart& seen)
{
    // The steps run after this function has returned, so they copy this lambda instead of
    // referring to it. They do keep a reference to seen, which the caller must hold until the play
    // has ended.
    const auto hud = [] { return CurrentHud(); };
    // With no action, a step does nothing but wait for its condition.
    play.Add("the study shown with the real HUD", nullptr,
             [hud](game::PuzzleLogicalSequence& s) { return StudyShownWithAnyHud(s) && hud() != nullptr; });
    play.Add(
        "the second visit with 125 jewels",
        [](auto&) {
            // The episode counts from 0, so 1 is the second visit. The 125 jewels are exactly what
            // the five purchases use up, which lets a later step wait for a balance of 0.
            game::GetGameStateStore()->CurrentEpisode->Get() = 1;
            game::GetGameScript()->DoLuaString("SetLOState('ho_study_v2', 5000) AddToJewels(125)");
        },
        [](auto&) { return true; });
    play.Add(
        "the board's gate", [](auto&) { ClickAndMoveAway(660, 165); },
        [&seen](game::PuzzleLogicalSequence&) {
            game::JBSurface* board = StudyBoard();
            const auto dialogue = GameDialogue();
            // The order of these tests matters: the dialogue is dereferenced only once
            // GameDialogueShown has confirmed that it is up.
            if (board == nullptr || std::string(board->GetName().c_str()) != "jb_study" ||
                !GameDialogueShown() ||
                !std::dynamic_pointer_cast<game::UpgradesContent>(dialogue->GetCurrentContent()))
                return false;
            seen.shopState = board->GetBoardState();
            seen.jewelsInShop = game::GetGameStateStore()->Jewels->Get();
            return true;
        });
    // One step per press. Their conditions hold at once, so waiting for the payments is left to
    // the step after them.
    for (int i = 0; i < 5; ++i)
        play.Add(
            "a purchase of the first bonus", [](auto&) { ClickAndMoveAway(302, 504); },
            [](auto&) { return true; });
    play.Add("the purchases paid", nullptr, [&seen](auto&) {
        // Rewritten at each poll until the balance reaches 0, so if the step never finishes, the
        // last values seen remain. Bonus counts are indexed from 0, while the buttons are numbered
        // from 1.
        seen.jewelsAfterBuying = game::GetGameStateStore()->Jewels->Get();
        seen.bonusCount = unsigned(game::GetGameStateStore()->JbBonusCounts->Get().at(0));
        if (seen.jewelsAfterBuying != 0)
            return false;
        const auto shop =
            std::dynamic_pointer_cast<game::UpgradesContent>(GameDialogue()->GetCurrentContent());
        // Starts as whether the shop exists and is then narrowed button by button. A missing shop
        // therefore gives false, where an empty loop over true would have passed.
        seen.purchasesDisabled = shop != nullptr;
        for (int bonus = 1; shop != nullptr && bonus <= game::UpgradesContent::kBonusCount; ++bonus)
            seen.purchasesDisabled =
                seen.purchasesDisabled &&
                !shop->GetButtons().GetButton(("Bonus" + std::to_string(bonus)).c_str(), true)->IsEnabled();
        return true;
    });
    play.Add(
        "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [&seen, hud](auto&) {
            // The condition is asked many times; the guard keeps the first frame after the Close,
            // from which the wait is measured.
            if (seen.closeFrame < 0)
                seen.closeFrame = g_frame;
            game::JBSurface* board = StudyBoard();
            if (board == nullptr || board->GetBoardState() != game::BoardState::kAwaitingInput ||
                hud() == nullptr)
                return false;
            seen.gameFrame = g_frame;
            // Read in the first polled frame in which the board awaits input, so hardly any of the
            // countdown should be gone.
            seen.remainingAtStart = hud()->GetRemainingMs();
            seen.timerMode = hud()->GetTimerMode();
            seen.bonusText = hud()->GetSetText("txt_hud_jbbonus1").c_str();
            const game::VisualItem* count =
                game::GetFirstItemOfSet(*hud()->GetItemManager(), "txt_hud_jbbonus1");
            const game::VisualItem* button =
                game::GetFirstItemOfSet(*hud()->GetItemManager(), "hud_pr_jbbonus1");
            // An empty intersection means that the number does not overlap the button's picture.
            // If either item is missing the result is false, so absence does not pass as
            // clearance.
            seen.countClearOfItsButton =
                count != nullptr && button != nullptr &&
                TRect::Intersect(count->GetTextBounds(), button->GetBounds()).IsEmpty();
            return true;
        });
}

// Called by both play-throughs once their run is over. The checks are non-fatal, so a wrong start
// is reported together with whatever went wrong later.
void ExpectTheStudysBoardStartedWithFiveBonuses(const StudyBoardStart& seen)
{
    EXPECT_EQ(seen.shopState, game::BoardState::kUpgrades);
    EXPECT_EQ(seen.jewelsInShop, 125u);
    EXPECT_EQ(seen.bonusCount, 5u);
    EXPECT_TRUE(seen.purchasesDisabled) << "no jewels left for any bonus";
    // 500 frames of 16 ms are 8000 ms.
    EXPECT_LE(seen.gameFrame - seen.closeFrame, 500) << "the game starts within 8 s of the Close";
    EXPECT_EQ(seen.timerMode, unsigned(game::kTimerJewelBoard));
    EXPECT_LE(seen.remainingAtStart, 180000u);
    // Together with the line above, this allows a three-minute countdown to have lost at most 1000
    // ms when it is first read.
    EXPECT_GE(seen.remainingAtStart, 179000u) << "the countdown starts at the player's turn";
    EXPECT_EQ(seen.bonusText, "5");
    EXPECT_TRUE(seen.countClearOfItsButton) << "the count leaves the hammer's picture whole";
}

// Whether the sparks of "go" still fly over the study's board.
bool GoSparksOnTheBoard()
{
    const game::JBSurface* board = StudyBoard();
    // The particles stand in for the message itself: while any are alive, "go" has come and not
    // yet faded.
    return board != nullptr && !ParticlesOf(*board, "particles/message_go.lua").empty();
}

} // namespace

// A game on the study's board as the player starts it: the shop at the
// board's first frame, five purchases, Close; "ready", "go" and the
// countdown; a pause hides the jewels without costing time; the developer's
// skip wins the board and leads back to the study.
TEST_F(SampleContent, TheStudysBoardStartsAfterTheShopPausesAndIsSkippedBackToTheStudy)
{
    constexpr int kFrames = 2600;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        StudyBoardStart start;
        unsigned remainingBeforePlay = 0, remainingAtPause = 0, remainingAfterResume = 0, remainingAtSkip = 0;
        std::vector<Pixel> jewelsPaused, jewelsResumed;
        bool pausedFlag = false, goWhilePaused = false;
        int scoreBefore = 0, scoreAfter = 0, stateAfter = -1, minigame = -1, gate = -1;
        unsigned jewelsAfterSkip = 99;
    } seen;
    // Samples one pixel per cell in the order of kStudyBoardCells, so the same index means the
    // same cell in the paused and resumed lists.
    const auto centres = [] {
        std::vector<Pixel> pixels;
        for (const auto& [x, y] : kStudyBoardCells)
            pixels.push_back(PixelNow(x, y));
        return pixels;
    };
    const auto hud = [] { return CurrentHud(); };
    PlayThrough play;
    play.EndWhenDone();
    StartTheStudysBoardWithFiveBonuses(play, seen.start);
    // "ready" stands over the board when the session pauses.
    play.Add(
        "a moment of play", [&](auto&) { seen.remainingBeforePlay = hud()->GetRemainingMs(); },
        FramesPass(90));
    play.Add(
        "the session's pause",
        [&](auto&) {
            // The remaining time is read right after the event, before another frame can pass, and
            // serves as the base for the checks on the resumed clock.
            FireSimple(game::GetSession()->PauseEvent);
            seen.remainingAtPause = hud()->GetRemainingMs();
        },
        [&](auto&) {
            seen.pausedFlag = StudyBoard()->Frame().IsPaused();
            return true;
        });
    // "go" comes while the board is paused; its sparks fly at random over the
    // cover, which is looked at once they have died out.
    const auto pausedSecond = FramesPass(62);
    play.Add("a paused second", nullptr, [&, pausedSecond](game::PuzzleLogicalSequence& s) {
        const bool sparks = GoSparksOnTheBoard();
        // Latched, because the sparks are gone again by the time the step ends.
        seen.goWhilePaused = seen.goWhilePaused || sparks;
        // Both conditions must hold: 62 frames, or 992 ms, have passed and no spark is left that
        // could colour a sampled pixel.
        if (!pausedSecond(s) || sparks)
            return false;
        seen.jewelsPaused = centres();
        return true;
    });
    const auto playOn = FramesPass(20);
    play.Add(
        "the session's resume", [&](auto&) { FireSimple(game::GetSession()->ResumeEvent); },
        [&, playOn](game::PuzzleLogicalSequence& s) {
            if (!playOn(s))
                return false;
            // Colours and time are taken together, 20 frames or 320 ms after the resume.
            seen.jewelsResumed = centres();
            seen.remainingAfterResume = hud()->GetRemainingMs();
            return true;
        });
    play.Add(
        "the developer's skip",
        [&](auto&) {
            // Score and time are read before the key goes out, because the win adds to the score
            // an amount that depends on the seconds left.
            seen.scoreBefore = StudyBoard()->GetModel().GetBoardScore();
            seen.remainingAtSkip = hud()->GetRemainingMs();
            // Cheat mode has to be on before the key arrives, as the key is the developer's skip.
            game::GetSession()->SetCheatMode(true);
            Send(kEventKeyDown, 83, 0, 0);
            Send(kEventKeyUp, 83, 0, 0);
        },
        [&](auto&) {
            game::JBSurface* board = StudyBoard();
            if (board == nullptr || board->GetBoardState() != game::BoardState::kSolved)
                return false;
            seen.stateAfter = board->GetBoardState();
            seen.scoreAfter = board->GetModel().GetBoardScore();
            seen.minigame = LOState("jb_study_minigame");
            // The purchases left 0 jewels, so any payment for the skip would show here.
            seen.jewelsAfterSkip = game::GetGameStateStore()->Jewels->Get();
            return true;
        });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithAnyHud(s))
            return false;
        seen.gate = LOState("gate_board");
        return true;
    });
    ASSERT_TRUE(Played(play, kFrames, "--start-surface=ho_study"));
    ExpectTheStudysBoardStartedWithFiveBonuses(seen.start);
    EXPECT_TRUE(seen.pausedFlag);
    EXPECT_TRUE(seen.goWhilePaused) << "\"go\" comes while the board is paused";
    ASSERT_EQ(seen.jewelsPaused.size(), kStudyBoardCells.size());
    for (size_t i = 0; i < kStudyBoardCells.size(); ++i) {
        // The cover is grey.
        const Pixel& paused = seen.jewelsPaused[i];
        // Each channel may lie between 120 and 136.
        const bool covered =
            std::abs(paused.r - 128) <= 8 && std::abs(paused.g - 128) <= 8 && std::abs(paused.b - 128) <= 8;
        EXPECT_TRUE(covered) << "cell " << i << " hides its jewel: " << seen.jewelsPaused[i].r << ","
                             << seen.jewelsPaused[i].g << "," << seen.jewelsPaused[i].b;
        EXPECT_FALSE(IsGrey(seen.jewelsResumed[i])) << "cell " << i << " shows its jewel again";
    }
    // The board's time has not started while "ready" stands, and starts only
    // once "go" has gone.
    EXPECT_EQ(seen.remainingBeforePlay, seen.remainingAtPause);
    // 20 frames of play after the resume count; the paused second does not,
    // though "go" ends in it.
    EXPECT_GE(seen.remainingAfterResume + 20 * 16 + 50, seen.remainingAtPause);
    // Between pause and sampling the clock may lose 240 to 370 ms. The 320 ms of resumed play fit;
    // had the paused 992 ms counted as well, the loss would be over 1300 ms and the check above
    // would fail.
    EXPECT_LE(seen.remainingAfterResume + 15 * 16, seen.remainingAtPause);
    EXPECT_EQ(seen.stateAfter, game::BoardState::kSolved);
    // Whole seconds, rounded down: 150400 ms give 150, and the score must then rise by 1149 or
    // 1150. The spare point covers a second running out between the reading and the win.
    const int secondsLeft = int(seen.remainingAtSkip / 1000);
    EXPECT_GE(seen.scoreAfter, seen.scoreBefore + 1000 + secondsLeft - 1);
    EXPECT_LE(seen.scoreAfter, seen.scoreBefore + 1000 + secondsLeft);
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.jewelsAfterSkip, 0u) << "a skip earns no jewels";
    EXPECT_EQ(seen.gate, 3001);
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u);
}

// Steps 2.17 to 2.20 of the play-through: five bonuses bought in the shop,
// one of them used on the study's board, whose cell turns gold; then swaps
// until every cell is gold. The win pays 30 jewels, opens the board's gate
// and leads back to the study.
TEST_F(SampleContent, TheStudysBoardIsWonWithABonusAndSwapsAndLeadsBackToTheStudy)
{
    // 9000 frames of 16 ms are 144 s, less than the board's countdown of 180 s.
    constexpr int kFrames = 9000;
    // A use's explosion, falls, refill and any cascade, at 16 ms a frame.
    constexpr int kTurnFrames = 400;
    RegisterRealHud();
    SetSetting("sample", "scene");
    struct Seen
    {
        StudyBoardStart start;
        unsigned remainingBefore = 0, remainingAfter = 0;
        int longestTurn = -1, turnFrom = -1, backFrame = -1;
        bool selected = false, goldPressed = false, spent = false;
        int minigame = -1, gate = -1, countAtEnd = -1;
        unsigned jewelsAfterWin = 99;
        SwapPlay swaps;
    } seen;
    const auto board = [] { return StudyBoard(); };
    PlayThrough play;
    play.EndWhenDone();
    StartTheStudysBoardWithFiveBonuses(play, seen.start);
    // The board takes presses once "go" has handed it to the player.
    play.Add("the player's turn", nullptr, [board](auto&) { return BoardRestsForThePlayer(*board()); });
    // Three clocks' worth, as an exploding clock adds it, on the HUD's own
    // countdown.
    play.Add(
        "time added",
        [&](auto&) {
            // Both readings happen within one action with no frame between them, so the difference
            // must be exactly 6000 ms.
            seen.remainingBefore = CurrentHud()->GetRemainingMs();
            game::BoardPowers::AddTime(6000);
            seen.remainingAfter = CurrentHud()->GetRemainingMs();
        },
        [](auto&) { return true; });
    play.Add(
        "the HUD's first bonus", [](auto&) { ClickAndMoveAway(812, 36); },
        [&](auto&) {
            // 0 stands for no selected bonus, so 1 is the first one. The step waits here, since a
            // press on the cell without a selected bonus would be an ordinary press.
            seen.selected = game::GetGameStateStore()->SelectedJbBonus->Peek() == 1;
            return seen.selected;
        });
    play.Add(
        "the middle cell",
        [&, board](auto&) {
            ClickAndMoveAway(512, 330);
            // The gold tile and the spent selection are read directly after the press; the
            // explosion and refill that follow are awaited by the condition.
            seen.goldPressed = board()->GetModel().GetCell(2, 2)->goldTile;
            seen.spent = game::GetGameStateStore()->SelectedJbBonus->Peek() == 0;
            seen.turnFrom = g_frame;
        },
        [&, board](auto&) {
            // The two-frame wait keeps a board that has not yet begun its turn from being taken
            // for one that has finished it.
            if (g_frame < seen.turnFrom + 2 || !BoardRestsForThePlayer(*board()))
                return false;
            // Holds the length of this single turn, the one made with the bonus; the swaps that
            // follow are not measured here.
            seen.longestTurn = g_frame - seen.turnFrom;
            return true;
        });
    // Fills seen.swaps, from which the checks take the number of swaps and bonus uses, the scores
    // around the win and the frame of the win.
    SwapUntilTheStudysBoardIsWon(play, seen.swaps, 60);
    play.Add("the win paid", nullptr, [&](auto&) {
        seen.minigame = LOState("jb_study_minigame");
        seen.jewelsAfterWin = game::GetGameStateStore()->Jewels->Get();
        return true;
    });
    play.Add("back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.backFrame = g_frame;
        seen.gate = LOState("gate_board");
        seen.countAtEnd = game::GetGameStateStore()->JbBonusCounts->Get().at(0);
        return true;
    });
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames, "--start-surface=ho_study"));
    ExpectTheStudysBoardStartedWithFiveBonuses(seen.start);
    EXPECT_EQ(seen.remainingAfter, seen.remainingBefore + 6000) << "the running countdown grows";
    EXPECT_TRUE(seen.selected) << "the press of the HUD's button selects the bonus";
    EXPECT_TRUE(seen.goldPressed) << "the pressed cell turns gold";
    EXPECT_TRUE(seen.spent) << "the use spends its bonus";
    EXPECT_LE(seen.longestTurn, kTurnFrames) << "the bonus's turn ends with the player's turn";
    EXPECT_GE(seen.swaps.swaps, 3) << "swaps gild the rest";
    // Exact, unlike the check after the skip: the seconds left come from the swap play's own
    // record of the win.
    EXPECT_EQ(seen.swaps.scoreAtWin, seen.swaps.scoreBeforeWin + 1000 + int(seen.swaps.secondsLeft));
    EXPECT_EQ(seen.minigame, 5000);
    EXPECT_EQ(seen.jewelsAfterWin, 30u) << "the win pays 30 jewels";
    EXPECT_EQ(seen.gate, 3001);
    // Five were bought and one went to the middle cell, which leaves 4; each use during the swaps
    // takes one more, so two uses leave 2.
    EXPECT_EQ(seen.countAtEnd, 4 - seen.swaps.bonusUses);
    // The end script's delayed leave (5.3 s), then the switch's fades. The
    // study's pictures load on the loader thread in real time while the frames
    // go on at 16 ms, so on a loaded machine the switch takes more frames: the
    // upper bound only catches a leave that waits on something else.
    EXPECT_GE(seen.backFrame - seen.swaps.wonFrame, 5300 / 16);
    // In frames the window runs from 331, which is 5300 / 16 rounded down, to 1250.
    EXPECT_LE(seen.backFrame - seen.swaps.wonFrame, 20000 / 16) << "back in the study soon after the leave";
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
    EXPECT_EQ(CountOf(Log(), "FATAL"), 0u);
}
