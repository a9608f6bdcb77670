// The jewel board surface: built from its level, its Lua functions bound to
// one board at a time, its dialogs, coins and ways out.
#include "game/jewel_board/jb_surface_test_fixture.h"

#include "game/surfaces/surface_container.h"

#include <algorithm>

namespace zandor_interactive {
namespace board_test {

TEST_F(JBSurfaceTest, TheBoardBuildsItsCellsTilesAndKindsFromTheLevel)
{
    auto board = Board();
    EXPECT_EQ(board->GetModel().GetRows(), 3u);
    EXPECT_EQ(board->GetModel().GetColumns(), 3u);
    EXPECT_EQ(board->GetModel().GetPlainTypes(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(board->GetModel().GetBoardTime(), 180000);
    EXPECT_TRUE(board->GetModel().HasCovers());
    EXPECT_EQ(board->GetModel().GetGoldTilesNeeded(), 5u);
    ASSERT_TRUE(board->GetModel().GetObscurerTypes()[0] && board->GetModel().GetObscurerTypes()[1]);
    EXPECT_FALSE(board->GetModel().GetObscurerTypes()[2]) << "no cloud cover";
    // Holes show no tile; playable cells do.
    EXPECT_FALSE(board->GetModel().GetCell(0, 0)->tileSet->IsEnabled());
    EXPECT_TRUE(board->GetModel().GetCell(1, 1)->tileSet->IsEnabled());
    EXPECT_TRUE(board->GetModel().GetCell(1, 1)->iced);
    EXPECT_TRUE(board->GetModel().GetCell(2, 1)->buried);
    // The rectangle is 156 pixels each way, three cells of 52, with its middle at (512, 330).
    // Later tests count on this: cell (1, 0) has its centre at (460, 330) and cell (2, 1) at (512,
    // 382).
    EXPECT_EQ(board->Frame().GetBoardRect(), QL50::TRect(434, 252, 590, 408));
    EXPECT_TRUE(board->Frame().IsInBoardRect(434, 252));
    // The left and top edges belong to the board, the right edge does not: 434 is in and 590 is
    // out.
    EXPECT_FALSE(board->Frame().IsInBoardRect(590, 300));
    EXPECT_FALSE(board->GetModel().IsInsideBoard(-1, 0));
    EXPECT_TRUE(board->IsBound());
    EXPECT_EQ(GetCurrentJewelBoard(), board.get());
}

// Renames one needed set at a time in the fixture's items and expects the load to stop with the
// message that belongs to it.
TEST_F(JBSurfaceTest, ABoardWithoutOvershadeOrScoreTemplateIsFatal)
{
    struct Case
    {
        const char* missing;
        std::string message;
    } const cases[] = {
        {"jb_ef_overshade", "Can not find set which contains name _ef_overshade"},
        {"BlockScoreGained", "Board jb has no set BlockScoreGained"},
        {"jb_pr_policko", "Board jb has no set jb_pr_policko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::string items = kItems;
        // The quotes are part of the search, so that a longer name containing this one is not
        // renamed by mistake.
        const std::string quoted = std::string("\"") + c.missing + "\"";
        const size_t at = items.find(quoted);
        ASSERT_NE(at, std::string::npos);
        items.replace(at, quoted.size(), "\"unused\"");
        AddFile("jb/visual_item_surface.lua", items);
        EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), c.message);
    }
}

// The level has its jewel kinds but no board_definition. That is not fatal: the board stands with
// 0 rows, an empty rectangle and one log line, and adding a jewel to it is logged too.
TEST_F(JBSurfaceTest, ALevelWithoutRowsBuildsAnEmptyBoardAndSaysSo)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1000, weights_table = {"
            "{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}, jewel_table_animations = "
            "{}}");
    const int before = LogCount("has no rows");
    auto board = Board();
    EXPECT_EQ(board->GetModel().GetRows(), 0u);
    EXPECT_EQ(board->Frame().GetBoardRect(), QL50::TRect(0, 0, 0, 0));
    EXPECT_EQ(LogCount("has no rows"), before + 1);
    board->Cells().AddSingleJewel(0, 0, false);
    EXPECT_EQ(LogCount("AddSingleJewel(0, 0) is off the board"), 1);
}

TEST_F(JBSurfaceTest, ABoardWithoutALevelForThisVisitHidesItsSelectionRing)
{
    // The sample's board has a level for its second visit only; opened on
    // the first, its ring stood at its designed place, the screen's corner.
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit2 = {board_time = 1000, board_definition = {{2}}}}, "
            "jewel_table_animations = {}}");
    auto board = Board();
    EXPECT_EQ(board->GetModel().GetRows(), 0u);
    VisualItemSet* ring = board->GetItemManager()->GetSet("jb_ef_preselect", false);
    EXPECT_FALSE(ring->IsEnabled());
    EXPECT_FALSE(ring->GetItem(0)->IsEnabled());
    EXPECT_EQ(board->GetItemManager()->GetDrawList().back(), ring->GetItem(0)) << "drawn above the board";
}

TEST_F(JBSurfaceTest, BadLevelsEndWithAMessageNamingWhatIsWrong)
{
    struct Case
    {
        const char* level;
        std::string message;
    } const cases[] = {
        {"board_definition = {{2, 2, 2}, {2, 2}}", "Board row 2 has 2 cells; the first row has 3"},
        {"board_definition = {{2, 40}}", "Board piece value too high 40 !"},
        {"board_definition = {{2}}, obscurers_table = {{jewel_id = 3, jewel_name = 'ice'}}",
         "Cover kind ice of jb has jewel_id 3; it must be 0, 1 or 2"},
        {"board_definition = {{2}}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}}",
         "Not enough non special jewels to generate the board. Need at least 3 types"},
        {"board_definition = {{2}}, weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, "
         "{jewel_name = 'amber'}}",
         "The items of jewel kind amber (icons/jewels/jewels_amber/items.lua) did not load"},
        {"board_definition = {{5}}, special_board_feature = 4",
         "Board jb has torch cells but no set jb_pr_torch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::string level = c.level;
        // Adds three good kinds to a case that does not list its own, as fewer than 3 would be a
        // second fault in the level.
        if (level.find("weights_table") == std::string::npos)
            level += ", weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}";
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                "surface = {configuration_table = {visit1 = {board_time = 1, " + level + "}}}");
        EXPECT_EQ(test::FatalMessageOf([&] { Board(); }), c.message);
    }
}

// Pasted as it stands, the third name would close a single-quoted Lua string and the call around
// it, set Hacked and turn the rest into a comment. Handed over quoted, it is just the name of a
// kind that does not load, so the board still ends with a message and Hacked is not set.
TEST_F(JBSurfaceTest, AKindsNameIsHandedToItsScriptAsAQuotedString)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            R"(surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{2}},
               weights_table = {{jewel_name = "red"}, {jewel_name = "gren"}, {jewel_name = "x') Hacked = 1 --"}}}}})");
    EXPECT_NE(test::FatalMessageOf([&] { Board(); }), "");
    EXPECT_EQ(m_script->GetGlobalString("Hacked"), QL50::str()) << "the name never ran as code";
}

// The test works out the random part of the fall itself, then compares three jewels: one falling
// into an open cell, one under ice, and one of the first fill.
TEST_F(JBSurfaceTest, AJewelFallsIntoItsCellOrLiesStillUnderACover)
{
    auto board = Board();
    QL50::MersenneTwister random;
    random.Seed(7);
    // Repeats the board's own draw from seed 7. A draw r from 0 up to 1 gives d from -5 to 5, as
    // int() cuts towards zero: r = 0.5 gives -5.5, cut to -5, and d = 0.
    const int d = -5 - int(random.NextDouble53() * -11.0);
    board->Cells().AddSingleJewel(1, 0, true);
    BoardCell& open = *board->GetModel().GetCell(1, 0);
    ASSERT_TRUE(open.jewel);
    EXPECT_EQ(open.jewel->motion, GameSet::kMoving);
    EXPECT_EQ(open.kind, 2u);
    // The fall goes from d - 5 to the cell's centre at 330. With d = 0 that is from -5 to 330, 335
    // pixels, and it lasts 335 / 9 + 330, cut to 367 ms.
    const float distance = std::trunc(330.0f + 5.0f - float(d));
    const auto moves = open.jewel->set->GetAnimations(3);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.front()->GetSequencer()->GetDuration(), uint32_t(distance * (1.0f / 9.0f) + 330.0f));
    EXPECT_NEAR(open.jewel->set->GetCenter().y, float(d - 5), 0.5f);
    // Slow at first, then ever faster: the share of the distance at each key.
    const std::shared_ptr<KeyedAnimation> fall = moves.front();
    // Paused, so that the Seek calls below alone set the time.
    fall->GetSequencer()->Pause();
    const uint32_t duration = fall->GetSequencer()->GetDuration();
    // Up to the halfway point the share is the square of the elapsed part: 1/8 gives 1/64 and 1/2
    // gives 1/4. At 3/4 it is 0.588, a little above the 0.5625 of a square.
    const std::pair<uint32_t, float> keys[] = {{0, 0.0f},
                                               {duration / 8, 1.0f / 64.0f},
                                               {duration / 4, 1.0f / 16.0f},
                                               {duration / 2, 0.25f},
                                               {3 * duration / 4, 0.58823526f},
                                               {duration, 1.0f}};
    for (const auto& [time, share] : keys) {
        SCOPED_TRACE(time);
        // Seek takes a part of the duration, not a time. The extra half millisecond keeps rounding
        // from ending one millisecond before the key.
        fall->GetSequencer()->Seek((float(time) + 0.5f) / float(duration));
        fall->Update(true);
        EXPECT_NEAR(fall->GetValue().y, distance * share, 0.6f);
        EXPECT_EQ(fall->GetValue().x, 0.0f);
    }
    // The dust is queued for the moment of landing: its delay is the duration of the fall, and its
    // y, d - 5 + distance, is the cell's centre, 330.
    EXPECT_EQ(m_recording->queued,
              Strings{QL50::Format("SpawnParticles( %f, %f,1, 'particles/jewel_dust.lua', 500, 500)", 460.0f,
                                   float(d - 5) + distance)
                          .c_str() +
                      std::string(" @") + std::to_string(moves.front()->GetSequencer()->GetDuration()) +
                      " on jb 4"});
    // Iced: no fall.
    board->Cells().AddSingleJewel(1, 1, false);
    BoardCell& iced = *board->GetModel().GetCell(1, 1);
    ASSERT_TRUE(iced.jewel);
    EXPECT_TRUE(iced.jewel->set->GetAnimations(3).empty());
    EXPECT_NEAR(iced.jewel->set->GetCenter().y, 330.0f, 0.5f);
    // The first fill falls from 600 pixels higher and more slowly.
    board->SetBoardState(BoardState::kStarting);
    board->Cells().AddSingleJewel(1, 2, false);
    const auto start = board->GetModel().GetCell(1, 2)->jewel->set->GetAnimations(3);
    ASSERT_EQ(start.size(), 1u);
    // For d = 0 this is 600 / 9 + 660, cut to 726 ms, against 367 ms for the ordinary fall above.
    EXPECT_EQ(start.front()->GetSequencer()->GetDuration(),
              uint32_t(float(600 - d) * (1.0f / 9.0f) + 660.0f));
}

// The 33 in the level puts the cell in cloud group 3, which SetCloudGroup clears and brings back.
// The jewel falls in even while the cell is clouded, whereas under ice it would lie still at once.
TEST_F(JBSurfaceTest, AClearedCloudCellTakesAFallingJewel)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{0, 2, 0}, {2, "
            "33, 2}},"
            "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    BoardCell& cloud = *board->GetModel().GetCell(1, 1);
    EXPECT_TRUE(cloud.clouded);
    EXPECT_EQ(cloud.cloudValue, 3u);
    board->GetModel().SetCloudGroup(3, false);
    EXPECT_FALSE(cloud.clouded);
    board->GetModel().SetCloudGroup(3, true);
    EXPECT_TRUE(cloud.clouded) << "the level's cloud comes back";
    board->Cells().AddSingleJewel(1, 1, false);
    EXPECT_EQ(cloud.jewel->set->GetAnimations(3).size(), 1u) << "a clouded cell is no cover to fall onto";
}

// Both cases use the same board with 7, 5 and 9 in it; without the fire feature the torch list
// stays empty. Row order puts (0, 2) before (2, 0), so the numbers come as 7, 5, 9 and not with
// the 5 of the first column in front.
TEST_F(JBSurfaceTest, TorchesAreReadOnlyOnFireBoardsInRowOrder)
{
    std::string items = kItems;
    // Adds the torch set, because a fire board with torch cells does not load without it.
    items.replace(items.find("\"jb_pr_policko\""), std::strlen("\"jb_pr_policko\""),
                  "\"jb_pr_policko\", \"jb_pr_torch\"");
    AddFile("jb/visual_item_surface.lua", items);
    const char* const kinds =
        "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}";
    struct Case
    {
        const char* features;
        std::vector<std::pair<int, int>> torches;
        std::vector<uint32_t> numbers;
    } const cases[] = {
        {"", {}, {}},
        {"special_board_feature = 4, burnForever = true,", {{0, 2}, {2, 0}, {2, 2}}, {7, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        AddFile("scripts/surfaces/jewelboard_surface.lua",
                std::string("surface = {configuration_table = {visit1 = {board_time = 1, ") + c.features +
                    "board_definition = {{0, 2, 7}, {2, 2, 2}, {5, 2, 9}}, " + kinds + "}}}");
        auto board = Board();
        std::vector<std::pair<int, int>> cells;
        std::vector<uint32_t> numbers;
        for (const Torch& torch : board->GetModel().GetTorches()) {
            cells.emplace_back(torch.cell.x, torch.cell.y);
            numbers.push_back(torch.number);
            EXPECT_TRUE(torch.burnForever);
            // The level gives no burn time, so 4 is the default.
            EXPECT_EQ(torch.burnTime, 4);
        }
        EXPECT_EQ(cells, c.torches);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_TRUE(board->GetModel().GetCell(0, 2)->tileSet->IsEnabled()) << "a torch cell shows its tile";
    }
}

// Here transparent_tiles stands beside the visit, not inside it. Even the playable cell (1, 0)
// hides its tile, while the 5 at (0, 2) keeps its own although this level does not switch on the
// fire feature.
TEST_F(JBSurfaceTest, TransparentTilesLeaveOnlyTorchTilesShown)
{
    std::string items = kItems;
    items.replace(items.find("\"jb_pr_policko\""), std::strlen("\"jb_pr_policko\""),
                  "\"jb_pr_policko\", \"jb_pr_torch\"");
    AddFile("jb/visual_item_surface.lua", items);
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {transparent_tiles = true, visit1 = {board_time = 1,"
            "board_definition = {{0, 1, 5}, {2, 3, 4}}, weights_table = {{jewel_name = 'red'}, "
            "{jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    const bool shown[2][3] = {{false, false, true}, {false, false, false}};
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(board->GetModel().GetCell(x, y)->tileSet->IsEnabled(), shown[x][y]);
        }
}

// Both cells are covered from the start, so the storm finds none to bury. The stormed count stays
// 0, and the board must still report its covers.
TEST_F(JBSurfaceTest, AStormOverCoveredCellsBuriesNothingButMarksTheBoardCovered)
{
    AddFile("scripts/surfaces/jewelboard_surface.lua",
            "surface = {configuration_table = {visit1 = {board_time = 1, board_definition = {{12, 22}},"
            "weights_table = {{jewel_name = 'red'}, {jewel_name = 'gren'}, {jewel_name = 'blue'}}}}}");
    auto board = Board();
    // A storm covers nothing on an idle, ending or solved board, so the state is set to play
    // first; otherwise the test could pass without the storm having tried anything.
    board->SetBoardState(BoardState::kAwaitingInput);
    board->Cells().AddSingleJewel(0, 0, false);
    board->Cells().AddSingleJewel(0, 1, false);
    board->Powers().StormObscurers();
    EXPECT_EQ(board->GetModel().GetStormedCount(), 0u);
    EXPECT_TRUE(board->GetModel().HasCovers());
}

// The name is made from the row, the column, the score and the last argument, here 1, 0, 50 and 7.
// That last number lets the same score show twice over the same cell, as the second popup does
// with 8.
TEST_F(JBSurfaceTest, AScorePopupRisesOverItsCellUnderAUniqueName)
{
    auto board = Board();
    VisualItemSet* popup = board->Cells().ShowScorePopup(50, *board->GetModel().GetCell(1, 0), 7);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), "BlockScoreGained_1_0_50_7");
    EXPECT_TRUE(popup->IsEnabled());
    ASSERT_NE(popup->GetItem(0)->GetTextGraphic(), nullptr);
    EXPECT_EQ(popup->GetItem(0)->GetTextGraphic()->GetText(), "+50");
    EXPECT_EQ(popup->CountAnimations(5), 1u) << "scale";
    EXPECT_EQ(popup->CountAnimations(3), 1u) << "rise";
    EXPECT_TRUE(popup->GetAnimationSequencer(5)->IsRunning());
    EXPECT_EQ(board->Cells().GetScorePopups().size(), 1u);
    EXPECT_NE(board->Cells().ShowScorePopup(50, *board->GetModel().GetCell(1, 0), 8), nullptr)
        << "another time, another name";
}

TEST_F(JBSurfaceTest, ALandedJewelJoinsTheResultQueue)
{
    auto board = Board();
    board->Cells().AddSingleJewel(0, 1, false);
    GameSet* jewel = board->GetModel().GetCell(0, 1)->jewel.get();
    // The loop is bounded, so a jewel that never lands fails the test instead of hanging it.
    for (int i = 0; i < 100 && jewel->motion == GameSet::kMoving; ++i) {
        Step();
        board->GetItemManager()->Update();
    }
    EXPECT_EQ(jewel->motion, GameSet::kSettled);
    EXPECT_TRUE(board->GetModel().GetJewelManager().Contains(jewel));
}

// An empty cell on the board and a cell off the board are different cases: the first leaves no
// dropping jewel behind, the second is also logged. With 3 rows the last row is 2, so (3, 0) is
// just outside.
TEST_F(JBSurfaceTest, OffTheBoardOrEmptyCellsChangeNothing)
{
    auto board = Board();
    board->Cells().RemoveSingleJewel(1, 0, false);
    EXPECT_TRUE(board->Cells().GetDroppingJewels().empty());
    board->Cells().RemoveSingleJewel(3, 0, false);
    board->Cells().AddSingleJewel(-1, 5, false);
    EXPECT_EQ(LogCount("RemoveSingleJewel(3, 0) is off the board jb"), 1);
    EXPECT_EQ(LogCount("AddSingleJewel(-1, 5) is off the board jb"), 1);
    board->Cells().SpawnExplosion(10000, *board->GetModel().GetCell(1, 0), false);
    EXPECT_EQ(LogCount("without a jewel"), 1);
    // No entry at all and a single empty entry both count as no particles.
    EXPECT_TRUE(Particles().empty() || Particles() == Strings{""});
}

// The last argument picks what goes off, the cover or the jewel. The buried cover explodes at
// (471, 345), 41 pixels left of its cell's centre and 37 above it, while the ice and the red jewel
// go off at the centres of their cells.
TEST_F(JBSurfaceTest, ACoverExplodesAtItsOwnPlace)
{
    auto board = Board();
    board->Cells().SpawnExplosion(10000, *board->GetModel().GetCell(2, 1), true); // buried at (512, 382)
    board->Cells().SpawnExplosion(10000, *board->GetModel().GetCell(1, 1), true); // iced at (512, 330)
    board->Cells().AddSingleJewel(1, 0, false);
    board->Cells().SpawnExplosion(10000, *board->GetModel().GetCell(1, 0), false); // red
    EXPECT_EQ(Particles(),
              (Strings{"471,345 particles/explosion_burried.lua", "512,330 particles/explosion_ice.lua",
                       "460,330 particles/explosion_red.lua"}));
    EXPECT_EQ(board->Cells().GetLongestExplosion(), 750u);
}

// The total of 2 is below both the average of 3 and the three cells that hold jewels, so the total
// is what limits this storm.
TEST_F(JBSurfaceTest, AStormBuriesWithinTheBoardsTotal)
{
    auto board = Board();
    board->SetBoardState(BoardState::kAwaitingInput);
    board->GetModel().fieldsPerStormAverage = 3;
    board->GetModel().fieldsPerStormVariation = 2;
    board->GetModel().maxTotalStormedFields = 2;
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {1, 2}})
        board->Cells().AddSingleJewel(x, y, false);
    board->Powers().StormObscurers();
    EXPECT_EQ(board->GetModel().GetStormedCount(), 2u);
    int buried = 0;
    // Counts a cell only if the model marks it buried and a cover set exists, so the model and the
    // picture are tested together.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {1, 2}})
        buried +=
            board->GetModel().GetCell(x, y)->buried && board->GetModel().GetCell(x, y)->coverSet != nullptr
                ? 1
                : 0;
    EXPECT_EQ(buried, 2);
    // The total of 2 is used up by now, yet a storm asked for 0 fields still ends with the fatal
    // message: zero is not taken for a storm that simply has nothing left to do.
    board->GetModel().fieldsPerStormAverage = 0;
    board->GetModel().fieldsPerStormVariation = 0;
    EXPECT_EQ(test::FatalMessageOf([&] { board->Powers().StormObscurers(); }),
              "Wrong number of fields selected for storm");
}

// The Lua functions serve one board at a time. The second board takes them when it is built,
// Activate gives them back to the first, and destroying the second must not unbind them. With no
// board left, a call logs a line.
TEST_F(JBSurfaceTest, TheLastActivatedBoardKeepsTheFunctionsWhenAnotherGoes)
{
    auto first = Board("jb");
    auto second = Board("jb");
    EXPECT_TRUE(second->IsBound());
    first->Activate();
    EXPECT_TRUE(first->IsBound());
    second.reset();
    EXPECT_EQ(GetCurrentJewelBoard(), first.get());
    m_script->DoLuaString("JewelStartGameplay()");
    EXPECT_EQ(first->GetBoardState(), BoardState::kAwaitingInput) << "the names still reach the first board";
    first.reset();
    EXPECT_EQ(GetCurrentJewelBoard(), nullptr);
    m_script->DoLuaString("fell = DoFall()");
    EXPECT_EQ(LogCount("DoFall was called without a jewel board"), 1);
}

TEST_F(JBSurfaceTest, ADestroyedBoardStopsItsFireSoundAndLeavesNothingBound)
{
    auto board = Board();
    std::shared_ptr<ExtendedSoundInstance> fire = PlaySoundFromDatabase("puzzle_done", 1.0f, true, 0, 0);
    ASSERT_TRUE(fire && fire->IsPlaying());
    board->Powers().SetFireSound(fire);
    // The test still holds the sound, so dropping the board's reference would not end it: the
    // board has to stop it on its way out.
    board.reset();
    EXPECT_FALSE(fire->IsPlaying());
    EXPECT_EQ(GetCurrentJewelBoard(), nullptr);
    m_script->DoLuaString("ShowUpgradesWindow()");
    EXPECT_EQ(LogCount("ShowUpgradesWindow was called without a jewel board"), 1);
}

// The coin at (100, 300) is queued first and played last. The queue is sorted by height and then
// from the left, so (20, 200) goes at 100 ms, (50, 200) at 200 and (100, 300) at 300.
TEST_F(JBSurfaceTest, CoinsPlayTopMostFirstOneEveryHundredMilliseconds)
{
    auto board = Board();
    board->Powers().CollectCoins({QL50::TVec2(100, 300)});
    board->Powers().CollectCoins({QL50::TVec2(50, 200), QL50::TVec2(20, 200)});
    Strings played;
    // Steps of 10 ms show the time of each coin closely, and running to 400 shows that nothing
    // follows the third.
    for (int ms = 0; ms < 400; ms += 10) {
        Advance(10);
        board->Update();
        for (const std::string& p : Particles())
            if (!p.empty())
                played.push_back(std::to_string(ms + 10) + " " + p);
    }
    EXPECT_EQ(played,
              (Strings{"100 20,200 particles/rotating_coin.lua", "200 50,200 particles/rotating_coin.lua",
                       "300 100,300 particles/rotating_coin.lua"}));
    EXPECT_TRUE(board->Powers().GetCoinQueue().empty());
}

TEST_F(JBSurfaceTest, ABonusBoardGoesBackLaterOthersToTheActHub)
{
    auto board = Board();
    board->SetName("jb_bonus_cellar");
    board->Dialogs().LeaveToPreviousScene();
    EXPECT_EQ(m_recording->queued, Strings{"LeaveBackFrom('jb_bonus_cellar'); @5300 on hud 4"});
    // Empties the recording, so the next expectation sees the second way out alone.
    Take();
    board->SetName("jb_warehouse");
    board->Dialogs().LeaveToActHub();
    EXPECT_EQ(Take(), Strings{"enter hub_act1"});
}

// The window is opened twice to show that the second time is like the first: one sound, one
// refresh of the shop content, and the dialogue on top again.
TEST_F(JBSurfaceTest, TheUpgradesWindowOpensWithOneDialogInAndWaitsInStateOne)
{
    auto dialogue = Dialogue();
    std::shared_ptr<ShopContent> shop;
    int refreshed = 0;
    SetUpgradesWindowMaker([&] {
        return UpgradesWindow{shop = MakeDialogueContent<ShopContent>(),
                              [&](DialogueSurfaceContent& content) {
                                  EXPECT_EQ(&content, shop.get());
                                  ++refreshed;
                              }};
    });
    auto board = Board();
    TakeSounds();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        board->Dialogs().ShowUpgradesWindow();
        EXPECT_EQ(TakeSounds(), Strings{"sounds/in.ogg"});
        EXPECT_EQ(board->GetBoardState(), BoardState::kUpgrades);
        EXPECT_EQ(dialogue->GetCurrentContent(), shop);
        EXPECT_EQ(refreshed, time);
        EXPECT_EQ(m_window->container.GetTopSurface(), dialogue);
    }
}

// A yes does not run the asker's function at once. The board keeps it until ClearJewels and then
// calls it a single time, so the count is 0 after the yes, 1 after the clearing, and still 1 after
// a second yes.
TEST_F(JBSurfaceTest, TheExitAndSkipQuestionsOpenOnTheCurrentWindowWithoutClose)
{
    auto dialogue = Dialogue();
    auto board = Board();
    board->SetContainerType(ContainerSlot::kMain);
    m_window->container.AddSurface(board);
    int confirmed = 0;
    ShowJewelExitDialog(board, [&] { ++confirmed; });
    auto exit = std::dynamic_pointer_cast<JewelExitContent>(dialogue->GetCurrentContent());
    ASSERT_TRUE(exit);
    EXPECT_FALSE(ShowsClose(*dialogue));
    EXPECT_EQ(m_window->container.GetTopSurface(), dialogue);
    exit->OnYes(nullptr);
    EXPECT_EQ(confirmed, 0) << "the abandoned game's jewels go first";
    board->Course().ClearJewels();
    EXPECT_EQ(confirmed, 1) << "the board ran what the asker confirmed";
    exit->OnYes(nullptr);
    EXPECT_EQ(confirmed, 1) << "once";
    ShowJewelSkipDialog();
    EXPECT_TRUE(std::dynamic_pointer_cast<JewelSkipContent>(dialogue->GetCurrentContent()));
    EXPECT_FALSE(ShowsClose(*dialogue));
}

// Reset shows in the two states of play and is hidden in the other two. The timer mode does not
// depend on the state: it is the board's after activation and none after leaving.
TEST_F(JBSurfaceTest, ActivationShowsResetOnlyInPlayAndStopsTheClockOnlyAway)
{
    struct Case
    {
        int state;
        const char* reset;
    } const cases[] = {
        {BoardState::kUpgrades, "hud reset hidden"},
        {BoardState::kAwaitingInput, "hud reset shown"},
        {BoardState::kBusy, "hud reset shown"},
        {BoardState::kIdle, "hud reset hidden"},
    };
    auto board = Board();
    board->SetContainerType(ContainerSlot::kMain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        board->SetBoardState(c.state);
        Take();
        board->Activate();
        const Strings activation = Take();
        // Keeps end() - 3 below inside the list. Just the last three lines are compared there, as
        // the activation writes others before them.
        ASSERT_GE(activation.size(), 3u);
        EXPECT_EQ(Strings(activation.end() - 3, activation.end()),
                  (Strings{"hud bonus refunded", c.reset, "hud skip hidden"}))
            << ::testing::PrintToString(activation);
        // Back, as on every puzzle's screen, whatever the board's state.
        EXPECT_EQ(std::count(activation.begin(), activation.end(), "hud back shown"), 1)
            << ::testing::PrintToString(activation);
        EXPECT_EQ(Store().TimerMode->Get(), kTimerJewelBoard);
        board->Deactivate();
        EXPECT_EQ(Store().TimerMode->Get(), kTimerNone);
    }
}

TEST_F(JBSurfaceTest, BoardScoreGoesToTheActTheHudAndTheGame)
{
    auto board = Board();
    Take();
    board->Course().AddBoardScore(120);
    board->Course().AddBoardScore(-20);
    EXPECT_EQ(board->GetModel().GetBoardScore(), 100);
    // Two changes of the score, 120 and then -20, give one HUD line each; a loss is counted like a
    // gain, which leaves 100.
    EXPECT_EQ(Take(), (Strings{"hud score counter", "hud score counter"}));
}

// The order is what matters: the adventure parts are hidden in the very last line, after all that
// the board's own activation writes to the HUD.
TEST_F(JBSurfaceTest, ThePremiumBoardActivatesAsTheBoardThenHidesTheAdventureHud)
{
    auto board = std::make_shared<PremiumJewelboardSurface>("jb/");
    board->SetName("jb");
    board->SetRect(QL50::TRect(0, 0, 1024, 768));
    board->SetContainerType(ContainerSlot::kMain);
    board->Load();
    board->ResetStart();
    EXPECT_EQ(board->GetTypeName(), QL50::str("jewelboard_surface")) << "the board's type script";
    EXPECT_TRUE(board->IsOfKind(JBSurface::kKind));
    board->SetBoardState(BoardState::kAwaitingInput);
    Take();
    board->Activate();
    Strings hud;
    // Keeps the lines that begin with "hud " and leaves out the plain "hud shown", so the list
    // holds just the HUD calls whose order is compared.
    for (const std::string& line : Take())
        if (line.rfind("hud ", 0) == 0 && line != "hud shown")
            hud.push_back(line);
    EXPECT_EQ(hud, (Strings{"hud base state", "hud score counter", "hud reset shown", "hud skip shown",
                            "hud back shown", "hud bonus refunded", "hud reset shown", "hud skip hidden",
                            "hud adventure parts hidden"}))
        << "the board's activation first";
}

} // namespace board_test
} // namespace zandor_interactive
