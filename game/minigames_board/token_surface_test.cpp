/*
 * Plays the token puzzle through its mouse handlers on a small made-up scene and checks where
 * tokens lie, what is recorded and which sounds and script calls result. The fixture writes the
 * scene and the puzzle's script as files, so a test that wants another board calls Table before
 * Tokens, which loads the surface and drops what loading recorded. Deals come from m_seed, which
 * makes them repeatable. Helpers such as Carry ask the board for its targets instead of assuming a
 * certain deal, and the expected positions are worked out from those targets.
 */
#include "game/minigames_board/token_surface.h"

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
using Strings = std::vector<std::string>;

const TRect kTokenScreen(0, 0, 1024, 768);

// Holds the sounds that the tests expect by file name: take on a press, place on a drop or a skip,
// and puzzle_done on completion.
constexpr const char* kTokenSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    bp_tokens_take = { "sounds/take.ogg" },
    bp_tokens_place = { "sounds/place.ogg" },
    dialog_in = { "sounds/dialog_in.ogg" },
  },
}
)";

// Two rows of three 50-pixel markers from (400, 200), five 50-pixel token
// templates, the draw-order marker drawn last and a shadow.
constexpr const char* kTokenItems = R"(local K = SampleKit
local n = "tokens1"
local items = { K.Box(n .. "_ef_sh1", "black", 0, 0, 50, 50) }
for r = 1, 2 do
  for c = 1, 3 do
    items[#items + 1] = K.Box(n .. "_pr_blr" .. r .. "s" .. c, "grey", 340 + 60 * c, 140 + 60 * r, 50, 50)
  end
end
local colours = { "red", "blue", "green", "yellow", "pink" }
for k = 1, 5 do
  local token = K.Box(n .. "_pr_token" .. k, colours[k], 600, 600, 50, 50)
  -- Without pixels to test, the whole box is the token.
  token.image.alpha_treshold = 0
  items[#items + 1] = token
end
items[#items + 1] = K.Box(n .. "_pr_toplevel", "dark", 0, 0, 4, 4)
return { surface_items = K.Items(items) })";

// Gives each test a scene of six positions and five templates, and a default table with five cells
// shared by two kinds.
class TokenSurfaceTest : public test::BoardSurfaceTest
{
protected:
    void SetUp() override
    {
        BoardSurfaceTest::SetUp();
        // The sound manager is made anew so that it works from kTokenSounds, with the take and
        // place sounds in it.
        DestroyExtendedSoundManager();
        MakeManager(kTokenSounds);
        AddFile("scene/images/palette.png", test::ContentFile("minigames/jigsaw/images/palette.png"));
        AddFile("scene/visual_item_surface.lua", kTokenItems);
        board->states["tokens1_toggle"] = 0;
        // Reads m_seed at each deal instead of copying it, so a test can change the seed between
        // two deals on the same surface.
        TokenSurface::SetSeedSource([this] { return m_seed; });
        // The middle of the second row is 0: it has a marker but no cell, which is why tests with
        // this table count five tokens.
        Table("board_definition = { { 1, 1, 1 }, { 1, 0, 1 } }, token_start_y = 80, tokens_preselected = 2");
    }
    void TearDown() override
    {
        // The source is shared by the whole program and captures this fixture, so it has to go
        // before the fixture does.
        TokenSurface::SetSeedSource(nullptr);
        BoardSurfaceTest::TearDown();
    }

    // Replaces the whole script file. A surface that is already loaded keeps its settings; the
    // next call of Tokens reads the new ones.
    void Table(const std::string& keys)
    {
        AddFile("scripts/surfaces/token_surface.lua",
                "surface = { board_table = { " + keys + " }, configuration_table = { visit1 = {} } }");
    }

    std::shared_ptr<TokenSurface> Tokens()
    {
        auto tokens = Make<TokenSurface>("tokens1", kTokenScreen);
        tokens->ResetStart();
        // Throws away the records and sounds of loading, so that a test sees only what its own
        // steps cause.
        Take();
        TakeSounds();
        return tokens;
    }

    // Works out the slot with the default spacing of 40, so it fits only tables that leave
    // tray_spacing alone. With an origin of (80, 80), kind 1 is at (80, 120).
    static TPoint Tray(const TokenSurface& tokens, uint32_t kind)
    {
        const TVec2 tray = tokens.GetTrayOrigin();
        return TPoint(int(tray.x), int(tray.y + 40.0f * float(kind)));
    }
    static TPoint At(const TVec2& point) { return TPoint(int(point.x), int(point.y)); }

    // Picks the kind up where its first token lies and drops it with its
    // grabbed token shifted from its own cell.
    static void Carry(TokenSurface& tokens, uint32_t kind, TVec2 shift = TVec2(0.0f, 0.0f))
    {
        // On the tray the tokens may lie in one stack, so the press can take another token than
        // the first. The target is therefore looked up by the token that was really selected.
        Press(tokens, At(tokens.GetTokens(kind).front()->GetCenter()));
        ASSERT_EQ(tokens.GetSelectedKind(), int32_t(kind));
        const TVec2 cell = tokens.GetBoard().GetTargets(kind)[size_t(tokens.GetSelectedToken())];
        // The press hits the token's centre, which leaves no grab offset, so the grabbed token's
        // centre lands on its cell plus the shift.
        const TPoint to = At(TVec2(cell.x + shift.x, cell.y + shift.y));
        Move(tokens, to);
        Release(tokens, to);
    }

    // A random deal can leave a kind without cells. Starts at the given kind, and returns the
    // largest unsigned value when no kind from there on has tokens, which a bound check in the
    // caller catches.
    static uint32_t KindWithTokens(const TokenSurface& tokens, uint32_t from = 0)
    {
        for (uint32_t k = from; k < tokens.GetBoard().GetKindCount(); ++k)
            if (!tokens.GetTokens(k).empty())
                return k;
        return ~0u;
    }

    uint32_t m_seed = 5;
};

// Each kind's tokens lie on its tray slot: stacked by default, or, with the
// content's spread, in the shape of the kind's cells from its top left.
TEST_F(TokenSurfaceTest, LoadingDealsTheCellsToThePreselectedKindsAndLaysThemOnTheTray)
{
    // The spread scales the distances between a kind's cells: cells 120 apart lie 120 apart on the
    // tray at 1, 60 at 0.5 and on one spot at 0. With a spacing of 150, kind 1 starts at y 230.
    const struct
    {
        const char* keys;
        float spacing, spread;
    } cases[] = {
        {"", 40.0f, 0.0f},
        {", tray_spacing = 150, tray_spread = 1", 150.0f, 1.0f},
        {", tray_spacing = 150, tray_spread = 0.5", 150.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Table(std::string("board_definition = { { 1, 1, 1 }, { 1, 0, 1 } }, token_start_y = 80, "
                          "tokens_preselected = 2") +
              c.keys);
        auto tokens = Tokens();
        ASSERT_EQ(tokens->GetBoard().GetKindCount(), 2u);
        for (uint32_t k = 0; k < 2; ++k) {
            const std::vector<TVec2>& cells = tokens->GetBoard().GetTargets(k);
            // Starts at the far corner of the screen so that any cell lowers it. The two
            // coordinates are lowered separately, so the corner need not be a cell itself.
            TVec2 corner(1024.0f, 768.0f);
            for (const TVec2& cell : cells)
                corner = TVec2(std::min(corner.x, cell.x), std::min(corner.y, cell.y));
            for (size_t i = 0; i < cells.size(); ++i) {
                const TVec2 at = tokens->GetTokens(k)[i]->GetCenter();
                EXPECT_FLOAT_EQ(at.x, 80.0f + (cells[i].x - corner.x) * c.spread);
                EXPECT_FLOAT_EQ(at.y, 80.0f + c.spacing * float(k) + (cells[i].y - corner.y) * c.spread);
            }
        }
    }
}

TEST_F(TokenSurfaceTest, LoadingDealsTheCellsToThePreselectedKindsAndHidesTheirTemplates)
{
    auto tokens = Tokens();
    EXPECT_TRUE(tokens->IsOfKind(24) && tokens->IsOfKind(21) && !tokens->IsOfKind(23));
    ASSERT_EQ(tokens->GetBoard().GetKindCount(), 2u);
    size_t total = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        total += tokens->GetTokens(k).size();
        for (VisualItemSet* token : tokens->GetTokens(k)) {
            EXPECT_TRUE(token->IsEnabled());
            std::string name = token->GetName().c_str();
            // Clone names join the template's name, "_newtoken", the kind counted from 0 and the
            // token's number, so the clones of the first template contain
            // "tokens1_pr_token1_newtoken0".
            EXPECT_NE(name.find("tokens1_pr_token" + std::to_string(k + 1) + "_newtoken" + std::to_string(k)),
                      std::string::npos)
                << name;
        }
    }
    // One token for each cell that is not 0.
    EXPECT_EQ(total, 5u);
    for (VisualItemSet* templateSet : tokens->GetTemplates())
        EXPECT_FALSE(templateSet->IsEnabled());
    EXPECT_FALSE(tokens->GetCellSet(0, 0)->IsEnabled());
    // This position has no cell, yet its marker has to be hidden like the others.
    EXPECT_FALSE(tokens->GetCellSet(1, 1)->IsEnabled());
    EXPECT_FALSE(tokens->GetItemManager()->GetSet("tokens1_ef_sh1", false)->IsEnabled());
    EXPECT_FALSE(tokens->IsInputLocked());
}

TEST_F(TokenSurfaceTest, ThreePreselectedKindsTakeTheFirstThreeTemplatesByName)
{
    Table("board_definition = { { 1, 1, 1 }, { 1, 1, 1 } }, tokens_preselected = 3");
    auto tokens = Tokens();
    ASSERT_EQ(tokens->GetBoard().GetKindCount(), 3u);
    size_t total = 0;
    for (uint32_t k = 0; k < 3; ++k)
        for (VisualItemSet* token : tokens->GetTokens(k)) {
            ++total;
            const std::string name = token->GetName().c_str();
            // Searching backwards from position 0 can only match at the start, so this checks that
            // the clone's name begins with its template's.
            EXPECT_EQ(name.rfind("tokens1_pr_token" + std::to_string(k + 1) + "_newtoken", 0), 0u) << name;
        }
    EXPECT_EQ(total, 6u);
    // The other templates stay hidden and have no clones.
    for (const auto& entry : tokens->GetItemManager()->GetSets()) {
        // The underscore after the number keeps the templates themselves out of the match:
        // "tokens1_pr_token4" is there, and only a clone of it would go on with "_newtoken".
        const std::string name = entry.second->GetName().c_str();
        EXPECT_TRUE(name.find("_pr_token4_") == std::string::npos &&
                    name.find("_pr_token5_") == std::string::npos)
            << name;
    }
}

TEST_F(TokenSurfaceTest, ADraggedKindFollowsThePointerFansOutAndIgnoresTheHudBand)
{
    auto tokens = Tokens();
    const uint32_t kind = KindWithTokens(*tokens);
    Press(*tokens, Tray(*tokens, kind));
    EXPECT_EQ(TakeSounds(), Strings{"sounds/take.ogg"});
    const std::vector<VisualItemSet*>& held = tokens->GetTokens(kind);
    const std::vector<TVec2>& cells = tokens->GetBoard().GetTargets(kind);
    // The other tokens are expected relative to this one, since the grabbed token stays with the
    // pointer and the rest spread around it.
    const TVec2 grabbed = cells[size_t(tokens->GetSelectedToken())];
    // Fully fanned out over the board: the tokens stand as their cells do.
    Move(*tokens, TPoint(600, 300));
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_FLOAT_EQ(held[i]->GetCenter().x, 600.0f + cells[i].x - grabbed.x);
        EXPECT_FLOAT_EQ(held[i]->GetCenter().y, 300.0f + cells[i].y - grabbed.y);
    }
    // At the tray's x they collapse into a stack.
    Move(*tokens, TPoint(80, 300));
    for (VisualItemSet* token : held)
        EXPECT_FLOAT_EQ(token->GetCenter().x, 80.0f);
    // The HUD band moves nothing.
    Move(*tokens, TPoint(600, 590));
    for (VisualItemSet* token : held)
        EXPECT_FLOAT_EQ(token->GetCenter().y, 300.0f);
    // Pushed beyond the screen, a token's centre stays on its edge.
    Move(*tokens, TPoint(1023, 2));
    for (VisualItemSet* token : held) {
        EXPECT_LE(token->GetCenter().x, 1034.0f);
        EXPECT_GE(token->GetCenter().y, 0.0f);
    }
}

TEST_F(TokenSurfaceTest, LeavingWhileHoldingPutsTheKindBackAndPlaysNothing)
{
    auto tokens = Tokens();
    const uint32_t kind = KindWithTokens(*tokens);
    Press(*tokens, Tray(*tokens, kind));
    const TVec2 cell = tokens->GetBoard().GetTargets(kind)[size_t(tokens->GetSelectedToken())];
    // Carries the kind to the very spot where a release would place it, which shows that leaving
    // never counts as a drop.
    Move(*tokens, At(cell));
    TakeSounds();
    tokens->OnMouseLeave();
    // The release comes after the selection was cleared, so it must neither place the kind nor
    // play the drop sound.
    Release(*tokens, At(cell));
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(tokens->GetBoard().IsPlaced(kind));
    const TPoint tray = Tray(*tokens, kind);
    for (VisualItemSet* token : tokens->GetTokens(kind)) {
        EXPECT_FLOAT_EQ(token->GetCenter().x, float(tray.x));
        EXPECT_FLOAT_EQ(token->GetCenter().y, float(tray.y));
    }
}

TEST_F(TokenSurfaceTest, PlacingEveryKindCompletesOnceAndASkipAfterwardsOnlyResetsTheHud)
{
    auto tokens = Tokens();
    const uint32_t first = KindWithTokens(*tokens);
    const uint32_t second = KindWithTokens(*tokens, first + 1);
    // Both kinds need tokens here, as the first drop must leave something to do. The value for
    // "none found" is far above 2 and fails this check.
    ASSERT_LT(second, 2u);
    // A pixel too far: not placed.
    Carry(*tokens, first, TVec2(41.0f, 0.0f));
    EXPECT_FALSE(tokens->GetBoard().IsPlaced(first));
    // The rejected kind went back to the tray, so it is carried again from there. A shift of 40
    // along both axes is accepted although the distance is about 57, so each axis is measured by
    // itself and 40 still counts.
    Carry(*tokens, first, TVec2(40.0f, -40.0f));
    EXPECT_TRUE(tokens->GetBoard().IsPlaced(first));
    EXPECT_FALSE(tokens->IsSolved());
    TakeSounds();
    Take();
    const unsigned jewels = Store().Jewels->Get();
    // The last kind settles it: the reward, the lock and the sounds are checked after this one
    // drop.
    Carry(*tokens, second);
    EXPECT_TRUE(tokens->IsSolved());
    EXPECT_EQ(Store().Jewels->Get(), jewels + MiniGameSurface::kPuzzleReward);
    EXPECT_TRUE(tokens->IsInputLocked());
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/take.ogg", "sounds/place.ogg", "sounds/puzzle_done.ogg"}));
    EXPECT_EQ(Take(),
              (Strings{"tokens1_toggle = 5000", "hud buttons reset", "hud skip hidden", "hud reset hidden",
                       "hud back hidden", "governing item of tokens1 to 0", "hud jewels text 0"}));
    // The message is queued before the call that leaves the puzzle, and the order in this list
    // depends on that.
    EXPECT_EQ(m_logic->delayedCalls,
              (Strings{"1000 ms on '' mode 4 queue '': SpawnParticles(512.000000,307.000000,1,"
                       "'particles/message_puzzlecompleted.lua',4500,4500)",
                       "5000 ms on '' mode 4 queue '': LeaveBackFrom('tokens1');"}));
    // Snapped onto their cells.
    for (uint32_t k = 0; k < 2; ++k)
        for (size_t i = 0; i < tokens->GetTokens(k).size(); ++i)
            EXPECT_FLOAT_EQ(tokens->GetTokens(k)[i]->GetCenter().x, tokens->GetBoard().GetTargets(k)[i].x);

    tokens->Skip();
    EXPECT_TRUE(TakeSounds().empty());
    // Only the base surface's part of a skip shows up. The state, the reward and the queued calls
    // stay as the completion left them.
    EXPECT_EQ(Take(), (Strings{"hud buttons reset", "guides finished 0"}));
    EXPECT_EQ(m_logic->delayedCalls.size(), 2u);
    EXPECT_EQ(Store().Jewels->Get(), jewels + MiniGameSurface::kPuzzleReward) << "paid once";
    // Set to another mode first, so that the check below sees Activate change it.
    Store().TimerMode->Get() = kTimerScrolling;
    tokens->Activate();
    EXPECT_TRUE(tokens->IsInputLocked());
    EXPECT_EQ(Store().TimerMode->Get(), kTimerNone);
    Press(*tokens, Tray(*tokens, first));
    EXPECT_EQ(tokens->GetSelectedKind(), -1);
}

TEST_F(TokenSurfaceTest, ASkipSnapsEveryTokenAndCompletesOnceWithoutAReward)
{
    auto tokens = Tokens();
    const unsigned jewels = Store().Jewels->Get();
    // Nothing has been carried, so this skip alone has to bring about the completion. The second
    // one must add neither sounds nor calls to the two already queued.
    tokens->Skip();
    EXPECT_TRUE(tokens->IsSolved());
    EXPECT_EQ(TakeSounds(), (Strings{"sounds/place.ogg", "sounds/puzzle_done.ogg"}));
    tokens->Skip();
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_EQ(m_logic->delayedCalls.size(), 2u);
    EXPECT_EQ(Store().Jewels->Get(), jewels);
}

// A kind is held within the drop area; let go where it does not fit its
// cells it goes back where it was taken: to the tray, or, taken off its
// cells, onto them again, still placed.
TEST_F(TokenSurfaceTest, AKindLetGoWhereItDoesNotFitGoesBackWhereItWasTaken)
{
    // The tray's x of 80 lies outside this area, which begins at 100. The limit therefore applies
    // to a kind in the hand, while a returned kind may lie beyond it.
    Table("board_definition = { { 1, 1, 1 }, { 1, 0, 1 } }, token_start_y = 80, tokens_preselected = 2, "
          "drop_left = 100, drop_top = 60, drop_right = 700, drop_bottom = 400");
    // A target of (-1, -1) stands for a spot 45 pixels right of the grabbed token's cell, just
    // past the 40 that are accepted. The point (900, 500) lies past the right and the bottom edge,
    // so a kind held there is kept inside.
    const struct
    {
        const char* name;
        bool fromCells;
        TPoint to;
    } cases[] = {
        {"from the tray past the drop area", false, TPoint(900, 500)},
        {"from the tray onto the board, off its cells", false, TPoint(-1, -1)},
        {"from its cells past the drop area", true, TPoint(900, 500)},
        {"from its cells a little aside", true, TPoint(-1, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tokens = Tokens();
        const uint32_t kind = KindWithTokens(*tokens);
        if (c.fromCells) {
            // Places one kind only. With the other still on the tray the board is not solved, so
            // the next press is accepted.
            Carry(*tokens, kind);
            ASSERT_TRUE(tokens->GetBoard().IsPlaced(kind));
        }
        std::vector<TVec2> before;
        for (VisualItemSet* token : tokens->GetTokens(kind))
            before.push_back(token->GetCenter());
        Press(*tokens, At(before.front()));
        ASSERT_EQ(tokens->GetSelectedKind(), int32_t(kind));
        const TVec2 cell = tokens->GetBoard().GetTargets(kind)[size_t(tokens->GetSelectedToken())];
        const TPoint to = c.to.x >= 0 ? c.to : At(TVec2(cell.x + 45.0f, cell.y));
        Move(*tokens, to);
        for (VisualItemSet* token : tokens->GetTokens(kind)) {
            const TVec2 centre = token->GetCenter();
            EXPECT_TRUE(centre.x >= 100.0f && centre.x <= 700.0f && centre.y >= 60.0f && centre.y <= 400.0f)
                << "held at " << centre.x << ", " << centre.y;
        }
        Release(*tokens, to);
        // A kind taken off its cells counts as placed again after its return, one from the tray
        // still does not.
        EXPECT_EQ(tokens->GetBoard().IsPlaced(kind), c.fromCells);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_FLOAT_EQ(tokens->GetTokens(kind)[i]->GetCenter().x, before[i].x) << i;
            EXPECT_FLOAT_EQ(tokens->GetTokens(kind)[i]->GetCenter().y, before[i].y) << i;
        }
    }
}

TEST_F(TokenSurfaceTest, YesKeepsTheDealAndPlacedKindsNoDealsAnew)
{
    auto tokens = Tokens();
    const uint32_t first = KindWithTokens(*tokens);
    const uint32_t second = KindWithTokens(*tokens, first + 1);
    Carry(*tokens, first);
    // Copied rather than referred to, as a reference would be compared with itself after the
    // reset.
    const std::vector<TVec2> cells = tokens->GetBoard().GetTargets(first);
    // Calls the yes answer directly, without the question, and likewise the no answer further
    // down.
    tokens->ReturnTokensToTray();
    EXPECT_TRUE(tokens->GetBoard().IsPlaced(first));
    EXPECT_EQ(tokens->GetBoard().GetTargets(first).size(), cells.size());
    for (VisualItemSet* token : tokens->GetTokens(first))
        EXPECT_FLOAT_EQ(token->GetCenter().x, 80.0f);
    // The kind placed before the question still counts.
    Carry(*tokens, second);
    EXPECT_TRUE(tokens->IsSolved());

    m_seed = 99;
    tokens->RedealTokens();
    EXPECT_FALSE(tokens->IsSolved());
    EXPECT_FALSE(tokens->IsInputLocked());
    size_t total = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        EXPECT_FALSE(tokens->GetBoard().IsPlaced(k));
        total += tokens->GetTokens(k).size();
        // Looking the clone up by its name has to find this very token, which shows that the new
        // deal's names are registered and not shared by two tokens.
        for (VisualItemSet* token : tokens->GetTokens(k))
            EXPECT_EQ(tokens->GetItemManager()->GetSet(token->GetName(), true), token);
    }
    EXPECT_EQ(total, 5u);
}

TEST_F(TokenSurfaceTest, APressWhereTwoKindsOverlapLiftsTheOneOnTop)
{
    // Without tokens_preselected each of the five templates is a kind, and six cells dealt at
    // random may leave some of them empty.
    Table("board_definition = { { 1, 1, 1 }, { 1, 1, 1 } }, token_start_y = 80");
    // The fixture's seed is the loop variable, so each round deals differently until kinds 0 and 1
    // both have tokens.
    for (m_seed = 1; m_seed < 50; ++m_seed) {
        auto tokens = Tokens();
        if (tokens->GetTokens(0).empty() || tokens->GetTokens(1).empty())
            continue;
        // The two trays overlap between y 95 and 105; kind 1 is drawn later.
        Press(*tokens, TPoint(80, 100));
        EXPECT_EQ(tokens->GetSelectedKind(), 1);
        Release(*tokens, TPoint(80, 100));
        // Lifted, kind 0 comes on top.
        Press(*tokens, TPoint(80, 70));
        // Let go on the tray, the kind goes back to its slot but keeps its new place in the draw
        // order.
        Release(*tokens, TPoint(80, 70));
        Press(*tokens, TPoint(80, 100));
        EXPECT_EQ(tokens->GetSelectedKind(), 0);
        return;
    }
    FAIL() << "no seed dealt both kinds";
}

TEST_F(TokenSurfaceTest, APressTakenAboveOrOnAFinishedBoardPicksNothing)
{
    auto tokens = Tokens();
    const uint32_t kind = KindWithTokens(*tokens);
    // The last argument marks the press as already handled by something above the puzzle.
    Press(*tokens, Tray(*tokens, kind), true);
    EXPECT_EQ(tokens->GetSelectedKind(), -1);
    tokens->LockInput();
    Press(*tokens, Tray(*tokens, kind));
    EXPECT_EQ(tokens->GetSelectedKind(), -1);
}

TEST_F(TokenSurfaceTest, ContentWithoutABoardOrKindsIsFatal)
{
    // Each entry breaks the load at a different check or in a different way, and the exact message
    // tells which check stopped it.
    const struct
    {
        std::string keys;
        const char* message;
    } cases[] = {
        {"token_start_x = 3", "Surface tokens1: 'board_definition' is missing or empty"},
        {"board_definition = {}", "Surface tokens1: 'board_definition' is missing or empty"},
        {"board_definition = { { 1, 1, 1 }, { 1 } }",
         "Surface tokens1: row 2 of 'board_definition' has 1 codes; the first row has 3"},
        {"board_definition = { { 1 }, 'x' }", "Empty entry within table found"},
        {"board_definition = { { 1 } }, tokens_preselected = 6",
         "Surface tokens1: 'tokens_preselected' is 6 but there are only 5 token templates"},
        {"board_definition = { { 1, 1, 1, 1 } }", "Set with name 'tokens1_pr_blr1s4' not found"},
    };
    for (const auto& c : cases) {
        Table(c.keys);
        EXPECT_EQ(test::FatalMessageOf([this] { Tokens(); }), c.message) << c.keys;
    }
    // Written past the Table helper, since that would always put a board_table into the script.
    AddFile("scripts/surfaces/token_surface.lua", "surface = {}");
    EXPECT_EQ(test::FatalMessageOf([this] { Tokens(); }),
              "Surface tokens1: 'board_table' is missing or empty");
    // Brings back a valid table after the empty one. The scene below has the marker for its single
    // cell, so loading gets as far as looking for templates and fails there.
    Table("board_definition = { { 1 } }");
    AddFile("scene/visual_item_surface.lua", "local K = SampleKit return { surface_items = K.Items({ "
                                             "K.Box('tokens1_pr_blr1s1', 'grey', 0, 0, 9, 9), "
                                             "K.Box('tokens1_pr_toplevel', 'grey', 0, 0, 9, 9) }) }");
    EXPECT_EQ(test::FatalMessageOf([this] { Tokens(); }),
              "Surface tokens1 has no token kind: no set contains '_pr_token'");
}

} // namespace
} // namespace zandor_interactive
