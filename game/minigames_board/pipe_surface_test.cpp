/*
 * Drives a built pipe puzzle through mouse points, frames and Lua calls, and checks its board, its
 * pictures and what it asks of the game around it. The fixture below writes the level and picture
 * scripts a puzzle is built from, so a test changes the level first and builds the puzzle
 * afterwards. Boards are random, hence tests look for a piece that suits them and set the path's
 * rotations directly instead of expecting fixed positions. Delayed calls are compared as recorded
 * text, and where their effect matters the test runs the same Lua itself.
 */
#include "game/minigames_board/pipe_surface.h"

#include "game/minigames_board/board_surface_test_support.h"

#include "game/animation/keyed_animation.h"
#include "game/dialogs/question_contents.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using Strings = std::vector<std::string>;

// Each action has a single, distinct sound file, so a file name among the taken sounds tells
// exactly which action played.
constexpr const char* kPipeSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    bp_pipes_turn_pipe = { "sounds/turn_pipe.ogg" },
    bp_pipes_turn_valve = { "sounds/turn_valve.ogg" },
    dialog_in = { "sounds/dialog_in.ogg" },
    button_click3 = { "sounds/click.ogg" },
  },
}
)";

// The centre of the valve region the level's pictures declare: 880 + 80 / 2 = 920 and 560 + 80 / 2
// = 600.
const TPoint kValve(920, 600);

// Builds the text a recorded delayed call is compared with. Delayed(1000, "Reset();") gives "1000
// ms on '' mode 4 queue '': Reset();", so a change of delay, mode, queue or code all fail the
// comparison.
std::string Delayed(int ms, const std::string& code)
{
    return std::to_string(ms) + " ms on '' mode 4 queue '': " + code;
}

// Adds to the shared puzzle fixture what the pipes need: a known state and jewel count before each
// test, ways to show or break the solution, and a real dialogue surface for the reset question.
class PipeSurfaceTest : public test::BoardPuzzleSurfaceTest
{
protected:
    void SetUp() override
    {
        SetUpPuzzle(kPipeSounds, "pipes", "pipe_surface");
        board->states["mg_pipes_toggle"] = 0;
        board->states["mg_pipes_minigame"] = 0;
        // A known start for the reward checks: a solved puzzle brings the count to 125, while a
        // skipped one leaves it at 100.
        Store().Jewels->Get() = 100;
    }
    void TearDown() override
    {
        // The container is a static setting that outlives the test, and Dialogue() points it into
        // this fixture's window. It is cleared before the base tears down so that no later test
        // opens its question there.
        PipeSurface::SetDialogContainerForTests(nullptr);
        BoardPuzzleSurfaceTest::TearDown();
    }

    // Builds a puzzle from the scripts as they stand at the call, so UseLevel has to come first.
    // The returned pointer lets a test destroy the puzzle early with reset(), and two calls give
    // two separate puzzles of the same name.
    std::shared_ptr<PipeSurface> Pipes(const char* name = "mg_pipes")
    {
        return Built<PipeSurface>("pipe_surface", "minigames/pipes/", name);
    }

    // The pipes' level with some of its text replaced.
    void UseLevel(const std::vector<std::pair<std::string, std::string>>& changes)
    {
        // Starts from the fixture's text each time, so changes from an earlier call do not pile
        // up. Within one call they apply in order, each to the first match in the text so far; a
        // text that is not found makes replace throw std::out_of_range, so a stale pattern cannot
        // pass unnoticed.
        std::string level = test::MinigameFixture("scripts/surfaces/pipe_surface.lua");
        for (const auto& [from, to] : changes)
            level.replace(level.find(from), from.size(), to);
        AddFile("scripts/surfaces/pipe_surface.lua", level);
    }

    // Turns the path's pieces straight to their solution rotations, without mouse input. Decoys
    // off the path keep whatever rotation they have.
    static void ShowSolution(PipeSurface& pipes)
    {
        for (PipePiece* piece : pipes.GetBoard().GetPath())
            piece->SetShownRotation(piece->solutionRotation);
    }

    // Turns the first path piece until the water no longer arrives.
    static void BreakRoute(PipeSurface& pipes)
    {
        ShowSolution(pipes);
        PipePiece* first = pipes.GetBoard().GetPath().front();
        // One quarter turn need not stop the water, so the route is traced again after each. Three
        // turns are the limit because a fourth would bring the piece back to its solution.
        for (int turn = 0; turn < 3 && pipes.GetBoard().TracePath(); ++turn)
            first->Rotate();
        // A failed ASSERT leaves just this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_FALSE(pipes.GetBoard().TracePath());
    }

    static TPoint CentreOf(const PipePiece& piece) { return TPoint(piece.px, piece.py); }

    // Reads the key the turning animation stands on, which is what the player sees, as opposed to
    // shownRotation, which the board holds. A negative index means no current key and gives an
    // empty string, which matches none of "a0" to "a3".
    static std::string CurrentKey(const PipePiece& piece)
    {
        const int key = piece.rotation->GetCurrentKey();
        return key < 0 ? std::string() : piece.rotation->GetKeys()[size_t(key)].name.c_str();
    }

    using Layout = std::vector<std::tuple<int, int, int, VisualItemSet*>>;
    // Rotation is left out on purpose: turning the same pieces anew leaves the layout equal, while
    // a piece of another kind, in another place or with another picture set makes it differ. The
    // order of the pieces counts too.
    static Layout LayoutOf(const PipeSurface& pipes)
    {
        Layout layout;
        for (const PipePiece* piece : pipes.GetBoard().GetPieces())
            layout.emplace_back(piece->kind, piece->px, piece->py, piece->set);
        return layout;
    }

    // Puts a real dialogue surface with its border into the test's window and makes it the place
    // where the reset question opens. The files are added before the surfaces are made and loaded.
    // A test calls this before it runs Reset().
    std::shared_ptr<DialogueSurface> Dialogue()
    {
        AddFile("dialog/kinds/common_exit/visual_item_content.lua",
                test::ContentFile("dialog/kinds/common_exit/visual_item_content.lua"));
        AddFile("dialog/kinds/common_exit/images/palette.png",
                test::ContentFile("dialog/kinds/common_exit/images/palette.png"));
        AddFile("scripts/dialogue_contents/visual_item_content.lua",
                test::ContentFile("scripts/dialogue_contents/visual_item_content.lua"));
        for (const char* file : {"gui/border/visual_item_surface.lua", "gui/dialogue/visual_item_surface.lua",
                                 "gui/border/images/palette.png", "gui/dialogue/images/palette.png"})
            AddFile(file, test::ContentFile(file));
        auto dialogue = std::make_shared<DialogueSurface>("gui/dialogue/");
        dialogue->SetName("dialogue");
        dialogue->SetRect(QL50::TRect(312, 234, 712, 534));
        auto border = std::make_shared<BorderSurface>("gui/border/");
        border->SetRect(QL50::TRect(312, 234, 712, 534));
        dialogue->SetOverSurface(border);
        dialogue->SetContainerType(ContainerSlot::kDialogue);
        dialogue->Load();
        m_window->container.AddSurface(dialogue);
        PipeSurface::SetDialogContainerForTests(&m_window->container);
        return dialogue;
    }
};

// Checks the naming that ties a piece to its pictures. The piece at index i ends in "_i" and so
// does its water, so the pair uses up one number and the clone counter equals the number of
// pieces, not of sets.
TEST_F(PipeSurfaceTest, APuzzleShowsEveryPieceAsANumberedCloneOfAHiddenTemplate)
{
    auto pipes = Pipes();
    EXPECT_TRUE(pipes->IsOfKind(22));
    EXPECT_TRUE(pipes->IsOfKind(21));
    EXPECT_FALSE(pipes->IsOfKind(36));
    VisualItemManager& items = *pipes->GetItemManager();
    EXPECT_FALSE(items.GetSet("mg_pipes_cl_pipemustrstraight0", false)->IsEnabled());
    // The valve is a region that shows nothing yet must still be found under the mouse, so it is
    // disabled and selectable at once.
    EXPECT_FALSE(pipes->GetValve()->IsEnabled());
    EXPECT_TRUE(pipes->GetValve()->IsSelectable());
    const std::vector<PipePiece*>& pieces = pipes->GetBoard().GetPieces();
    // Up to twenty decoys, as many as the free cells take.
    ASSERT_GT(pieces.size(), pipes->GetBoard().GetPath().size());
    ASSERT_LE(pieces.size(), pipes->GetBoard().GetPath().size() + 20u);
    EXPECT_EQ(pipes->GetCloneCounter(), int(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = pieces[i]->set->GetName().c_str();
        EXPECT_EQ(name.substr(name.rfind('_')), "_" + std::to_string(i)) << name;
        EXPECT_NE(name.find("must"), std::string::npos) << name;
        EXPECT_TRUE(pieces[i]->set->IsEnabled()) << name;
        EXPECT_EQ(pieces[i]->rotation->GetName(), QL50::str((name + "_rotate_anim").c_str()));
        // Its water, hidden until water runs, turns with it.
        const std::string water = pieces[i]->water->GetName().c_str();
        EXPECT_EQ(water.substr(water.rfind('_')), "_" + std::to_string(i)) << water;
        EXPECT_NE(water.find("_ef_watermustr"), std::string::npos) << water;
        EXPECT_FALSE(pieces[i]->water->IsEnabled()) << water;
        // The water holds the very same animation object as its piece, not a copy, so one turn
        // moves both and they cannot drift apart.
        EXPECT_EQ(pieces[i]->water->FindAnimation(kAnimationRotation), pieces[i]->rotation);
    }
}

// Follows the water over time. Its opacity goes from 0 to 1 piece by piece, and the blue belongs
// to the water's sets alone.
TEST_F(PipeSurfaceTest, TheWaterFillsThePipesOnItsWayWhilePlatesKeepTheirColours)
{
    auto pipes = Pipes();
    ShowSolution(*pipes);
    Frames(*pipes, 70);
    const std::vector<PipePiece*> path = pipes->GetBoard().GetPath();
    // The path must be long enough for its last pipe to be still empty ten frames after the valve
    // is pressed.
    ASSERT_GT(path.size(), 3u);
    // How a set's picture is drawn: its tint and its opacity.
    const auto drawn = [](const VisualItemSet* set) {
        return set->GetItem(0)->GetImage()->GetSprite()->GetParams();
    };
    Down(*pipes, kValve);
    ASSERT_TRUE(pipes->IsSolved());
    // The water has filled the first pipe but not yet reached the last.
    Frames(*pipes, 10);
    EXPECT_FLOAT_EQ(drawn(path.front()->water).alpha, 1.0f);
    EXPECT_FLOAT_EQ(drawn(path.back()->water).alpha, 0.0f);
    // The wait grows with the path, at eight frames a piece and ten to spare: a path of 12 pieces
    // gets 12 * 8 + 10 = 106 more frames.
    Frames(*pipes, int(path.size()) * 8 + 10);
    for (size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_TRUE(path[i]->water->IsEnabled());
        EXPECT_FLOAT_EQ(drawn(path[i]->water).alpha, 1.0f);
        const QL50::TColor water = drawn(path[i]->water).colour;
        EXPECT_EQ(std::make_tuple(water.r, water.g, water.b), std::make_tuple(0.0f, 0.0f, 1.0f));
        const QL50::TColor plate = drawn(path[i]->set).colour;
        // A tint of (1, 1, 1) multiplies the picture by one, so the plate is drawn in its own
        // colours.
        EXPECT_EQ(std::make_tuple(plate.r, plate.g, plate.b), std::make_tuple(1.0f, 1.0f, 1.0f))
            << "the piece keeps its own colours";
    }
}

// Neighbouring pictures overlap at their edges, and a release there counts for both pieces, not
// just the topmost one.
TEST_F(PipeSurfaceTest, AReleaseOverTwoOverlappingPiecesTurnsBoth)
{
    // A full board, where small pieces lie side by side.
    UseLevel({{"difficulty = 20", "difficulty = 48"}});
    auto pipes = Pipes();
    const PipeBoard& grid = pipes->GetBoard();
    PipePiece* left = nullptr;
    PipePiece* right = nullptr;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (const PipeCell& next : {PipeCell{x + 1, y}, PipeCell{x, y + 1}}) {
                // Takes the first pair found, trying the right neighbour before the lower one. In
                // the last column and row the neighbour is off the 8 x 6 grid, at x = 8 or y = 6,
                // and the search relies on At giving null there.
                PipePiece* a = grid.At(x, y);
                PipePiece* b = grid.At(next.x, next.y);
                if (left == nullptr && a != nullptr && b != nullptr && a->size == 1 && b->size == 1)
                    left = a, right = b;
            }
    ASSERT_NE(left, nullptr) << "a full board should have two small pieces side by side";
    const int before[2] = {left->shownRotation, right->shownRotation};
    // Shown a while: picked as drawn.
    for (int frame = 0; frame < 70; ++frame) {
        Frames(*pipes, 1);
        Draw(*pipes);
    }
    bool handled = false;
    // Halfway between the two centres lies on the shared edge, inside both pictures.
    pipes->OnMouseUp(TPoint((left->px + right->px) / 2, (left->py + right->py) / 2), handled);
    EXPECT_EQ(left->shownRotation, (before[0] + 1) % 4);
    EXPECT_EQ(right->shownRotation, (before[1] + 1) % 4);
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/turn_pipe.ogg", "sounds/turn_pipe.ogg"}));
}

// Starts from a piece at rotation 0 so that the turn number gives the key directly: turns 1, 2 and
// 3 end on "a1", "a2" and "a3", and the fourth on "a0" because 4 % 4 = 0.
TEST_F(PipeSurfaceTest, FourTurnsBringAPieceBackToItsKeyAndItsRoute)
{
    auto pipes = Pipes();
    PipePiece* piece = nullptr;
    for (PipePiece* candidate : pipes->GetBoard().GetPieces())
        if (candidate->size == 1 && candidate->shownRotation == 0)
            piece = candidate;
    ASSERT_NE(piece, nullptr);
    const PipeCell entry = piece->entry;
    const int side = piece->entrySide;
    for (int turn = 1; turn <= 4; ++turn) {
        Up(*pipes, CentreOf(*piece));
        EXPECT_FALSE(piece->settled);
        // The piece is unsettled from the release until its animation ends, which must be within
        // 30 frames. The key is read one frame after that.
        Frames(*pipes, 30);
        EXPECT_TRUE(piece->settled) << turn;
        Frames(*pipes, 1);
        EXPECT_EQ(CurrentKey(*piece), PipeSurface::RotationKey(turn % 4).c_str()) << turn;
    }
    // A piece's entry cell and side move with its rotation, so after a full circle they must match
    // the values saved before the first turn.
    EXPECT_EQ(piece->entry, entry);
    EXPECT_EQ(piece->entrySide, side);
}

// Follows a failed test from the valve to the answer: one delayed "Reset();", red water along the
// flow, the question, and a yes that clears the water and leaves the layout alone.
TEST_F(PipeSurfaceTest, AFailedTestTintsTheWaterRedAndAsksASecondLaterOnce)
{
    auto pipes = Pipes();
    BreakRoute(*pipes);
    Down(*pipes, kValve);
    EXPECT_FALSE(pipes->IsSolved());
    EXPECT_EQ(board->delayedCalls, (Strings{Delayed(1000, "Reset();")}));
    EXPECT_EQ(LuaValue("particles[1]"), "particles/message_pathwrong.lua");
    // The flow is the pieces the water really ran into, which on a broken route need not be the
    // solution path. In the tint, x is red and z is blue.
    for (PipePiece* piece : pipes->GetBoard().GetFlow()) {
        EXPECT_TRUE(piece->water->IsEnabled());
        ASSERT_EQ(piece->water->CountAnimations(kAnimationTint), 1u);
        EXPECT_EQ(piece->water->FindAnimation(kAnimationTint)->GetValue().x, 1.0f);
        EXPECT_EQ(piece->water->FindAnimation(kAnimationTint)->GetValue().z, 0.0f);
        EXPECT_EQ(piece->set->CountAnimations(kAnimationTint), 0u) << "the piece itself keeps its colours";
    }
    EXPECT_EQ(Count(TakeSounds(), "sounds/turn_valve.ogg"), 1u);

    std::shared_ptr<DialogueSurface> dialogue = Dialogue();
    // Runs by hand the code of the delayed call recorded above, now that there is a dialogue for
    // the question to open in.
    ASSERT_TRUE(RunLua("Reset()"));
    auto question = std::dynamic_pointer_cast<YesNoContent>(dialogue->GetCurrentContent());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->GetTitle(), GetLocalizedText("pipes@dtl@reset"));
    EXPECT_EQ(question->GetContent(), GetLocalizedText("pipes@dlc@reset"));
    EXPECT_EQ(Count(TakeSounds(), "sounds/dialog_in.ogg"), 1u) << "the question plays its sound once";

    // Yes: the same pieces in the same places, turned anew, the red gone.
    const auto layout = LayoutOf(*pipes);
    question->OnYes(nullptr);
    EXPECT_EQ(LayoutOf(*pipes), layout);
    for (PipePiece* piece : pipes->GetBoard().GetPieces()) {
        EXPECT_FALSE(piece->water->IsEnabled());
        EXPECT_EQ(piece->water->CountAnimations(kAnimationTint), 0u);
    }
}

TEST_F(PipeSurfaceTest, RescramblingKeepsTheLayoutAndTurns2x2DecoysToo)
{
    UseLevel({{"difficulty = 20", "difficulty = 48"}});
    auto pipes = Pipes();
    const auto layout = LayoutOf(*pipes);
    bool turned = false;
    // A random scramble can give a piece the rotation it already had, so one round proves little.
    // Up to eight are tried, ending once some 2x2 piece has turned.
    for (int round = 0; round < 8 && !turned; ++round) {
        std::vector<int> before;
        for (const PipePiece* piece : pipes->GetBoard().GetPieces())
            before.push_back(piece->shownRotation);
        pipes->RescrambleAll();
        for (size_t i = 0; i < before.size(); ++i) {
            const PipePiece* piece = pipes->GetBoard().GetPieces()[i];
            // The entry side has to follow the shown rotation after a scramble as well as after a
            // mouse turn. The difference can be negative, for example 0 - 1 = -1, hence WrapSide.
            EXPECT_EQ(piece->entrySide, WrapSide(piece->shownRotation - piece->rotationBase));
            turned = turned || (piece->size == 2 && piece->shownRotation != before[i]);
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(LayoutOf(*pipes), layout);
}

// Checks the whole ending of an honest solution: the HUD buttons go, three calls are scheduled,
// the states and the reward are set, and the board ignores the mouse until ResetPipes builds the
// next one.
TEST_F(PipeSurfaceTest, ASolvedTestCompletesOnceAndTakesNoInputUntilTheNewBoard)
{
    auto pipes = Pipes();
    ShowSolution(*pipes);
    Down(*pipes, kValve);
    ASSERT_TRUE(pipes->IsSolved());
    const Strings hud = Take();
    EXPECT_EQ(Count(hud, "hud skip hidden"), 1u) << "nothing to skip while the ending plays";
    EXPECT_EQ(Count(hud, "hud reset hidden"), 1u);
    // The list is compared in the order the calls were made, not the order they fall due. By
    // delay, the message comes at 1000 ms, the puzzle is left at 5000 and the board is rebuilt at
    // 6000, a second after the player has gone.
    EXPECT_EQ(
        board->delayedCalls,
        (Strings{Delayed(6000, "ResetPipes();"),
                 Delayed(1000,
                         "SpawnParticles(512.000000,307.000000,1,'particles/message_puzzlecompleted.lua',"
                         "4500,4500)"),
                 Delayed(5000, "LeaveBackFrom('mg_pipes');")}));
    EXPECT_EQ(board->states["mg_pipes_toggle"], 5000);
    EXPECT_EQ(board->states["mg_pipes_minigame"], 5000);
    EXPECT_EQ(Store().Jewels->Get(), 125u);
    EXPECT_EQ(LuaValue("pipes_ended"), "1");
    for (PipePiece* piece : pipes->GetBoard().GetFlow())
        EXPECT_EQ(piece->water->FindAnimation(kAnimationTint)->GetValue().z, 1.0f);
    EXPECT_EQ(pipes->GetBoard().GetFlow(), pipes->GetBoard().GetPath());

    PipePiece* first = pipes->GetBoard().GetPath().front();
    const int shown = first->shownRotation;
    Down(*pipes, CentreOf(*first));
    Up(*pipes, CentreOf(*first));
    Down(*pipes, kValve);
    EXPECT_EQ(first->shownRotation, shown);
    // Still the three calls from the solution: the second press on the valve has scheduled
    // nothing.
    EXPECT_EQ(board->delayedCalls.size(), 3u);

    ASSERT_TRUE(RunLua("ResetPipes()"));
    EXPECT_FALSE(pipes->IsSolved());
    const std::string name = pipes->GetBoard().GetPieces().front()->set->GetName().c_str();
    // The clone numbers start again from 0 with each new board.
    EXPECT_EQ(name.substr(name.rfind('_')), "_0");
}

// A skip from a broken route turns the path to its solution and runs the same ending, but the
// jewels stay at 100. The second skip must find the puzzle solved and do nothing, or the player
// would be sent back twice.
TEST_F(PipeSurfaceTest, ASkipShowsTheSolutionWithoutTheRewardAndASecondSkipEndsNothing)
{
    auto pipes = Pipes();
    BreakRoute(*pipes);
    pipes->Skip();
    ASSERT_TRUE(pipes->IsSolved());
    const Strings hud = Take();
    EXPECT_EQ(Count(hud, "hud skip hidden"), 1u) << "nothing to skip while the ending plays";
    EXPECT_EQ(Count(hud, "hud reset hidden"), 1u);
    for (const PipePiece* piece : pipes->GetBoard().GetPath())
        EXPECT_EQ(piece->shownRotation, piece->solutionRotation);
    EXPECT_EQ(pipes->GetBoard().GetFlow(), pipes->GetBoard().GetPath());
    EXPECT_EQ(Store().Jewels->Get(), 100u);
    EXPECT_EQ(LuaValue("pipes_ended"), "1");
    // The HUD's skip is still live after a solution.
    pipes->Skip();
    EXPECT_EQ(board->delayedCalls.size(), 3u);
    EXPECT_EQ(Count(board->delayedCalls, Delayed(5000, "LeaveBackFrom('mg_pipes');")), 1u);
    EXPECT_EQ(LuaValue("pipes_ended"), "1");
}

// The Lua functions are shared, and a binding decides which puzzle they reach. Building a puzzle
// binds it, Activate binds it again, and a puzzle that goes may take away no binding but its own.
TEST_F(PipeSurfaceTest, TheLuaFunctionsAnswerThePuzzleShownAndOutliveAnOlderOneGoing)
{
    auto first = Pipes();
    auto second = Pipes();
    const auto firstLayout = LayoutOf(*first);
    auto secondLayout = LayoutOf(*second);
    ASSERT_TRUE(RunLua("ResetPipes()"));
    EXPECT_EQ(LayoutOf(*first), firstLayout);
    EXPECT_NE(LayoutOf(*second), secondLayout) << "the one built last answers";
    // Activating the first before the second is destroyed is the point of the test: the second is
    // then no longer the bound one, and its end must leave the first one's binding in place.
    first->Activate();
    secondLayout = LayoutOf(*second);
    second.reset();
    ASSERT_TRUE(RunLua("ResetPipes()"));
    EXPECT_NE(LayoutOf(*first), firstLayout) << "the one shown still answers";
    first.reset();
    EXPECT_TRUE(RunLua("ResetPipes() Reset()")) << "nothing bound: a warning, no error";
}

// Two puzzles of different sizes live at once. The large one is traced after the small one is
// built, which would go wrong if grid size or level data were shared between them.
TEST_F(PipeSurfaceTest, EachPuzzleTracesOnItsOwnGrid)
{
    auto large = Pipes();
    // The small board's own path must end past its corner.
    UseLevel({{"output_x = 7, output_y = 6", "output_x = 3, output_y = 1"},
              {"grid_width = 8, grid_height = 6", "grid_width = 3, grid_height = 2"}});
    auto small = Pipes();
    EXPECT_EQ(large->GetBoard().GetLevel().gridWidth, 8);
    EXPECT_EQ(small->GetBoard().GetLevel().gridWidth, 3);
    ShowSolution(*large);
    EXPECT_TRUE(large->GetBoard().TracePath());
    large->Skip();
    small->Skip();
    EXPECT_TRUE(large->IsSolved());
    EXPECT_TRUE(small->IsSolved());
}

// Each case spoils one thing in otherwise good scripts and expects the exact fatal message, which
// has to name the puzzle and the faulty entry.
TEST_F(PipeSurfaceTest, LevelsAndPicturesItCannotBuildAreFatal)
{
    const std::string items = test::MinigameFixture("pipes/visual_item_surface.lua");
    struct Case
    {
        std::string from, to;
        bool inItems;
        const char* message;
        std::string alsoFrom = std::string(), alsoTo = std::string();
    };
    // The sizes tried, 15 and 0, are the first values outside their ranges. The unreachable outlet
    // needs two changes: on a 2 x 1 grid the only row is 0, so nothing borders on (0, 3). The
    // template cases drop straight5 by ending the loop at 4, and the corner's water by taking the
    // name off its list.
    const Case cases[] = {
        {"grid_width = 8", "grid_width = 15", false,
         "Pipe surface mg_pipes: \"grid_width\" is 15, outside 1 to 14"},
        {"grid_height = 6", "grid_height = 0", false,
         "Pipe surface mg_pipes: \"grid_height\" is 0, outside 1 to 10"},
        {"start_x = 200,", "", false, "Pipe surface mg_pipes: \"start_x\" is missing from \"pipes\""},
        {"input_x = 0", "input_x = 8", false,
         "Pipe surface mg_pipes: \"input_x\", \"input_y\" (8, 0) lie off its 8 x 6 grid"},
        {"grid_width = 8, grid_height = 6", "grid_width = 2, grid_height = 1", false,
         "Pipe surface mg_pipes: no path reaches \"output_x\", \"output_y\" (0, 3)",
         "output_x = 7, output_y = 6", "output_x = 0, output_y = 3"},
        {"for v = 0, 5 do", "for v = 0, 4 do", true,
         "Pipe surface mg_pipes: template set mg_pipes_cl_pipemustrstraight5 is missing"},
        {"\"scurve2\", \"corner\"", "\"scurve2\"", true,
         "Pipe surface mg_pipes: template set mg_pipes_ef_watermustrcorner is missing"},
        {"items[#items + 1] = K.Region(\"mg_pipes_rg_valveregion\", 880, 560, 80, 80)", "", true,
         "Pipe surface mg_pipes: valve region mg_pipes_rg_valveregion is missing"},
    };
    for (const Case& c : cases) {
        // Both files are put back before each case, so a change made for one case cannot cause the
        // message of the next.
        AddFile("scripts/surfaces/pipe_surface.lua",
                test::MinigameFixture("scripts/surfaces/pipe_surface.lua"));
        AddFile("minigames/pipes/visual_item_surface.lua", items);
        if (c.inItems) {
            std::string changed = items;
            changed.replace(changed.find(c.from), c.from.size(), c.to);
            AddFile("minigames/pipes/visual_item_surface.lua", changed);
        } else if (c.alsoFrom.empty()) {
            UseLevel({{c.from, c.to}});
        } else {
            UseLevel({{c.from, c.to}, {c.alsoFrom, c.alsoTo}});
        }
        // The puzzle is built inside the callback because the error is raised during building. The
        // replaced text is printed on failure to tell the cases apart.
        EXPECT_EQ(test::FatalMessageOf([&] { Pipes(); }), c.message) << c.from;
    }
}

} // namespace
} // namespace zandor_interactive
