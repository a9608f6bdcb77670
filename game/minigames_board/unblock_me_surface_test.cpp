/*
 * Drives a built sliding-block puzzle through mouse events, skips, restarts and the Lua function,
 * and checks the board, the drawn positions, the move sound and the Lua values that result. SetUp
 * prepares the sounds and the jewels, and UseLevel may then change the level script. Puzzle comes
 * after that, since building the surface reads the script. Mouse and block positions are in pixels
 * while cells are (column, row), so the expected numbers follow from the grid described below.
 */
#include "game/minigames_board/unblock_me_surface.h"

#include "game/minigames_board/board_surface_test_support.h"
#include "game/minigames_common/placement_kit.h"

#include "game/animation/motion_manager.h"
#include "game/core/extended_sound_instance.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using Strings = std::vector<std::string>;

constexpr const char* kUnblockSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    unblockme_move = { "sounds/move.ogg" },
  },
}
)";

// The fixture's board: cells of 50 from (200, 100), so cell (c, r) has its
// centre at (225 + 50c, 125 + 50r). The main block lies on (0, 2)-(1, 2),
// block 1 down column 3 over rows 0-2, block 2 down column 4 over rows 2-3.
const TPoint kMain(250, 225);
// Each press point is the centre of its block, so the dragged centre follows the mouse without an
// offset. This is cell (3, 1), the middle of three: 225 + 150 and 125 + 50.
const TPoint kBlock1(375, 175);
// Rows 2 and 3 have their centres at 225 and 275, so the block over both has its own at 250.
const TPoint kBlock2(425, 250);

class UnblockMeSurfaceTest : public test::BoardPuzzleSurfaceTest
{
protected:
    void SetUp() override
    {
        SetUpPuzzle(kUnblockSounds, "unblock_me", "unblock_me_surface");
        // A known sum tells a solved puzzle, which ends at 125, from a skipped one, which stays at
        // 100.
        Store().Jewels->Get() = 100;
    }

    std::shared_ptr<UnblockMeSurface> Puzzle()
    {
        return Built<UnblockMeSurface>("unblock_me_surface", "minigames/unblock_me/", "mg_unblock");
    }

    // Each call starts from the fixture's own text, so changes of an earlier call do not add up. A
    // text to replace has to occur in it, as find would otherwise give npos and replace would
    // throw std::out_of_range. The first occurrence alone is changed.
    void UseLevel(const std::vector<std::pair<std::string, std::string>>& changes)
    {
        std::string level = test::MinigameFixture("scripts/surfaces/unblock_me_surface.lua");
        for (const auto& [from, to] : changes)
            level.replace(level.find(from), from.size(), to);
        AddFile("scripts/surfaces/unblock_me_surface.lua", level);
    }

    // The press must land on a block for the rest to move anything. The target may lie far off the
    // board, because the block stops at its limit.
    static void Drag(UnblockMeSurface& puzzle, TPoint from, TPoint to)
    {
        Down(puzzle, from);
        MoveTo(puzzle, to);
        Up(puzzle, to);
    }

    // Block 1 down, block 2 up, the main block out.
    static void Solve(UnblockMeSurface& puzzle)
    {
        Drag(puzzle, kBlock1, TPoint(375, 600));
        Drag(puzzle, kBlock2, TPoint(425, 0));
        Drag(puzzle, kMain, TPoint(800, 225));
    }

    // Where the block shows, its position animations included.
    static TVec2 Drawn(const SlidingBlock& block) { return FirstItemOf(block.set)->GetCenter(); }

    std::string Ended() { return LuaValue("unblock_ended"); }
};

TEST_F(UnblockMeSurfaceTest, ABuiltPuzzleShowsItsBlocksWhereTheLayoutPutsThem)
{
    auto puzzle = Puzzle();
    EXPECT_TRUE(puzzle->IsOfKind(36));
    EXPECT_TRUE(puzzle->IsOfKind(21));
    EXPECT_FALSE(puzzle->IsOfKind(22));
    const std::vector<SlidingBlock>& blocks = puzzle->GetBoard().GetBlocks();
    // The main block at index 0, then the four that pieces_count announces.
    ASSERT_EQ(blocks.size(), 5u);
    // Midpoints of the covered cells: block 3 on (1, 4)-(2, 4) gives x = (275 + 325) / 2 = 300 and
    // y = 325.
    const TVec2 centres[] = {{250, 225}, {375, 175}, {425, 250}, {300, 325}, {425, 350}};
    for (size_t k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(FirstItemOf(blocks[k].set)->GetCenter().x, centres[k].x) << k;
        EXPECT_EQ(FirstItemOf(blocks[k].set)->GetCenter().y, centres[k].y) << k;
        EXPECT_FALSE(blocks[k].set->IsEnabled()) << "drawn by the surface alone";
    }
    EXPECT_EQ(puzzle->GetSolution().size(), 3u);
    EXPECT_EQ(LuaValue("unblock_started"), "1");
}

TEST_F(UnblockMeSurfaceTest, APressOnNoBlockIsLeftUnhandled)
{
    auto puzzle = Puzzle();
    bool handled = false;
    // The board spans x 200 to 500 and y 100 to 400, so this point is outside on both axes.
    puzzle->OnMouseDown(TPoint(100, 700), handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(puzzle->GetBoard().GetHeld(), -1);
    EXPECT_FALSE(puzzle->GetMoveSound());
}

TEST_F(UnblockMeSurfaceTest, AHeldBlockFollowsItsAxisStopsAtItsLimitAndSnapsWhenReleased)
{
    auto puzzle = Puzzle();
    bool handled = false;
    puzzle->OnMouseDown(kBlock1, handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(puzzle->GetBoard().GetHeld(), 1);
    ASSERT_TRUE(puzzle->GetMoveSound());
    EXPECT_EQ(puzzle->GetMoveSound()->volume, 0.0f);
    // Past the bottom limit, and sideways: it stops on the limit.
    MoveTo(*puzzle, TPoint(500, 500));
    const SlidingBlock& block = puzzle->GetBoard().GetBlocks()[1];
    // x stays at 375 because the block slides along its column; y stops at 325, the centre of rows
    // 3 to 5, the last three of six.
    EXPECT_EQ(FirstItemOf(block.set)->GetCenter().x, 375.0f);
    EXPECT_EQ(FirstItemOf(block.set)->GetCenter().y, 325.0f);
    // Silent again at the limit, although the block has just jumped 150 pixels to reach it.
    EXPECT_EQ(puzzle->GetMoveSound()->volume, 0.0f);
    MoveTo(*puzzle, TPoint(375, 300));
    EXPECT_EQ(puzzle->GetMoveSound()->volume, 1.0f);
    // Half a cell between two places: it goes down.
    Up(*puzzle, TPoint(375, 300));
    EXPECT_EQ(puzzle->GetBoard().GetHeld(), -1);
    EXPECT_FALSE(puzzle->GetMoveSound());
    // The release at 300 is halfway between 275 (rows 2 to 4) and 325 (rows 3 to 5), and the tie
    // goes to the larger one.
    EXPECT_EQ(FirstItemOf(block.set)->GetCenter().y, 325.0f);
    EXPECT_EQ(puzzle->GetBoard().GetOccupant(3, 5), 1);
    EXPECT_FALSE(puzzle->IsCompleted());
}

TEST_F(UnblockMeSurfaceTest, LeavingTheSurfaceDropsTheHeldBlockAtTheLastPoint)
{
    auto puzzle = Puzzle();
    Down(*puzzle, kMain);
    MoveTo(*puzzle, TPoint(300, 225));
    // This call brings no point, so the last one seen has to serve: 50 pixels right of the grip is
    // one cell, which puts the main block on (1, 2)-(2, 2).
    puzzle->OnMouseLeave();
    EXPECT_EQ(puzzle->GetBoard().GetHeld(), -1);
    EXPECT_FALSE(puzzle->GetMoveSound());
    EXPECT_EQ(puzzle->GetBoard().GetOccupant(2, 2), 0);
    EXPECT_EQ(puzzle->GetBoard().GetOccupant(0, 2), -1);
}

TEST_F(UnblockMeSurfaceTest, TheMainBlockOnTheExitCompletesOnceWithTheReward)
{
    auto puzzle = Puzzle();
    Drag(*puzzle, kBlock1, TPoint(375, 600));
    Drag(*puzzle, kBlock2, TPoint(425, 0));
    EXPECT_FALSE(puzzle->IsCompleted()) << "other blocks end nothing";
    // Row 2 is clear now that block 1 is on rows 3 to 5 and block 2 on rows 0 to 1, so the main
    // block runs on to columns 4 and 5.
    Drag(*puzzle, kMain, TPoint(800, 225));
    ASSERT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Store().Jewels->Get(), 125u);
    EXPECT_EQ(Ended(), "1");
    // Finished: presses are ignored, and a script's skip ends nothing more.
    bool handled = false;
    // The point lies on block 3, which would be held if the puzzle were still in play.
    puzzle->OnMouseDown(TPoint(300, 325), handled);
    EXPECT_EQ(puzzle->GetBoard().GetHeld(), -1);
    ASSERT_TRUE(RunLua("SkipUnblockMe()"));
    EXPECT_EQ(Ended(), "1");
    // A restart plays again.
    puzzle->Restart();
    EXPECT_FALSE(puzzle->IsFinished());
    EXPECT_EQ(LuaValue("unblock_started"), "2");
}

TEST_F(UnblockMeSurfaceTest, ASkipReplaysTheSolutionThenCompletesOnceWithoutTheReward)
{
    auto puzzle = Puzzle();
    // A block moved beforehand shows that the skip resets the layout; the stored steps count their
    // cells from the starting places.
    Drag(*puzzle, kBlock1, TPoint(375, 600));
    puzzle->Skip();
    EXPECT_TRUE(puzzle->IsFinished());
    EXPECT_EQ(puzzle->GetBoard().GetOccupant(3, 0), 1) << "back at the start";
    // Three steps of 3, 2 and 4 cells: 1800 ms.
    Frames(*puzzle, 100);
    // The two frame counts lie on either side of the replay's end: 100 must fall short of it, 140
    // in all must pass it.
    EXPECT_FALSE(puzzle->IsCompleted());
    Frames(*puzzle, 40);
    ASSERT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Ended(), "1");
    EXPECT_EQ(Store().Jewels->Get(), 100u);
    const std::vector<SlidingBlock>& blocks = puzzle->GetBoard().GetBlocks();
    // Each block ends at its start plus its step: 250 + 4 * 50 = 450, 175 + 3 * 50 = 325 and 250 -
    // 2 * 50 = 150.
    EXPECT_NEAR(Drawn(blocks[0]).x, 450.0f, 1.0f);
    EXPECT_NEAR(Drawn(blocks[1]).y, 325.0f, 1.0f);
    EXPECT_NEAR(Drawn(blocks[2]).y, 150.0f, 1.0f);
    ASSERT_TRUE(RunLua("SkipUnblockMe()"));
    puzzle->Skip();
    EXPECT_EQ(Ended(), "1");
}

TEST_F(UnblockMeSurfaceTest, AnEmptySolutionCompletesAtTheFirstUpdate)
{
    // The new text closes the table at once and gives the old steps to another key, so the script
    // stays valid Lua.
    UseLevel({{"solution_steps = {", "solution_steps = {}, unused = {"}});
    auto puzzle = Puzzle();
    ASSERT_TRUE(puzzle->GetSolution().empty());
    puzzle->Skip();
    Frames(*puzzle, 1);
    EXPECT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Ended(), "1");
}

// Checks the level's data against the rules, without mouse or motions. The steps move the
// surface's own board, so each one starts from where the one before left the blocks.
TEST_F(UnblockMeSurfaceTest, TheStoredSolutionReplayedOnTheRulesFreesTheMainBlock)
{
    auto puzzle = Puzzle();
    UnblockMeBoard& rules = puzzle->GetBoard();
    for (const SolutionStep& step : puzzle->GetSolution())
        EXPECT_TRUE(rules.Slide(step.piece, step.direction, step.count)) << step.piece;
    EXPECT_TRUE(rules.IsMainOnExit());
}

TEST_F(UnblockMeSurfaceTest, ASkipOrRestartWithABlockHeldDropsItAndItsSound)
{
    auto puzzle = Puzzle();
    for (bool skip : {false, true}) {
        // Gives both passes the starting layout, whatever the pass before left behind.
        puzzle->Restart();
        Down(*puzzle, kMain);
        ASSERT_TRUE(puzzle->GetMoveSound());
        // This copy keeps the sound alive after the surface lets go of it, so it can still be
        // asked whether it plays.
        const std::shared_ptr<ExtendedSoundInstance> sound = puzzle->GetMoveSound();
        if (skip)
            puzzle->Skip();
        else
            puzzle->Restart();
        EXPECT_EQ(puzzle->GetBoard().GetHeld(), -1) << skip;
        EXPECT_FALSE(puzzle->GetMoveSound()) << skip;
        EXPECT_FALSE(sound->IsPlaying()) << skip;
        // Were the main block still held, this drag would take it one cell right, up against block
        // 1 in column 3, and leave (0, 2) empty.
        MoveTo(*puzzle, TPoint(400, 225));
        Up(*puzzle, TPoint(400, 225));
        EXPECT_EQ(puzzle->GetBoard().GetOccupant(0, 2), 0) << skip;
    }
}

TEST_F(UnblockMeSurfaceTest, ARestartDuringTheReplayStopsItAndALaterSkipReplaysAfresh)
{
    auto puzzle = Puzzle();
    puzzle->Skip();
    Frames(*puzzle, 20);
    puzzle->Restart();
    MotionManager& motions = *puzzle->GetMotionManager();
    EXPECT_FALSE(motions.FindMotion(puzzle->ReplayMotionName(0)));
    EXPECT_FALSE(motions.FindMotion(puzzle->ReplayMotionName(2)));
    EXPECT_FALSE(motions.FindMotion("Lua1"));
    // Longer than the whole replay, so a motion that survived the restart would have completed the
    // puzzle by now.
    Frames(*puzzle, 150);
    EXPECT_FALSE(puzzle->IsCompleted()) << "the restarted board is in play";
    EXPECT_EQ(LuaValue("unblock_ended"), "nil");
    EXPECT_EQ(puzzle->GetBoard().GetOccupant(3, 0), 1);
    puzzle->Skip();
    Frames(*puzzle, 140);
    EXPECT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Ended(), "1");
}

TEST_F(UnblockMeSurfaceTest, SkipUnblockMeAnswersThePuzzleShownAndOutlivesAnOlderOneGoing)
{
    auto first = Puzzle();
    auto second = Puzzle();
    // The function reaches the puzzle bound last, which was the second; activating the first takes
    // it back, and destroying the second must not unbind it.
    first->Activate();
    second.reset();
    ASSERT_TRUE(RunLua("SkipUnblockMe()"));
    EXPECT_TRUE(first->IsCompleted());
    first.reset();
    EXPECT_TRUE(RunLua("SkipUnblockMe()")) << "nothing bound: a warning, no error";
}

TEST_F(UnblockMeSurfaceTest, LevelsItCannotBuildAreFatal)
{
    // Each case changes one entry and expects the exact message. The range check has to come
    // before the comparison with the layout: a height of 0 also disagrees with the six rows, yet
    // the range is reported.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"board_dimensions_x = 6", "board_dimensions_x = 11"},
         "Unblock-me surface mg_unblock: \"board_dimensions_x\" is 11, outside 1 to 10"},
        {{"board_dimensions_y = 6", "board_dimensions_y = 0"},
         "Unblock-me surface mg_unblock: \"board_dimensions_y\" is 0, outside 1 to 10"},
        {{"board_dimensions_y = 6", "board_dimensions_y = 7"},
         "Unblock-me surface mg_unblock: \"layout\" has 6 rows, \"board_dimensions_y\" is 7"},
        {{"layout = {", "unused = {"}, "Unblock-me surface mg_unblock has no \"layout\""},
        {{"solution_steps = {", "unused = {"}, "Unblock-me surface mg_unblock has no \"solution_steps\""},
        {{"pieces_count = 4", "pieces_count = 5"},
         "Unblock-me surface mg_unblock: block 5 has 0 cell(s) in \"layout\", two or three needed"},
    };
    for (const auto& [change, message] : cases) {
        UseLevel({{change.first, change.second}});
        EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(); }), message) << change.second;
    }
}

} // namespace
} // namespace zandor_interactive
