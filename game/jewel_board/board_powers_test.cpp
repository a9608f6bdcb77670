// Special jewels, torches, storms, coins and the bonuses on the jewel board.
#include "game/jewel_board/jb_surface_test_boards.h"

namespace zandor_interactive {
namespace board_test {

// The phase shown is one more than the number of full steps collected. With a step of 10, the 25
// jewels collected below make two full steps and bring up phase 3.
TEST_F(JBSpecialsTest, AMoondustStepBelowOneCountsAsOneAndTheMoonFillsByPhases)
{
    const int before = LogCount("moondust_step 0");
    auto zero = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                             "special_board_feature = 8, moondust_needed = 100, moondust_step = 0");
    EXPECT_EQ(zero->GetModel().GetMoondustStep(), 1);
    EXPECT_EQ(LogCount("moondust_step 0"), before + 1);
    Mark(*zero, {{0, 0}});
    zero->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_TRUE(Shown(*zero, "jb_ef_moonphase2")) << "one collected, a step of one: the second phase";

    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                              "special_board_feature = 8, moondust_needed = 100, moondust_step = 10");
    for (int i = 0; i < 25; ++i) {
        // Each round marks one cell, and the power counts what is marked, so 25 rounds bring the
        // remaining 100 down to 75.
        Mark(*board, {{0, 0}});
        board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    }
    EXPECT_EQ(board->GetModel().GetRules().moondustRemaining, 75);
    EXPECT_TRUE(Shown(*board, "jb_ef_moonphase3"));
    // Phase 2 belongs to 10 to 19 collected, so it must have been taken down when phase 3 came up.
    EXPECT_FALSE(Shown(*board, "jb_ef_moonphase2"));
    // The same cell stands in the list seventy times: the power counts entries, not distinct
    // cells, so a small board can collect 70 in one go.
    std::vector<CellPos> many(70, CellPos{0, 0});
    board->GetModel().GetRules().explosionList = many;
    board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_EQ(board->GetModel().GetRules().moondustRemaining, 5);
    // Now 95 are collected, which makes nine full steps of 10 and therefore the tenth phase.
    EXPECT_TRUE(Shown(*board, "jb_ef_moonphase10"));
    board->GetModel().GetRules().explosionList = many;
    // Seventy more against a rest of 5 would give -65 without the lower bound.
    board->Powers().ApplySpecialPower(SpecialPower::kMoondust);
    EXPECT_EQ(board->GetModel().GetRules().moondustRemaining, 0) << "never below 0";
}

TEST_F(JBSpecialsTest, MoondustJewelsAreReleasedWhereverTheLevelListsTheirKind)
{
    // Moondust is the fourth kind; a clock comes last.
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 8, moondust_needed = 1",
                     ", {jewel_name = 'moon', special_power = 8}, {jewel_name = 'clock', special_power = 2}");
    Put(*board, 0, 0, 0);
    Put(*board, 1, 1, 3);
    Put(*board, 2, 2, 3);
    // Set by hand to agree with the two moondust jewels just put on the board.
    board->GetModel().GetJewelTypes()[3]->onBoardCount = 2;
    board->GetModel().ReleaseMoondustJewels();
    EXPECT_TRUE(board->GetModel().GetJewelManager().GetMovedJewels().empty()) << "the moon is not full yet";
    board->GetModel().GetRules().moondustRemaining = 0;
    board->GetModel().ReleaseMoondustJewels();
    // The plain jewel at 0, 0 stays out, and the two moondust jewels are listed by row from the
    // top.
    EXPECT_EQ(
        board->GetModel().GetJewelManager().GetMovedJewels(),
        (std::vector<GameSet*>{board->GetModel().GetJewelAt(1, 1), board->GetModel().GetJewelAt(2, 2)}));
}

TEST_F(JBSpecialsTest, TorchCellsOfABoardWithoutFireCountAsBurningAndDoNotLight)
{
    auto board =
        SpecialBoard("{2, 2, 5}, {2, 2, 2}, {2, 2, 2}", "", ", {jewel_name = 'ignite', special_power = 7}");
    ASSERT_TRUE(board->GetModel().GetTorches().empty());
    // Taken before the two queries below, so the single line expected at the end covers them and
    // the ignite jewel together.
    const int before = LogCount("No torch at position 0 2");
    EXPECT_TRUE(board->GetModel().GetTorchFires().IsBurning(0, 2));
    // The rules ask this callback in LightsTorch. As it says burning, a swap that brings an ignite
    // jewel onto such a cell is not allowed merely because of the torch.
    EXPECT_TRUE(board->GetModel().GetRules().isTorchBurning(*board->GetModel().GetCell(0, 2)))
        << "no torch waits for an ignite jewel";
    Put(*board, 0, 2, 3);
    Mark(*board, {{0, 2}});
    board->Powers().ApplySpecialPower(SpecialPower::kIgnite);
    EXPECT_FALSE(board->Powers().GetFireSound()) << "nothing was lit";
    EXPECT_EQ(LogCount("No torch at position 0 2"), before + 1) << "said once";
}

TEST_F(JBSpecialsTest, AFireBoardWithoutTorchCellsCouldNeverBeWon)
{
    // Feature 4 is the fire board, but its one row holds two ordinary cells and no torch, so there
    // is nothing an ignite jewel could light.
    AddFile(
        "scripts/surfaces/jewelboard_surface.lua",
        "surface = {configuration_table = {visit1 = {board_definition = {{2, 2}}, special_board_feature = 4, "
        "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}, "
        "board_time = 1}}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), "Board jb has fire but no torch cells in visit1");
}

TEST_F(JBSpecialsTest, ALitTorchBurnsItsStepsGoesOutAndShowsUnlit)
{
    // Two torch cells, of which only the one at 0, 2 is lit. The other keeps allTorchesLit false,
    // which is why the lit torch may go out again.
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4",
                              ", {jewel_name = 'ignite', special_power = 7}");
    // Drops what was played during setup, so the check below sees the ignition alone.
    Particles();
    Put(*board, 0, 2, 3);
    Mark(*board, {{0, 2}});
    board->Powers().ApplySpecialPower(SpecialPower::kIgnite);
    EXPECT_TRUE(board->Powers().GetFireSound()) << "the fire sound loops once a torch burns";
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 1u);
    EXPECT_EQ(Particles(), Strings{"565,279 particles/ignition_torch.lua"});
    // The first burning step comes at 400 and the next ones 500 apart: five combustions up to
    // 2400, then the extinction at 2900. The torch counts as lit for another 900 after that, until
    // 3800.
    EXPECT_EQ(TorchSteps(*board, 3900),
              (Strings{"400 particles/combustion_torch.lua", "900 particles/combustion_torch.lua",
                       "1400 particles/combustion_torch.lua", "1900 particles/combustion_torch.lua",
                       "2400 particles/combustion_torch.lua", "2900 particles/extinction_torch.lua"}));
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 0u) << "unlit again at 3800";
    EXPECT_FALSE(board->GetModel().GetRules().allTorchesLit);
}

TEST_F(JBSpecialsTest, ASecondIgniteKeepsTheBurningSteps)
{
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4");
    board->GetModel().GetTorchFires().Ignite(0, 2);
    // Steps fall at 400 and 900, so two of them are burned after 1000.
    TorchSteps(*board, 1000);
    const int32_t ticks = board->GetModel().GetTorches()[0].ticksBurned;
    EXPECT_EQ(ticks, 2);
    // Lighting a burning torch again must not set its count back to 0, or repeated ignite jewels
    // would prolong it.
    board->GetModel().GetTorchFires().Ignite(0, 2);
    EXPECT_EQ(board->GetModel().GetTorches()[0].ticksBurned, ticks);
}

TEST_F(JBSpecialsTest, TorchesThatAllBurnedTogetherGoOutAgainInTheNextGame)
{
    auto board = SpecialBoard("{2, 2, 5}, {2, 2, 2}, {6, 2, 2}", "special_board_feature = 4",
                              ", {jewel_name = 'ignite', special_power = 7}");
    // Placed away from both torch cells, so that only the lighting of all torches can make this
    // jewel explode.
    Put(*board, 1, 1, 3);
    board->GetModel().GetTorchFires().Ignite(0, 2);
    board->GetModel().GetTorchFires().Ignite(2, 0);
    // One burning step is enough: with both torches lit, it marks them to burn on and hands the
    // ignite jewels over as moved.
    TorchSteps(*board, 400);
    EXPECT_TRUE(board->GetModel().GetRules().allTorchesLit);
    EXPECT_TRUE(board->GetModel().GetTorches()[0].burnForever &&
                board->GetModel().GetTorches()[1].burnForever);
    EXPECT_EQ(board->GetModel().GetJewelManager().GetMovedJewels(),
              std::vector<GameSet*>{board->GetModel().GetJewelAt(1, 1)})
        << "the ignite jewels on the board explode";
    // Well past the 3800 after which a lone torch is unlit.
    TorchSteps(*board, 5000);
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 1u) << "burning for ever";

    board->GetModel().GetTorchFires().ResetAll();
    for (const Torch& torch : board->GetModel().GetTorches()) {
        EXPECT_EQ(torch.state, 0u);
        EXPECT_FALSE(torch.burnForever) << "the level's setting is back";
        EXPECT_EQ(torch.ticksBurned, 0);
    }
    // Lights only one of the two torches, so the reset must also have cleared the state that kept
    // them burning.
    board->GetModel().GetTorchFires().Ignite(0, 2);
    TorchSteps(*board, 3900);
    EXPECT_EQ(board->GetModel().GetTorches()[0].state, 0u) << "the lone torch went out";
}

TEST_F(JBSpecialsTest, CoinsFlyTopFirstAndTheSceneAwardsABonus)
{
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", ", {jewel_name = 'coin', special_power = 1}");
    Put(*board, 2, 0, 3);
    Put(*board, 0, 1, 3);
    Put(*board, 0, 0, 3);
    m_recording->queued.clear();
    // Marked in an order that is neither top-first nor left-first, so the sorted queue cannot come
    // from the marking order.
    Mark(*board, {{2, 0}, {0, 1}, {0, 0}});
    board->Powers().ApplySpecialPower(SpecialPower::kGoldCoin);
    std::vector<std::pair<int, int>> coins;
    for (const QL50::TVec2& coin : board->Powers().GetCoinQueue())
        coins.emplace_back(int(coin.x), int(coin.y));
    // The queue holds screen positions, not cells: columns 0 and 1 lie at x 460 and 512, rows 0
    // and 2 at y 278 and 382. The coin at 2, 0 therefore comes last.
    EXPECT_EQ(coins, (std::vector<std::pair<int, int>>{{460, 278}, {512, 278}, {460, 382}}));
    EXPECT_EQ(m_recording->queued, Strings{"SpecialAdded() @1550 on hud 4"});
}

TEST_F(JBSpecialsTest, StormsComeEveryIntervalOfPlayAndWaitForThePlayersTurn)
{
    auto board =
        SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}",
                     "special_board_feature = 2, maximumStormInterval = 20000, minimumStormInterval = 5000");
    board->SetBoardState(BoardState::kIdle);
    board->Course().StartJewelBoard();
    board->SetBoardState(BoardState::kAwaitingInput);
    // Empties the recorded sounds, so the counting below starts from none.
    TakeSounds();
    // Plays the given time in frames of 10 ms and counts the storm sounds. UpdateSpecials has to
    // run in each frame, as it is what releases a storm that is due.
    auto storms = [&](int ms) {
        int count = 0;
        for (int t = 0; t < ms; t += 10) {
            Advance(10);
            board->Powers().UpdateSpecials();
            for (const std::string& sound : TakeSounds())
                count += sound == "sounds/sandstorm.ogg";
        }
        return count;
    };
    // The storm is expected at the maximum interval of 20000: none through 19990, one in the next
    // frame.
    EXPECT_EQ(storms(19990), 0);
    EXPECT_EQ(storms(10), 1);
    board->SetBoardState(BoardState::kFailed);
    // 25000 is longer than the interval, so the next storm falls due in this time. It is held
    // back, not dropped, as the flag below shows.
    EXPECT_EQ(storms(25000), 0) << "waits through the lost-board question";
    EXPECT_TRUE(board->Powers().IsStormDue());
    JBSurfaceTestPeer::Pause(*board);
    // Leaves the lost-board state, so the pause is what holds the storm here.
    board->SetBoardState(BoardState::kBusy);
    EXPECT_EQ(storms(100), 0) << "and through a pause";
}

TEST_F(JBBonusTest, TheOneCellBonusBlowsUpAJewelFreesABuriedOneAndGildsAnEmptyCell)
{
    // The sounds of one explosion, in playing order.
    const Strings explosion{"sounds/match.ogg", "sounds/jwin.ogg"};
    // Each case prepares the middle cell, presses it with the bonus and lists what must be left. A
    // case with spent false must keep the bonus selected.
    struct Case
    {
        const char* what;
        const char* rows;
        void (*prepare)(JBSurface&, BoardCell&);
        bool spent;
        bool jewelAfter;
        bool goldAfter;
        Strings sounds;
        int state;
        int score;
    } const cases[] = {
        {"plain", "rgr/grb/bgb", [](JBSurface&, BoardCell&) {}, true, false, true, explosion,
         BoardState::kBusy, 51},
        {"iced",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.iced = true; },
         false,
         true,
         false,
         {},
         BoardState::kAwaitingInput,
         0},
        {"clouded",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.clouded = true; },
         false,
         true,
         false,
         {},
         BoardState::kAwaitingInput,
         0},
        {"buried",
         "rgr/grb/bgb",
         [](JBSurface&, BoardCell& c) { c.buried = true; },
         true,
         true,
         false,
         {"sounds/unburry.ogg", "sounds/match.ogg", "sounds/jwin.ogg"},
         BoardState::kBusy,
         0},
        {"empty",
         "rgr/g.b/bgb",
         [](JBSurface&, BoardCell&) {},
         true,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"gold",
         "rgr/g.b/bgb",
         [](JBSurface& b, BoardCell&) { b.Cascade().MakeGoldTile(1, 1); },
         false,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"blocked",
         "rgr/g.b/bgb",
         [](JBSurface&, BoardCell& c) { c.kind = CellKind::kBlocked; },
         true,
         false,
         true,
         {},
         BoardState::kAwaitingInput,
         0},
        {"an empty torch", "rgr/g.b/bgb",
         [](JBSurface&, BoardCell& c) {
             // The rules read the torch number as well as the cell's kind, so both are set.
             c.kind = CellKind::kFirstTorch;
             c.torchNumber = CellKind::kFirstTorch;
         },
         true, false, false, explosion, BoardState::kBusy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto board = BonusBoard(c.rows, kOneCellBonus);
        BoardCell& cell = *board->GetModel().GetCell(1, 1);
        c.prepare(*board, cell);
        // Read after the preparation, because the gold case makes a tile of its own there that
        // must not count for the bonus.
        const uint32_t goldBefore = board->GetModel().GetGoldTilesMade();
        Click(*board, 1, 1);
        EXPECT_EQ(HudLines(Take()), c.spent ? Strings{"hud bonus used up"} : Strings{});
        EXPECT_EQ(bool(cell.jewel), c.jewelAfter);
        EXPECT_EQ(cell.goldTile, c.goldAfter);
        EXPECT_FALSE(cell.buried) << "a buried jewel is freed";
        EXPECT_EQ(TakeSounds(), c.sounds);
        EXPECT_EQ(board->GetBoardState(), c.state);
        EXPECT_EQ(board->GetModel().GetBoardScore(), c.score);
        EXPECT_EQ(board->GetModel().GetGoldTilesMade() - goldBefore, c.goldAfter && c.spent ? 1u : 0u);
        // A busy board has two steps queued, the clearing of the explosions and the fall; a board
        // still waiting for the player has none.
        EXPECT_EQ(Steps().size(), c.state == BoardState::kBusy ? 2u : 0u) << "an explosion's turn goes on";
    }
}

TEST_F(JBBonusTest, AOneCellBonusThatExplodesNothingIsSpentAndItsTurnStillEnds)
{
    auto board = BonusBoard("rgr/g.b/bgb", kOneCellBonus);
    board->Activate();
    BoardCell& torch = *board->GetModel().GetCell(1, 1);
    torch.kind = CellKind::kFirstTorch;
    torch.torchNumber = CellKind::kFirstTorch;
    // Drops the lines of the activation, so only the bonus's own output is compared.
    Take();
    Click(*board, 1, 1);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    // Both steps are queued in this order although nothing exploded. Without them the board would
    // stay busy with nobody to end the turn.
    EXPECT_EQ(Steps(), (Strings{"ClearExplosions(); @1 on jb 4", "DoFall(); @1 on jb 4"}))
        << "no step is due at once";
    // Runs the queued steps by hand, in their order; the fall is what gives the turn back.
    board->Cascade().ClearExplosions();
    board->Cascade().DoFall();
    EXPECT_EQ(board->GetBoardState(), BoardState::kAwaitingInput) << "the player's turn again";
}

TEST_F(JBBonusTest, TheShapeBonusMarksAPlusAHookATeeAndAPlusAgainClippedAtTheEdge)
{
    // One board serves all the cases, since the shape moves on with each use: 1, 2, 3 and then 1
    // again.
    auto board = BonusBoard("rrr/rrr/rrr", kShapeBonus);
    VisualItemSet* preview = board->GetItemManager()->GetSet("jb_ef_bonus1", false);
    struct Case
    {
        const char* shape;
        int x, y;
        const char* left;
        // The shape held after the use, so the third case expects 1, the wrap back to the plus.
        uint32_t next;
    } const cases[] = {
        {"plus", 1, 1, "r.r/.../r.r", 2},
        {"hook", 1, 1, "r.r/r.r/..r", 3},
        {"tee", 1, 1, "rr./.../rr.", 1},
        {"plus at the corner", 0, 0, "..r/.rr/rrr", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Each use's score pop-ups are named by their time.
        Advance(10);
        // The use before left holes, and each expected grid assumes a full board.
        Refill(*board);
        // Switched on by hand, so that the use can be seen to switch it off.
        preview->SetEnabled(true);
        Take();
        Click(*board, c.x, c.y);
        EXPECT_EQ(Grid(*board), c.left);
        EXPECT_EQ(board->GetModel().GetBonusShape(), c.next);
        EXPECT_FALSE(preview->IsEnabled()) << "the previews go after a use";
        EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
        EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
    }
}

TEST_F(JBBonusTest, TheRowBonusBlowsUpTheRowsJewelsAndGildsItsEmptyCells)
{
    auto board = BonusBoard("rgb/.r./gbg", kRowBonus);
    // The pressed cell is itself empty: the bonus works on the row, whichever of its cells is
    // pressed.
    Click(*board, 1, 0);
    EXPECT_EQ(Grid(*board), "rgb/.../gbg");
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(board->GetModel().GetCell(1, y)->goldTile) << y;
    // Two empty cells and the one under the exploded jewel.
    EXPECT_EQ(board->GetModel().GetGoldTilesMade(), 3u);
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    // The one jewel gives one explosion, and gilding the empty cells adds no sound.
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"}));
}

TEST_F(JBBonusTest, TheColourBonusBlowsUpEveryJewelOfTheColourInOneStep)
{
    auto board = BonusBoard("rgr/grb/rgb", kColourBonus);
    // The pressed jewel is red, and so are 0, 0, then 0, 2 and 1, 1; none of the four touches
    // another, so no match could have taken them.
    Click(*board, 2, 0);
    EXPECT_EQ(Grid(*board), ".g./g.b/.gb");
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/match.ogg", "sounds/jwin.ogg"})) << "one explosion";
    EXPECT_EQ(board->GetModel().GetBoardScore(), 4 * (50 + 2)) << "four cells share n - 2 = 2";
    EXPECT_EQ(HudLines(Take()), Strings{"hud bonus used up"});
    EXPECT_EQ(board->GetBoardState(), BoardState::kBusy);
}

} // namespace board_test
} // namespace zandor_interactive
