#include "core/text/vn_mini_vec_draw.h"

#include "core/platform/engine_services.h"
#include "core/text/font_cache.h"
#include "core/text/text_draw_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace QL50 {
namespace {

using text_testing::TCapturedSpan;
using text_testing::TPixelTexture;
using text_testing::TPixelTextureHooks;
using text_testing::TStreamBuilder;

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kRed = 0xFF0000;

class ShapeRasteriserTest : public text_testing::TSpanCaptureTest
{
protected:
    void SetUp() override
    {
        TSpanCaptureTest::SetUp();
        drawer.scaleX = drawer.scaleY = 4.0f;
        drawer.SetColour(1, TColor(0, 0, 255, 255), 1.0f);
        drawer.SetColour(255, TColor(255, 0, 0, 255), 1.0f);
        drawer.SetColour(254, TColor(0, 255, 0, 255), 1.0f);
    }

    // Draws at pixel (10, 20); quarter-pixel y -1 puts a shape's first
    // subrow sample (y = 0) at the top of a pixel row.
    std::vector<TCapturedSpan> Draw(const std::vector<uint8_t>& stream, TShapeId id = 1, int x = 0,
                                    int y = -1)
    {
        ClearSpans();
        drawer.BeginShapes(10.0f, 20.0f, nullptr);
        drawer.DrawShape(stream.data(), id, x, y);
        drawer.Finish();
        return Spans();
    }

    TVnMiniVecDraw drawer;
};

TEST_F(ShapeRasteriserTest, FilledSquareCoversItsPixelsWithCoverageLevels)
{
    // 1.5 by 2 pixels: one full column and one half-covered column.
    const auto spans = Draw(TStreamBuilder().Fill(1).Rect(0, 0, 1.5f, 2).End());
    const std::vector<TCapturedSpan> expected = {
        {10, 11, 20, TColor32(0xFF0000FF)},
        {11, 12, 20, TColor32(0x7F0000FF)},
        {10, 11, 21, TColor32(0xFF0000FF)},
        {11, 12, 21, TColor32(0x7F0000FF)},
    };
    EXPECT_EQ(spans, expected);
}

TEST_F(ShapeRasteriserTest, CoverageLevelsFollowTheSlotsAlphaRamp)
{
    // A quarter of a pixel wide: 4 of 16 samples.
    drawer.SetColour(1, TColor(0, 0, 255, 255), 0.5f);
    const auto spans = Draw(TStreamBuilder().Fill(1).Rect(0, 0, 0.25f, 1).End());
    ASSERT_EQ(spans.size(), 1u);
    // Alpha 127 for the colour at half alpha, times 4 of 16 samples.
    EXPECT_EQ(spans[0].colour.GetAlpha(), 127 * 16 * 4 / 256);
}

TEST_F(ShapeRasteriserTest, EachColourSlotKeepsItsOwnCoverageLevels)
{
    // Half a pixel high: 1.5 pixels give a pixel of 8 and one of 4 of the
    // 16 samples; 0.75 of a pixel gives 6.
    auto colours = [](TStreamBuilder b) {
        return b.Op(MiniVec::kDefineColour)
            .Op(255)
            .Op(0)
            .Op(0)
            .Op(MiniVec::kDefineColour)
            .Op(0)
            .Op(255)
            .Op(0);
    };
    struct Case
    {
        const char* name;
        float alpha;
        std::vector<uint8_t> stream;
        std::vector<TCapturedSpan> spans;
    };
    const Case cases[] = {
        {"glyph fill, slot 1",
         1.0f,
         TStreamBuilder().Fill(1).Rect(0, 0, 1.5f, 0.5f).End(),
         {{10, 11, 20, TColor32(0x7F0000FF)}, {11, 12, 20, TColor32(0x3F0000FF)}}},
        {"glyph fill at half alpha",
         0.5f,
         TStreamBuilder().Fill(1).Rect(0, 0, 1.5f, 0.5f).End(),
         {{10, 11, 20, TColor32(0x3F0000FF)}, {11, 12, 20, TColor32(0x1F0000FF)}}},
        // Colours defined by the shape: slot 1 is red, slot 2 (another
        // cell) green; each row of each cell is summed on its own.
        {"defined colours in two cells",
         1.0f,
         colours(TStreamBuilder()).Fill(1).Rect(0, 0, 1.5f, 0.5f).Fill(2).Rect(2, 0, 2.75f, 0.5f).End(),
         {{12, 13, 20, TColor32(0x5F00FF00)},
          {10, 11, 20, TColor32(0x7FFF0000)},
          {11, 12, 20, TColor32(0x3FFF0000)}}},
    };
    TShapeId id = 100;
    for (const Case& c : cases) {
        drawer.SetColour(1, TColor(0, 0, 255, 255), c.alpha);
        EXPECT_EQ(Draw(c.stream, ++id), c.spans) << c.name;
    }
}

TEST_F(ShapeRasteriserTest, AllHorizontalShapesDrawNothing)
{
    EXPECT_TRUE(Draw(TStreamBuilder().Fill(1).Move(0, 0).Line(4, 0).Line(8, 0).Line(0, 0).End()).empty());
}

TEST_F(ShapeRasteriserTest, FillsCoverStrokesWhichShowOnlyOutside)
{
    drawer.strokeWidth[0] = 0.25f;
    Draw(TStreamBuilder().Fill(1).Rect(0, 0, 2, 2).End());
    const auto fill = Coverage(kBlue);
    const auto stroke = Coverage(kRed);
    const std::set<std::pair<int, int>> square = {{10, 20}, {11, 20}, {10, 21}, {11, 21}};
    ASSERT_EQ(fill.size(), 4u);
    for (const auto& [pixel, alpha] : fill) {
        EXPECT_EQ(square.count(pixel), 1u);
        EXPECT_EQ(alpha, 255);
    }
    for (const auto& [pixel, alpha] : stroke) {
        EXPECT_EQ(square.count(pixel), 0u) << pixel.first << "," << pixel.second;
        EXPECT_LT(alpha, 255);
    }
    for (std::pair<int, int> around : {std::pair{9, 20}, {12, 21}, {10, 19}, {11, 22}})
        EXPECT_EQ(stroke.count(around), 1u) << around.first << "," << around.second;
}

TEST_F(ShapeRasteriserTest, OutlinesShowOutsideTheBoldStroke)
{
    // Stroke 0 (the outline) is wider than stroke 1 (bold), which lies
    // over it; the fill lies over both.
    drawer.strokeWidth[0] = 2.0f;
    drawer.strokeWidth[1] = 0.5f;
    Draw(TStreamBuilder().Fill(1).Rect(0, 0, 3, 3).End());
    const auto fill = Coverage(kBlue);
    const auto bold = Coverage(0x00FF00);
    const auto outline = Coverage(kRed);
    ASSERT_FALSE(bold.empty());
    ASSERT_FALSE(outline.empty());
    int outlineLeft = 1000;
    int boldLeft = 1000;
    for (const auto& entry : outline)
        outlineLeft = std::min(outlineLeft, entry.first.first);
    for (const auto& entry : bold)
        boldLeft = std::min(boldLeft, entry.first.first);
    EXPECT_LT(outlineLeft, boldLeft);
    EXPECT_EQ(fill.count({11, 21}), 1u);
    EXPECT_EQ(bold.count({11, 21}), 0u);
}

TEST_F(ShapeRasteriserTest, OverlappingStrokeCapsulesMergeByNonZeroWinding)
{
    drawer.strokeWidth[0] = 1.0f;
    // Without a fill only the pen draws; going back over the same segment
    // must not cancel it out.
    Draw(TStreamBuilder().Move(0, 0).Line(4, 0).End());
    const auto once = Coverage(kRed);
    Draw(TStreamBuilder().Move(0, 0).Line(4, 0).Line(0, 0).End());
    const auto twice = Coverage(kRed);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once, twice);
}

TEST_F(ShapeRasteriserTest, ItalicsLeanRightByAThirdOfTheHeight)
{
    // The coverage-weighted centre of a row, in pixels.
    auto centre = [](const std::vector<TCapturedSpan>& spans, int row) {
        double sum = 0.0;
        double weight = 0.0;
        for (const TCapturedSpan& s : spans) {
            for (int x = s.x1; s.row == row && x < s.x2; ++x) {
                sum += (x + 0.5) * s.colour.GetAlpha();
                weight += s.colour.GetAlpha();
            }
        }
        return sum / weight;
    };
    // A bar 1 pixel wide over rows 15 to 20: the centres of its top and
    // bottom rows lie 5 pixels apart.
    const auto bar = TStreamBuilder().Fill(1).Rect(0, -6, 1, 0).End();
    const auto upright = Draw(bar, 1, 0, 3);
    EXPECT_DOUBLE_EQ(centre(upright, 15), centre(upright, 20));
    drawer.italic = 1;
    const auto slanted = Draw(bar, 1, 0, 3);
    EXPECT_NEAR(centre(slanted, 15) - centre(slanted, 20), 5.0 / 3.0, 0.1);
}

TEST_F(ShapeRasteriserTest, CurvesAreDrawnAsStraightPieces)
{
    // A filled quarter disc: a curve from (4, 0) round to (0, -4).
    const auto spans =
        Draw(TStreamBuilder().Fill(1).Move(0, 0).Line(4, 0).Curve(4, -4, 0, -4).Line(0, 0).End(), 1, 0, 3);
    const auto fill = Coverage(kBlue);
    // The corner far from the centre stays empty, the one near it is full.
    EXPECT_EQ(fill.count({13, 17}), 0u);
    ASSERT_EQ(fill.count({10, 20}), 1u);
    EXPECT_EQ(fill.at({10, 20}), 255);
    EXPECT_FALSE(spans.empty());
}

TEST_F(ShapeRasteriserTest, ShapesBeyondTheEdgeTableAreCutAtItsBoundary)
{
    // Turned upright, a 250-unit bar at 40 quarter pixels per unit reaches
    // 2500 pixels down, far past the edge table (about 640 pixels at this
    // vertical scale); every row inside must stay filled.
    drawer.scaleX = 40.0f;
    drawer.cosine = 0.0f;
    drawer.sine = 1.0f;
    const auto spans = Draw(TStreamBuilder().Fill(1).Rect(0, 0, 250, 1).End());
    std::set<int> rows;
    for (const TCapturedSpan& s : spans) {
        rows.insert(s.row);
        EXPECT_EQ(s.x1, 9);
        EXPECT_EQ(s.x2, 10);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*rows.begin(), 20);
    EXPECT_EQ(static_cast<int>(rows.size()), *rows.rbegin() - 20 + 1);
    EXPECT_GT(rows.size(), 600u);
    EXPECT_LT(rows.size(), 700u);
    for (const TCapturedSpan& s : spans) {
        if (s.row < *rows.rbegin()) {
            EXPECT_EQ(s.colour.GetAlpha(), 255) << s.row;
        }
    }
}

TEST_F(ShapeRasteriserTest, SpanCacheReplaysTheSameShapeAtTheSamePhase)
{
    const auto square = TStreamBuilder().Fill(1).Rect(0, 0, 1.5f, 2).End();
    const auto first = Draw(square, 7, 0, -1);
    EXPECT_EQ(drawer.GetRasterisedCount(), 1u);
    // Four quarter pixels on: the same phase, one pixel to the right.
    const auto replayed = Draw(square, 7, 4, -1);
    EXPECT_EQ(drawer.GetRasterisedCount(), 1u);
    ASSERT_EQ(first.size(), replayed.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(replayed[i].x1, first[i].x1 + 1);
        EXPECT_EQ(replayed[i].row, first[i].row);
        EXPECT_EQ(replayed[i].colour, first[i].colour);
    }
    // Another phase is another shape.
    Draw(square, 7, 1, -1);
    EXPECT_EQ(drawer.GetRasterisedCount(), 2u);
    // Another colour replays with the new colour.
    drawer.SetColour(1, TColor(255, 0, 0, 255), 1.0f);
    const auto red = Draw(square, 7, 0, -1);
    EXPECT_EQ(drawer.GetRasterisedCount(), 2u);
    EXPECT_EQ(red[0].colour, TColor32(0xFFFF0000));
}

TEST_F(ShapeRasteriserTest, SpanCacheIsKeyedByContentNotByAddress)
{
    // Two boxes built one after the other in the same buffer.
    std::vector<uint8_t> buffer = BuildBoxStream(2, -4, 0);
    const auto wide = Draw(buffer, BoxShapeId(2, -4, 0));
    const std::vector<uint8_t> narrow = BuildBoxStream(1, -4, 0);
    std::copy(narrow.begin(), narrow.end(), buffer.begin());
    const auto second = Draw(buffer, BoxShapeId(1, -4, 0));
    EXPECT_EQ(drawer.GetRasterisedCount(), 2u);
    ASSERT_FALSE(wide.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(wide[0].x2 - wide[0].x1, 2);
    EXPECT_EQ(second[0].x2 - second[0].x1, 1);
}

TEST(SpanCache, StaysWithinItsLimitDroppingTheLeastRecentlyUsed)
{
    TSpanCache cache(20000);
    auto key = [](int i) {
        TSpanKey k;
        k.shape = 1;
        k.scaleX = k.scaleY = 1.0f + 0.01f * float(i);
        return k;
    };
    for (int i = 0; i < 200; ++i) {
        if (!cache.Find(key(0)))
            cache.Insert(key(0), std::vector<TSpanRecord>(40));
        cache.Insert(key(i + 1), std::vector<TSpanRecord>(40));
        EXPECT_LE(cache.GetByteSize(), cache.GetByteLimit());
    }
    EXPECT_LT(cache.GetShapeCount(), 200u);
    // The shape used every time is still there; the early ones are gone.
    EXPECT_NE(cache.Find(key(0)), nullptr);
    EXPECT_EQ(cache.Find(key(1)), nullptr);
    EXPECT_NE(cache.Find(key(200)), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.GetByteSize(), 0u);
}

TEST_F(ShapeRasteriserTest, ZoomingShapesKeepTheSpanCacheBounded)
{
    TVnMiniVecDraw small(64 * 1024);
    const auto square = TStreamBuilder().Fill(1).Rect(0, 0, 3, 3).End();
    for (int frame = 0; frame < 300; ++frame) {
        small.scaleX = small.scaleY = 4.0f + 0.05f * float(frame);
        small.BeginShapes(0.0f, 0.0f, nullptr);
        small.DrawShape(square.data(), 1, 0, 0);
        small.Flush();
        EXPECT_LE(small.GetSpanCache().GetByteSize(), 64u * 1024u);
    }
    EXPECT_EQ(small.GetRasterisedCount(), 300u);
}

// Drawing into a texture: the rasteriser locks it and blends in software.
class TargetCompositionTest : public ShapeRasteriserTest
{
protected:
    // Draws the 1.5 x 1 pixel bar (a full and a half-covered pixel) in red
    // at pixel (0, 0) of the target.
    void DrawBar(const std::shared_ptr<TPixelTexture>& target, int x = 0)
    {
        drawer.SetColour(1, TColor(255, 0, 0, 255), 1.0f);
        drawer.BeginShapes(0.0f, 0.0f, target);
        drawer.DrawShape(bar.data(), 3, x, -1);
        drawer.Flush();
    }

    TPixelTextureHooks hooks;
    const std::vector<uint8_t> bar = TStreamBuilder().Fill(1).Rect(0, 0, 1.5f, 1).End();
};

TEST_F(TargetCompositionTest, BlendsOverThePixelsKeepingTheirAlpha)
{
    auto target = std::make_shared<TPixelTexture>(8, 4, 0xFF000000);
    DrawBar(target);
    drawer.Finish();
    EXPECT_EQ(target->At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target->At(1, 0), 0xFF7F0000u);
    EXPECT_EQ(target->At(2, 0), 0xFF000000u);
    EXPECT_EQ(target->At(0, 1), 0xFF000000u);
    EXPECT_TRUE(Spans().empty());
    EXPECT_EQ(target->locks, 1);
    EXPECT_EQ(target->lastMode, 0);
    EXPECT_EQ(target->unlocks, 1);
}

TEST_F(TargetCompositionTest, CopyPixelsReplacesColourAndAlpha)
{
    auto target = std::make_shared<TPixelTexture>(8, 4, 0x80102030);
    drawer.copyPixels = 1;
    DrawBar(target);
    drawer.Finish();
    EXPECT_EQ(target->At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target->At(1, 0), 0x7FFF0000u);
    EXPECT_EQ(target->At(2, 0), 0x80102030u);
}

TEST_F(TargetCompositionTest, MergeAlphaMakesOverlapsMoreOpaque)
{
    auto target = std::make_shared<TPixelTexture>(8, 4, 0);
    drawer.mergeAlpha = 1;
    DrawBar(target);
    EXPECT_EQ(target->At(1, 0), 0x7FFF0000u);
    DrawBar(target);
    drawer.Finish();
    EXPECT_EQ(target->At(1, 0), 0xFEFF0000u);
    EXPECT_EQ(target->At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target->At(2, 0), 0u);
}

TEST_F(TargetCompositionTest, SpansReachTheLastColumnAndStopAtTheEdges)
{
    auto target = std::make_shared<TPixelTexture>(4, 2, 0);
    drawer.copyPixels = 1;
    // From pixel 3 on: the last column and beyond.
    DrawBar(target, 12);
    // Below the texture: nothing.
    drawer.DrawShape(bar.data(), 3, 0, 7);
    drawer.Finish();
    EXPECT_EQ(target->At(3, 0), 0xFFFF0000u);
    EXPECT_EQ(target->At(2, 0), 0u);
    EXPECT_EQ(target->At(3, 1), 0u);
}

TEST_F(TargetCompositionTest, LockModesAndChangesOfTarget)
{
    auto first = std::make_shared<TPixelTexture>(4, 4, 0xFFFFFFFF);
    auto second = std::make_shared<TPixelTexture>(4, 4, 0xFFFFFFFF);
    drawer.clearTargetOnLock = 1;
    DrawBar(first);
    EXPECT_EQ(first->lastMode, 2);
    EXPECT_EQ(first->At(3, 3), 0u);
    // Another target finishes the first.
    DrawBar(second);
    EXPECT_EQ(first->unlocks, 1);
    EXPECT_EQ(second->locks, 1);
    // The same target again is not locked twice.
    DrawBar(second);
    EXPECT_EQ(second->locks, 1);
    drawer.Finish();
    EXPECT_EQ(second->unlocks, 1);
}

TEST_F(TargetCompositionTest, ATargetThatCannotBeLockedTakesNothing)
{
    auto target = std::make_shared<TPixelTexture>(4, 4, 0);
    target->refuseLock = true;
    DrawBar(target);
    drawer.Finish();
    EXPECT_EQ(target->At(0, 0), 0u);
    EXPECT_EQ(target->unlocks, 0);
    EXPECT_TRUE(Spans().empty());
}

TEST(TextServices, MakeCalibrateAndReleaseTheRasteriser)
{
    const TEngineServices::Text saved = EngineServices().text;
    // Installing sets the glyph pages' maker too; the rasteriser's other
    // cases draw without pages, so it goes back as it was.
    const TGlyphPages::TPageFactory savedPages = GetGlyphPageFactory();
    InstallTextServices();
    // No device here to calibrate against.
    SetCalibrationTargetFactory(nullptr);
    TEngineServices::Text& slots = EngineServices().text;
    ASSERT_TRUE(slots.ensureVectorDrawer && slots.calibrateVectorDrawer && slots.releaseVectorDrawer);
    EXPECT_EQ(TVnMiniVecDraw::FindInstance(), nullptr);
    slots.calibrateVectorDrawer();
    TVnMiniVecDraw* drawer = TVnMiniVecDraw::FindInstance();
    ASSERT_NE(drawer, nullptr);
    slots.ensureVectorDrawer();
    EXPECT_EQ(TVnMiniVecDraw::FindInstance(), drawer);
    TVectorFont* font = GetFontCache().GetFont(str("__DEFAULT"));
    const uint32_t serial = font->GetSerial();
    slots.releaseVectorDrawer();
    EXPECT_EQ(TVnMiniVecDraw::FindInstance(), nullptr);
    EXPECT_NE(GetFontCache().GetFont(str("__DEFAULT"))->GetSerial(), serial);
    GetFontCache().Clear();
    EngineServices().text = saved;
    SetGlyphPageFactory(savedPages);
}

} // namespace
} // namespace QL50
