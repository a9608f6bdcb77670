/*
 * Drives a whole atomix surface from Lua content to mouse input and checks the board's codes
 * against the pictures. The fixture writes a level script, Atoms loads a surface from it, presses
 * select an atom and then an arrow cell, and Frames runs the slide. The script must be written
 * before Atoms is called, since the surface reads it while loading. Code 0 is a wall, 1 a free
 * cell and n from 2 up is atom n - 2, so code 3 is atom 1. The tests count rows and columns from
 * 0, the cell set names and fatal messages from 1.
 */
#include "game/minigames_board/atomix_surface.h"

#include "game/minigames_board/board_test_support.h"

#include "game/core/fatal_test_support.h"

#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

const TRect kScreen(0, 0, 1024, 768);

// Two rows of four 50-pixel cells from (100, 100), the template, two atoms,
// four arrows, the marker, the shadow anchor and one shadow picture.
constexpr const char* kAtomItems = R"(local K = SampleKit
local n = "atomix1"
local items = { K.Box(n .. "_pr_policko", "light", 0, 600, 50, 50) }
for r = 1, 2 do
  for c = 1, 4 do
    items[#items + 1] = K.Box(n .. "_pr_blr" .. r .. "s" .. c, "grey", 50 + 50 * c, 50 + 50 * r, 50, 50)
  end
end
items[#items + 1] = K.Box(n .. "_ef_overshade", "dark", 0, 0, 8, 8)
items[#items + 1] = K.Box(n .. "_ef_sh20", "black", 0, 0, 50, 50)
items[#items + 1] = K.Box(n .. "_pr_assemble0", "red", 600, 600, 40, 40)
items[#items + 1] = K.Box(n .. "_pr_assemble1", "blue", 700, 600, 40, 40)
for a = 0, 3 do
  items[#items + 1] = K.Box(n .. "_ef_arrow" .. a, "yellow", 800, 600, 20, 20)
end
items[#items + 1] = K.Box(n .. "_ef_preselect", "green", 900, 600, 50, 50)
return { surface_items = K.Items(items) })";

// A wall, then atom 0 with atom 1 two cells to its right.
constexpr const char* kBoard = "{ { 0, 1, 1, 1 }, { 1, 2, 1, 3 } }";

// The middle of a cell, from the 50-pixel boxes of kAtomItems that start at (100, 100): row 1,
// column 3 gives (275, 175).
TPoint CellPoint(int row, int column)
{
    return TPoint(125 + 50 * column, 125 + 50 * row);
}

TVec2 CellCentre(int row, int column)
{
    return TVec2(125.0f + 50.0f * float(column), 125.0f + 50.0f * float(row));
}

class AtomixSurfaceTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        BoardSurfaceTest::SetUp();
        AddFile("scene/images/palette.png", test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("scene/visual_item_surface.lua", kAtomItems);
        m_success = RegisterAnimation("effe_good");
        // The default goal is atom 0 with atom 1 at its right, one slide away from kBoard. Tests
        // that need the board to stay unsolved write another level before calling Atoms.
        Level(kBoard, "{ { 2, 3 } }");
    }

    void Level(const std::string& board, const std::string& goal)
    {
        Configuration("board_definition = " + board + ", finishing_state = " + goal);
    }
    // The keys go in as raw Lua text, so a test can leave one out or spoil it. visit1 stays empty
    // here: without a lua_on_end the solved level falls back to the map switch.
    void Configuration(const std::string& keys)
    {
        AddFile("scripts/surfaces/atomix_surface.lua",
                "surface = { configuration_table = { " + keys + ", visit1 = {} } }");
    }

    // Brings the surface to a playable start and then empties the log, so that a later Take
    // returns what the test itself caused.
    std::shared_ptr<AtomixSurface> Atoms()
    {
        auto atoms = Make<AtomixSurface>("atomix1", kScreen);
        atoms->ResetStart();
        Take();
        return atoms;
    }

    // Fourteen steps are enough to outlast the 200 ms slide of one cell; after six it is still
    // running.
    static void Frames(AtomixSurface& atoms, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            atoms.Update();
        }
    }
    // The moment the molecule stands (or the skip is taken) the HUD offers
    // neither skip nor reset while the ending plays.
    static void ExpectSkipAndResetHidden(const std::vector<std::string>& hud)
    {
        EXPECT_EQ(std::count(hud.begin(), hud.end(), "hud skip hidden"), 1) << "skip still shown";
        EXPECT_EQ(std::count(hud.begin(), hud.end(), "hud reset hidden"), 1) << "reset still shown";
    }
    static void ExpectNear(const TVec2& a, const TVec2& b)
    {
        EXPECT_NEAR(a.x, b.x, 0.5f);
        EXPECT_NEAR(a.y, b.y, 0.5f);
    }

    // Stopped when registered, so a running sequencer shows that the ending was played.
    std::shared_ptr<KeyedAnimation> m_success;
};

TEST_F(AtomixSurfaceTest, LoadingBuildsCellsAtomsShadowsAndHiddenArrows)
{
    auto atoms = Atoms();
    EXPECT_TRUE(atoms->IsOfKind(23) && atoms->IsOfKind(21) && atoms->IsOfKind(2) && !atoms->IsOfKind(24));
    EXPECT_FALSE(atoms->GetCellSet(0, 0)->IsEnabled());
    EXPECT_TRUE(atoms->GetCellSet(1, 0)->IsEnabled());
    ExpectNear(atoms->GetAtomAt(1, 1)->GetCenter(), CellCentre(1, 1));
    ExpectNear(atoms->GetAtomAt(1, 3)->GetCenter(), CellCentre(1, 3));
    EXPECT_EQ(atoms->GetAtomAt(0, 1), nullptr);
    // Top edge and the wall on its left: 4 + 16.
    ASSERT_NE(atoms->GetShadowSet(0, 1), nullptr);
    EXPECT_EQ(std::string(atoms->GetShadowSet(0, 1)->GetName().c_str()), "atomix1_ef_sh20");
    // Cell (0, 2) has the top edge but free cells to its left, right and below, so its sum is not
    // 20, and 20 is the one shadow picture kAtomItems offers.
    EXPECT_EQ(atoms->GetShadowSet(0, 2), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(atoms->GetArrowSet(i)->IsEnabled());
    EXPECT_FALSE(atoms->GetMarker()->IsEnabled());
    EXPECT_FALSE(atoms->IsInputLocked());
    // Drawing the anchor draws the shared shadow picture on its cells and
    // hides it again.
    FireSimple(atoms->GetItemManager()->GetSet("atomix1_ef_overshade", false)->GetItem(0)->RenderEvent);
    EXPECT_FALSE(atoms->GetShadowSet(0, 1)->IsEnabled());
    ExpectNear(atoms->GetShadowSet(0, 1)->GetCenter(), CellCentre(0, 1));
}

TEST_F(AtomixSurfaceTest, PressingAnAtomSelectsItAndAnArrowSlidesItThenItStaysSelected)
{
    // This goal wants atom 1 directly left of atom 0, the reverse of how they lie, so the slide
    // below solves nothing and the test sees an ordinary move that gives the input back.
    Level(kBoard, "{ { 3, 2 } }");
    auto atoms = Atoms();
    Press(*atoms, CellPoint(1, 1));
    EXPECT_EQ(atoms->GetBoard().GetSelected(), (AtomixBoard::Cell{1, 1}));
    EXPECT_TRUE(atoms->GetMarker()->IsEnabled());
    ExpectNear(atoms->GetMarker()->GetCenter(), CellCentre(1, 1));
    EXPECT_TRUE(atoms->GetArrowSet(0)->IsEnabled());
    EXPECT_TRUE(atoms->GetArrowSet(1)->IsEnabled());
    // Row 1 is the last row, so nothing lies below and arrow 2 stays hidden; the cells above,
    // right and left are free.
    EXPECT_FALSE(atoms->GetArrowSet(2)->IsEnabled());
    EXPECT_TRUE(atoms->GetArrowSet(3)->IsEnabled());
    ExpectNear(atoms->GetArrowSet(1)->GetCenter(), CellCentre(1, 2));
    Release(*atoms, TPoint(0, 0));

    // A free cell with no arrow and a wall change nothing.
    Press(*atoms, CellPoint(0, 3));
    Press(*atoms, CellPoint(0, 0));
    EXPECT_EQ(atoms->GetBoard().GetSelected(), (AtomixBoard::Cell{1, 1}));

    // Up one cell: 200 ms.
    Press(*atoms, CellPoint(0, 1));
    // The code moves at the press, before the picture has travelled: the board is ahead of the
    // screen until the slide ends, and the lock keeps presses out meanwhile.
    EXPECT_EQ(atoms->GetBoard().GetCode(0, 1), 2);
    EXPECT_TRUE(atoms->IsInputLocked());
    EXPECT_FALSE(atoms->GetMarker()->IsEnabled());
    Frames(*atoms, 6);
    EXPECT_EQ(atoms->GetAtomAt(0, 1), atoms->GetItemManager()->GetSet("atomix1_pr_assemble0", false));
    EXPECT_TRUE(atoms->IsInputLocked());
    Frames(*atoms, 8);
    EXPECT_FALSE(atoms->IsInputLocked());
    ExpectNear(atoms->GetAtomAt(0, 1)->GetCenter(), CellCentre(0, 1));
    // The selection travels with the atom, so the player can slide it on without selecting it
    // again.
    EXPECT_EQ(atoms->GetBoard().GetSelected(), (AtomixBoard::Cell{0, 1}));
    EXPECT_TRUE(atoms->GetMarker()->IsEnabled());
    EXPECT_TRUE(m_success->GetSequencer()->IsStopped());
    EXPECT_TRUE(m_logic->delayedCalls.empty());
}

TEST_F(AtomixSurfaceTest, ASlideThatBuildsTheMoleculeRestartsTheEffectAndQueuesTheMapSwitch)
{
    auto atoms = Atoms();
    // Atom 1 goes left from column 3 to column 2 and stops beside atom 0: row 1 becomes 1, 2, 3,
    // 1, which holds the goal 2, 3.
    Press(*atoms, CellPoint(1, 3));
    Press(*atoms, CellPoint(1, 2));
    Frames(*atoms, 14);
    ExpectNear(atoms->GetAtomAt(1, 2)->GetCenter(), CellCentre(1, 2));
    EXPECT_TRUE(atoms->GetBoard().IsSolved());
    EXPECT_FALSE(m_success->GetSequencer()->IsStopped());
    EXPECT_EQ(m_logic->delayedCalls, std::vector<std::string>{"3000 ms on '' mode 4 queue '': "
                                                              "PrecacheAndSwitchTo('map')"});
    ExpectSkipAndResetHidden(Take());
    EXPECT_FALSE(atoms->GetMarker()->IsEnabled());
    EXPECT_TRUE(atoms->IsInputLocked());

    // Shown again before the switch, the solved board still takes no press.
    atoms->Activate();
    EXPECT_TRUE(atoms->IsInputLocked());
    Press(*atoms, CellPoint(1, 1));
    EXPECT_FALSE(atoms->GetBoard().GetSelected().IsSet());
    EXPECT_EQ(m_logic->delayedCalls.size(), 1u);
}

// A level with an end script ends through it, solved or skipped, and never
// switches to the map; a skip ends an unsolved board once.
TEST_F(AtomixSurfaceTest, ALevelWithAnEndScriptEndsThroughItWhenSolvedOrSkipped)
{
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "solved");
        // The scene logic serves both rounds, so calls queued by the first would otherwise be
        // counted in the second.
        m_logic->delayedCalls.clear();
        ASSERT_TRUE(ContentLua("marks = ''"));
        AddFile("scripts/surfaces/atomix_surface.lua",
                "surface = { configuration_table = { board_definition = " + std::string(kBoard) +
                    ", finishing_state = { { 2, 3 } }, visit1 = { lua_on_end = \"Mark('end')\" } } }");
        auto atoms = Atoms();
        if (skip) {
            atoms->Skip();
            // Skipping a board that has already ended must do nothing: a second ending would log
            // the hidden lines twice, and the check below wants each once.
            atoms->Skip();
        } else {
            Press(*atoms, CellPoint(1, 3));
            Press(*atoms, CellPoint(1, 2));
            Frames(*atoms, 14);
            ASSERT_TRUE(atoms->GetBoard().IsSolved());
        }
        ExpectSkipAndResetHidden(Take());
        EXPECT_EQ(Marks(), "end");
        EXPECT_FALSE(m_success->GetSequencer()->IsStopped());
        EXPECT_TRUE(atoms->IsInputLocked());
        for (const std::string& call : m_logic->delayedCalls)
            EXPECT_EQ(call.find("map"), std::string::npos) << call;
    }
}

// A skipped board shows the molecule it asked for: atom 1 lifted beside
// atom 0, where the two travel least, the board then ended as solved.
TEST_F(AtomixSurfaceTest, ASkipPutsTheAtomsTogetherIntoTheMolecule)
{
    auto atoms = Atoms();
    // Atom 1 is selected first, to show that the skip also drops a selection and its marker.
    Press(*atoms, CellPoint(1, 3));
    atoms->Skip();
    ASSERT_NE(atoms->GetAtomAt(1, 1), nullptr);
    ASSERT_NE(atoms->GetAtomAt(1, 2), nullptr);
    EXPECT_EQ(atoms->GetAtomAt(1, 3), nullptr);
    ExpectNear(atoms->GetAtomAt(1, 1)->GetCenter(), CellCentre(1, 1));
    ExpectNear(atoms->GetAtomAt(1, 2)->GetCenter(), CellCentre(1, 2));
    EXPECT_TRUE(atoms->GetBoard().MatchesGoal());
    EXPECT_FALSE(atoms->GetBoard().GetSelected().IsSet());
    EXPECT_FALSE(atoms->GetMarker()->IsEnabled());
    Frames(*atoms, 20);
    ExpectNear(atoms->GetAtomAt(1, 2)->GetCenter(), CellCentre(1, 2));
}

TEST_F(AtomixSurfaceTest, ASecondMoveCannotStartWhileASlideRunsEvenAfterTheSurfaceIsActivatedAgain)
{
    Level(kBoard, "{ { 3, 2 } }");
    auto atoms = Atoms();
    Press(*atoms, CellPoint(1, 1));
    Press(*atoms, CellPoint(0, 1));
    // Activation must not clear the lock of a slide in progress, or a second atom could start
    // while the first is still travelling.
    atoms->Activate();
    EXPECT_TRUE(atoms->IsInputLocked());
    // With input free these two presses would select atom 1 and slide it left; code 3 still at
    // column 3 shows that both were ignored.
    Press(*atoms, CellPoint(1, 3));
    Press(*atoms, CellPoint(1, 2));
    EXPECT_EQ(atoms->GetBoard().GetCode(1, 3), 3);
    Frames(*atoms, 14);
    // Pictures and board agree.
    ExpectNear(atoms->GetAtomAt(0, 1)->GetCenter(), CellCentre(0, 1));
    ExpectNear(atoms->GetAtomAt(1, 3)->GetCenter(), CellCentre(1, 3));
    EXPECT_FALSE(atoms->IsInputLocked());
    atoms->Activate();
    EXPECT_FALSE(atoms->IsInputLocked());
}

TEST_F(AtomixSurfaceTest, APressALayerAboveHasHandledMovesNothing)
{
    auto atoms = Atoms();
    Press(*atoms, CellPoint(1, 3), true);
    EXPECT_FALSE(atoms->GetBoard().GetSelected().IsSet());
    EXPECT_FALSE(atoms->IsDragging());
    // Selecting for real first makes (1, 2) an arrow cell, so the press there would start a slide
    // if it did not arrive already handled.
    Press(*atoms, CellPoint(1, 3));
    Press(*atoms, CellPoint(1, 2), true);
    EXPECT_EQ(atoms->GetBoard().GetCode(1, 3), 3);
    EXPECT_FALSE(atoms->IsInputLocked());
}

// The press lands on the atom's centre and a cell is 50 pixels wide, so a drag must pass 25: 26 to
// the right counts, 25 does not. A second axis below the threshold, such as 10, is ignored; with
// 26 on both, neither axis wins and nothing moves.
TEST_F(AtomixSurfaceTest, ADragOfHalfAStepAlongOneAxisMovesTheAtomAndAlongBothNothing)
{
    Level(kBoard, "{ { 3, 2 } }");
    const struct
    {
        TPoint to;
        bool moves;
    } cases[] = {
        {TPoint(175 - 26, 175), true},      // left, but atom 0 is next: no arrow
        {TPoint(175 + 26, 175 + 10), true}, // right
        {TPoint(175 + 25, 175), false},
        {TPoint(175 - 26, 175 - 26), false},
    };
    // Atom 0 at (1, 1), centre (175, 175): its left cell has an arrow too.
    for (const auto& c : cases) {
        // A fresh surface for each case, since a slide started by one would lock out the next.
        auto atoms = Atoms();
        Press(*atoms, CellPoint(1, 1));
        Move(*atoms, c.to);
        EXPECT_EQ(atoms->GetBoard().IsMoving(), c.moves) << c.to.x << "," << c.to.y;
    }
    // Without the button nothing moves.
    auto atoms = Atoms();
    Press(*atoms, CellPoint(1, 1));
    Release(*atoms, TPoint(0, 0));
    // 40 pixels is well past the 25 needed, so the released button is what keeps the atom still.
    Move(*atoms, TPoint(175 + 40, 175));
    EXPECT_FALSE(atoms->GetBoard().IsMoving());
}

TEST_F(AtomixSurfaceTest, AnAtomWithoutAPictureCannotBeSelectedAndStillBlocks)
{
    // Atom 2 has no "assemble2" set.
    Level("{ { 0, 1, 1, 1 }, { 1, 2, 1, 4 } }", "{ { 3, 2 } }");
    auto atoms = Atoms();
    EXPECT_EQ(atoms->GetAtomAt(1, 3), nullptr);
    Press(*atoms, CellPoint(1, 3));
    EXPECT_FALSE(atoms->GetBoard().GetSelected().IsSet());
    EXPECT_FALSE(atoms->GetMarker()->IsEnabled());
    Press(*atoms, CellPoint(1, 1));
    Press(*atoms, CellPoint(1, 2));
    Frames(*atoms, 14);
    // Atom 0 slid one cell right and stopped against code 4, which holds its place on the board
    // though nothing is drawn there.
    EXPECT_EQ(atoms->GetBoard().GetCode(1, 2), 2);
    EXPECT_EQ(atoms->GetBoard().GetCode(1, 3), 4);
}

TEST_F(AtomixSurfaceTest, ContentThatCannotMakeABoardIsFatalNamingTheSurfaceAndKey)
{
    // The last two boards are well formed but larger than the content: kAtomItems has two rows of
    // four boxes, so a third row asks for blr3s1 and a fifth column for blr1s5.
    const struct
    {
        std::string keys;
        const char* message;
    } cases[] = {
        {"finishing_state = { { 2 } }", "Surface atomix1: 'board_definition' is missing or empty"},
        {"board_definition = {}, finishing_state = { { 2 } }",
         "Surface atomix1: 'board_definition' is missing or empty"},
        {"board_definition = " + std::string(kBoard),
         "Surface atomix1: 'finishing_state' is missing or empty"},
        {"board_definition = { { 1, 2, 1, 3 }, { 1, 1 } }, finishing_state = { { 2 } }",
         "Surface atomix1: row 2 of 'board_definition' has 2 codes; the first row has 4"},
        {"board_definition = { { 1, 2, 1, 3 }, { 1, 1, -4, 1 } }, finishing_state = { { 2 } }",
         "Surface atomix1: 'board_definition' holds the negative code -4 at row 2, column 3"},
        {"board_definition = " + std::string(kBoard) + ", finishing_state = { { 2, -1 } }",
         "Surface atomix1: 'finishing_state' holds the negative code -1 at row 1, column 2"},
        {"board_definition = { { 1, 2 }, 5 }, finishing_state = { { 2 } }", "Empty entry within table found"},
        {"board_definition = { { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1 } }, finishing_state = { { 2 } }",
         "Set with name 'atomix1_pr_blr3s1' not found"},
        {"board_definition = { { 1, 1, 1, 1, 1 } }, finishing_state = { { 2 } }",
         "Set with name 'atomix1_pr_blr1s5' not found"},
    };
    for (const auto& c : cases) {
        Configuration(c.keys);
        EXPECT_EQ(test::FatalMessageOf([this] { Atoms(); }), c.message) << c.keys;
    }
    AddFile("scripts/surfaces/atomix_surface.lua", "surface = {}");
    EXPECT_EQ(test::FatalMessageOf([this] { Atoms(); }),
              "Surface atomix1: 'configuration_table' is missing or empty");
    // A valid level again, so that loading gets past the tables and on to the arrows.
    Level(kBoard, "{ { 2, 3 } }");
    // The 15 characters replaced end in the loop variable a; with a + 1 in its place the four
    // arrows are named 1 to 4 and arrow0 is left out.
    AddFile("scene/visual_item_surface.lua",
            std::string(kAtomItems)
                .replace(std::string(kAtomItems).find("_ef_arrow\" .. a"), 15, "_ef_arrow\" .. (a + 1)"));
    EXPECT_EQ(test::FatalMessageOf([this] { Atoms(); }), "Surface atomix1 has no arrow set 'arrow0'");
}

} // namespace
} // namespace zandor_interactive
