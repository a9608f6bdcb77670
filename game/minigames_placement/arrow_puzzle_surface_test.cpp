/*
 * Builds real arrow puzzle surfaces from small Lua scripts and checks them through their model,
 * their sets, the sounds they play and the lines they send to the HUD. A test first chooses a
 * level with UseLevel, then calls Built, which loads and starts the surface and empties the
 * recorded output, so that later checks see what the test itself caused. Pieces are found and
 * moved through the half centres the model reports, so the tests need not know how a seed deals
 * the board.
 */
#include "game/minigames_placement/arrow_puzzle_surface.h"

#include "game/minigames_common/placement_test_support.h"

#include "game/core/fatal_test_support.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using Strings = std::vector<std::string>;

// The failed-drop sound exists here under the shared name alone, so this script exercises the
// fallback. Its file name differs from the own sound's, which lets a test tell the two apart.
constexpr const char* kArrowSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    arrows_piece_pick = { "sounds/pick.ogg" },
    bp_jigsawmap_wrong = { "sounds/shared_wrong.ogg" },
  },
}
)";

// The same with the puzzle's own failed-drop sound.
constexpr const char* kArrowSoundsWithOwnWrong = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    arrows_piece_pick = { "sounds/pick.ogg" },
    bp_jigsawmap_wrong = { "sounds/shared_wrong.ogg" },
    mg_arrows_wrong = { "sounds/own_wrong.ogg" },
  },
}
)";

// Arrow templates and miniatures for every code, the two layers and the
// tutorial's regions.
constexpr const char* kArrowItems = R"(local K = SampleKit
local items = {}
for code = 0, 3 do
  items[#items + 1] = K.Box("mg_arrows_pr_piece" .. code, "red", 0, 0, 50, 50)
  items[#items + 1] = K.Box("mg_arrows_pr_smallpiece" .. code, "blue", 0, 0, 25, 25)
end
items[#items + 1] = K.Region("mg_arrows_rg_placedpartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region("mg_arrows_rg_freepartsrenderlayer", 0, 0, 4, 4)
items[#items + 1] = K.Region("mg_secret_cave_rg_tutorialonepiece", 0, 0, 50, 50)
items[#items + 1] = K.Region("mg_secret_cave_rg_tutorialwrongitem", 0, 0, 50, 50)
return { surface_items = K.Items(items) })";

// The surface is named "mg_arrows", and the items, layers and log texts in this file carry that
// prefix; changing the name in Built means changing them too.
class ArrowPuzzleSurfaceTest : public test::PlacementSurfaceTest
{
protected:
    // Sounds, palette and items are the same for all the tests. The level is left out on purpose,
    // as each test supplies its own through UseLevel before the surface loads.
    void SetUp() override
    {
        SetUpWithSounds(kArrowSounds);
        AddFile("minigames/arrows/images/palette.png",
                test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("minigames/arrows/visual_item_surface.lua", kArrowItems);
    }

    // The text is pasted into the script as the visit's table, so it must be a complete Lua table
    // expression, braces included.
    void UseLevel(const std::string& level)
    {
        AddFile("scripts/surfaces/arrow_puzzle_surface.lua",
                "surface = { configuration_table = { visit1 = " + level + " } }");
    }

    std::shared_ptr<ArrowPuzzleSurface> Built()
    {
        auto arrows = std::make_shared<ArrowPuzzleSurface>("minigames/arrows/");
        arrows->SetName("mg_arrows");
        arrows->SetRect(QL50::TRect(0, 0, 1024, 768));
        arrows->Load();
        arrows->ResetStart();
        // Loading and starting leave lines and sounds behind. Taking them here empties both
        // records, so a later Take or TakeSounds starts from nothing.
        Take();
        TakeSounds();
        return arrows;
    }

    // Collects the names of the halves and of the miniatures in one set. Equal names would merge,
    // so a size below the number of sets gives a repeated name away.
    static std::set<std::string> CloneNames(const ArrowPuzzleSurface& arrows)
    {
        std::set<std::string> names;
        for (size_t piece = 0; piece < arrows.GetModel().GetPieces().size(); ++piece)
            for (int half = 0; half < 2; ++half)
                names.insert(arrows.GetHalfSet(piece, half)->GetName().c_str());
        for (int r = 0; r < ArrowPuzzleModel::kRows; ++r)
            for (int c = 0; c < ArrowPuzzleModel::kColumns; ++c)
                if (VisualItemSet* set = arrows.GetPatternSet(c, r))
                    names.insert(set->GetName().c_str());
        return names;
    }

    static bool Has(const Strings& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// The smallest square board: four cells, which make two pieces of two halves each.
constexpr const char* kTwoByTwo = "{ layout = { { 1, 1 }, { 1, 1 } } }";

TEST_F(ArrowPuzzleSurfaceTest, BuildsPiecesAndPatternFromTheLayoutWithNamesThatNeverRepeat)
{
    UseLevel(kTwoByTwo);
    auto arrows = Built();
    ASSERT_EQ(arrows->GetModel().GetPieces().size(), 2u);
    // The names seen so far are kept over all the restarts below, so a name is also caught when it
    // returns two deals later.
    std::set<std::string> seen = CloneNames(*arrows);
    // Four halves and four miniatures.
    EXPECT_EQ(seen.size(), 8u);
    VisualItemSet* miniature = arrows->GetPatternSet(1, 1);
    ASSERT_NE(miniature, nullptr);
    EXPECT_TRUE(miniature->IsEnabled());
    // Column 2 lies outside the two by two layout, so the pattern has no miniature there.
    EXPECT_EQ(arrows->GetPatternSet(2, 0), nullptr);
    for (int restart = 0; restart < 3; ++restart) {
        arrows->Restart();
        for (const std::string& name : CloneNames(*arrows))
            EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // The same layout gives the same first board.
    auto first = Built();
    // Two separate surfaces are compared, not one before and after Restart, because it is the
    // first deal that has to be repeatable. Both the arrows and the way the board is cut must
    // agree.
    auto second = Built();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(first->GetModel().GetArrow(c, r), second->GetModel().GetArrow(c, r));
            EXPECT_EQ(first->GetModel().GetTilingId(c, r), second->GetModel().GetTilingId(c, r));
        }
}

TEST_F(ArrowPuzzleSurfaceTest, SkipCompletesOnceAndHidesTheSkipButtonUntilARestart)
{
    UseLevel(kTwoByTwo);
    auto arrows = Built();
    arrows->Skip();
    EXPECT_TRUE(arrows->GetModel().IsSolved());
    EXPECT_TRUE(arrows->GetModel().IsFinished());
    EXPECT_TRUE(Has(Take(), "hud skip hidden"));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
    // The puzzle is finished by now. Neither another skip nor a direct OnSolved may play the
    // closing sound a second time.
    arrows->Skip();
    arrows->OnSolved(true);
    EXPECT_EQ(TakeSounds(), Strings{});
    arrows->Restart();
    EXPECT_TRUE(Has(Take(), "hud skip shown"));
    EXPECT_FALSE(arrows->GetModel().IsFinished());
}

TEST_F(ArrowPuzzleSurfaceTest, AnUntileableLayoutIsReportedAndGetsNoPieces)
{
    // Three cells in a row cannot be covered by two-cell pieces: one cell is left over however
    // they are laid.
    UseLevel("{ layout = { { 1, 1, 1 } } }");
    // The log may already hold this message from elsewhere, so the test compares the count before
    // and after instead of expecting a total of one.
    const int before = LogCount("mg_arrows: its layout cannot be cut into pieces");
    auto arrows = Built();
    EXPECT_EQ(LogCount("mg_arrows: its layout cannot be cut into pieces") - before, 1);
    EXPECT_TRUE(arrows->GetModel().GetPieces().empty());
    // The pattern comes from the layout's cells, not from the pieces, so it is there even when the
    // cutting fails.
    EXPECT_NE(arrows->GetPatternSet(2, 0), nullptr);
}

TEST_F(ArrowPuzzleSurfaceTest, AFailedDropPlaysThePuzzlesOwnWrongSoundOrTheSharedOne)
{
    struct Case
    {
        const char* sounds;
        const char* wrong;
    } const cases[] = {
        {kArrowSounds, "sounds/shared_wrong.ogg"},
        {kArrowSoundsWithOwnWrong, "sounds/own_wrong.ogg"},
    };
    for (const Case& c : cases) {
        // SetUp has already made a sound manager with the shared script; it must go before one
        // with this case's sounds can take its place.
        DestroyExtendedSoundManager();
        MakeManager(c.sounds);
        UseLevel(kTwoByTwo);
        auto arrows = Built();
        // A piece not on the board: the wrong example lies on its cells.
        size_t piece = 0;
        // The loop has no upper bound and counts on the first deal leaving at least one piece off
        // the board.
        while (arrows->GetModel().GetPieces()[piece].halves[0].current.IsOnBoard())
            ++piece;
        const QL50::TVec2 half = arrows->GetModel().GetHalfCentre(piece, 0);
        const QL50::TPoint at(int32_t(half.x), int32_t(half.y));
        Down(*arrows, at);
        ASSERT_EQ(arrows->GetModel().GetHeldPiece(), int(piece));
        Frames(*arrows, 25);
        MoveTo(*arrows, QL50::TPoint(800, 500));
        Up(*arrows, QL50::TPoint(800, 500));
        EXPECT_EQ(arrows->GetModel().GetHeldPiece(), -1);
        // Both sounds are compared in order: the pick from the press, then the wrong sound from
        // the failed drop.
        EXPECT_EQ(TakeSounds(), (Strings{"sounds/pick.ogg", c.wrong}));
    }
}

// The first deal's two tutorial marks stand each on a half of its example
// piece, the loose one and the one laid the wrong way round, until that
// piece is taken; a new deal has no examples and shows neither.
TEST_F(ArrowPuzzleSurfaceTest, EachTutorialMarkStandsOnItsExamplePieceUntilThatPieceIsTaken)
{
    UseLevel(kTwoByTwo);
    auto arrows = Built();
    VisualItemManager& items = *arrows->GetItemManager();
    VisualItemSet* loose = items.GetSet("mg_secret_cave_rg_tutorialonepiece", false);
    VisualItemSet* wrong = items.GetSet("mg_secret_cave_rg_tutorialwrongitem", false);
    // The piece with a half centred under the mark, or -1.
    const auto marked = [&](const VisualItemSet* mark) {
        // Centres are compared with a tolerance of less than one pixel on each axis, so fractions
        // in the positions do not matter.
        const QL50::TVec2 at = mark->GetCenter();
        for (size_t piece = 0; piece < arrows->GetModel().GetPieces().size(); ++piece)
            for (int half = 0; half < 2; ++half) {
                const QL50::TVec2 c = arrows->GetHalfSet(piece, half)->GetCenter();
                if (std::abs(c.x - at.x) < 1.0f && std::abs(c.y - at.y) < 1.0f)
                    return int(piece);
            }
        return -1;
    };
    // ASSERT_EQ leaves only the lambda when it fails, not the test, and it needs a lambda that
    // returns nothing. That is why the checks on the result of marked stand outside that lambda.
    const auto take = [&](int piece) {
        const QL50::TVec2 half = arrows->GetModel().GetHalfCentre(size_t(piece), 0);
        Down(*arrows, QL50::TPoint(int32_t(half.x), int32_t(half.y)));
        ASSERT_EQ(arrows->GetModel().GetHeldPiece(), piece);
        Frames(*arrows, 25);
        MoveTo(*arrows, QL50::TPoint(300, 500));
        Up(*arrows, QL50::TPoint(300, 500));
    };
    ASSERT_TRUE(loose->IsEnabled());
    ASSERT_TRUE(wrong->IsEnabled());
    const int loosePiece = marked(loose);
    const int wrongPiece = marked(wrong);
    ASSERT_GE(loosePiece, 0);
    ASSERT_GE(wrongPiece, 0);
    // Were both marks on one piece, taking it would hide both and the steps below could not tell
    // them apart.
    ASSERT_NE(loosePiece, wrongPiece);
    EXPECT_FALSE(arrows->GetModel().GetPieces()[size_t(loosePiece)].halves[0].current.IsOnBoard());
    EXPECT_TRUE(arrows->GetModel().GetPieces()[size_t(wrongPiece)].halves[0].current.IsOnBoard());

    // The wrong example goes first while the loose one stays untouched, which shows that a mark
    // answers to its own piece and not to the first press.
    take(wrongPiece);
    EXPECT_FALSE(wrong->IsEnabled()) << "the wrong example taken";
    EXPECT_TRUE(loose->IsEnabled()) << "the other example still where it was";
    take(loosePiece);
    EXPECT_FALSE(loose->IsEnabled());

    // Dealt again, a board shows neither mark.
    auto again = Built();
    VisualItemManager& items2 = *again->GetItemManager();
    // Built has made the first deal with its examples; the restart makes the second, which is the
    // one examined.
    again->Restart();
    for (const char* mark : {"mg_secret_cave_rg_tutorialonepiece", "mg_secret_cave_rg_tutorialwrongitem"})
        EXPECT_FALSE(items2.GetSet(mark, false)->IsEnabled()) << mark;
}

TEST_F(ArrowPuzzleSurfaceTest, AMissingLayoutEndsTheGameNamingIt)
{
    UseLevel("{ relief = '' }");
    // The surface is built inside the lambda because the fatal error comes up while it loads, and
    // the helper has to be around that call to catch the message.
    EXPECT_EQ(test::FatalMessageOf([&] { Built(); }), "Arrow puzzle mg_arrows has no layout table");
}

} // namespace
} // namespace zandor_interactive
