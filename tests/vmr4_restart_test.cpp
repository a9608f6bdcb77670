// A player's second evening: "The Study" played to its end, then started
// again from the title screen in the same run and played to its end once
// more. Whatever the finished story left in memory must go with its saves:
// every gate and puzzle of the second play opens as in the first. Every
// input is a real click, key or drag at the point a player would use.
#include "tests/sample_content_fixture.h"

#include "game/dialogs/chapter_tally_content.h"

namespace {

// The limit both tests below hand to LimitEach; the long stretches of the second visit set their
// own with Limit.
constexpr int kRestartStepFrames = 700;

// What one play of the story showed.
struct StoryPlay
{
    // Filled by AddHover through references, so a StoryPlay has to outlive the run of the play
    // whose steps write to it. A string stays empty if its step is not reached.
    std::string jigsawPointer, codelockPointer, spotdiffPointer, boardPointer;
    // The pointer's mark as each puzzle ends (the jigsaw, the code lock,
    // spot the difference, the board) and back in the study after it.
    std::string pointerAtTheEnd[4], pointerBack[4];
    // Where the jigsaw's finished picture shows its sky, on the first frame
    // of the study after the jigsaw.
    Pixel jigsawPictureBack{};
    // The HUD's status line while the jigsaw is played and once it is whole:
    // the jigsaw's board says how a piece is laid, the status line does not
    // say it again.
    std::string statusWhilePlaying, statusAtTheEnd;
    // These start at false, and the gates below at 0, so a step that was not reached fails its
    // expectation at the end of the test instead of passing unnoticed.
    bool jigsawShown = false, jigsawSolvedByHand = false, codelockOpened = false, spotdiffDone = false,
         boardWon = false, atticReached = false, completed = false, backAtTheTitle = false;
    uint32_t jigsawGate = 0, codelockGate = 0, spotdiffGate = 0, boardGate = 0;
    // Read as the shop opens and before the first purchase, so it is what the player has earned
    // and not what is left.
    unsigned jewelsInShop = 0;
    SwapPlay swaps;
    // The HUD's journal button once every cube is open: the book of a new
    // entry, the cubes' lines.
    bool newEntryAtTheEnd = false;
};

// The pointer's mark over the picture at the point, once it is there.
void AddHover(PlayThrough& play, const std::string& name, int x, int y, std::string& mark)
{
    // x and y are copied because the lambdas run after this function has returned; mark refers to
    // the caller's string, which must still be alive then. The check takes any mark that is not
    // empty and the test compares its text later, so a wrong mark shows as a failed expectation
    // and a missing one as a step that does not pass.
    play.Add(
        name, [x, y](auto&) { Send(kEventMouseMove, 0, x, y); },
        [&mark](game::PuzzleLogicalSequence&) {
            mark = game::Cursor::GetSecondaryName().c_str();
            return !mark.empty();
        });
}

// The first visit as a player plays it, from the study with its list.
void AddTheFirstVisit(PlayThrough& play, StoryPlay& seen, const std::string& pass)
{
    // The steps are queued here and run later, in the order they were added. A lambda may capture
    // seen by reference, since it names the caller's object, but a local of this function has to
    // be captured by value.
    PlayTheFirstVisitUpToTheJigsaw(play);
    AddHover(play, pass + "the jigsaw's picture under the pointer", 120, 165, seen.jigsawPointer);
    play.Add(
        pass + "the jigsaw's picture", [](auto&) { ClickAndMoveAway(120, 165); },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            // A jigsaw without parts does not count as shown: a later step reads GetParts()[0] and
            // relies on this check having passed.
            seen.jigsawShown = jigsaw != nullptr && !jigsaw->GetModel().GetParts().empty();
            return seen.jigsawShown;
        });
    play.Add(pass + "the part faded in", nullptr, FramesPass(60));
    // Shared by the steps that measure, turn and take the part. The first of them fills the values
    // in while the play runs, when the locals of this function are long gone.
    auto part = std::make_shared<PartFound>();
    auto turns = std::make_shared<int>(0);
    // Each poll searches a fresh capture of the whole screen and overwrites the part, the turns
    // and the status, so the values kept are those of the poll that passed.
    play.Add(pass + "the part found", nullptr, [&seen, part, turns](game::PuzzleLogicalSequence& s) {
        game::PuzzleSurface* jigsaw = ShownJigsaw(s);
        if (jigsaw == nullptr)
            return false;
        *part = FindThePart(Frame(PixelsNow(0, 0, kScreenWidth, kScreenHeight)));
        *turns = int(jigsaw->GetModel().GetParts()[0].quarterTurns % 4);
        seen.statusWhilePlaying = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
        // At least 36 red pixels must be found, so that the centre the next steps aim at comes
        // from a part that is really drawn.
        return part->redCount >= 6 * 6;
    });
    // How far the part is turned is known only while the play runs, so three steps are queued, the
    // most it can need, and the surplus ones send nothing. With 1 quarter turn (4 - 1) % 4 is 3
    // and all three double-click; with 3 it is 1 and just the first does; with 0 the outer % 4
    // gives 0 and none does.
    for (int turn = 1; turn <= 3; ++turn)
        play.Add(
            pass + "turn " + std::to_string(turn),
            [part, turns, turn](auto&) {
                if (turn > (4 - *turns) % 4)
                    return;
                const int x = part->CentreX(), y = part->CentreY();
                DoubleClick(x, y);
            },
            AfterFrames(44));
    // The drag is split over two steps: the button goes down here and comes up in the next one,
    // once the model says the part is held. A release sent sooner could arrive before the part was
    // taken.
    play.Add(
        pass + "the part taken",
        [part](auto&) {
            Send(kEventMouseMove, 0, part->CentreX(), part->CentreY());
            Send(kEventLeftDown, 0, part->CentreX(), part->CentreY());
        },
        [](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            return jigsaw != nullptr && jigsaw->GetModel().GetHeldComponent() != nullptr;
        });
    play.Add(
        pass + "the part dropped on its tray",
        [](auto&) {
            Send(kEventMouseMove, 0, 512, 320);
            Send(kEventLeftUp, 0, 512, 320);
        },
        [&](game::PuzzleLogicalSequence& s) {
            game::PuzzleSurface* jigsaw = ShownJigsaw(s);
            seen.jigsawSolvedByHand = jigsaw != nullptr && jigsaw->GetPhase() == game::PuzzleSurface::kSolved;
            // Pointer and status are read in the very check that first sees the puzzle solved,
            // because the game goes back to the study without another click and the solved board
            // is soon gone.
            if (seen.jigsawSolvedByHand) {
                seen.pointerAtTheEnd[0] = game::Cursor::GetSecondaryName().c_str();
                seen.statusAtTheEnd = CurrentHud()->GetSetText("hud_txt_status_message").c_str();
            }
            return seen.jigsawSolvedByHand;
        });
    // There is no action: the study has to come back by itself. Picture, pointer and gate are read
    // on the first poll that finds it, before another mouse move could change the mark.
    play.Add(pass + "back in the study", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.jigsawPictureBack = PixelNow(100, 150);
        seen.pointerBack[0] = game::Cursor::GetSecondaryName().c_str();
        seen.jigsawGate = StateOf(s, "gate_jigsaw");
        return true;
    });
    play.Add(pass + "the journal first", nullptr, JournalShown);
    play.Add(
        pass + "the journal's Close", [](auto&) { ClickAndMoveAway(940, 65); }, StudyShownWithTheRealHud);
    // Each of these points lies 55 pixels left of and 40 above the point AddTheSecondVisit clicks
    // for the same puzzle: 855, 125 belongs to the code lock at 910, 165, 325 to spot the
    // difference at 380 and 605 to the board at 660.
    play.Add(pass + "the second visit's gates", nullptr, [](game::PuzzleLogicalSequence&) {
        return PaletteName(PixelNow(855, 125)) == "yellow" && PaletteName(PixelNow(325, 125)) == "purple" &&
               PaletteName(PixelNow(605, 125)) == "green";
    });
}

// The second visit, from the study after the journal, to the title screen
// after the tally; `ends` counts the ends of the story the log must hold.
void AddTheSecondVisit(PlayThrough& play, StoryPlay& seen, const std::string& pass,
                       const std::string& userData, size_t ends)
{
    AddHover(play, pass + "the code lock under the pointer", 910, 165, seen.codelockPointer);
    play.Add(
        pass + "the code lock", [](auto&) { ClickAndMoveAway(910, 165); },
        [](game::PuzzleLogicalSequence& s) {
            return s.GetCurrentZoomin() == "ag_codelock_zoomin" && Exactly(PixelNow(320, 142), 240, 210, 40);
        });
    // Five presses on a grid with columns at 402, 502 and 602 and rows at 285, 375 and 465. The
    // first four are checked by the length entered; the fifth ends the puzzle, so it is queued
    // apart and waits for an item's state instead.
    const std::pair<int, int> digits[] = {{602, 375}, {402, 375}, {402, 285}, {502, 285}, {402, 465}};
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = digits[i];
        // The initialisers are there because a structured binding cannot be captured by its plain
        // name before C++20. The check wants i + 1 digits entered, so the second press waits until
        // the first has been counted.
        play.Add(
            pass + "digit " + std::to_string(i + 1), [x = x, y = y](auto&) { ClickAndMoveAway(x, y); },
            [i](game::PuzzleLogicalSequence&) {
                auto* lock = dynamic_cast<game::CodeSurface*>(GameZoomin().get());
                return lock != nullptr && lock->GetEntered().Length() == i + 1;
            });
    }
    play.Click(pass + "digit 5", digits[4].first, digits[4].second, "finamecardvic1", 1004,
               [&](game::PuzzleLogicalSequence& s) {
                   seen.pointerAtTheEnd[1] = game::Cursor::GetSecondaryName().c_str();
                   seen.codelockOpened = true;
                   seen.codelockGate = StateOf(s, "gate_codelock");
               });
    play.Add(
        pass + "the code lock's Close", [](auto&) { ClickAndMoveAway(512, 597); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!s.GetCurrentZoomin().IsEmpty() || !StudyShownWithTheRealHud(s))
                return false;
            seen.pointerBack[1] = game::Cursor::GetSecondaryName().c_str();
            return true;
        });
    AddHover(play, pass + "spot the difference under the pointer", 380, 165, seen.spotdiffPointer);
    play.Add(
        pass + "spot the difference", [](auto&) { ClickAndMoveAway(380, 165); },
        [](game::PuzzleLogicalSequence& s) {
            return ShownDifferences(s) != nullptr && Exactly(PixelNow(8, 8), 120, 40, 160);
        });
    play.Add(
        pass + "the first difference", [](auto&) { ClickAndMoveAway(190, 240); },
        [](game::PuzzleLogicalSequence& s) {
            return ShownDifferences(s) != nullptr && ShownDifferences(s)->GetFoundCount() == 1;
        });
    play.Add(
        pass + "the second difference", [](auto&) { ClickAndMoveAway(852, 460); },
        [&](game::PuzzleLogicalSequence& s) {
            // Asked again at each poll, with the pointer read once it is true. Spot the difference
            // then closes by itself, which is why the next step has no click.
            seen.spotdiffDone = ShownDifferences(s) != nullptr && ShownDifferences(s)->IsCompleted();
            if (seen.spotdiffDone)
                seen.pointerAtTheEnd[2] = game::Cursor::GetSecondaryName().c_str();
            return seen.spotdiffDone;
        });
    play.Add(pass + "back from spot the difference", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        seen.spotdiffGate = StateOf(s, "gate_spotdiff");
        seen.pointerBack[2] = game::Cursor::GetSecondaryName().c_str();
        return true;
    });
    // Integer division makes this 468.
    play.Limit(7500 / 16);
    AddHover(play, pass + "the board under the pointer", 660, 165, seen.boardPointer);
    play.Add(
        pass + "the board", [](auto&) { ClickAndMoveAway(660, 165); },
        [&](game::PuzzleLogicalSequence&) {
            // Board, colour and shop have to be up together. The jewels are read in the same
            // check, before the purchases that follow can spend them.
            game::JBSurface* board = StudyBoard();
            if (board == nullptr || !Exactly(PixelNow(8, 8), 40, 180, 60) || !ShopShown())
                return false;
            seen.jewelsInShop = game::GetGameStateStore()->Jewels->Peek();
            return true;
        });
    // The check is true at once, so the five clicks follow one another without waiting to see what
    // each one bought; the test does not rely on how many go through.
    for (int i = 0; i < 5; ++i)
        play.Add(
            pass + "a purchase of the first bonus", [](auto&) { ClickAndMoveAway(302, 504); },
            [](auto&) { return true; });
    play.Add(
        pass + "the shop's Close", [](auto&) { ClickAndMoveAway(512, 587); },
        [](game::PuzzleLogicalSequence&) {
            // Waiting for kAwaitingInput keeps the first swap from being sent while the board is
            // still busy after the shop.
            game::JBSurface* board = StudyBoard();
            return board != nullptr && board->GetBoardState() == game::BoardState::kAwaitingInput;
        });
    play.Limit(8000 / 16 + 100);
    SwapUntilTheStudysBoardIsWon(play, seen.swaps, 60);
    // Passes at its first poll, right behind the winning swap, to catch the pointer before the
    // next step finds the study shown.
    play.Add(pass + "the board's end", nullptr, [&](auto&) {
        seen.pointerAtTheEnd[3] = game::Cursor::GetSecondaryName().c_str();
        return true;
    });
    play.Add(pass + "back from the board", nullptr, [&](game::PuzzleLogicalSequence& s) {
        if (!StudyShownWithTheRealHud(s))
            return false;
        // 5000 is the state of a won board; the same number marks the attic's puzzles as done
        // further down.
        seen.boardWon = StateOf(s, "jb_study_minigame") == 5000;
        seen.boardGate = StateOf(s, "gate_board");
        seen.pointerBack[3] = game::Cursor::GetSecondaryName().c_str();
        return true;
    });
    play.Limit(7500 / 16);
    play.Click(pass + "book", 382, 532, "list_book", 1000);
    play.Click(pass + "candle", 812, 332, "list_candle", 1000);
    // With the book and the candle found the door opens without a click. A gate is at 3000 while
    // it is open and at 3001 once what lies behind it is done, which is why the puzzles' gates are
    // compared with 3001.
    play.Until(pass + "the attic's door open", nullptr, "gate_attic", 3000);
    play.Add(
        pass + "the attic", [](auto&) { ClickAndMoveAway(986, 485); },
        [&](game::PuzzleLogicalSequence& s) {
            seen.atticReached = std::string(s.GetShownAreaName().c_str()) == "ho_attic" && s.IsSceneReady() &&
                                Exactly(PixelNow(8, 8), 139, 69, 19);
            return seen.atticReached;
        });
    play.Click(pass + "lantern", 182, 212, "list_lantern", 1000);
    play.Click(pass + "globe", 532, 232, "list_globe", 1000);
    // The cubes' fourteen puzzles are played by the attic's own case and the
    // play-through; here each cube opens as its last puzzle's end opens it,
    // by the content's own call, which also writes its line in the journal.
    play.Until(
        pass + "every cube open",
        [](auto&) {
            // For each cube the puzzles are set to 5000 first and Sample_CubeOpened is called
            // after them, so the call finds them done.
            RunLua("for n, puzzles in ipairs(SampleAttic.Cubes) do "
                   "for _, p in ipairs(puzzles) do SetLOState(SampleAttic.DoneItem(p), 5000) end "
                   "Sample_CubeOpened(n) end");
        },
        "gate_cube5", 3001);
    play.Add(pass + "the journal's news", nullptr, [&](game::PuzzleLogicalSequence&) {
        seen.newEntryAtTheEnd = HudButtonShown("journal_opened");
        return seen.newEntryAtTheEnd;
    });
    play.Until(pass + "the clock on its beam", nullptr, "clock", 1);
    play.Click(pass + "clock", 882, 202, "list_clock", 1000);
    // The log holds both plays, so the second has to wait for two such lines: with one it would
    // pass at once on the end of the first. ends is copied because it is a parameter passed by
    // value and gone by the time the step runs.
    play.Add(pass + "the story's end", nullptr, [&, userData, ends](game::PuzzleLogicalSequence&) {
        if (CountOf(ReadFile(userData + "logfile.txt"), "Callback[ho_attic, 3500]: Sample_AtticDone()") <
            ends)
            return false;
        seen.completed = game::GetGameStateStore()->GameCompleted->Peek();
        return true;
    });
    // The cast gives null for other dialogue content, and the step then goes on waiting. Waiting
    // for the finished phase means that Close is clicked on a tally that has counted to its end.
    play.Add(pass + "the chapter tally counted", nullptr, [](auto&) {
        const auto dialogue = GameDialogue();
        const auto tally =
            dialogue && GameDialogueShown()
                ? std::dynamic_pointer_cast<game::ChapterTallyContent>(dialogue->GetCurrentContent())
                : nullptr;
        return tally && tally->GetPhase() == game::ChapterTallyContent::kFinishedPhase;
    });
    play.Limit(3000);
    play.Add(
        pass + "the tally's Close", [](auto&) { ClickAndMoveAway(512, 547); },
        [&](game::PuzzleLogicalSequence& s) {
            seen.backAtTheTitle = TitleScreenShown(s);
            return seen.backAtTheTitle;
        });
}

} // namespace

// Two records are filled by the same two functions and held against the same numbers, so a state
// left over from the first play shows as a difference in the second. Both plays are queued before
// the run starts and go through one process, with no new start between them.
TEST_F(SampleContent, AFinishedStoryStartedAgainInTheSameRunPlaysBothVisitsAsTheFirstTime)
{
    constexpr int kFrames = 34000;
    RegisterRealHud();
    SetSetting("sample", "title");
    StoryPlay first, second;
    PlayThrough play;
    play.LimitEach(kRestartStepFrames);
    const std::string userData = UserData();
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    AddTheFirstVisit(play, first, "first play: ");
    AddTheSecondVisit(play, first, "first play: ", userData, 1);
    // This is the same point as the first Play, but with a finished story it brings the question
    // whether to start again, not the study.
    play.Add(
        "Play on the finished story", [](auto&) { ClickAndMoveAway(512, 268); }, ResetQuestionShown);
    // This flag and the two below start at the value their expectation rejects, so they pass only
    // if the step after Yes has run.
    bool extrasOpenAfterTheRestart = false;
    // The journal button after the restart: the plain closed book, the news
    // of the story before gone with it.
    bool newEntryAfterTheRestart = true, closedBookAfterTheRestart = false;
    play.Add(
        "Yes, start again", [](auto&) { ClickAndMoveAway(432, 429); },
        [&](game::PuzzleLogicalSequence& s) {
            if (!StudyShownWithTheRealHud(s))
                return false;
            // The extras are read from the preferences store, not from the game state that the
            // restart clears, so they are expected to survive it.
            extrasOpenAfterTheRestart = game::GetGamePreferencesStore()->PremiumMenuUnlocked().Peek();
            newEntryAfterTheRestart = HudButtonShown("journal_opened");
            closedBookAfterTheRestart = HudButtonShown("journal_closed");
            return true;
        });
    AddTheFirstVisit(play, second, "second play: ");
    AddTheSecondVisit(play, second, "second play: ", userData, 2);
    // An assertion, because after a play that stopped halfway the records still hold starting
    // values and the lines below would say nothing more.
    ASSERT_TRUE(PlayedToTheEnd(play, kFrames));
    EXPECT_TRUE(extrasOpenAfterTheRestart) << "a story started again keeps the extras its end opened";
    EXPECT_TRUE(first.newEntryAtTheEnd) << "the cubes' lines are news as the story ends";
    EXPECT_FALSE(newEntryAfterTheRestart) << "the new story's journal has no news of the old one";
    EXPECT_TRUE(closedBookAfterTheRestart);

    for (const StoryPlay* seen : {&first, &second}) {
        SCOPED_TRACE(seen == &first ? "the first play" : "the second play");
        EXPECT_EQ(seen->jigsawPointer, "zoomin") << "the jigsaw's picture takes the pointer";
        EXPECT_TRUE(seen->jigsawShown);
        EXPECT_TRUE(seen->jigsawSolvedByHand);
        // The finished picture hangs on the wall at once, not an empty hanger.
        EXPECT_TRUE(seen->jigsawPictureBack.b > 150 &&
                    seen->jigsawPictureBack.b > seen->jigsawPictureBack.g + 15)
            << seen->jigsawPictureBack.r << "," << seen->jigsawPictureBack.g << ","
            << seen->jigsawPictureBack.b;
        for (const std::string* status : {&seen->statusWhilePlaying, &seen->statusAtTheEnd})
            EXPECT_EQ(status->find("Drag the piece"), std::string::npos) << *status;
        for (int puzzle = 0; puzzle < 4; ++puzzle) {
            EXPECT_EQ(seen->pointerAtTheEnd[puzzle], "")
                << "a mark on the pointer as puzzle " << puzzle << " ends";
            EXPECT_EQ(seen->pointerBack[puzzle], "") << "a mark on the pointer after puzzle " << puzzle;
        }
        EXPECT_EQ(seen->jigsawGate, 3001u);
        EXPECT_EQ(seen->codelockPointer, "zoomin");
        EXPECT_TRUE(seen->codelockOpened);
        EXPECT_EQ(seen->codelockGate, 3001u);
        EXPECT_EQ(seen->spotdiffPointer, "zoomin");
        EXPECT_TRUE(seen->spotdiffDone);
        EXPECT_EQ(seen->spotdiffGate, 3001u);
        EXPECT_EQ(seen->boardPointer, "board");
        // The second play has to reach exactly 125 as well: jewels kept from the first would push
        // it higher.
        EXPECT_EQ(seen->jewelsInShop, 125u) << "the gem's 100 and the differences' 25";
        EXPECT_TRUE(seen->boardWon);
        EXPECT_EQ(seen->boardGate, 3001u);
        EXPECT_TRUE(seen->atticReached);
        EXPECT_TRUE(seen->completed);
        EXPECT_TRUE(seen->backAtTheTitle);
    }
    const std::string log = Log();
    // One click in each play. The line's end is part of the text, so a set whose name merely
    // begins like this one is not counted.
    EXPECT_EQ(CountOf(log, "Clicked on ho_study_pr_jigsaw\n"), 2u) << log;
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>()) << log;
    for (const char* text : {"Lua error", "#####", "FATAL"})
        EXPECT_EQ(CountOf(log, text), 0u) << text;
}

// The study left for the title screen and entered again is built anew: its
// jigsaw picture takes the pointer and opens the jigsaw at once, before the
// box is opened, as on the first entry.
TEST_F(SampleContent, TheStudyEnteredAgainFromTheTitleScreenOpensItsJigsawBeforeTheBox)
{
    RegisterRealHud();
    SetSetting("sample", "title");
    // Two strings, so that the mark of the first entry cannot stand in for one missing after the
    // second.
    std::string first, again;
    PlayThrough play;
    play.LimitEach(kRestartStepFrames);
    play.Add("the title screen", nullptr, TitleScreenShown);
    play.Add(
        "Play", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    AddHover(play, "the jigsaw's picture under the pointer", 120, 165, first);
    AddMainMenuThroughPause(play, "the main menu");
    play.Add(
        "Yes", [](auto&) { ClickAndMoveAway(432, 429); }, TitleScreenShown);
    // The story was left unfinished, so Play leads straight to the study, without the question the
    // test above has to answer.
    play.Add(
        "Play again", [](auto&) { ClickAndMoveAway(512, 268); }, StudyShownWithTheRealHud);
    AddHover(play, "the jigsaw's picture under the pointer again", 120, 165, again);
    play.Add(
        "the jigsaw's picture", [](auto&) { ClickAndMoveAway(120, 165); },
        [](game::PuzzleLogicalSequence& s) { return ShownJigsaw(s) != nullptr; });
    ASSERT_TRUE(PlayedToTheEnd(play, 3000));
    EXPECT_EQ(first, "zoomin");
    EXPECT_EQ(again, "zoomin");
    EXPECT_EQ(ErrorLines(Log()), std::vector<std::string>()) << Log();
}
