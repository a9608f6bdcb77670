/*
 * Plays the tile difference puzzle through its mouse, key and skip entry points against small
 * scripts and files made up for each test. The fixture installs sounds, surface scripts and a
 * puzzle list; Puzzle then writes the picture's data, loads the surface and empties the logs, so
 * that each test sees just what its own actions cause. Results are read from tile states, the
 * sound and HUD logs, the jewel count and the mark left by the end script. The last test feeds
 * broken data and compares the fatal messages.
 */
#include "game/minigames_difference/grid_difference_surface.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surfaces_installer.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_test_support.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using Strings = std::vector<std::string>;

// Each action has a single sound file, so the expected sound lists can name exact files.
constexpr const char* kGridSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    differences_square_push = { "sounds/push.ogg" },
    differences_square_pop = { "sounds/pop.ogg" },
  },
}
)";

// The places of the two pictures: regions centred on (110, 110) and
// (610, 110); 2 x 2 tiles of 10 pixels, so the difference picture's tiles
// cover 600..609 and 610..619 on each axis.
constexpr const char* kItems = R"lua(surface = {
    surface_items = {Textures = {{image = "palette.png", width = 256, height = 16}}, Items = {
        {name = "grid_rg_baseplace", hit_test_region = {x = 100, y = 100, width = 20, height = 20}},
        {name = "grid_rg_diffplace", hit_test_region = {x = 600, y = 100, width = 20, height = 20}},
        {name = "grid_rg_counter", image = {image = "palette.png", x = 0, y = 700}},
        {name = "grid_pr_pushedbackground", image = {image = "palette.png", x = 0, y = 0}},
    }},
    surface_texts = {Items = {{name = "txtCounter", text = {text = "", x = 0, y = 0, width = 10, height = 10}}}},
})lua";

// Four base tiles, and the data file's own differing tiles.
std::string Data(const std::string& differences, const char* extra = "")
{
    // The extra text stands after the sizes, so a repeated key such as "TileSize = 0, " replaces
    // the value given before it. It must end with a comma because TileOrder follows. Empty
    // differences leave a trailing comma, which Lua accepts.
    return std::string(
               "return {TileSize = 10, TileSpareSize = 0, ImageTileWidth = 2, ImageTileHeight = 2, ") +
           extra + "TileOrder = {{ImageIndex = 0, Type = 1}, {ImageIndex = 1, Type = 1}, " +
           "{ImageIndex = 2, Type = 1}, {ImageIndex = 3, Type = 1}, " + differences + "}}";
}

// Sets up the files of a puzzle named "grid" and offers short ways to load it, release the mouse
// on it and read its tiles.
class GridDifferenceSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        // The sound manager already there goes first, so that the new one is made from
        // kGridSounds.
        DestroyExtendedSoundManager();
        MakeManager(kGridSounds);
        InstallGameSurfaceReaders();
        // The sound files just have to exist; their contents stay empty.
        for (const char* sound : {"sounds/puzzle_done.ogg", "sounds/push.ogg", "sounds/pop.ogg"})
            AddFile(sound, "");
        AddFile("minigames/grid/images/palette.png", test::ContentFile("gui/border/images/palette.png"));
        AddFile("scripts/surfaces/visual_item_surface.lua", kItems);
        // The end script leaves the mark "end", which a test reads back to show that completion
        // ran it.
        AddFile("scripts/surfaces/grid_difference_surface.lua",
                "surface = {configuration_table = {visit1 = {lua_on_end = \"Mark('end')\"}}}");
        // With a single picture in the list the random choice can only be "pic", the name Puzzle
        // writes its data under.
        AddFile("scripts/surfaces/basic_surface.lua", "surface = {config = {'pic'}}");
    }

    template <class S = GridDifferenceSurface> std::shared_ptr<S> Puzzle(const std::string& data)
    {
        AddFile("minigames/grid/data/pic.lua", data);
        auto puzzle = std::make_shared<S>("minigames/grid/");
        // The name has to be set before Load: the items in kItems carry it as their prefix, and
        // BuildVisuals builds names from it.
        puzzle->SetName("grid");
        puzzle->SetRect(QL50::TRect(0, 0, 1024, 768));
        puzzle->Load();
        puzzle->ResetStart();
        // Throws away what loading and starting logged.
        Take();
        TakeSounds();
        return puzzle;
    }

    // Returns the handled flag after the release. Passing true for handledAbove plays the case
    // where something above the puzzle has already taken it.
    static bool Release(GridDifferenceSurface& puzzle, int x, int y, bool handledAbove = false)
    {
        bool handled = handledAbove;
        puzzle.OnMouseUp(TPoint(x, y), handled);
        return handled;
    }
    static std::vector<bool> Pushed(const GridDifferenceSurface& puzzle)
    {
        std::vector<bool> pushed;
        for (unsigned i = 0; i < puzzle.GetDiffGrid()->GetCount(); ++i)
            pushed.push_back(puzzle.GetDiffGrid()->GetState(i).pushed);
        return pushed;
    }
};

TEST_F(GridDifferenceSurfaceTest, TheDifferencePictureIsTheBaseWithItsOwnTilesSwappedIn)
{
    // Two entries for position 3: the later shows, the position is listed
    // twice.
    auto puzzle =
        Puzzle(Data("{ImageIndex = 3, Type = 2}, {ImageIndex = 1, Type = 2}, {ImageIndex = 3, Type = 2}"));
    // The base tiles take atlas cells 0 to 3, and the differing entries take 4, 5 and 6 in list
    // order. Cells are 10 pixels wide, so the second entry starts at 50 and the third at 60. The
    // first entry's cell 4 is replaced, as the third is for the same position.
    EXPECT_EQ(puzzle->GetDifferenceTiles(), (std::vector<unsigned>{3, 1, 3}));
    const TileGrid& base = *puzzle->GetBaseGrid();
    const TileGrid& diff = *puzzle->GetDiffGrid();
    EXPECT_EQ(base.GetTile(3)->GetParams().source.left, 30) << "cell 3";
    EXPECT_EQ(diff.GetTile(3)->GetParams().source.left, 60) << "cell 6, the later entry";
    EXPECT_EQ(diff.GetTile(1)->GetParams().source.left, 50);
    EXPECT_EQ(diff.GetTile(0)->GetParams().source.left, 0) << "a copy of the base tile";
    // The two grids hold separate tile objects even where the picture is the same.
    EXPECT_NE(diff.GetTile(0), base.GetTile(0));
    // Found, a differing tile shows the base picture's tile in its hollow.
    puzzle->GetDiffGrid()->TogglePush(3);
    // Tile 0 is no difference, so when pushed it goes on showing its own picture.
    puzzle->GetDiffGrid()->TogglePush(0);
    EXPECT_EQ(diff.GetShownTile(3)->GetParams().source.left, 30) << "the found tile shows cell 3";
    EXPECT_EQ(diff.GetShownTile(1)->GetParams().source.left, 50) << "not pushed";
    EXPECT_EQ(diff.GetShownTile(0), diff.GetTile(0));
    EXPECT_NE(diff.GetPushedBackground(), nullptr);
    EXPECT_EQ(base.GetPushedBackground(), nullptr);
    EXPECT_FALSE(puzzle->GetItemManager()->GetSet("grid_pr_pushedbackground", false)->IsEnabled());
}

TEST_F(GridDifferenceSurfaceTest, ThePuzzleCompletesOnceWhenExactlyTheDifferingTilesArePushed)
{
    Store().Jewels->Get() = 100;
    auto puzzle = Puzzle(Data("{ImageIndex = 1, Type = 2}"));
    EXPECT_TRUE(Release(*puzzle, 605, 105)) << "tile 0";
    EXPECT_EQ(TakeSounds(), Strings{"sounds/push.ogg"});
    EXPECT_FALSE(Release(*puzzle, 105, 105)) << "the base picture takes no clicks";
    Release(*puzzle, 615, 105, true); // handled above: nothing toggles
    EXPECT_EQ(Pushed(*puzzle), (std::vector<bool>{true, false, false, false}));
    // Tile 1 is the right one, but tile 0 is still pushed, so the flags do not match yet.
    Release(*puzzle, 615, 105);
    EXPECT_FALSE(puzzle->IsCompleted()) << "a wrong tile is pushed too";
    Release(*puzzle, 605, 105);
    // The push of tile 1, the pop of tile 0 that puts the mistake right, then the completion.
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/push.ogg", "sounds/pop.ogg", "sounds/puzzle_done.ogg"}));
    EXPECT_TRUE(puzzle->IsCompleted());
    // The 100 set at the start plus the 25 that completing pays.
    EXPECT_EQ(Store().Jewels->Get(), 125u);
    EXPECT_EQ(Marks(), "end");
    EXPECT_FALSE(Release(*puzzle, 605, 105)) << "a completed puzzle takes no clicks";
    bool handled = false;
    puzzle->OnMouseMove(TPoint(605, 105), handled);
    EXPECT_FALSE(puzzle->GetDiffGrid()->GetState(0).hovered) << "nor any hover";
}

TEST_F(GridDifferenceSurfaceTest, APictureWithoutDifferencesCompletesAtTheFirstRelease)
{
    auto puzzle = Puzzle(Data(""));
    puzzle->Activate();
    // Without a string table the label stands for the text.
    EXPECT_EQ(Take().back(), "hud status 'grid_difference@cpt@counter' for good");
    puzzle->Deactivate();
    // The point lies outside both pictures: the check after a release does not depend on hitting a
    // tile.
    Release(*puzzle, 10, 10);
    EXPECT_TRUE(puzzle->IsCompleted());
}

TEST_F(GridDifferenceSurfaceTest, ASkipTogglesEveryWrongTileAndCompletesWithoutReward)
{
    Store().Jewels->Get() = 100;
    auto puzzle = Puzzle(Data("{ImageIndex = 1, Type = 2}, {ImageIndex = 2, Type = 2}"));
    Release(*puzzle, 605, 105); // tile 0, wrong
    Release(*puzzle, 615, 105); // tile 1, right
    TakeSounds();
    puzzle->Skip();
    EXPECT_EQ(Pushed(*puzzle), (std::vector<bool>{false, true, true, false}));
    // The skip goes through the tiles in order: wrong tile 0 pops, tile 1 is right and makes no
    // sound, tile 2 is pushed.
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/pop.ogg", "sounds/push.ogg", "sounds/puzzle_done.ogg"}));
    EXPECT_TRUE(puzzle->IsCompleted());
    EXPECT_EQ(Store().Jewels->Get(), 100u);
}

TEST_F(GridDifferenceSurfaceTest, ActivationSetsTheStatusLineUpAndTheLeavingPutsItBack)
{
    auto premium = Puzzle<PremiumGridDifferenceSurface>(Data("{ImageIndex = 1, Type = 2}"));
    // The animation has to exist under this name before Activate asks for it.
    auto shown = Animation("HudStatePremiumGridDifference", 1000);
    premium->Activate();
    const Strings log = Take();
    // Activation may log other things first, so just the last three lines are compared. Their
    // order shows that the adventure's parts are hidden after the status line is set.
    const Strings tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (Strings{"hud status font 22", "hud status 'grid_difference@cpt@counter' for good",
                             "hud adventure parts hidden"}));
    EXPECT_FALSE(shown->GetSequencer()->IsStopped()) << "the HUD's premium state plays in";
    premium->Deactivate();
    const Strings left = Take();
    EXPECT_EQ(Strings(left.end() - 2, left.end()), (Strings{"hud status font 16", "hud status ''"}));
}

TEST_F(GridDifferenceSurfaceTest, TheDevelopersKeyMarksTheDifferingTiles)
{
    auto puzzle = Puzzle(Data("{ImageIndex = 1, Type = 2}"));
    bool handled = false;
    puzzle->OnKeyDown(GridDifferenceSurface::kShowDifferencesKey, 0, handled);
    EXPECT_FALSE(handled) << "not outside developer mode";
    // Cheat mode is what switches the developer keys on: the same key press was left unhandled
    // before it.
    GetSession()->SetCheatMode(true);
    puzzle->OnKeyDown(GridDifferenceSurface::kShowDifferencesKey, 0, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(puzzle->ShowsDifferences());
    GetSession()->SetCheatMode(false);
}

TEST_F(GridDifferenceSurfaceTest, BadDataEndsTheGameNamingTheFile)
{
    // One broken data file and the whole message it must give. In the last case a grid of 2 by 1
    // has two positions but one base tile, so position 1 stays empty.
    struct Case
    {
        std::string data;
        const char* message;
    } const cases[] = {
        {"error('broken')", "Difference data minigames/grid/data/pic.lua could not be run"},
        {"return 5", "Difference data minigames/grid/data/pic.lua gives no table"},
        {"return {TileSize = 10, ImageTileWidth = 1, ImageTileHeight = 1}",
         "Difference data minigames/grid/data/pic.lua has no TileOrder"},
        {Data("{ImageIndex = 1, Type = 3}"), "Unknown type of image in GridDifferenceSurface"},
        {Data("{ImageIndex = 4, Type = 2}"),
         "Difference data minigames/grid/data/pic.lua: ImageIndex 4 lies outside the grid"},
        {Data("", "TileSize = 0, "), "Difference data minigames/grid/data/pic.lua: tiles of 0 pixels with a "
                                     "margin of 0 do not fit the atlas"},
        {Data("", "TileSpareSize = 1020, "), "Difference data minigames/grid/data/pic.lua: tiles of 10 "
                                             "pixels with a margin of 1020 do not fit the atlas"},
        {Data("", "ImageTileHeight = 0, "),
         "Difference data minigames/grid/data/pic.lua: a grid of 2 by 0 tiles"},
        {Data("", "TileSize = -1, "), "Table element 'TileSize' can not be negative number."},
        {"return {TileSize = 10, ImageTileWidth = 2, ImageTileHeight = 1, TileOrder = {{ImageIndex = 0, Type "
         "= 1}}}",
         "Difference data minigames/grid/data/pic.lua: position 1 has no base tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(c.data); }), c.message);
    }
    // A name with a quote is a file name like any other.
    AddFile("scripts/surfaces/basic_surface.lua", "surface = {config = {\"it's\"}}");
    AddFile("minigames/grid/data/it's.lua", Data(""));
    // An empty message means that no fatal error came. The list now names it's, so the data Puzzle
    // writes for pic is not the data under test.
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(Data("")); }), "");
    AddFile("scripts/surfaces/basic_surface.lua", "surface = {config = {}}");
    EXPECT_EQ(test::FatalMessageOf([&] { Puzzle(Data("")); }),
              "Grid difference grid lists no pictures in its config");
}

} // namespace
} // namespace zandor_interactive
