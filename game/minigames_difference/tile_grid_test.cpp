/*
 * Checks how a tile grid cuts its pictures from an atlas, where it puts and hits its tiles, and
 * how a tile's scale eases. The first two tests compare rectangles, positions and hits with worked
 * numbers; the end of the second and the third move the clock and the tile's sequencer in step
 * through Ease, because a new scale is reached over time. The hovered and pushed flags are set by
 * hand, with Retarget called after them to take up the new target.
 */
#include "game/minigames_difference/tile_grid.h"

#include "game/surfaces/playing_surface_test_support.h"

#include "game/core/fatal_test_support.h"

#include "core/renderer/draw_parameters.h"
#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;

class TileGridTest : public test::PlayingSurfaceTest
{
protected:
    // Time goes by in frames of at most 16 ms, the sequencer following.
    static void Ease(TileState& state, unsigned ms)
    {
        // 25 ms are taken as a step of 16 and one of 9, so the remainder is not lost.
        for (; ms > 0; ms -= std::min(ms, 16u)) {
            Advance(std::min(ms, 16u));
            state.sequencer->Update();
        }
    }
};

TEST_F(TileGridTest, AnAtlasCellIsTheTileSquareInsideItsMargin)
{
    struct Case
    {
        unsigned cell, size, spare;
        QL50::TRect source;
    } const cases[] = {
        {33, 64, 0, {64, 64, 128, 128}},     // 32 cells a row: the second of the second row
        {0, 60, 2, {2, 2, 62, 62}},          // stride 64
        {32, 60, 2, {2, 66, 62, 126}},       // the row wraps at 32 cells
        {3, 2048, 0, {0, 6144, 2048, 8192}}, // one cell a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto sprite = MakeTileSprite(nullptr, c.cell, c.size, c.spare);
        EXPECT_EQ(sprite->GetParams().source, c.source);
        EXPECT_TRUE(sprite->GetParams().flags & QL50::TDrawParams::kUseSourceRect);
        EXPECT_EQ(CloneTileSprite(*sprite)->GetParams().source, c.source);
    }
}

TEST_F(TileGridTest, TilesAreCentredOnTheOriginAndHitOnTheirWholeSquare)
{
    // An odd edge: the integer halving shifts the grid by a pixel.
    TileGrid odd(TileGrid::kBaseKind, 2, 1, 31);
    odd.SetTile(0, MakeTileSprite(nullptr, 0, 31, 0));
    odd.SetTile(1, MakeTileSprite(nullptr, 1, 31, 0));
    // The two positions are one edge of 31 apart, but half a pixel right of the even -15.5 and
    // 15.5.
    EXPECT_EQ(odd.GetTilePosition(0).x, -15.0f);
    EXPECT_EQ(odd.GetTilePosition(1).x, 16.0f);
    EXPECT_EQ(odd.GetOrigin().x, 0.5f) << "no region: the half pixel alone";

    // A region centred on (110, 110): tile 0 covers 100..109 on both axes,
    // tile 3 110..119.
    VisualItemSet place("grid_rg_diffplace");
    auto* item = new VisualItem("grid_rg_diffplace");
    item->SetHitRect(QL50::TRect(100, 100, 120, 120));
    place.AddItem(item);
    TileGrid grid(TileGrid::kDifferenceKind, 2, 2, 10);
    grid.SetRegion(&place);
    EXPECT_EQ(grid.GetOrigin(), TVec2(110.5f, 110.5f));
    for (unsigned i = 0; i < 4; ++i)
        grid.SetTile(i, MakeTileSprite(nullptr, i, 10, 0));
    // The right edge is exclusive: x 109 is still tile 0, 110 is tile 1 and 120 is off the grid.
    struct Case
    {
        TPoint point;
        int tile;
    } const cases[] = {
        {{100, 100}, 0}, {{109, 109}, 0}, {{110, 109}, 1},  {{109, 110}, 2},
        {{110, 110}, 3}, {{119, 119}, 3}, {{120, 119}, -1}, {{99, 100}, -1},
    };
    for (const Case& c : cases)
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(grid.HitTile(i, c.point), int(i) == c.tile)
                << c.point.x << "," << c.point.y << " tile " << i;
    // At scale 0.8 a 10 pixel tile is about 8 pixels wide, so its corner is hit only if the hit
    // test leaves the scale out.
    grid.GetState(0).pushed = true;
    grid.GetState(0).Retarget();
    Ease(grid.GetState(0), 100);
    grid.ApplyScales();
    EXPECT_TRUE(grid.HitTile(0, TPoint(100, 100))) << "a shrunk tile keeps its hit area";
    place.DeleteItems();
}

TEST_F(TileGridTest, ATileEasesToItsScaleAndARetargetContinuesFromWhereItIs)
{
    TileState state;
    EXPECT_EQ(state.CurrentScale(), 1.0f);
    struct Case
    {
        bool hovered, pushed;
        float scale;
    } const cases[] = {{false, false, 1.0f}, {true, false, 0.95f}, {false, true, 0.8f}, {true, true, 0.76f}};
    // The state carries over, so a case eases from the scale of the one before. The two factors
    // multiply: 0.95 * 0.8 = 0.76.
    for (const Case& c : cases) {
        state.hovered = c.hovered;
        state.pushed = c.pushed;
        state.Retarget();
        Ease(state, 60);
        EXPECT_FLOAT_EQ(state.CurrentScale(), c.scale);
    }
    // Pushed from 1.0, then let go half way: the pop starts at 0.9.
    state.hovered = state.pushed = false;
    state.Retarget();
    Ease(state, 60);
    state.pushed = true;
    state.Retarget();
    // 25 ms cover half the way from 1.0 to 0.8, which gives the 0.9 expected below.
    Ease(state, 25);
    state.pushed = false;
    state.Retarget();
    EXPECT_FLOAT_EQ(state.fromScale, 0.9f);
    EXPECT_FLOAT_EQ(state.toScale, 1.0f);
}

} // namespace
} // namespace zandor_interactive
