/*
 * Checks the cube menu with three plain boxes as buttons and a generated script that names them.
 * `Cube` builds the menu inside a border frame and resets it; `Complete` marks a mini-game as done
 * in the board's states, which a cube notices at its next `ResetStart`. What is shown is read from
 * the item sets, and openings are counted through the marks left by the script's `lua_on_end`
 * snippet. The content and script must be in place before `Cube` is called, since loading reads
 * them.
 */
#include "game/minigames_board/minigame_cube_surface.h"

#include "game/minigames_board/board_test_support.h"

#include "game/surfaces/border_surface.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// The cube starts at (100, 100), so item coordinates shift by 100. The second face's button lies
// at x 120 and is 60 wide, which puts its centre at 150 in the cube and 250 on the screen.
const TRect kCube(100, 100, 500, 500);
const char* const kFaces[3] = {"up", "left", "right"};
// The face buttons' centres on the screen.
const TPoint kButton[3] = {{150, 150}, {250, 150}, {350, 150}};

// Per face: its button's three looks and its open and complete pictures;
// then the opened box and the picture shown once the box stays open.
constexpr const char* kCubeItems = R"(
local K = SampleKit
local items = { K.Box("cube_ef_bg", "navy", 0, 0, 400, 400),
                K.Box("cube_pr_opened", "yellow", 0, 300, 400, 100, { enabled = false }),
                K.Box("cube_pr_stays_open", "green", 0, 300, 400, 100) }
for i, face in ipairs({ "up", "left", "right" }) do
  local x = 100 * (i - 1) + 20
  items[#items + 1] = K.Box("cube_pr_" .. face, "grey", x, 20, 60, 60)
  items[#items + 1] = K.Box("cube_pr_" .. face .. "cl", "dark", x, 20, 60, 60)
  items[#items + 1] = K.Box("cube_pr_" .. face .. "mo", "light", x, 20, 60, 60)
  items[#items + 1] = K.Box("cube_pr_" .. face .. "_open", "red", x, 100, 60, 60)
  items[#items + 1] = K.Box("cube_pr_" .. face .. "_done", "green", x, 100, 60, 60)
end
return { surface_items = K.Items(items) }
)";

// `luaOnEnd` is pasted in as a Lua expression, so the caller supplies the quotes: `''` stands for
// an empty snippet. For the face "up" the keys become `up_button_item = 'mg_up_done'`,
// `up_button_minigame = 'mg_up'` and so on, names that `Complete` and the click test rely on.
std::string CubeScript(const std::string& luaOnEnd)
{
    std::string faces;
    for (const char* face : kFaces) {
        const std::string f(face);
        faces += f + "_button_set = 'cube_pr_" + f + "', " + f + "_button_item = 'mg_" + f + "_done', " + f +
                 "_button_minigame = 'mg_" + f + "', " + f + "_button_incomplete_sets = {'cube_pr_" + f +
                 "_open'}, " + f + "_button_complete_sets = {'cube_pr_" + f + "_done'}, ";
    }
    return "surface = {configuration_table = {" + faces +
           "opened_box_sets = {'cube_pr_opened'}, hide_sets = {'cube_pr_stays_open'}, lua_on_end = " +
           luaOnEnd + "}}";
}

class MinigameCubeTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        BoardSurfaceTest::SetUp();
        AddFile("scene/visual_item_surface.lua", kCubeItems);
        // The snippet leaves one mark per run, which is what `Openings` counts.
        AddFile("scripts/surfaces/minigame_cube_surface.lua", CubeScript("\"Mark('o')\""));
    }

    std::shared_ptr<MinigameCubeSurface> Cube()
    {
        auto cube = std::make_shared<MinigameCubeSurface>("scene/");
        cube->SetName("ag_cube");
        cube->SetRect(kCube);
        auto frame = std::make_shared<BorderSurface>("gui/border/");
        frame->SetRect(kCube);
        // The frame has to be attached before `Load`, as `LoadConfig` stops with a fatal error
        // without one. That is why the cube is put together by hand here and not with `Make`.
        cube->SetOverSurface(frame);
        cube->Load();
        // As the content starts it: the box is shut.
        cube->GetItemManager()->GetSet("cube_pr_opened", false)->SetEnabled(false);
        cube->ResetStart();
        return cube;
    }

    // 5000 is the state the cube takes as complete; any other value, or no entry, leaves the face
    // open.
    void Complete(int face) { board->states[std::string("mg_") + kFaces[face] + "_done"] = 5000; }

    static bool Shown(MinigameCubeSurface& cube, const std::string& set)
    {
        const VisualItemSet* found = cube.GetItemManager()->GetSet(set.c_str(), false);
        // Both the set and its current item must be enabled, since either one being off hides the
        // picture.
        return found->IsEnabled() && found->GetCurrentItem()->IsEnabled();
    }
    static bool ButtonEnabled(MinigameCubeSurface& cube, int face)
    {
        return cube.GetButtons().GetButton(kFaces[face], true)->IsEnabled();
    }

    // Marks add up over a test, so an unchanged count after a reset means the snippet did not run
    // again.
    int Openings() { return int(Marks().size()); }
};

TEST_F(MinigameCubeTest, EachFaceShowsWhetherItsMiniGameIsOpenOrComplete)
{
    for (int face = 0; face < 3; ++face) {
        for (const bool complete : {false, true}) {
            SCOPED_TRACE(std::string(kFaces[face]) + (complete ? " complete" : " open"));
            // States live on the board and not in the cube, so a face completed in the former pass
            // would otherwise still count.
            board->states.clear();
            if (complete)
                Complete(face);
            auto cube = Cube();
            for (int other = 0; other < 3; ++other) {
                // Just the face under test may change; the other two must look open in both
                // passes.
                const bool done = complete && other == face;
                const std::string name = std::string("cube_pr_") + kFaces[other];
                EXPECT_EQ(ButtonEnabled(*cube, other), !done);
                EXPECT_EQ(Shown(*cube, name + "_open"), !done);
                EXPECT_EQ(Shown(*cube, name + "_done"), done);
            }
            // At most one of three faces is complete here, so neither the opened box nor the hide
            // sets may appear.
            EXPECT_FALSE(Shown(*cube, "cube_pr_opened"));
            EXPECT_FALSE(Shown(*cube, "cube_pr_stays_open"));
        }
    }
}

TEST_F(MinigameCubeTest, TheBoxOpensOnceThenStaysOpenWithItsHideSets)
{
    auto cube = Cube();
    Complete(0);
    Complete(1);
    // Two of three complete is not enough: the reset updates the faces and leaves before the
    // snippet.
    cube->ResetStart();
    EXPECT_EQ(Openings(), 0);
    Complete(2);
    cube->ResetStart();
    EXPECT_EQ(Openings(), 1);
    EXPECT_TRUE(Shown(*cube, "cube_pr_opened"));
    EXPECT_FALSE(Shown(*cube, "cube_pr_stays_open"));
    // The emptied snippet is how the cube remembers that it has opened, and it sends the next
    // reset down the other path.
    EXPECT_TRUE(cube->GetLuaOnEnd().IsEmpty());

    // Nothing in the states has changed, yet this reset turns on the hide sets. The opened picture
    // remains from the reset before.
    cube->ResetStart();
    EXPECT_EQ(Openings(), 1);
    EXPECT_TRUE(Shown(*cube, "cube_pr_opened"));
    EXPECT_TRUE(Shown(*cube, "cube_pr_stays_open"));
    for (int face = 0; face < 3; ++face)
        EXPECT_FALSE(ButtonEnabled(*cube, face));
}

TEST_F(MinigameCubeTest, WithoutASnippetTheFirstCompleteOpeningShowsTheHideSets)
{
    // Takes the place of the script from `SetUp`. With no snippet the cube goes straight to the
    // hide sets, and the opened sets, which are switched on along with the snippet, stay off.
    AddFile("scripts/surfaces/minigame_cube_surface.lua", CubeScript("''"));
    for (int face = 0; face < 3; ++face)
        Complete(face);
    auto cube = Cube();
    EXPECT_FALSE(Shown(*cube, "cube_pr_opened"));
    EXPECT_TRUE(Shown(*cube, "cube_pr_stays_open"));
    EXPECT_EQ(Openings(), 0);
}

TEST_F(MinigameCubeTest, EveryFaceButtonSetsTheClickParameterBeforeEnteringItsMiniGame)
{
    auto cube = Cube();
    // Drops what loading and resetting logged, so each `Take` in the loop holds the two entries of
    // one click, in the order they were made.
    Take();
    for (int face = 0; face < 3; ++face) {
        Click(*cube, kButton[face]);
        EXPECT_EQ(Take(), (std::vector<std::string>{"click parameter visit1",
                                                    std::string("enter mg_") + kFaces[face]}));
    }
    // A press a button takes is the cube's; a move never is.
    bool handled = false;
    cube->OnMouseDown(kButton[0], handled);
    EXPECT_TRUE(handled);
    handled = false;
    cube->OnMouseMove(kButton[1], handled);
    EXPECT_FALSE(handled);
}

TEST_F(MinigameCubeTest, ACubeOutsideABorderFrameIsFatalNamingIt)
{
    // `Make` gives the cube no border frame, so loading fails at its first check, before any
    // content is used.
    EXPECT_EQ(test::FatalMessageOf([this] { Make<MinigameCubeSurface>("ag_cube", kCube); }),
              "The cube surface ag_cube is not framed by a border surface");
}

TEST_F(MinigameCubeTest, AListedSetThatIsMissingIsFatal)
{
    // The three button sets exist, so loading succeeds. The error comes from `ResetStart`, which
    // switches the hide sets off before it looks at any face.
    AddFile(
        "scripts/surfaces/minigame_cube_surface.lua",
        "surface = {configuration_table = {up_button_set = 'cube_pr_up', left_button_set = 'cube_pr_left', "
        "right_button_set = 'cube_pr_right', hide_sets = {'cube_pr_nowhere'}}}");
    EXPECT_EQ(test::FatalMessageOf([this] { Cube(); }), "Set with name 'cube_pr_nowhere' not found");
}

} // namespace
} // namespace zandor_interactive
