// The jewel board's first-use tips.
#include "game/jewel_board/jb_surface_test_boards.h"

namespace zandor_interactive {
namespace board_test {

// The first four rows each break one condition of the gold tip: another board, a gold item at 0, a
// swap item still at 4001, or no gold cell. In those rows ClearExplosions must drop the pending
// flag, or the falls would wait for a tip that never shows. The last row meets all four, so the
// flag stays and a dot appears at the gold cell (1, 1), whose centre is 512,330.
TEST_F(JBCourseTest, AGoldTipThatWillNotComeLetsTheFallsGoOn)
{
    struct Case
    {
        const char* name;
        int gold;
        int swap;
        bool goldCell;
        bool held;
        const char* dot;
    } const cases[] = {
        {"jb", 4001, 5000, true, false, nullptr},
        {"jb_merchants_backroom", 0, 5000, true, false, nullptr},
        {"jb_merchants_backroom", 4001, 4001, true, false, nullptr},
        {"jb_merchants_backroom", 4001, 5000, false, false, nullptr},
        {"jb_merchants_backroom", 4001, 5000, true, true, "hud dot JbGold at 512,330"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.gold) + " " + std::to_string(c.swap));
        m_recording->states["jb_gold"] = c.gold;
        m_recording->states["jb_swap"] = c.swap;
        auto board = PlayBoard("rgb/gbr/brg", c.name);
        board->SetBoardState(BoardState::kBusy);
        if (c.goldCell)
            board->Cascade().MakeGoldTile(1, 1);
        // The flag is set directly, in place of a hint that points at the swap tutorial's dot.
        JBSurfaceTestPeer::SetSwapTipPending(*board);
        // What building the board recorded is thrown away here, so the dots matched below come
        // from ClearExplosions alone.
        Take();
        m_recording->queued.clear();
        board->Cascade().ClearExplosions();
        EXPECT_EQ(board->Tips().IsSwapTipPending(), c.held);
        const Strings dots = Matching(Take(), "hud dot");
        EXPECT_EQ(dots, c.dot != nullptr ? Strings{c.dot} : Strings{});
        m_recording->queued.clear();
        board->Cascade().DoFall();
        // A held board puts its own DoFall call back into the queue and tries later; a released
        // one falls without queueing it.
        EXPECT_EQ(Matching(m_recording->queued, "DoFall();").size(), c.held ? 1u : 0u)
            << "held boards ask again 300 ms later";
        board.reset();
    }
}

// Walks one board through three balloons: one while it is hidden, which changes nothing, one
// closed with the swap text and one closed with the gold text. Both closings are meant to end a
// balloon's hold, but the pending flag outlives the first, because AfterGuideBalloon compares the
// text key before it clears the flag.
TEST_F(JBFrameTest, ABalloonHoldsTheShownBoardAndOnlyTheGoldBalloonEndsTheGoldTipsHold)
{
    LatchHud& hud = UseLatchHud();
    auto board = PlayBoard("rgb/gbr/brg", "jb_merchants_backroom");
    board->SetBoardState(BoardState::kAwaitingInput);
    // The checks on IsPaused and IsRunning below need a hint timer, and the tips' pointer to it
    // starts out empty.
    board->Tips().StartHintTimer(false);
    JBSurfaceTestPeer::SetSwapTipPending(*board);

    board->SetVisibleStatus(ElementVisibility::kHidden);
    Take();
    board->Tips().OnGuideBalloonShown(nullptr);
    EXPECT_FALSE(board->IsInputLocked()) << "a precached board is left alone";
    EXPECT_FALSE(hud.latched);
    EXPECT_EQ(Take(), Strings{});
    board->SetVisibleStatus(ElementVisibility::kShown);

    board->Tips().OnGuideBalloonShown(nullptr);
    EXPECT_TRUE(board->IsInputLocked());
    EXPECT_TRUE(hud.latched);
    EXPECT_TRUE(board->Tips().GetHintTimer()->IsPaused());
    EXPECT_EQ(Matching(Take(), "hud reset"), Strings{"hud reset hidden"});
    // The swap balloon's key lifts the input lock and the HUD latch and lets the hint run on, yet
    // leaves the gold tip's hold in place.
    board->Tips().AfterGuideBalloon("jb_merchants_backroom@bal@swap");
    EXPECT_FALSE(board->IsInputLocked());
    EXPECT_FALSE(hud.latched);
    EXPECT_TRUE(board->Tips().GetHintTimer()->IsRunning());
    const Strings closing = Take();
    EXPECT_EQ(Matching(closing, "hud count"), Strings{"hud count from now"})
        << "the open balloon's time is not charged";
    EXPECT_EQ(Matching(closing, "hud reset"), Strings{"hud reset shown"});
    EXPECT_TRUE(board->Tips().IsSwapTipPending());
    board->Tips().OnGuideBalloonShown(nullptr);
    board->Tips().AfterGuideBalloon("jb_merchants_backroom@bal@gold1");
    EXPECT_FALSE(board->Tips().IsSwapTipPending());
}

// A warehouse board gets what the backroom's tips ask for, apart from the board's name. Nothing
// may show, and the four items must stay at 4001: a tip refused because of the board is not used
// up, so it can still come on the right one.
TEST_F(JBSpecialsTest, OnlyTheMerchantsBackroomShowsItsTips)
{
    for (const char* item : {"jb_quickmatch", "jb_ctrl", "jb_iswap", "jb_gold"})
        m_recording->states[item] = 4001;
    m_recording->states["jb_swap"] = 5000;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", "", "jb_warehouse");
    // With 80 gold cells the board is past the 30 of the quick match tip and the 70 of the Ctrl
    // tip, so the count is not what holds them back.
    JBSurfaceTestPeer::SetGoldTilesMade(board->GetModel(), 80);
    board->Cascade().MakeGoldTile(0, 0);
    Take();
    m_recording->queued.clear();
    board->Tips().OfferFeatureTips();
    board->Tips().ShowSwapTip(0, 1);
    board->Tips().ShowGoldTip();
    EXPECT_EQ(Tips(), Strings{});
    for (const char* item : {"jb_quickmatch", "jb_ctrl", "jb_iswap", "jb_gold"})
        EXPECT_EQ(m_recording->states[item], 4001) << item;
}

// Both limits are exclusive. With 30 gold cells neither tip comes and with 31 the quick match tip
// does; 70 still leaves the Ctrl tip waiting and 71 brings both in the same call. A tip that has
// come moves its item from 4001 to 5000.
TEST_F(JBSpecialsTest, QuickMatchAndCtrlTipsComePastThirtyAndSeventyGoldCells)
{
    struct Case
    {
        uint32_t gold;
        int quick;
        int ctrl;
    } const cases[] = {{30, 4001, 4001}, {31, 5000, 4001}, {70, 5000, 4001}, {71, 5000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        // Rows after the first would otherwise start from items the row before had ended.
        m_recording->states["jb_quickmatch"] = 4001;
        m_recording->states["jb_ctrl"] = 4001;
        auto board = PlayBoard("rgr/grb/bgb", "jb_merchants_backroom");
        JBSurfaceTestPeer::SetGoldTilesMade(board->GetModel(), c.gold);
        Take();
        m_recording->queued.clear();
        board->Tips().OfferFeatureTips();
        EXPECT_EQ(m_recording->states["jb_quickmatch"], c.quick);
        EXPECT_EQ(m_recording->states["jb_ctrl"], c.ctrl);
        const Strings dots = Matching(Take(), "hud dot JbQmatch");
        EXPECT_EQ(dots.size(), c.quick == 5000 ? 1u : 0u) << "at a possible move";
    }
}

// Two jewels of kind 3 lie at (0, 2) and (1, 0). The scan goes row by row and the last match wins,
// so the dot belongs at (1, 0). Cells are 52 apart and column 0 has its centre at 460, which gives
// 460,330.
TEST_F(JBSpecialsTest, TheMoondustTipPointsAtTheLaterJewelOnceEveryJewelRests)
{
    m_recording->states["jb_moondust1"] = 4001;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 8",
                              ", {jewel_name = 'moon', special_power = 8}");
    board->GetModel().GetRules().allTorchesLit = true;
    Put(*board, 0, 2, 3);
    Put(*board, 1, 0, 3);
    // A jewel of another kind is the one that moves, which shows that the wait is for the whole
    // board and not just for the jewels the tip could point at.
    Put(*board, 2, 2, 0);
    board->GetModel().GetJewelTypes()[3]->onBoardCount = 2;
    board->GetModel().GetJewelAt(2, 2)->motion = GameSet::kMoving;
    Take();
    board->Tips().ShowSpecialJewelTip(8, true, "jb_moondust1", SpecialPower::kMoondust, "JbMoondust");
    EXPECT_EQ(Tips(), Strings{}) << "a jewel still moves";
    board->GetModel().GetJewelAt(2, 2)->motion = GameSet::kIdle;
    // The refused call above must have left the item at 4001, or this one would find nothing to
    // show.
    board->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), (Strings{"hud dot JbMoondust at 460,330", "state jb_moondust1 5000"}));
}

// When the covers are present but no cell is buried, the tip has nothing to point at, and its item
// still goes to 5000 so that it is not tried again. With the item put back and cell (1, 2) buried,
// the tooltip is queued at that cell: 460 + 2 * 52 = 564 across and 330 down.
TEST_F(JBSpecialsTest, AWarehouseWithoutBuriedCellsConsumesItsTipSilently)
{
    m_recording->states["jb_burried"] = 4001;
    auto plain = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "", "", "jb_warehouse");
    plain->GetModel().GetRules().coversPresent = true;
    Take();
    m_recording->queued.clear();
    plain->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), Strings{"state jb_burried 5000"});
    m_recording->states["jb_burried"] = 4001;
    plain->GetModel().GetCell(1, 2)->buried = true;
    plain->Tips().OfferFeatureTips();
    EXPECT_EQ(Tips(), (Strings{"state jb_burried 5000",
                               "ShowTooltipAt( 564.000000, 330.000000, 'JbBurried') @2500 on  4"}));
}

// Stage 1 shows its dot but ends its item through a call queued for 2000 ms later. The item is
// therefore still pending when stage 3 asks right after it, and stage 3 must stay silent.
TEST_F(JBSpecialsTest, AStormShowsTheFirstStormTipAloneWhileItIsPending)
{
    for (const char* item : {"jb_sandstorm1", "jb_sandstorm2", "jb_sandstorm3"})
        m_recording->states[item] = 4001;
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "special_board_feature = 2");
    Take();
    m_recording->queued.clear();
    board->Tips().ShowSandstormTip(1);
    board->Tips().ShowSandstormTip(3);
    EXPECT_EQ(Tips(), (Strings{"hud dot JbSandstorm1 at 612,386",
                               "SetLOState('jb_sandstorm1',EnumLIS.CustomEndState); @2000 on  4"}));
}

// The face calls ShowRiverTip whatever the board is, so the tip itself has to check the name. With
// (0, 0) on gold, the first jewel not on gold lies at (0, 1), centre 512,278. The item stays at
// 4001 after showing, unlike the tips that end theirs.
TEST_F(JBBonusTest, TheBoardFacePicksTheNextShapeAndAsksForTheRiverTipOnEveryBoard)
{
    HudBoardFace& face = GetJewelBoardHudFace();
    m_recording->states["jb_underground_river_nongold"] = 4001;
    for (const char* name : {"jb", "jb_underground_river"}) {
        SCOPED_TRACE(name);
        auto board = PlayBoard("rgb/gbr/brg", name);
        board->Cascade().MakeGoldTile(0, 0);
        // Cleared before the shape advances, so the comparison below also proves that
        // AdvanceBonusShape queues nothing.
        m_recording->queued.clear();
        face.AdvanceBonusShape(board);
        EXPECT_EQ(board->GetModel().GetBonusShape(), 2u);
        face.ShowRiverTip(board);
        const bool river = std::string(name) == "jb_underground_river";
        EXPECT_EQ(
            m_recording->queued,
            river ? Strings{"ShowTooltipAt( 512.000000, 278.000000, 'JbUndergroundRiverNongold') @500 on  4"}
                  : Strings{})
            << "at the first jewel not on gold";
        EXPECT_EQ(m_recording->states["jb_underground_river_nongold"], 4001) << "the tip comes again";
    }
    m_recording->states["jb_underground_river_nongold"] = 5000;
    auto board = PlayBoard("rgb/gbr/brg", "jb_underground_river");
    m_recording->queued.clear();
    board->Tips().ShowUndergroundRiverTip();
    EXPECT_TRUE(m_recording->queued.empty()) << "once its item has ended";
}

// The counts {0, 0, 2, 0} make the third bonus the first owned one, so the dot goes 20 above the
// centre of its button. The first button exists too, at another place, to catch a tip that ignores
// the counts. The tip's own item ends at once, while jb_upgradesdone ends through a call queued
// for 5000 ms later.
TEST_F(JBSpecialsTest, TheUpgradesTipPointsAboveTheFirstOwnedBonus)
{
    m_recording->states["jb_upgrades"] = 4001;
    m_recording->states["jb_golddone"] = 5000;
    Store().JbBonusCounts->Get() = {0, 0, 2, 0};
    for (const char* name : {"hud_pr_jbbonus1", "hud_pr_jbbonus3"})
        m_hud->items.AddItem(new VisualItem(name));
    m_hud->items.GetSet("hud_pr_jbbonus1", false)->SetPosition(QL50::TVec2(700.0f, 36.0f));
    VisualItemSet* third = m_hud->items.GetSet("hud_pr_jbbonus3", false);
    third->SetPosition(QL50::TVec2(812.0f, 36.0f));
    const QL50::TVec2 centre = third->GetCenter();
    auto board = SpecialBoard("{2, 2, 2}, {2, 2, 2}, {2, 2, 2}", "");
    board->SetBoardState(BoardState::kAwaitingInput);
    Take();
    m_recording->queued.clear();
    board->Tips().OfferFeatureTips();
    EXPECT_EQ(
        Tips(),
        (Strings{QL50::Format("hud dot JbUpgrades at %i,%i", int(centre.x), int(centre.y - 20.0f)).c_str(),
                 "SetLOState('jb_upgradesdone',EnumLIS.CustomEndState); @5000 on jb_merchants_backroom 4",
                 "state jb_upgrades 5000"}));
}

} // namespace board_test
} // namespace zandor_interactive
