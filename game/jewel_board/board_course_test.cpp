// The course of a game on the jewel board: refills, the cascade, falls, its
// ends, and a seeded player over every kind of board.
#include "game/jewel_board/jb_surface_test_boards.h"

namespace zandor_interactive {
namespace board_test {

// In these grids the slashes part the rows from the top down, and a cell is addressed as row, then
// column. This board has three gaps: two in column 1 and one in column 2.
TEST_F(JBCourseTest, TheRefillQueuesAJewelForEveryEmptyCellFromTheTopAndTheCellsWait)
{
    auto board = PlayBoard("r../g.b/brg");
    m_recording->queued.clear();
    board->SetBoardState(BoardState::kBusy);
    board->Course().AddNewJewels(false);
    // In column 1 the lower gap is served first, at 60 ms, and the one above it 40 ms later; true
    // goes with the lowest new jewel of a column. The last delay, 100, sets the rest: the sound
    // follows 600 ms after it at 700, and the check 100 ms after that at 800.
    EXPECT_EQ(m_recording->queued,
              (Strings{"AddSingleJewel(0,2,true) @60 on jb 4", "AddSingleJewel(1,1,true) @60 on jb 4",
                       "AddSingleJewel(0,1,false) @100 on jb 4", "CheckForResults() @800 on jb 4",
                       "JewelsFallenSound(false) @700 on jb 4"}));
    for (const CellPos& at : {CellPos{0, 1}, CellPos{1, 1}, CellPos{0, 2}}) {
        // A waiting cell reads kBlocked, and a falling jewel passes such a cell instead of
        // stopping in it, as the fall cases below show.
        EXPECT_EQ(board->GetModel().GetCell(at.x, at.y)->kind, CellKind::kBlocked);
        EXPECT_EQ(board->GetModel().GetCell(at.x, at.y)->initialKind, CellKind::kPlayable)
            << "the level kind stays";
    }
    // Runs by hand the call queued for row 1, column 1, with its own arguments. The cell leaves
    // the awaited list, so two of the three remain.
    board->Cells().AddSingleJewel(1, 1, true);
    EXPECT_EQ(board->GetModel().GetCell(1, 1)->kind, CellKind::kPlayable) << "the jewel came";
    EXPECT_EQ(board->GetModel().GetAwaitedCells().size(), 2u);
}

// A queued arrival can come due after the board has begun to end. It is refused then, so OnTimeUp
// has to release the waiting cells, or they would still be blocked when the next game fills the
// board.
TEST_F(JBCourseTest, AJewelThatArrivesDuringADeferredTimeUpLeavesNoCellBlockedForGood)
{
    auto board = PlayBoard("r../g.b/brg");
    board->SetBoardState(BoardState::kBusy);
    board->Course().AddNewJewels(false);
    // The time ran out during the turn and the skip question waits.
    board->SetBoardState(BoardState::kEnding);
    board->Cells().AddSingleJewel(1, 1, true);
    EXPECT_EQ(board->GetModel().GetCell(1, 1)->kind, CellKind::kBlocked)
        << "no jewel falls while the board ends";
    m_recording->queued.clear();
    // The question's No.
    board->SetTimeUpCount(1);
    // With a count of 1 the time-up releases all three cells, also the two whose arrivals were not
    // run, and leaves the board in kIdle.
    board->OnTimeUp();
    for (const CellPos& at : {CellPos{0, 1}, CellPos{1, 1}, CellPos{0, 2}})
        EXPECT_EQ(board->GetModel().GetCell(at.x, at.y)->kind, CellKind::kPlayable);
    EXPECT_TRUE(board->GetModel().GetAwaitedCells().empty());
    EXPECT_EQ(board->GetBoardState(), BoardState::kIdle);
    EXPECT_EQ(Store().JbTimerValue->Get(), 180000u + 120000u) << "two extra minutes";
    // The old game is cleared at 200 and 2200 before the upgrades window comes at 3100, the new
    // start at 4000 and the player's turn at 6000. The entries from the window on name no surface,
    // hence the gap before the 4.
    EXPECT_EQ(
        m_recording->queued,
        (Strings{
            "ClearBoard(); @200 on jb 4", "ClearJewels(); @2200 on jb 4", "ShowUpgradesWindow(); @3100 on  4",
            "StartJewelBoard(); @4000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_ready.lua',1000,1000) @4000 on  4",
            "PlayActionSound('ready',1); @4000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_go.lua',1000,1000) @6000 on  4",
            "PlayActionSound('go',1); @6000 on  4", "StartPlayerInput(); @6000 on  4"}));
    EXPECT_EQ(Particles(), Strings{"512,307 particles/message_time.lua"});

    // The next game fills the released cells again.
    board->Course().ClearJewels();
    m_recording->queued.clear();
    // The queued window call has not run here, so the test sets the state that ShowUpgradesWindow
    // would have left.
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    // Nine jewels for three rows of three: the refused arrival cost no cell its jewel.
    EXPECT_EQ(Matching(m_recording->queued, "AddSingleJewel").size(), 9u);
    EXPECT_EQ(board->GetBoardState(), BoardState::kStarting);
}

// The lowest row comes first at 40 ms and the top row at 120, so a column fills from the bottom.
// Three rows give three fall sounds: one at once, the others queued at 40 and 80.
TEST_F(JBCourseTest, TheFirstFillFallsInFortyMillisecondsApartWithItsSoundSpreadOverTheRows)
{
    auto board = PlayBoard("");
    m_recording->queued.clear();
    // Drops the sounds made while the board was set up, so the check below sees those of the start
    // alone.
    TakeSounds();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(Matching(m_recording->queued, "(2,0,"), (Strings{"AddSingleJewel(2,0,true) @40 on jb 4"}));
    EXPECT_EQ(Matching(m_recording->queued, "(0,0,"), (Strings{"AddSingleJewel(0,0,false) @120 on jb 4"}));
    EXPECT_EQ(Matching(m_recording->queued, "startfall"),
              (Strings{"PlayActionSound('jb_startfall',1) @40 on hud 4",
                       "PlayActionSound('jb_startfall',1) @80 on hud 4"}));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/startfall.ogg"}) << "the first at once";
    // This is the last jewel's delay of 120 plus 600 ms, the same wait that parts the last jewel
    // from its sound in the refill test.
    EXPECT_EQ(Matching(m_recording->queued, "Gameplay"), Strings{"JewelStartGameplay() @720 on jb 4"});
}

// The three matched cells turn gold and pay 50 + 1 each, 153 in all. The top row is empty
// afterwards because falling is a queued step of its own, not part of the check.
TEST_F(JBCourseTest, ALineOfThreeScoresGoldsAndQueuesItsSteps)
{
    auto board = PlayBoard("rrr/gbg/bgb");
    CheckTopRowAfterASwap(*board);
    EXPECT_EQ(Grid(*board), ".../gbg/bgb");
    EXPECT_EQ(board->GetModel().GetBoardScore(), 3 * (50 + 1));
    // The level is already raised for the next step, where each jewel's share is 2 instead of 1.
    EXPECT_EQ(board->GetModel().GetChainLevel(), 2);
    EXPECT_EQ(board->GetModel().GetGoldTilesMade(), 3u);
    EXPECT_TRUE(board->GetModel().GetCell(0, 1)->goldTile);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"}));
    // The list is in the order of queuing, not of time: the fall at 172 runs 100 ms before the
    // explosions are cleared at 272.
    EXPECT_EQ(m_recording->queued,
              (Strings{"ClearExplosions(); @272 on jb 4", "DoFall(); @172 on jb 4",
                       "ClearScorePopups(); @600 on  4", "ClearScorePopups(); @800 on  4"}))
        << "the jewels above fall a little before the longest explosion ends";
    EXPECT_TRUE(board->GetModel().GetJewelManager().GetMovedJewels().empty());

    // The next step of the cascade on cells that are gold already.
    PlaceRow(*board, 0, "ggg");
    // One queued cell is enough, as the check finds the whole line from it. As the second step of
    // the chain it plays matchmore in place of match.
    Queue(*board, {{0, 0}});
    board->Cascade().CheckForResults();
    // The 50 is paid when a tile turns gold, and these had turned already, so 153 grows by 6 to
    // 159.
    EXPECT_EQ(board->GetModel().GetBoardScore(), 153 + 3 * 2) << "gold cells score only their share";
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/matchmore.ogg", "sounds/jwin.ogg"}));
}

// A delay of 0 is raised to 1, while a longer one such as 70 is kept as given.
TEST_F(JBCourseTest, ABoardStepDueAtOnceWaitsOneMillisecond)
{
    auto board = Board();
    board->QueueBoardCall("ClearExplosions();", 0);
    board->QueueBoardCall("DoFall();", 70);
    EXPECT_EQ(m_recording->queued, (Strings{"ClearExplosions(); @1 on jb 4", "DoFall(); @70 on jb 4"}));
}

// Ice keeps a matched jewel in place. With three iced cells the match changes nothing, so there
// must be no points, sound or fall; with one iced cell the other two jewels go and pay 51 each,
// 102 in all.
TEST_F(JBCourseTest, AMarkingThatCannotChangeTheBoardEndsTheSearchWithoutScoring)
{
    struct Case
    {
        const char* label;
        const char* ice;
        const char* grid;
        uint32_t iceAfter;
        int32_t score;
    } const cases[] = {
        {"a line all under ice", "iii", "rrr/gbg/bgb", 3, 0},
        {"ice under the first cell only", "i..", "r../gbg/bgb", 1, 2 * 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rrr/gbg/bgb");
        board->GetModel().GetRules().coversPresent = true;
        for (int y = 0; y < 3; ++y)
            board->GetModel().GetCell(0, y)->iced = c.ice[y] == 'i';
        // No count of this board can give 7, as at most three cells are iced. Finding 7 afterwards
        // shows that no recount ran, and finding 1 shows that it did.
        board->GetModel().GetRules().iceRemaining = 7;
        CheckTopRowAfterASwap(*board);
        EXPECT_EQ(Grid(*board), c.grid);
        EXPECT_EQ(board->GetModel().GetBoardScore(), c.score);
        if (c.score == 0) {
            EXPECT_TRUE(TakeSounds().empty()) << "no match sound";
            EXPECT_TRUE(Matching(m_recording->queued, "DoFall").empty());
            EXPECT_EQ(board->GetModel().GetIceRemaining(), 7u) << "nothing resolved, nothing counted";
        } else {
            EXPECT_EQ(board->GetModel().GetIceRemaining(), c.iceAfter) << "counted from the board";
        }
    }
}

// Column 0 starts as r and g over a gap, and the cases after the first alter its middle cell. The
// grid is what one step must leave: unaltered, both jewels go down a row together.
TEST_F(JBCourseTest, EveryJewelFallsAsFarAsItCanInOneStep)
{
    struct Case
    {
        const char* label;
        void (*change)(JBSurface&);
        const char* grid;
    } const cases[] = {
        {"two jewels over an empty cell", [](JBSurface&) {}, ".gb/rgb/gbr"},
        {"a buried jewel holds those above", [](JBSurface& b) { b.GetModel().GetCell(1, 0)->buried = true; },
         "rgb/ggb/.br"},
        {"a jewel at rest waits for the next check",
         [](JBSurface& b) { b.GetModel().GetJewelAt(1, 0)->motion = GameSet::kSettled; }, "rgb/ggb/.br"},
        {"a blocked cell is passed",
         [](JBSurface& b) {
             // With its jewel gone and the cell blocked, the r above has a blocked cell and a gap
             // below it. It goes through the first and lands in row 2.
             b.GetModel().GetCell(1, 0)->jewel.reset();
             b.GetModel().GetCell(1, 0)->kind = CellKind::kBlocked;
         },
         ".gb/.gb/rbr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rgb/ggb/.br");
        c.change(*board);
        board->SetBoardState(BoardState::kBusy);
        // Taken after the change, since the blocked case removes a jewel itself and the step must
        // be compared with the board it starts from.
        const std::string before = Grid(*board);
        // With true the step reports whether something would move and leaves the grid alone. The
        // two cases held in place expect false, as their grid equals the one before.
        EXPECT_EQ(board->Cascade().FallStep(true), c.grid != before);
        EXPECT_EQ(Grid(*board), before) << "the test moves nothing";
        m_recording->queued.clear();
        board->Cascade().DoFall();
        EXPECT_EQ(Grid(*board), c.grid);
    }
}

TEST_F(JBCourseTest, AJewelFallingTwoCellsRaisesDustWhereItLands)
{
    auto board = PlayBoard("rgb/.gb/.br");
    board->SetBoardState(BoardState::kBusy);
    m_recording->queued.clear();
    board->Cascade().DoFall();
    EXPECT_EQ(Grid(*board), ".gb/.gb/rbr");
    const Strings dust = Matching(m_recording->queued, "jewel_dust");
    // Ends the test here if no dust was queued, because front() on an empty list is undefined.
    ASSERT_FALSE(dust.empty());
    EXPECT_EQ(dust.front(),
              "SpawnParticles( 460.000000, 382.000000,1, 'particles/jewel_dust.lua', 500, 500) @342 on jb 4")
        << "330 ms and 6 more for each of the two cells";
}

// With three rows of three, valid indices run from 0 to 2. The first two calls miss by their row,
// -1 and 3, and the third by its column, 7; each gives one warning.
TEST_F(JBCourseTest, RemoveGoldenTileOffTheBoardOrWithoutATileOnlyWarns)
{
    auto board = PlayBoard("rgb/ggb/gbr");
    board->Cells().RemoveGoldenTile(-1, 0);
    board->Cells().RemoveGoldenTile(3, 0);
    board->Cells().RemoveGoldenTile(0, 7);
    EXPECT_EQ(LogCount("RemoveGoldenTile("), 3);
    // A position on the board is acted on, and the cell's kind becomes kExit. The warnings were
    // counted before this call, so it has no part in the three.
    board->Cells().RemoveGoldenTile(0, 0);
    EXPECT_EQ(board->GetModel().GetCell(0, 0)->kind, CellKind::kExit);
}

// Resuming lifts a pause only while the board awaits input or is busy. Abandoning and starting a
// game leave the board in other states, so both must drop the pause themselves or the next game
// would come up paused.
TEST_F(JBCourseTest, APauseEndsWithTheGameThatHadIt)
{
    auto board = PlayBoard("rgb/gbr/brg");
    JBSurfaceTestPeer::Pause(*board);
    board->AbandonGame();
    EXPECT_FALSE(board->Frame().IsPaused());
    EXPECT_EQ(board->GetBoardState(), BoardState::kIdle);

    board->SetBoardState(BoardState::kUpgrades);
    JBSurfaceTestPeer::Pause(*board);
    board->Course().StartJewelBoard();
    EXPECT_FALSE(board->Frame().IsPaused());
}

// The kept score and gold tile show that no abandon took place, since that would have set the
// score back to 0. The callback has run by the time OnExitConfirmed returns, without waiting for
// jewels to be cleared.
TEST_F(JBCourseTest, OnASolvedBoardTheExitRunsAtOnceWithoutAnAbandon)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->SetBoardState(BoardState::kSolved);
    board->Course().AddBoardScore(300);
    board->GetModel().GetCell(0, 0)->goldTile = true;
    int confirmed = 0;
    board->Course().SetExitConfirmation([&] { ++confirmed; });
    board->Course().OnExitConfirmed();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(board->GetModel().GetBoardScore(), 300);
    EXPECT_TRUE(board->GetModel().GetCell(0, 0)->goldTile);
}

TEST_F(JBCourseTest, AnAbandonedGameTakesItsPointsBack)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->Course().AddBoardScore(240);
    board->AbandonGame();
    EXPECT_EQ(board->GetModel().GetBoardScore(), 0);
}

// A plain torch cell or hole does not hold the win back, but a plain blocked cell does. The refill
// marks cells waiting for a jewel as kBlocked, so a board is not won while such a cell is still
// plain.
TEST_F(JBCourseTest, TheBoardIsWonWhenEveryCellIsGold)
{
    struct Case
    {
        const char* label;
        void (*change)(JBSurface&);
        bool won;
    } const cases[] = {
        {"every cell gold", [](JBSurface&) {}, true},
        {"one playable cell plain", [](JBSurface& b) { b.GetModel().GetCell(1, 1)->goldTile = false; },
         false},
        {"a plain torch cell",
         [](JBSurface& b) {
             b.GetModel().GetCell(1, 1)->goldTile = false;
             b.GetModel().GetCell(1, 1)->torchNumber = 5;
         },
         true},
        {"a plain blocked cell",
         [](JBSurface& b) {
             b.GetModel().GetCell(1, 1)->goldTile = false;
             b.GetModel().GetCell(1, 1)->kind = CellKind::kBlocked;
         },
         false},
        {"a plain hole",
         [](JBSurface& b) {
             b.GetModel().GetCell(1, 1)->goldTile = false;
             b.GetModel().GetCell(1, 1)->kind = CellKind::kNone;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto board = PlayBoard("rgb/gbr/brg");
        // Starts from a won board, so that a case differs from it in one cell at most.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                board->GetModel().GetCell(x, y)->goldTile = true;
        c.change(*board);
        // 42500 ms left pay 42 points, one for each whole second with the half dropped, on top of
        // 1000 for the win.
        Store().JbTimerValue->Get() = 42500;
        m_recording->queued.clear();
        EXPECT_EQ(board->OnSolved(false), c.won);
        if (!c.won)
            continue;
        EXPECT_EQ(board->GetBoardState(), BoardState::kSolved);
        EXPECT_EQ(board->GetModel().GetBoardScore(), 1000 + 42);
        // The state of jb_minigame stands without a delay, while the way out waits until 5300,
        // after both clearing steps at 2200 and 4200.
        EXPECT_EQ(m_recording->queued,
                  (Strings{"ClearBoard(); @2200 on jb 4", "ClearJewels(); @4200 on jb 4",
                           "state jb_minigame 5000", "LeaveBackFrom('jb'); @5300 on hud 4"}));
        EXPECT_FALSE(board->OnSolved(true)) << "once only";
    }
}

TEST_F(JBSimulationTest, SeededSwapsPlayEveryKindOfBoardToTheEndWithTheBoardConsistentAfterEachTurn)
{
    const std::string plain = "{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}";
    // After the first fill a special comes once in about twenty jewels.
    const std::string weighted =
        "{jewel_name = 'red', jewel_weight = 6}, {jewel_name = 'gren', jewel_weight = 6}, "
        "{jewel_name = 'blue', jewel_weight = 6}";
    // The weights add up to 6 + 6 + 6 + 1 + 1 = 20, so each special has one chance in 20. An added
    // piece brings its own leading comma, as the lists are joined as plain text.
    const std::string specials = weighted +
                                 ", {jewel_name = 'whitepearl', special_power = 5, jewel_weight = 1}, "
                                 "{jewel_name = 'beetle', special_power = 6, jewel_weight = 1}";
    struct Case
    {
        const char* label;
        std::string rows;
        std::string kinds;
    } const cases[] = {
        {"plain", "{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2}", plain},
        {"holes and exit gaps", "{0,2,2,2,0},{2,2,2,2,2},{2,2,4,2,2},{2,2,2,2,2},{2,1,2,1,2}", plain},
        {"ice and rock", "{2,2,2,2,2},{2,12,2,22,2},{2,2,2,2,2},{22,2,12,2,2},{2,2,2,2,2}",
         weighted + ", {jewel_name = 'fire', special_power = 3, jewel_weight = 1}"},
        {"pearls and beetles over gaps", "{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,2,2,2,2},{2,1,2,2,1}",
         specials},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Play(c.rows, c.kinds);
        } catch (const test::FatalErrorRaised& fatal) {
            // A fatal error arrives here as an exception and becomes an ordinary failure that
            // carries the board's label from SCOPED_TRACE.
            ADD_FAILURE() << "fatal: " << fatal.message;
        }
        // A failed ASSERT inside a helper returns from that helper alone, so the loop has to look
        // for itself, and it stops at the first failing board.
        if (HasFailure())
            return;
    }
}

// Ctrl pauses in kAwaitingInput and kBusy, the two states in which PauseBoard acts, and leaves the
// key unhandled in every case. The 6 key is claimed exactly when cheat mode is on.
TEST_F(JBCourseTest, CtrlPausesAGameInPlayAndSixLetsASwapThroughOnlyInCheatMode)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->SetContainerType(ContainerSlot::kMain);
    m_window->container.AddSurface(board);
    // Both container lookups of the board's dialogs now give the test window's container, ahead of
    // any game window.
    SetBoardContainersForTests(&m_window->container, &m_window->container);
    struct Case
    {
        int state;
        bool paused;
    } const cases[] = {
        {BoardState::kUpgrades, false}, {BoardState::kStarting, false}, {BoardState::kAwaitingInput, true},
        {BoardState::kBusy, true},      {BoardState::kSolved, false},   {BoardState::kFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Lifts the pause of the case before, and has to come before the state changes: after
        // kBusy the board is paused, and once the state is kSolved the resume would be ignored and
        // the pause would carry over.
        board->StartAfterUpgrades();
        board->SetBoardState(c.state);
        bool handled = false;
        board->OnKeyDown(QL50::kKeyControl, 0, handled);
        EXPECT_EQ(board->Frame().IsPaused(), c.paused);
        EXPECT_FALSE(handled);
    }
    board->StartAfterUpgrades();
    for (bool cheat : {false, true}) {
        GetSession()->SetCheatMode(cheat);
        // Reset for each pass, so that a 1 afterwards comes from this key press.
        board->Swaps().SetFreeSwapPending(0);
        bool handled = false;
        board->OnKeyDown('6', 0, handled);
        EXPECT_EQ(handled, cheat);
        EXPECT_EQ(board->Swaps().GetFreeSwapPending(), cheat ? 1 : 0);
    }
    // The mode belongs to the session and not to this board, so it is put back by hand.
    GetSession()->SetCheatMode(false);
}

} // namespace board_test
} // namespace zandor_interactive
