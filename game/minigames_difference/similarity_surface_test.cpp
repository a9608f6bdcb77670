#include "game/minigames_difference/similarity_surface.h"

#include "game/surfaces/playing_surface_test_support.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;

// A selectable palette box of w x h at (x, y), hit on its whole rectangle.
std::string Box(const std::string& name, int x, int y, int w, int h)
{
    return "{name = '" + name +
           "', selectable = true, image = {image = 'palette.png', x = " + std::to_string(x) +
           ", y = " + std::to_string(y) + ", scale_x = " + std::to_string(w) +
           " / 8, scale_y = " + std::to_string(h) +
           " / 8, source_rectangle = {x = 4, y = 4, width = 8, height = 8}}, " +
           "hit_test_region = {x = " + std::to_string(x) + ", y = " + std::to_string(y) +
           ", width = " + std::to_string(w) + ", height = " + std::to_string(h) + "}},\n";
}

// Two pairs (a cup and a key whose "a" is a capital) lying loose, two
// drawers of 100 x 201 at (500,100) and (700,100): the upper slot is rows
// 100..199, the lower 200..299, row 300 is in neither.
std::string Scene(const std::string& extra = "")
{
    return Box("e1similarity_minigame_rg_area", 0, 0, 1024, 768) + Box("sim_pr_itemcupa", 100, 100, 40, 40) +
           Box("sim_pr_itemcupb", 200, 100, 40, 40) + Box("sim_pr_itemkeyA", 100, 300, 40, 40) +
           Box("sim_pr_itemkeyb", 200, 300, 200, 100) + Box("sim_rg_drawer1", 500, 100, 100, 201) +
           Box("sim_rg_drawer2", 700, 100, 100, 201) + Box("sim_pr_renderlayer", 0, 0, 8, 8) + extra;
}

struct CloseCounter
{
    void OnClosed(std::shared_ptr<BasicSurface>) { ++closes; }
    int closes = 0;
};

class SimilaritySurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        AddFile("minigames/similar/images/palette.png", test::ContentFile("gui/border/images/palette.png"));
    }

    std::shared_ptr<SimilaritySurface> Puzzle(const std::string& items = Scene())
    {
        AddFile("scripts/surfaces/visual_item_surface.lua",
                "surface = {surface_items = {Textures = {{image = 'palette.png', width = 256, height = 16}}, "
                "Items = {" +
                    items + "}}}");
        auto puzzle = std::make_shared<SimilaritySurface>("minigames/similar/");
        puzzle->SetName("sim");
        puzzle->SetRect(QL50::TRect(0, 0, 1024, 768));
        puzzle->Load();
        puzzle->SetPervasive(true);
        Subscribe(new ParametricHandler<CloseCounter, std::shared_ptr<BasicSurface>>(&closed,
                                                                                     &CloseCounter::OnClosed),
                  puzzle->ClosedEvent);
        return puzzle;
    }

    static void Press(SimilaritySurface& puzzle, int x, int y)
    {
        bool handled = false;
        puzzle.OnMouseDown(TPoint(x, y), handled);
    }
    VisualItemSet* Set(const SimilaritySurface& puzzle, const char* name) const
    {
        return puzzle.GetItemManager()->GetSet(name, false);
    }
    const SimilaritySurface::DrawerSlots& Drawer(const SimilaritySurface& puzzle, const char* name) const
    {
        return puzzle.GetDrawerSlots().at(Set(puzzle, name));
    }

    CloseCounter closed;
};

TEST_F(SimilaritySurfaceTest, AnItemEndingInAOfEitherCaseNeedsItsLowerCaseBPartner)
{
    auto puzzle = Puzzle();
    EXPECT_EQ(puzzle->GetPartners().size(), 2u);
    EXPECT_EQ(puzzle->GetPartners().at(Set(*puzzle, "sim_pr_itemkeyA")), Set(*puzzle, "sim_pr_itemkeyb"));
    EXPECT_FALSE(Set(*puzzle, "sim_rg_drawer1")->IsEnabled());
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(Scene(Box("sim_pr_itempenA", 0, 600, 8, 8))); }),
              "Can not locate game item called 'sim_pr_itempenb', this item is required due to existence of "
              "'sim_pr_itempenA'");
}

TEST_F(SimilaritySurfaceTest, TheTweezersPickDropTakeAndSwap)
{
    auto puzzle = Puzzle();
    VisualItemSet* cupA = Set(*puzzle, "sim_pr_itemcupa");
    VisualItemSet* cupB = Set(*puzzle, "sim_pr_itemcupb");
    Press(*puzzle, 110, 110);
    EXPECT_EQ(puzzle->GetHeld(), cupA);
    EXPECT_FALSE(cupA->IsEnabled());
    Press(*puzzle, 210, 110);
    EXPECT_EQ(puzzle->GetHeld(), cupA) << "a press on an item while one is held does nothing";
    EXPECT_TRUE(cupB->IsEnabled());

    Press(*puzzle, 550, 150);
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, cupA) << "dropped";
    EXPECT_EQ(puzzle->GetHeld(), nullptr);
    Press(*puzzle, 550, 150);
    EXPECT_EQ(puzzle->GetHeld(), cupA) << "taken out again";
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, nullptr);
    Press(*puzzle, 550, 150);
    Press(*puzzle, 210, 110);
    Press(*puzzle, 550, 150);
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, cupB) << "swapped";
    EXPECT_EQ(puzzle->GetHeld(), cupA);
    EXPECT_FALSE(cupB->IsEnabled());
}

TEST_F(SimilaritySurfaceTest, APressChoosesItsSlotByItsOwnPointWithoutAnyMove)
{
    auto puzzle = Puzzle();
    // No move has told the surface where the pointer is: the press does.
    Press(*puzzle, 110, 110);
    Press(*puzzle, 550, 250);
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").lower, Set(*puzzle, "sim_pr_itemcupa"));
    Press(*puzzle, 210, 110);
    Press(*puzzle, 550, 300);
    EXPECT_EQ(puzzle->GetHeld(), Set(*puzzle, "sim_pr_itemcupb")) << "the odd bottom row is no slot";
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, nullptr);
}

TEST_F(SimilaritySurfaceTest, APressThatPicksAnItemLyingOverADrawerServesNoDrawer)
{
    auto puzzle =
        Puzzle(Scene(Box("sim_pr_itempena", 510, 110, 20, 20) + Box("sim_pr_itempenb", 0, 600, 8, 8)));
    Press(*puzzle, 515, 115);
    EXPECT_EQ(puzzle->GetHeld(), Set(*puzzle, "sim_pr_itempena"));
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, nullptr) << "picked, not dropped at once";
    Press(*puzzle, 515, 115);
    EXPECT_EQ(Drawer(*puzzle, "sim_rg_drawer1").upper, Set(*puzzle, "sim_pr_itempena"))
        << "the next press drops it";
    EXPECT_EQ(puzzle->GetHeld(), nullptr);
}

TEST_F(SimilaritySurfaceTest, EveryDrawerHoldingAPairClosesTheCloseUpOnce)
{
    auto puzzle = Puzzle();
    // Wrong pairs first: two "a" items, then an item with another's partner.
    Press(*puzzle, 110, 110); // cup a
    Press(*puzzle, 550, 150);
    Press(*puzzle, 110, 310); // key A
    Press(*puzzle, 550, 250);
    Press(*puzzle, 210, 110); // cup b
    Press(*puzzle, 750, 150);
    Press(*puzzle, 210, 310); // key b
    Press(*puzzle, 750, 250);
    EXPECT_EQ(closed.closes, 0);
    // Swap the lower slots: key b under cup a, key A under cup b.
    Press(*puzzle, 550, 250); // take key A
    Press(*puzzle, 750, 250); // key A in, key b out
    EXPECT_EQ(closed.closes, 0);
    Press(*puzzle, 550, 250);
    EXPECT_EQ(closed.closes, 0) << "cup a over key b";
    // Cup b upper with cup a lower pairs, "b" over "a".
    Press(*puzzle, 550, 250); // take key b
    Press(*puzzle, 550, 150); // key b in, cup a out
    Press(*puzzle, 750, 150); // cup a in, cup b out
    Press(*puzzle, 750, 250); // cup b in, key A out
    Press(*puzzle, 550, 250); // key A under key b
    EXPECT_EQ(closed.closes, 1);
}

// Its frame's Close closes the close-up unsolved: the solved callback runs
// only for the close the pairs make, the close callback for both.
TEST_F(SimilaritySurfaceTest, OnlyTheSolvedCloseRunsTheSolvedCallback)
{
    AddFile("scripts/surfaces/basic_surface.lua",
            "surface = {config = {LuaCallbackOnSolved = 'solved = (solved or 0) + 1', "
            "LuaCallbackOnCloseSurface = 'closes = (closes or 0) + 1'}}");
    auto puzzle = Puzzle();
    EXPECT_EQ(std::string(puzzle->GetSolvedCallback().c_str()), "solved = (solved or 0) + 1");
    puzzle->Close(nullptr);
    EXPECT_EQ(LuaString("solved"), "nil");
    EXPECT_EQ(LuaString("closes"), "1");

    auto again = Puzzle();
    for (const auto& [x, y] : {std::pair<int, int>{110, 110},
                               {550, 150},
                               {210, 110},
                               {550, 250},
                               {110, 310},
                               {750, 150},
                               {210, 310},
                               {750, 250}})
        Press(*again, x, y);
    EXPECT_EQ(LuaString("solved"), "1");
    EXPECT_EQ(LuaString("closes"), "2");
}

TEST_F(SimilaritySurfaceTest, APictureIsShrunkToFitItsSlotKeepingItsProportions)
{
    auto puzzle = Puzzle();
    const TVec2 slot(95.0f, 95.0f);
    EXPECT_FLOAT_EQ(SimilaritySurface::FitScale(*Set(*puzzle, "sim_pr_itemcupa"), slot), 1.0f);
    EXPECT_FLOAT_EQ(SimilaritySurface::FitScale(*Set(*puzzle, "sim_pr_itemkeyb"), slot), 0.475f);
}

} // namespace
} // namespace zandor_interactive
