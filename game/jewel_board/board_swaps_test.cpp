// The player's hand on the jewel board: presses, swaps, hints and the lost
// board.
#include "game/jewel_board/jb_surface_test_fixture.h"

namespace zandor_interactive {
namespace board_test {

// The first index of a cell is the row and the second the column. Exchanging (0, 1) with (1, 1)
// takes the g out of the top row and brings the r up from below, so rgr becomes rrr.
TEST_F(JBPlayTest, ASwapThatMakesALineExchangesTheJewelsIn220Ms)
{
    auto board = PlayBoard("rgr/grb/bgb");
    TakeSounds();
    Click(*board, 0, 1);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/gem.ogg"});
    EXPECT_TRUE(IsSameCell(board->Swaps().GetSelectedCell(), CellPos{0, 1}));
    Click(*board, 1, 1);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/gem.ogg"});
    EXPECT_EQ(Grid(*board), "rrr/ggb/bgb") << "exchanged at once in the grid";
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    EXPECT_EQ(board->GetModel().GetChainLevel(), 1);
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1);
    // Read after the exchange, so this is the jewel that came from (1, 1) and is still on its way
    // to (0, 1).
    GameSet* moved = board->GetModel().GetJewelAt(0, 1);
    // 210 ms is just short of the 220 ms move, and the 20 ms after it bring the total to 230, so
    // the two steps hold the duration between these bounds.
    Pass(*board, 210);
    EXPECT_EQ(moved->motion, GameSet::kMoving);
    Pass(*board, 20);
    EXPECT_EQ(moved->motion, GameSet::kSettled);
    EXPECT_EQ(board->GetModel().GetJewelAt(1, 1)->motion, GameSet::kSettled);
    EXPECT_EQ(Grid(*board), "rrr/ggb/bgb");
    EXPECT_TRUE(m_recording->queued.empty());
}

// Exchanging the first two jewels of the top row would give grr/grb/bgb, which has no three alike
// in a row or column, so the swap is refused.
TEST_F(JBPlayTest, ARefusedSwapBumpsBothJewelsAndLeavesTheGrid)
{
    auto board = PlayBoard("rgr/grb/bgb");
    TakeSounds();
    Click(*board, 0, 0);
    Click(*board, 0, 1);
    EXPECT_EQ(Grid(*board), "rgr/grb/bgb");
    GameSet* left = board->GetModel().GetJewelAt(0, 0);
    GameSet* right = board->GetModel().GetJewelAt(0, 1);
    EXPECT_EQ(left->motion, GameSet::kMoving);
    EXPECT_EQ(right->motion, GameSet::kMoving);
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1);
    // The sound is queued rather than played, with a delay equal to the way out, so that it falls
    // where the jewels reach each other's places.
    EXPECT_EQ(m_recording->queued, Strings{"PlayActionSoundFull('jb_mismatch',1,false,0,0) @220 on hud 4"});
    // The bump goes out and back: after 220 ms the left jewel is about at its neighbour's place,
    // and at 450 ms in all it must be home again at offset 0.
    Pass(*board, 220);
    EXPECT_NEAR(left->set->GetAnimatedOffset().x, 52.0f, 3.0f) << "at the other jewel halfway";
    Pass(*board, 230);
    EXPECT_EQ(left->motion, GameSet::kSettled);
    EXPECT_EQ(right->motion, GameSet::kSettled);
    EXPECT_NEAR(left->set->GetAnimatedOffset().x, 0.0f, 0.01f);
    EXPECT_EQ(Grid(*board), "rgr/grb/bgb");
}

TEST_F(JBPlayTest, PressesSelectWithoutMovingWhereNoSwapCanBe)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Click(*board, 0, 0);
    Click(*board, 2, 2);
    EXPECT_TRUE(IsSameCell(board->Swaps().GetSelectedCell(), CellPos{2, 2}))
        << "a far jewel is selected instead";
    // Idle, not moving: the far press must not even start a bump, as a refused swap of neighbours
    // does.
    EXPECT_EQ(board->GetModel().GetJewelAt(0, 0)->motion, GameSet::kIdle);
    Click(*board, 2, 2);
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1) << "the selected jewel again";

    Click(*board, 1, 1);
    ClickAt(*board, 300, 100);
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1) << "a press off the board";
}

TEST_F(JBPlayTest, CoveredCellsAnswerWithTheirSoundsOnly)
{
    auto board = PlayBoard("rgr/grb/bgb");
    board->GetModel().GetCell(1, 1)->iced = true;
    board->GetModel().GetCell(2, 1)->iced = true;
    board->GetModel().GetCell(2, 1)->buried = true;
    board->GetModel().GetCell(0, 1)->clouded = true;
    TakeSounds();
    struct Case
    {
        int x, y;
        Strings sounds;
    } const cases[] = {
        {1, 1, {"sounds/ice.ogg"}},
        {2, 1, {"sounds/ice.ogg", "sounds/rock.ogg"}},
        {0, 1, {"sounds/cloud.ogg"}},
    };
    // One board serves the three cases, since TakeSounds empties the list between presses. Cell
    // (2, 1) has two covers and answers with both sounds, ice before rock.
    for (const Case& c : cases) {
        Click(*board, c.x, c.y);
        EXPECT_EQ(TakeSounds(), c.sounds);
        EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1);
    }
}

TEST_F(JBPlayTest, AFallingJewelIgnoresPresses)
{
    auto board = PlayBoard("rgr/g.b/bgb");
    // The dot in the rows leaves (1, 1) empty; the jewel added there has had no time to land,
    // because no Pass comes before the press.
    board->Cells().AddSingleJewel(1, 1, false);
    TakeSounds();
    Click(*board, 1, 1);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1);
}

// The bonus exchanges the r at (0, 0) with the b at (2, 2). The result bgr/grb/bgr has no line of
// three, so neither the distance nor the missing match may stop or undo it.
TEST_F(JBPlayTest, TheFreeSwapBonusSwapsFarApartJewelsAndIsUsedUp)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Store().SelectedJbBonus->Get() = 3;
    Take();
    Click(*board, 0, 0);
    Click(*board, 2, 2);
    EXPECT_EQ(Grid(*board), "bgr/grb/bgr");
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    Pass(*board, 230);
    EXPECT_EQ(Grid(*board), "bgr/grb/bgr") << "the exchange stands without a line";
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(board->GetModel().GetJewelAt(0, 0)));
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(board->GetModel().GetJewelAt(2, 2)));
}

TEST_F(JBPlayTest, APressOffTheBoardReturnsTheSelectedBonus)
{
    auto board = PlayBoard("rgr/grb/bgb");
    Store().SelectedJbBonus->Get() = 2;
    Take();
    ClickAt(*board, 100, 700);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus refunded"});
    Click(*board, 1, 1);
    EXPECT_EQ(board->Swaps().GetSelectedCell().x, -1) << "a bonus press is the bonus's, not a selection";
}

// The tutorial hangs on the board's name, which the second argument gives. Its item jb_swap must
// reach 5000, because ShowGoldTip holds the gold balloon back until then.
TEST_F(JBPlayTest, TheFirstBoardsFirstSwapClosesTheSwapTutorial)
{
    auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
    Take();
    Click(*board, 0, 1);
    Click(*board, 1, 1);
    EXPECT_EQ(HudLines(Take()), Strings{"hud dot JbSwapClose at 0,0"});
    EXPECT_EQ(m_recording->states["jb_swap"], 5000);
}

TEST_F(JBPlayTest, TheHintShinesAPossibleMoveEverySevenSeconds)
{
    auto board = PlayBoard("rgr/grb/bgb");
    // The shine of the jewels' kind, as a level's animations give it.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            // Each jewel gets its own sequencer, so that running can be told apart for the two
            // ends of the hint. Kind 2 is the slot OnHintTimer looks in; a jewel without it would
            // not shine.
            auto sequencer = CreateBasicSequencer(300, true, true);
            QL50::TVec3 values[] = {QL50::TVec3(1, 1, 1), QL50::TVec3(2, 2, 2)};
            board->GetModel().GetJewelAt(x, y)->set->AddAnimation(
                2, CreateMoveKeyAnimation(values[0], values[1], sequencer));
        }
    board->Tips().StartHintTimer(false);
    TakeSounds();
    // 6990 ms and then 10 make exactly the 7000 ms of the long delay, so the sound must come
    // neither earlier nor later.
    PassHint(*board, 6990);
    EXPECT_TRUE(TakeSounds().empty());
    PassHint(*board, 10);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/hint.ogg"});
    const BoardMove hint = board->Tips().GetLastHint();
    ASSERT_TRUE(hint.IsFound());
    EXPECT_TRUE(
        board->GetModel().GetJewelAt(hint.from.x, hint.from.y)->set->GetAnimationSequencer(2)->IsRunning());
    EXPECT_TRUE(
        board->GetModel().GetJewelAt(hint.to.x, hint.to.y)->set->GetAnimationSequencer(2)->IsRunning());
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/hint.ogg"}) << "again while the player waits";
}

TEST_F(JBPlayTest, TheFirstBoardHintsSoonerRepeatsItsMoveAndShowsTheSwapDotOnce)
{
    struct Case
    {
        int goldState;
        bool dotFlag;
    } const cases[] = {{4001, true}, {5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goldState);
        auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
        // Clearing the states leaves jb_gold as the item that decides whether OnHintTimer raises
        // the dot flag: 4001 raises it, 5000 does not.
        m_recording->states.clear();
        m_recording->states["jb_gold"] = c.goldState;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                auto sequencer = CreateBasicSequencer(300, true, true);
                board->GetModel().GetJewelAt(x, y)->set->AddAnimation(
                    2, CreateMoveKeyAnimation(QL50::TVec3(0, 0, 0), QL50::TVec3(1, 1, 1), sequencer));
            }
        board->Tips().StartHintTimer(true);
        Take();
        PassHint(*board, 4000);
        const BoardMove first = board->Tips().GetLastHint();
        ASSERT_TRUE(first.IsFound());
        const Strings hud = HudLines(Take());
        ASSERT_EQ(hud.size(), 2u);
        EXPECT_EQ(hud[0], "hud reset hidden");
        EXPECT_EQ(hud[1].rfind("hud dot JbSwap at ", 0), 0u);
        EXPECT_EQ(board->Tips().IsHintDotShown(), c.dotFlag) << "only while the gold tip is still to come";
        PassHint(*board, 7000);
        // While the score is still 0 the first board repeats its stored hint instead of drawing
        // another move.
        EXPECT_TRUE(IsSameCell(board->Tips().GetLastHint().from, first.from));
        EXPECT_TRUE(IsSameCell(board->Tips().GetLastHint().to, first.to));
        EXPECT_TRUE(HudLines(Take()).empty()) << "the dot comes with the first hint only";
    }
}

TEST_F(JBPlayTest, WithoutAMoveAnOwnedBonusIsOfferedInstead)
{
    auto board = PlayBoard(kNoMoveRows);
    // The second count belongs to bonus 2, so its button hud_pr_jbbonus2 has to exist in the HUD;
    // without it OnNoMoves logs a warning and offers nothing.
    Store().JbBonusCounts->Get() = {0, 1, 0, 0};
    m_hud->items.AddItem(new VisualItem("hud_pr_jbbonus2"));
    VisualItemSet* button = m_hud->items.GetSet("hud_pr_jbbonus2", false);
    board->Tips().StartHintTimer(false);
    TakeSounds();
    Particles();
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/zero.ogg", "sounds/jwin.ogg"}));
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput) << "the player is to use the bonus";
    ASSERT_TRUE(board->Tips().GetBonusPulse());
    EXPECT_EQ(board->Tips().GetBonusPulse()->GetDuration(), 2500u);
    EXPECT_TRUE(board->Tips().GetBonusPulse()->IsRunning());
    EXPECT_EQ(button->CountAnimations(7), 1u) << "tint";
    EXPECT_EQ(button->CountAnimations(6), 1u) << "transparency";
    ASSERT_EQ(Particles().size(), 1u);
    EXPECT_FALSE(board->Tips().GetLastHint().IsFound());
}

TEST_F(JBLostBoardTest, WithoutAMoveOrABonusTheBoardIsLostAndAsks)
{
    auto board = PlayBoard(kNoMoveRows);
    m_recording->states["jb_attempt"] = 4000;
    board->Tips().StartHintTimer(false);
    TakeSounds();
    // With no bonus to offer, OnNoMoves falls through to the question, which fails the board and
    // counts the attempt from 4000 to 4001.
    PassHint(*board, 7000);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/zero.ogg", "sounds/in.ogg"})) << "one dialog_in";
    EXPECT_EQ(board->GetBoardState(), BoardState::kFailed);
    ASSERT_TRUE(Question());
    EXPECT_EQ(Question()->GetTitle(), GetLocalizedText("chapter_tally@dlc@jewel_board"));
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@no_turn"));
    EXPECT_EQ(m_recording->states["jb_attempt"], 4001);
}

TEST_F(JBLostBoardTest, TheFourthLostBoardIsTheLastAttemptAndNoSkipsIt)
{
    auto board = PlayBoard(kNoMoveRows);
    m_recording->states["jb_attempt"] = 4000;
    // Each round puts the failed board back to awaiting input and loses it again. The attempts run
    // 4001, 4002, 4003 and stay at 4003 for the fourth.
    for (int lost = 1; lost <= 4; ++lost) {
        board->SetBoardState(BoardState::kAwaitingInput);
        board->Tips().OnNoMoves();
    }
    EXPECT_EQ(m_recording->states["jb_attempt"], 4003) << "not counted past the last attempt";
    ASSERT_TRUE(Question());
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@last_attempt"));
    Take();
    Question()->OnNo(nullptr);
    const Strings lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hud buttons reset"), lines.end()) << "skipped";

    // The attempt still stands at its last value, yet a completed game gets the ordinary question.
    Store().SetGameCompleted(true);
    board->SetBoardState(BoardState::kAwaitingInput);
    board->Tips().OnNoMoves();
    EXPECT_EQ(Question()->GetContent(), GetLocalizedText("jewel_board@dlc@no_turn")) << "a completed game";
}

TEST_F(JBLostBoardTest, TheBoardHearsTheQuestionCloseOnceAndNotAfterItsEnd)
{
    m_dialogue->SetDisappearTransition(new test::FakeTransition(&log, "closing"), false);
    TransitionBase* closing = m_dialogue->GetDisappearTransition();
    ASSERT_NE(closing, nullptr);
    // The count is taken before the board exists, so later sizes show the board's own
    // subscription: one more after three questions and none after its end.
    const size_t before = closing->Finished.size();
    auto board = PlayBoard(kNoMoveRows);
    for (int lost = 0; lost < 3; ++lost) {
        board->SetBoardState(BoardState::kAwaitingInput);
        board->Tips().OnNoMoves();
    }
    EXPECT_EQ(closing->Finished.size(), before + 1);
    board.reset();
    EXPECT_EQ(closing->Finished.size(), before);
    // Fired with the board gone: a handler left behind would call into a destroyed object.
    FireSimple(closing->Finished);
}

TEST_F(JBPlayTest, PressesAreTakenWhileTheBoardIsBusyButNotBeforeOrAfter)
{
    struct Case
    {
        int state;
        bool swaps;
    } const cases[] = {
        {BoardState::kBusy, true},    {BoardState::kAwaitingInput, true}, {BoardState::kStarting, false},
        {BoardState::kSolved, false}, {BoardState::kFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto board = PlayBoard("rgr/grb/bgb");
        // The state is forced after the board is built. Where presses are refused, both the grid
        // and the chain level must stay untouched.
        board->SetBoardState(c.state);
        Click(*board, 0, 1);
        Click(*board, 1, 1);
        EXPECT_EQ(Grid(*board), c.swaps ? "rrr/ggb/bgb" : "rgr/grb/bgb");
        EXPECT_EQ(board->GetModel().GetChainLevel(), c.swaps ? 1 : 0);
    }
}

} // namespace board_test
} // namespace zandor_interactive
