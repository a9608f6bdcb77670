/*
 * Draws laid-out text through a recording device and checks which pixels receive ink. Make builds
 * a black text, Draw sends its spans, and Inked collects the pixels of one colour, so an outline
 * or a hovered link can be told apart by its colour. Spans pile up in the device until ClearSpans,
 * which is why tests that compare two drawings clear in between. Expected numbers follow from the
 * test font at size 40, whose lines are 40 pixels high.
 */
#include "core/text/text_graphic.h"

#include "core/platform/file_index.h"
#include "core/text/font_cache.h"
#include "core/text/text_draw_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace QL50 {
namespace {

using text_testing::TCapturedSpan;
using text_testing::TPixelTexture;
using text_testing::TPixelTextureHooks;

// The layout font at size 40 (one pixel per font unit: letters 8 pixels of
// ink on a 10-pixel advance, capitals 16 tall on a baseline 30 pixels below
// the line top), drawn through the recording device.
class TextDrawingTest : public text_testing::TSpanCaptureTest
{
protected:
    static constexpr const char* kFont = "fonts/layout.mvec";

    void SetUp() override
    {
        TSpanCaptureTest::SetUp();
        ClearFileIndex();
        GetFontCache().Clear();
        // Static, so the font is built once for all tests, while its registration is renewed for
        // each.
        static const std::vector<uint8_t> bytes = text_testing::MakeLayoutFont();
        RegisterMemoryFile(str(kFont), bytes.data(), static_cast<unsigned>(bytes.size()));
        SetCalibrationTargetFactory(nullptr);
    }
    void TearDown() override
    {
        // The drawer goes first, as the base's TearDown destroys the renderer.
        TVnMiniVecDraw::DestroyInstance();
        GetFontCache().Clear();
        ClearFileIndex();
        TSpanCaptureTest::TearDown();
    }

    static std::unique_ptr<TTextGraphic> Make(const char* text, int width = 400, int flags = 0,
                                              int height = 200)
    {
        const TColor black(0, 0, 0, 255);
        return TTextGraphic::Create(str(text), width, height, flags, str(kFont), 40, &black);
    }

    // Pixels inked by the spans drawn since the last clear.
    std::set<std::pair<int, int>> Inked(uint32_t rgb)
    {
        // A set counts a pixel once however many spans cover it, so sizes can be compared as
        // areas.
        std::set<std::pair<int, int>> out;
        for (const auto& entry : Coverage(rgb))
            out.insert(entry.first);
        return out;
    }

    static TRect Box(const std::set<std::pair<int, int>>& pixels)
    {
        // Starts inside out, so that the first pixel sets all four edges. Right and bottom come
        // out exclusive, one past the last inked pixel.
        TRect box(1 << 20, 1 << 20, -(1 << 20), -(1 << 20));
        for (const auto& [x, y] : pixels)
            box = TRect::Union(box, TRect(x, y, x + 1, y + 1));
        return box;
    }
};

TEST_F(TextDrawingTest, InkLiesInsideTheLaidOutBounds)
{
    auto g = Make("AB gW", 400);
    g->Draw(TVec2(100.0f, 50.0f), -1, 1.0f, 1.0f, nullptr);
    const auto inked = Inked(0);
    ASSERT_FALSE(inked.empty());
    TRect bounds;
    g->GetTextBounds(bounds, 1.0f);
    // The ink may reach into the pixel after the right edge, which the
    // layout rounds to whole pixels.
    const TRect box = Box(inked);
    EXPECT_GE(box.left, bounds.left + 100);
    EXPECT_LE(box.right, bounds.right + 100 + 1);
    EXPECT_GE(box.top, bounds.top + 50);
    EXPECT_LE(box.bottom, bounds.bottom + 50);
    // 'A' starts a pixel after the anchor; 'W' reaches 24 pixels above the
    // baseline (80) and 'g' 8 below it.
    EXPECT_EQ(box.left, 101);
    EXPECT_EQ(box.top, 56);
    // The edge is exclusive: the last inked row is 88, which is the baseline 80 plus the 8 pixels
    // of 'g'.
    EXPECT_EQ(box.bottom, 89);
}

TEST_F(TextDrawingTest, NothingIsDrawnForEmptyTextsOrNegativeScales)
{
    auto empty = Make("", 400, TTextGraphic::kMiddle, 60);
    empty->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    EXPECT_TRUE(Spans().empty());
    TRect bounds;
    empty->GetTextBounds(bounds, 1.0f);
    // An empty text has no height, so centring it in 60 pixels puts both its top and its bottom at
    // 30.
    EXPECT_EQ(bounds, TRect(0, 30, 0, 30));

    auto g = Make("AB");
    g->Draw(TVec2(0.0f, 0.0f), -1, -1.0f, 1.0f, nullptr);
    EXPECT_TRUE(Spans().empty());
}

TEST_F(TextDrawingTest, TheHeightLimitLeavesOutLinesThatEndBelowIt)
{
    auto g = Make("A<br>B<br>C");
    auto rows = [this]() {
        std::set<int> lines;
        for (const auto& [x, y] : Inked(0))
            lines.insert(y / 40);
        return lines;
    };
    // The lines end at 40, 80 and 120, so a limit of 100 keeps the first two. Dividing a row by 40
    // gives the index of its line.
    g->Draw(TVec2(0.0f, 0.0f), 100, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(rows(), (std::set<int>{0, 1}));
    ClearSpans();
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(rows(), (std::set<int>{0, 1, 2}));
}

TEST_F(TextDrawingTest, ScrollingByAFractionMovesUpByThatShareOfALine)
{
    auto scrolled = Make("A<br>B");
    // The whole part skips line A, and the half moves the rest up by 0.5 * 40 = 20 pixels, which
    // brings B from 50 to 30.
    scrolled->SetScroll(1.5f);
    scrolled->Draw(TVec2(100.0f, 50.0f), -1, 1.0f, 1.0f, nullptr);
    const auto first = Spans();
    ClearSpans();
    // The second line alone, 20 pixels higher.
    auto single = Make("B");
    single->Draw(TVec2(100.0f, 30.0f), -1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(first, Spans());
}

TEST_F(TextDrawingTest, HoveredLinksDrawInTheirLinkColour)
{
    auto g = Make("<a id=\"go\" color=\"ff0000\">AB</a> CD");
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    // A link that is not hovered takes the text's own colour, so its red must not show yet.
    EXPECT_TRUE(Inked(0xFF0000).empty());
    const auto allBlack = Inked(0).size();
    ClearSpans();

    const TPoint overLink(5, 20);
    EXPECT_TRUE(g->UpdateHotspot(&overLink));
    EXPECT_EQ(g->GetHotspot(), str("go"));
    // The result says whether the hotspot changed, so the same point asked twice gives false.
    EXPECT_FALSE(g->UpdateHotspot(&overLink));
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    const auto red = Inked(0xFF0000);
    EXPECT_FALSE(red.empty());
    // Hovering recolours the link's pixels and adds none: red and black together make up the
    // earlier black area.
    EXPECT_EQ(red.size() + Inked(0).size(), allBlack);

    EXPECT_TRUE(g->UpdateHotspot(nullptr));
    EXPECT_EQ(g->GetHotspot(), str());
}

TEST_F(TextDrawingTest, OutlinedItalicRunsDrawOutlineAndFillInOnePlace)
{
    // The fill stays black and the outline is red, so each can be boxed by itself.
    auto g = Make("<outline color=\"ff0000\" size=\"1\"><i>AB</i></outline>");
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    const TRect fill = Box(Inked(0));
    const TRect outline = Box(Inked(0xFF0000));
    ASSERT_FALSE(fill.IsEmpty());
    // The outline rings the fill by its pixel on every side.
    EXPECT_EQ(outline.left, fill.left - 1);
    EXPECT_EQ(outline.right, fill.right + 1);
    EXPECT_EQ(outline.top, fill.top - 1);
    EXPECT_EQ(outline.bottom, fill.bottom + 1);
}

TEST_F(TextDrawingTest, BoldRunsAreThicker)
{
    auto plain = Make("A");
    plain->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    const auto thin = Inked(0).size();
    ClearSpans();
    auto bold = Make("<b>A</b>");
    bold->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    EXPECT_GT(Inked(0).size(), thin);
}

TEST_F(TextDrawingTest, UnderlinesRunUnderTheRunsGlyphs)
{
    auto g = Make("<u>AB</u>");
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    // Baseline at 30 pixels: the underline lies 2 to 2.75 pixels below it,
    // across both advances (20 pixels) from the run's start.
    std::set<int> columns;
    for (const auto& [x, y] : Inked(0)) {
        if (y == 32)
            columns.insert(x);
        // Row 31 lies between the letters' baseline and the line, so it has to stay empty; ink
        // there would mean that the underline sits too high.
        EXPECT_NE(y, 31);
    }
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(*columns.begin(), 0);
    // The last column is inclusive: the line ends at 20 and its edge still touches that pixel.
    EXPECT_EQ(*columns.rbegin(), 20);
}

TEST_F(TextDrawingTest, TheCursorStandsAfterTheTextFromDescentToAscent)
{
    auto g = Make("AB<cursor>");
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    std::set<int> rows;
    // Two advances of 10 pixels put the cursor at 20, just beyond B's ink, so this column shows
    // the cursor alone.
    for (const auto& [x, y] : Inked(0))
        if (x == 20)
            rows.insert(y);
    ASSERT_FALSE(rows.empty());
    // From 24 above the baseline (30) to 8 below it.
    EXPECT_EQ(*rows.begin(), 6);
    EXPECT_EQ(*rows.rbegin(), 38);
}

TEST_F(TextDrawingTest, TabStopsScaleWithTheText)
{
    auto g = Make("A<tab pos=\"50\">B");
    auto leftmostAfter = [this](int from) {
        int x = 1 << 20;
        for (const auto& [px, py] : Inked(0))
            if (px >= from)
                x = std::min(x, px);
        return x;
    };
    g->Draw(TVec2(0.0f, 0.0f), -1, 1.0f, 1.0f, nullptr);
    // B's ink starts a pixel after the stop, which lies 50 pixels on.
    EXPECT_EQ(leftmostAfter(30), 51);
    ClearSpans();
    g->Draw(TVec2(0.0f, 0.0f), -1, 2.0f, 1.0f, nullptr);
    // At scale 2 the stop moves from 50 to 100 and B starts just after it. Searching from 60
    // leaves out A, whose doubled advance is only 20 pixels.
    EXPECT_EQ(leftmostAfter(60), 103);
}

TEST_F(TextDrawingTest, DrawingIntoATextureLocksItOnceAndStaysInsideTheBounds)
{
    // Puts back the previous hooks when the test's scope ends, also when an assertion returns
    // early.
    TPixelTextureHooks hooks;
    auto target = std::make_shared<TPixelTexture>(200, 100, 0);
    auto g = Make("AB<br>CD", 200);
    g->SetCopyPixels(true);
    g->Draw(TVec2(10.0f, 5.0f), -1, 1.0f, 1.0f, target);
    // With a target texture the ink goes into its pixels and the device receives no spans.
    EXPECT_TRUE(Spans().empty());
    EXPECT_EQ(target->locks, 1);
    EXPECT_EQ(target->unlocks, 1);
    TRect bounds;
    g->GetTextBounds(bounds, 1.0f);
    int opaque = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t pixel = target->At(x, y);
            // The target starts as all zeros and copied ink has a non-zero alpha, so zero means
            // that the pixel was never written.
            if (pixel == 0)
                continue;
            // The right edge is compared with <=, as the ink may reach one pixel past the rounded
            // bounds; the bottom edge stays strict.
            EXPECT_TRUE(x >= bounds.left + 10 && x <= bounds.right + 10 && y >= bounds.top + 5 &&
                        y < bounds.bottom + 5)
                << x << "," << y;
            // Copied pixels carry the text's colour and their coverage.
            EXPECT_EQ(pixel & 0xFFFFFF, 0u);
            // Counts only fully covered black pixels; partly covered edges have a lower alpha.
            opaque += pixel == 0xFF000000;
        }
    }
    EXPECT_GT(opaque, 100);
}

TEST_F(TextDrawingTest, HotspotsAreFoundByLineAndRun)
{
    auto g = Make("AB <a id=\"one\">CD</a><br><a id=\"two\">EF</a>", 400);
    // Line two starts at 40 + 10 = 50, and the gap above it belongs to it: a point at y 45 already
    // finds "two", while y 95 is below its end at 90.
    g->SetLineSpacing(10);
    struct Case
    {
        TPoint point;
        const char* id;
    };
    // Line one is hit from y -10 to 40, line two from 40 (within the spacing
    // above it) to 90; "CD" runs from x 20.5 to 44.5, "EF" from 0.5 to 19.5.
    const Case cases[] = {
        {TPoint(30, 20), "one"}, {TPoint(5, 20), ""}, {TPoint(30, 60), ""}, {TPoint(5, 60), "two"},
        {TPoint(5, 45), "two"},  {TPoint(5, 95), ""}, {TPoint(50, 20), ""}, {TPoint(5, -1), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g->GetHotspotAt(c.point), str(c.id)) << c.point.x << "," << c.point.y;
}

TEST_F(TextDrawingTest, BoundsFollowScaleAndScroll)
{
    // Two lines of 40 pixels aligned to the bottom of 200 start at 200 - 80 = 120.
    auto g = Make("AB<br>CDEF", 400, TTextGraphic::kBottom, 200);
    TRect bounds;
    g->GetTextBounds(bounds, 1.0f);
    EXPECT_EQ(bounds, TRect(0, 120, 39, 200));
    g->GetTextBounds(bounds, 0.5f);
    // At half scale the lines take 40 pixels, so the top is 160. The right edge halves too and is
    // rounded down to 19.
    EXPECT_EQ(bounds, TRect(0, 160, 19, 200));
    g->SetScroll(1.0f);
    g->GetTextBounds(bounds, 1.0f);
    // CDEF is the wider line and remains after scrolling past AB, so the horizontal extent is
    // unchanged.
    EXPECT_EQ(bounds.right, 39);
    EXPECT_EQ(bounds.left, 0);
}

} // namespace
} // namespace QL50
