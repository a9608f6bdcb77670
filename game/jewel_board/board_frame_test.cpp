// The jewel board from frame to frame: its start, pause, timers, highlights,
// previews, drags and score pop-ups.
#include "game/jewel_board/jb_surface_test_boards.h"

namespace zandor_interactive {
namespace board_test {

// The queue list is compared in order and in full, so moving a call or changing a delay fails this
// test. StartPlayerInput has to share the 5000 delay of the go message, two thousand after the
// ready message appears.
TEST_F(JBFrameTest, TheFirstUpdateOpensTheUpgradesAndQueuesReadyGoAndThePlayersTurn)
{
    LatchHud& hud = UseLatchHud();
    auto board = Board();
    // Whatever building the board queued is dropped, so that the comparison sees OnStart's calls
    // alone.
    m_recording->queued.clear();
    Take();
    board->OnStart();
    EXPECT_EQ(
        m_recording->queued,
        (Strings{
            "StartJewelBoard(); @2000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_ready.lua',2200,2200) @3000 on  4",
            "PlayActionSound('ready',1); @3000 on  4",
            "SpawnParticles(512.000000,307.000000,1,'particles/message_go.lua',1000,1000) @5000 on  4",
            "PlayActionSound('go',1); @5000 on  4", "StartPlayerInput(); @5000 on  4"}));
    EXPECT_EQ(board->GetBoardState(), BoardState::kUpgrades);
    EXPECT_EQ(Store().TimerMode->Get(), kTimerJewelBoard);
    EXPECT_TRUE(hud.latched) << "the countdown waits for the player's turn";

    // The board is in kUpgrades by now, no longer idle, so a second OnStart must leave the queue
    // empty.
    m_recording->queued.clear();
    board->OnStart();
    EXPECT_TRUE(m_recording->queued.empty()) << "only an idle board starts";

    // The player's turn counts the time from now on.
    Take();
    // The queued strings are only recorded, so the player's turn is begun by a direct call. It
    // must both release the latch and restart the count, or the time spent in the upgrades would
    // be charged to the player.
    board->Course().StartPlayerInput();
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput);
    EXPECT_FALSE(hud.latched);
    EXPECT_EQ(Matching(Take(), "count from now"), Strings{"hud count from now"});
}

// Each state gets a fresh board and the same four checks. Where no game is on, the session's pause
// must change nothing: the jewels stay enabled, the HUD stays unlatched and the hint timer runs.
TEST_F(JBFrameTest, APauseHidesTheJewelsAndHoldsTheTimeOnlyWhileAGameIsOn)
{
    LatchHud& hud = UseLatchHud();
    struct Case
    {
        int state;
        bool pauses;
    } const cases[] = {{BoardState::kAwaitingInput, true},
                       {BoardState::kBusy, true},
                       {BoardState::kSolved, false},
                       {BoardState::kFailed, false},
                       {BoardState::kUpgrades, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto board = PlayBoard("rgb/gbr/brg");
        board->SetBoardState(c.state);
        board->Tips().StartHintTimer(false);
        // The HUD is shared by the boards of all the cases, so the latch is reset by hand;
        // otherwise a value left from the setup or an earlier case could pass for the pause's own.
        hud.latched = false;
        // The session's pause reaches the board.
        FireSimple(GetSession()->PauseEvent);
        EXPECT_EQ(board->Frame().IsPaused(), c.pauses);
        EXPECT_EQ(board->GetModel().GetJewelAt(0, 0)->set->IsEnabled(), !c.pauses);
        EXPECT_EQ(hud.latched, c.pauses);
        EXPECT_EQ(board->Tips().GetHintTimer()->IsPaused(), c.pauses);
        if (!c.pauses)
            continue;
        // Moves are not heard while paused.
        SelectBonus(7);
        // With bonus 7 held, hovering a jewel normally sets the hovered set, as the highlight test
        // below shows. A null here therefore means the pointer was ignored, not that there was
        // nothing to light.
        HoverCell(*board, 0, 0);
        EXPECT_EQ(board->Frame().GetHoveredSet(), nullptr);
        SelectBonus(0);

        Take();
        FireSimple(GetSession()->ResumeEvent);
        EXPECT_FALSE(board->Frame().IsPaused());
        EXPECT_FALSE(hud.latched);
        EXPECT_EQ(Matching(Take(), "count from now"), Strings{"hud count from now"})
            << "the time paused is not counted";
        EXPECT_FALSE(board->Tips().GetHintTimer()->IsPaused());
        VisualItemSet& jewel = *board->GetModel().GetJewelAt(0, 0)->set;
        EXPECT_TRUE(jewel.IsEnabled());
        // The resume itself takes the first of ten steps.
        for (int step = 2; step <= 10; ++step) {
            // The check comes before the update. The resume makes step one and the nine updates
            // for steps 2 to 10 make the rest, so the fade is over right after the loop and no
            // sooner.
            EXPECT_TRUE(jewel.IsFading()) << "step " << step;
            board->GetItemManager()->Update();
        }
        EXPECT_FALSE(jewel.IsFading()) << "in ten steps";
    }
    // A resume without a pause changes nothing.
    auto board = PlayBoard("rgb/gbr/brg");
    Take();
    // The board was never paused, so this call must not touch the HUD's latch at all, not even to
    // set it to the value it has.
    board->StartAfterUpgrades();
    EXPECT_TRUE(Matching(Take(), "hud latch").empty());
}

// The clock moves on by 500 in both halves; only the visibility differs. The second half shows
// that the timer stood because the board was hidden, and not because it never ran.
TEST_F(JBFrameTest, TheBoardsTimersStandWhileItIsHidden)
{
    auto board = PlayBoard("rgb/gbr/brg");
    board->Tips().StartHintTimer(false);
    const uint32_t start = board->Tips().GetHintTimer()->GetCurrentTime();
    board->SetVisibleStatus(ElementVisibility::kHidden);
    Advance(500);
    board->Update();
    EXPECT_EQ(board->Tips().GetHintTimer()->GetCurrentTime(), start);
    board->SetVisibleStatus(ElementVisibility::kShown);
    Advance(500);
    board->Update();
    EXPECT_GT(board->Tips().GetHintTimer()->GetCurrentTime(), start);
}

// In the cell coordinates x is the row from the top and y the column, so cell (2, 0) is the first
// letter of the third row. The tile text has the same layout: '#' is a lit tile, '.' a hidden one
// and 'o' one shown as usual. Hovering the red at (0, 0) lights the reds at (0, 0), (0, 2) and (1,
// 1).
TEST_F(JBFrameTest, TheColourAndRowBonusesLightTheTilesTheyWouldTake)
{
    auto board = PlayBoard("rgr/grb/bgb");
    // Only the ice cover hides the jewel under it from the colour.
    board->GetModel().GetCell(2, 2)->iced = true;
    SelectBonus(7);
    HoverCell(*board, 0, 0);
    EXPECT_EQ(board->Frame().GetHoveredSet(), board->GetModel().GetJewelAt(0, 0)->set);
    EXPECT_TRUE(board->Frame().IsHighlightShown());
    EXPECT_EQ(Tiles(*board), "#.#/.#./...");

    // Within the same jewel nothing is done again.
    board->GetModel().GetCell(1, 1)->tileSet->SetEnabled(false);
    // The tile switched off by hand is a marker: a highlight computed again would light it. The
    // pointer moves 10 pixels each way from the cell's centre, which stays within the 26 of half a
    // cell.
    Hover(*board, 460 + 10, 278 + 10);
    EXPECT_EQ(Tiles(*board), "#.#/.../...");

    HoverCell(*board, 2, 0);
    EXPECT_EQ(Tiles(*board), ".../..#/#..") << "the iced blue stays out";

    // Off the board, or over no jewel, the tiles show as before.
    Hover(*board, 100, 100);
    EXPECT_EQ(board->Frame().GetHoveredSet(), nullptr);
    EXPECT_FALSE(board->Frame().IsHighlightShown());
    EXPECT_EQ(Tiles(*board), "ooo/ooo/ooo");

    // Bonus 5 takes a whole row, so hovering (1, 2) lights all of row 1 whatever its colours.
    SelectBonus(5);
    HoverCell(*board, 1, 2);
    EXPECT_EQ(Tiles(*board), "ooo/###/ooo");
    board->GetModel().GetCell(1, 0)->jewel.reset();
    HoverCell(*board, 1, 0);
    EXPECT_EQ(board->Frame().GetHoveredSet(), nullptr);
    EXPECT_EQ(Tiles(*board), "ooo/ooo/ooo");
}

// The text has one digit for each preview set, so "010" means that the second is shown and the
// other two are hidden. The shape is set before each hover because the pointer's move is what
// brings the preview up to date.
TEST_F(JBFrameTest, TheShapeBonusPreviewFollowsTheMouseWithItsShape)
{
    auto board = PlayBoard("rgr/grb/bgb");
    SelectBonus(2);
    const auto shown = [&] {
        std::string text;
        for (const char* name : {"jb_ef_bonus1", "jb_ef_bonus2", "jb_ef_bonus3"})
            text += board->GetItemManager()->GetSet(name, false)->IsEnabled() ? '1' : '0';
        return text;
    };
    board->GetModel().SetBonusShape(2);
    Hover(*board, 100, 100);
    EXPECT_EQ(shown(), "010") << "outside the board too";
    // Neighbouring cells are 52 pixels apart, so this item of the shape lies one cell to the left
    // of the pointer.
    EXPECT_EQ(board->GetItemManager()->GetSet("jb_ef_bonus2", false)->GetItem(0)->GetOffset(),
              QL50::TVec2(-52.0f, 0.0f));
    board->GetModel().SetBonusShape(1);
    HoverCell(*board, 1, 1);
    EXPECT_EQ(shown(), "100");
    board->GetModel().SetBonusShape(3);
    HoverCell(*board, 1, 1);
    EXPECT_EQ(shown(), "001");
}

// Cells are 52 pixels apart, so half a cell is 26: a drag of 25 keeps the selection and one of 26
// acts. A selection of (-1, -1) means that none is left. The diagonal drag ends at (542, 360),
// inside cell (2, 2), which is no direct neighbour and so becomes the new selection.
TEST_F(JBFrameTest, DraggingASelectedJewelHalfACellSwapsItWithThatNeighbour)
{
    struct Case
    {
        int dx, dy;
        CellPos selectedAfter;
        const char* label;
    } const cases[] = {
        {25, 0, {1, 1}, "not yet half a cell"},
        {26, 0, {-1, -1}, "the right neighbour: swapped or bumped"},
        {0, -26, {-1, -1}, "the neighbour above"},
        {30, 30, {2, 2}, "diagonally: selected instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A swap changes the board, so no case may start from the board of another.
        auto board = PlayBoard("rgr/grb/bgb");
        bool handled = false;
        board->OnMouseDown(QL50::TPoint{512, 330}, handled);
        ASSERT_TRUE(board->Swaps().IsMouseHeld());
        ASSERT_TRUE(IsSameCell(board->Swaps().GetSelectedCell(), CellPos{1, 1}));
        Hover(*board, 512 + c.dx, 330 + c.dy);
        EXPECT_TRUE(IsSameCell(board->Swaps().GetSelectedCell(), c.selectedAfter))
            << board->Swaps().GetSelectedCell().x << "," << board->Swaps().GetSelectedCell().y;
    }
    // Towards an iced neighbour or off the board: nothing.
    auto board = PlayBoard("rgr/grb/bgb");
    board->GetModel().GetCell(1, 2)->iced = true;
    bool handled = false;
    board->OnMouseDown(QL50::TPoint{512, 330}, handled);
    // The pointer is 48 pixels right of the centre, far enough for a drag, so only the ice on (1,
    // 2) can refuse it. An x of -1 means no target.
    EXPECT_EQ(
        board->Swaps().DragTarget(board->Cells().GetCellSet(1, 1), QL50::TPoint{560, 330}, CellPos{1, 1}).x,
        -1);
    EXPECT_EQ(
        board->Swaps().DragTarget(board->Cells().GetCellSet(0, 0), QL50::TPoint{400, 278}, CellPos{0, 0}).x,
        -1);
}

TEST_F(JBFrameTest, OnlyFinishedScorePopupsAreCleared)
{
    auto board = PlayBoard("rgr/grb/bgb");
    VisualItemSet* done = board->Cells().ShowScorePopup(51, *board->GetModel().GetCell(0, 0), 10);
    VisualItemSet* running = board->Cells().ShowScorePopup(52, *board->GetModel().GetCell(0, 1), 10);
    ASSERT_EQ(board->Cells().GetScorePopups().size(), 2u);
    // Ending the sequencer of its animation is what marks the first pop-up as finished; the second
    // is left in the middle of its own.
    done->GetAnimations(5).front()->GetSequencer()->SkipToEnd();
    board->Cells().ClearScorePopups();
    EXPECT_EQ(board->Cells().GetScorePopups(), (std::list<VisualItemSet*>{running}));
}

TEST_F(JBFrameTest, TheNextGameAfterAnAbandonGivesEveryCellItsLevelKindBack)
{
    auto board = PlayBoard("rgb/gbr/brg");
    // A gap the game opened, and a level gap a pearl closed.
    board->Cells().RemoveGoldenTile(2, 0);
    // Only the initial kind is changed here, so the check of the kind below passes only if the new
    // game copies it from there.
    board->GetModel().GetCell(0, 2)->initialKind = CellKind::kExit;
    board->GetModel().GetCell(1, 1)->goldTile = true;
    board->AbandonGame();
    board->Course().ClearJewels();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(board->GetModel().GetCell(2, 0)->kind, CellKind::kBlocked)
        << "playable again, awaiting its jewel";
    EXPECT_EQ(board->GetModel().GetCell(0, 2)->kind, CellKind::kExit);
    EXPECT_FALSE(board->GetModel().GetCell(1, 1)->goldTile);
    // Nine cells less the one exit; the reopened gap at (2, 0) counts again.
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 8u);
}

TEST_F(JBFrameTest, AJewelWhoseFallEndedSinceTheLastUpdateRestsAtItsCell)
{
    auto board = PlayBoard("rgb/.br/gbr");
    board->SetBoardState(BoardState::kBusy);
    board->Cascade().FallJewel(true, CellPos{0, 0}, CellPos{1, 0});
    GameSet& jewel = *board->GetModel().GetJewelAt(1, 0);
    // Some ordinary updates first bring the jewel part of the way down, so that a wrong stop would
    // leave it visibly off its cell.
    Pass(*board, 100);
    // The move's time runs out while its value still shows an earlier frame.
    Sequencer& move = *jewel.set->GetAnimations(3).front()->GetSequencer();
    // Only the sequencer is updated, not the board, so the move ends without the jewel being
    // placed. The limit of 1000 keeps a move that never ends from hanging the test; the assertion
    // after the loop reports it.
    for (int t = 0; t < 1000 && !move.IsAtEnd(); t += 10) {
        Advance(10);
        move.Update();
    }
    ASSERT_TRUE(move.IsAtEnd());
    board->Cells().StopJewelMotion(*board->GetModel().GetCell(1, 0), false);
    const QL50::TVec2 home = board->Cells().GetCellSet(1, 0)->GetCenter();
    EXPECT_NEAR(jewel.set->GetCenter().x, home.x, 0.01f);
    EXPECT_NEAR(jewel.set->GetCenter().y, home.y, 0.01f);
}

TEST_F(JBFrameTest, TheLevelsHolesStayHolesWhenTheNextGameStarts)
{
    auto board = Board();
    EXPECT_EQ(board->GetModel().GetCell(0, 0)->initialKind, CellKind::kNone);
    board->SetBoardState(BoardState::kAwaitingInput);
    board->AbandonGame();
    board->Course().ClearJewels();
    board->SetBoardState(BoardState::kUpgrades);
    board->Course().StartJewelBoard();
    EXPECT_EQ(board->GetModel().GetCell(0, 0)->kind, CellKind::kNone);
    EXPECT_EQ(board->GetModel().GetCell(2, 2)->kind, CellKind::kNone);
    // A hole must also keep its tile hidden, since restoring the kind alone could still draw a
    // tile there.
    EXPECT_FALSE(board->GetModel().GetCell(0, 0)->tileSet->IsEnabled());
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 5u);
}

} // namespace board_test
} // namespace zandor_interactive
