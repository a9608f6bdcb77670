#include "core/text/text_graphic.h"

#include "core/platform/file_index.h"
#include "core/text/font_cache.h"
#include "core/text/text_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace QL50 {
namespace {

// At size 40 the layout font has one pixel per font unit: letters advance
// 10 pixels with ink from 1 to 9, so a word of k letters is 10k - 1 pixels
// wide and a line is laid out in quarter pixels of 4 per pixel.
class TextLayoutTest : public ::testing::Test
{
protected:
    static constexpr const char* kFont = "fonts/layout.mvec";

    void SetUp() override
    {
        ClearFileIndex();
        GetFontCache().Clear();
        static const std::vector<uint8_t> bytes = text_testing::MakeLayoutFont();
        RegisterMemoryFile(str(kFont), bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    void TearDown() override
    {
        GetFontCache().Clear();
        ClearFileIndex();
    }

    static std::unique_ptr<TTextGraphic> Make(const char* text, int width, int flags = 0, int height = 200)
    {
        const TColor black(0, 0, 0, 255);
        return TTextGraphic::Create(str(text), width, height, flags, str(kFont), 40, &black);
    }

    // Each line's runs as "start-end", runs joined by ",", lines by "|".
    static std::string Describe(const TTextGraphic& g)
    {
        std::string out;
        for (const auto& line : g.GetLines()) {
            if (!out.empty())
                out += "|";
            for (size_t r = 0; r < line->runs.size(); ++r) {
                out += (r ? "," : "") + std::to_string(line->runs[r].start) + "-" +
                       std::to_string(line->runs[r].end);
            }
        }
        return out;
    }
};

TEST_F(TextLayoutTest, WrapsAtSpacesSoftHyphensAndWordEdges)
{
    struct Case
    {
        const char* text;
        int width;
        int flags;
        const char* lines;
    };
    const Case cases[] = {
        {"AB CD", 100, 0, "0-4"},
        // The space at the break is dropped and starts no line.
        {"AB CD", 30, 0, "0-1|3-4"},
        {"AB CD EF", 50, 0, "0-4|6-7"},
        // No space: the overflowing letter starts the next line.
        {"ABCDEFG", 30, 0, "0-2|3-5|6-6"},
        // A letter wider than the box stays alone on its line.
        {"MM", 5, 0, "0-0|1-1"},
        // A space at the very start of a line is no break opportunity.
        {" ABCD", 30, 0, "0-2|3-4"},
        // The soft hyphen is shown where the line breaks, nowhere else.
        {"ABC\xC2\xAD"
         "DEF",
         40, 0, "0-3|4-6"},
        {"ABC\xC2\xAD"
         "DEF",
         100, 0, "0-2,4-6"},
        // A word longer than the line breaks after its last slash that
        // fits, keeping the slash; a slash that starts the line is none.
        {"AB/CD/EF", 60, 0, "0-5|6-7"},
        {"/ABCDEF/GHIJ", 50, 0, "0-4|5-7|8-11"},
        {"AB/CDEFGH", 40, 0, "0-2|3-6|7-8"},
        // A space on the line still comes first.
        {"AB CD/EF", 60, 0, "0-1|3-7"},
        {"ABCDEFGHIJ", 30, TTextGraphic::kNoWrap, "0-9"},
        {"AB\nCD", 100, 0, "0-1|3-4"},
    };
    for (const Case& c : cases) {
        auto g = Make(c.text, c.width, c.flags);
        EXPECT_EQ(Describe(*g), c.lines) << c.text << " in " << c.width;
    }
}

TEST_F(TextLayoutTest, MeasuresLinesToTheLastInk)
{
    auto g = Make("AB", 100);
    ASSERT_EQ(g->GetLineCount(), 1);
    const TTextLine& line = *g->GetLines()[0];
    EXPECT_EQ(line.height, 40);
    EXPECT_EQ(line.baseline, 120);
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_EQ(line.runs[0].startX, 0);
    EXPECT_EQ(line.runs[0].endX, 19);
    EXPECT_FLOAT_EQ(line.runs[0].scale, 4.0f);
    EXPECT_EQ(line.runs[0].size, 40);
    EXPECT_EQ(g->GetExtent()[3], 40);

    // The soft hyphen's run stops before it when no break happens.
    auto hyphen = Make("ABC\xC2\xAD"
                       "DEF",
                       40);
    EXPECT_EQ(hyphen->GetLines()[0]->runs[0].endX, 34);
}

TEST_F(TextLayoutTest, AlignsLinesOnTheBox)
{
    struct Case
    {
        int flags;
        int x;
        float xOffset;
    };
    const Case cases[] = {
        {0, 0, 0.5f},
        {TTextGraphic::kCentre, 50, -9.0f},
        {TTextGraphic::kRight, 99, -18.5f},
    };
    for (const Case& c : cases) {
        auto g = Make("AB", 100, c.flags);
        const TTextLine& line = *g->GetLines()[0];
        EXPECT_EQ(line.x, c.x) << c.flags;
        EXPECT_FLOAT_EQ(line.xOffset, c.xOffset) << c.flags;
    }
}

TEST_F(TextLayoutTest, RightAlignedWrapsMeasureOnlyWhatStaysOnTheLine)
{
    auto g = Make("ABCDEFG", 30, TTextGraphic::kRight);
    ASSERT_EQ(g->GetLineCount(), 3);
    // "ABC" is 29 pixels wide, without the D that moved on.
    EXPECT_FLOAT_EQ(g->GetLines()[0]->xOffset, -29.0f + 0.5f);
    EXPECT_EQ(g->GetLines()[0]->runs[0].endX, 29);
}

TEST_F(TextLayoutTest, AlignmentTagsDecideForTheLinesAfterThem)
{
    auto g = Make("<center>AB</center>CD", 100);
    ASSERT_EQ(g->GetLineCount(), 3);
    // The tag ends an empty first line of height 0.
    EXPECT_EQ(g->GetLines()[0]->height, 0);
    EXPECT_EQ(g->GetLines()[1]->x, 50);
    EXPECT_EQ(g->GetLines()[2]->x, 0);

    auto right = Make("<right>AB", 100, TTextGraphic::kCentre);
    EXPECT_EQ(right->GetLines()[0]->x, 50);
    EXPECT_EQ(right->GetLines()[1]->x, 99);
}

TEST_F(TextLayoutTest, PlacesTheBlockVertically)
{
    struct Case
    {
        int flags;
        int anchor;
        float yOffset;
    };
    const Case cases[] = {
        {0, 0, 0.0f},
        {TTextGraphic::kMiddle, 100, -40.0f},
        {TTextGraphic::kBottom, 200, -80.0f},
    };
    for (const Case& c : cases) {
        auto g = Make("AB<br>CD", 100, c.flags, 200);
        EXPECT_EQ(g->GetExtent()[1], c.anchor) << c.flags;
        EXPECT_EQ(g->GetExtent()[3], 80) << c.flags;
        EXPECT_FLOAT_EQ(g->GetYOffset(), c.yOffset) << c.flags;
    }
}

TEST_F(TextLayoutTest, EmptyTextHasNoLines)
{
    auto g = Make("", 100, TTextGraphic::kMiddle, 60);
    EXPECT_EQ(g->GetLineCount(), 0);
    EXPECT_EQ(g->GetExtent()[0], 0);
    EXPECT_EQ(g->GetExtent()[1], 30);
    EXPECT_EQ(g->GetExtent()[3], 0);
}

TEST_F(TextLayoutTest, BreaksPadAndKeepTheirLineHeight)
{
    auto padded = Make("A<br pad=\"10\">B", 100);
    ASSERT_EQ(padded->GetLineCount(), 2);
    EXPECT_EQ(padded->GetLines()[0]->height, 50);
    EXPECT_EQ(padded->GetLines()[1]->height, 40);

    // A run that holds only a break keeps its size.
    auto blank = Make("A<br><br>B", 100);
    ASSERT_EQ(blank->GetLineCount(), 3);
    EXPECT_EQ(blank->GetLines()[1]->height, 40);
    EXPECT_EQ(blank->GetExtent()[3], 120);
}

TEST_F(TextLayoutTest, HugeSizesGiveTallLinesWithoutOverflow)
{
    // A markup size is taken into the markup's range of numbers.
    auto marked = Make("a<font size=\"99999999999\">b</font><br>c", 100, TTextGraphic::kNoWrap);
    ASSERT_EQ(marked->GetLineCount(), 2);
    EXPECT_EQ(marked->GetLines()[0]->height, TTextMarkupState::kMaxNumber);
    EXPECT_EQ(marked->GetExtent()[3], TTextMarkupState::kMaxNumber + 40);

    // The graphic's own size is its caller's: lines that add up beyond 32
    // bits give the tallest extent there is.
    const TColor black(0, 0, 0, 255);
    auto tall = TTextGraphic::Create(str("a<br>b<br>c"), 100, 200, TTextGraphic::kNoWrap, str(kFont),
                                     INT32_MAX, &black);
    ASSERT_EQ(tall->GetLineCount(), 3);
    EXPECT_EQ(tall->GetLines()[2]->height, INT32_MAX);
    EXPECT_EQ(tall->GetExtent()[3], INT32_MAX);
}

TEST_F(TextLayoutTest, MissingGlyphsComeFromTheDefaultFontUntilTheFontHasThemAgain)
{
    auto g = Make("aqa", 1000);
    EXPECT_EQ(Describe(*g), "0-1,1-1,2-2");
    const auto& runs = g->GetLines()[0]->runs;
    TVectorFont* own = GetFontCache().GetFont(str(kFont));
    TVectorFont* fallback = GetFontCache().GetFont(str(TTextGraphic::kFallbackFontName));
    EXPECT_EQ(runs[0].font, own);
    EXPECT_EQ(runs[1].font, fallback);
    EXPECT_EQ(runs[1].requestedFont, own);
    EXPECT_EQ(runs[2].font, own);
    EXPECT_EQ(runs[2].requestedFont, nullptr);

    EXPECT_TRUE(g->HasGlyph('a', false));
    EXPECT_FALSE(g->HasGlyph('q', false));
    EXPECT_TRUE(g->HasGlyph('q', true));
}

TEST_F(TextLayoutTest, TabsJumpAlongTheLine)
{
    auto g = Make("A<tab pos=\"50\">B", 1000);
    const auto& runs = g->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tabPosition, 200);
    EXPECT_EQ(runs[0].endX, 50);
    EXPECT_EQ(runs[1].startX, 50);
}

TEST_F(TextLayoutTest, BackslashesMakeTheNextCharacterLiteral)
{
    struct Case
    {
        const char* text;
        const char* lines;
        int endX;
    };
    const Case cases[] = {
        {"\\<AB", "0-3", 29},
        {"A\\\\B", "0-3", 29},
        // A trailing backslash stands for itself.
        {"AB\\", "0-2", 29},
        // An escaped character that goes on to the next run is read again
        // with its backslash, once.
        {"q\\a", "0-0,0-0,1-2", -1},
    };
    for (const Case& c : cases) {
        auto g = Make(c.text, 1000);
        EXPECT_EQ(Describe(*g), c.lines) << c.text;
        if (c.endX >= 0) {
            EXPECT_EQ(g->GetLines()[0]->runs[0].endX, c.endX) << c.text;
        }
    }
    // An escaped '<' that overflows starts the next line as a character,
    // not as the tag that follows it.
    auto wrapped = Make("ABC\\<b>", 30);
    ASSERT_GE(wrapped->GetLineCount(), 2);
    ASSERT_FALSE(wrapped->GetLines()[1]->runs.empty());
    EXPECT_EQ(wrapped->GetLines()[1]->runs[0].start, 3);
    for (const auto& line : wrapped->GetLines()) {
        for (const TTextRun& run : line->runs)
            EXPECT_EQ(run.bold, 0);
    }
}

TEST_F(TextLayoutTest, AnEscapedSpaceThatOverflowsAtALineStartStaysOnIt)
{
    // Once, such a space sent its line back to where it began, for ever.
    struct Case
    {
        const char* text;
        const char* lines;
    };
    const Case cases[] = {
        {"\\ ", "0-1"},
        {"\\ A", "0-1|2-2"},
        {"A\\ ", "0-0|1-2"},
    };
    for (const Case& c : cases) {
        auto g = Make(c.text, 1);
        EXPECT_EQ(Describe(*g), c.lines) << c.text;
    }
}

TEST_F(TextLayoutTest, RunsCarryTheMarkupState)
{
    auto g = Make("<b>A</b><font color=\"ff0000\" size=\"20\"><a id=\"go\">B</a>", 1000);
    const auto& runs = g->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].bold, 1);
    EXPECT_EQ(runs[1].size, 40);
    const TTextRun& link = runs[4];
    EXPECT_EQ(link.linkId, str("go"));
    EXPECT_EQ(link.size, 20);
    EXPECT_FLOAT_EQ(link.scale, 2.0f);
    EXPECT_EQ(link.colour, TColor(255, 0, 0, 255));
    EXPECT_EQ(link.linkColour, TColor(255, 0, 0, 255));
    EXPECT_EQ(link.fontDepth, 1);
}

TEST_F(TextLayoutTest, ItalicRunsMakeRoomForTheirSlant)
{
    auto g = Make("<i>A</i>B", 1000);
    const auto& runs = g->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 3u);
    // Entering italics: a third of the descent (8 px) at the run's scale.
    EXPECT_EQ(runs[1].startX, 0);
    EXPECT_EQ(runs[1].endX, 11);
    // Leaving: a third of the ascent (24 px).
    EXPECT_EQ(runs[2].startX, 11);
    EXPECT_EQ(runs[2].endX, 29);
}

TEST_F(TextLayoutTest, WideOutlinesWidenLettersAndLines)
{
    auto g = Make("<outline track=\"wide\" size=\"2\">AB", 1000);
    const TTextLine& line = *g->GetLines()[0];
    EXPECT_FLOAT_EQ(line.widestOutline, 2.0f);
    EXPECT_EQ(line.height, 44);
    // Each advance grows by four pixels.
    EXPECT_EQ(line.runs.back().endX, 23);
}

TEST_F(TextLayoutTest, FirstLineToShowAtTheEnd)
{
    auto g = Make("A<br>B<br>C", 100, 0, 100);
    EXPECT_EQ(g->GetFirstLineToShowAtEnd(1.0f), 1);
    EXPECT_EQ(g->GetFirstLineToShowAtEnd(0.5f), 0);
    g->SetLineSpacing(20);
    EXPECT_EQ(g->GetFirstLineToShowAtEnd(1.0f), 2);
}

TEST_F(TextLayoutTest, SettersLayOutAgain)
{
    auto g = Make("AB CD", 100);
    EXPECT_EQ(g->GetLineCount(), 1);
    g->SetSize(30, 200);
    EXPECT_EQ(g->GetLineCount(), 2);
    g->SetFlags(TTextGraphic::kNoWrap);
    EXPECT_EQ(g->GetLineCount(), 1);
    g->SetText(str("A<br>B<br>C"));
    EXPECT_EQ(g->GetLineCount(), 3);
    g->SetFontSize(20);
    EXPECT_EQ(g->GetExtent()[3], 60);
    g->SetColor(TColor(0, 0, 255, 255));
    EXPECT_EQ(g->GetLines()[0]->runs[0].colour, TColor(0, 0, 255, 255));
    g->SetFont(str());
    EXPECT_EQ(g->GetFont(), str(TTextGraphic::kDefaultFontName));
}

TEST_F(TextLayoutTest, TheRevisionCountsEveryChangeToTheDrawingAndNothingElse)
{
    static const TPoint kOverLink(5, 20);
    struct Case
    {
        const char* what;
        void (*change)(TTextGraphic&);
        bool changes;
    };
    const Case cases[] = {
        {"text", [](TTextGraphic& g) { g.SetText(str("AB")); }, true},
        {"same text", [](TTextGraphic& g) { g.SetText(str("<a id=\"go\">AB</a> CD")); }, false},
        {"colour", [](TTextGraphic& g) { g.SetColor(TColor(0, 0, 255, 255)); }, true},
        {"same colour", [](TTextGraphic& g) { g.SetColor(TColor(0, 0, 0, 255)); }, false},
        {"size", [](TTextGraphic& g) { g.SetSize(30, 200); }, true},
        {"line spacing", [](TTextGraphic& g) { g.SetLineSpacing(3); }, true},
        {"same line spacing", [](TTextGraphic& g) { g.SetLineSpacing(0); }, false},
        {"scroll", [](TTextGraphic& g) { g.SetScroll(0.5f); }, true},
        {"copy pixels", [](TTextGraphic& g) { g.SetCopyPixels(true); }, true},
        {"merge alpha", [](TTextGraphic& g) { g.SetMergeAlpha(true); }, true},
        {"unscaled y", [](TTextGraphic& g) { g.SetUnscaledY(false); }, true},
        {"same unscaled y", [](TTextGraphic& g) { g.SetUnscaledY(true); }, false},
        {"rotation", [](TTextGraphic& g) { g.SetRotation(10.0f, 0, 0); }, true},
        {"hovered link", [](TTextGraphic& g) { g.UpdateHotspot(&kOverLink); }, true},
        {"nothing hovered still", [](TTextGraphic& g) { g.UpdateHotspot(nullptr); }, false},
    };
    for (const Case& c : cases) {
        auto g = Make("<a id=\"go\">AB</a> CD", 100);
        const uint32_t before = g->GetRevision();
        c.change(*g);
        EXPECT_EQ(g->GetRevision() != before, c.changes) << c.what;
    }
}

TEST_F(TextLayoutTest, TinyRotationsStayExactlyUnrotated)
{
    auto g = Make("AB", 100);
    g->SetRotation(0.00001f, 10, 10);
    EXPECT_EQ(g->GetCosine(), 1.0f);
    EXPECT_EQ(g->GetSine(), 0.0f);
    g->SetRotation(90.0f, 0, 0);
    EXPECT_NEAR(g->GetCosine(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(g->GetSine(), 1.0f);
}

} // namespace
} // namespace QL50
