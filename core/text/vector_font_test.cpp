/*
 * Checks the font reader and the font cache against small font files built in memory. The first
 * tests make fonts straight from bytes: they read metrics and lookups back, then damage a valid
 * file or feed in command streams that cannot be drawn and expect the font to be refused. The
 * converted fonts are then held to the characters and proportions the text needs. The cache tests
 * register files in the global file index, and several of them tell which font came back by
 * whether it contains 'q'.
 */
#include "core/text/vector_font.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/whole_file.h"
#include "core/text/font_cache.h"
#include "core/text/text_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace QL50 {
namespace {

using text_testing::BoxGlyph;
using text_testing::MakeFontFile;
using text_testing::MakeLayoutFont;
using text_testing::TStreamBuilder;
using text_testing::TTestGlyph;

TEST(VectorFont, ReadsMetricsFromTheRecords)
{
    TVectorFont font(MakeLayoutFont());
    ASSERT_TRUE(font.IsValid()) << font.GetProblem();
    EXPECT_FLOAT_EQ(font.GetAscent(), 24.0f);
    // '_' reaches 12 below the baseline but does not count.
    EXPECT_FLOAT_EQ(font.GetDescent(), 8.0f);
    // Ascent 24 and descent 8 fill the 0.8 of the line that the margins leave, so the line is 32 /
    // 0.8 = 40 units high; 0.15 of that is 6 and 0.05 is 2.
    EXPECT_FLOAT_EQ(font.GetMargin(true), 6.0f);
    EXPECT_FLOAT_EQ(font.GetMargin(false), 2.0f);

    const int m = font.FindGlyph('M');
    ASSERT_GE(m, 0);
    EXPECT_EQ(font.GetCode(m), unsigned('M'));
    EXPECT_FLOAT_EQ(font.GetAdvance(m), 30.0f);
    EXPECT_FLOAT_EQ(font.GetMinX(m), 1.0f);
    EXPECT_FLOAT_EQ(font.GetMaxX(m), 29.0f);
    ASSERT_NE(font.GetOutline(m), nullptr);
    EXPECT_EQ(font.GetOutline(m)[0], MiniVec::kFirstFill);
    EXPECT_EQ(font.GetOutline(font.FindGlyph(' '))[0], MiniVec::kEnd);
}

TEST(VectorFont, FindGlyphAnswersMinusOneOutsideTheCodes)
{
    TVectorFont font(MakeLayoutFont());
    // Two codes below the first glyph, a gap in the middle, both neighbours of the last glyph
    // 0xAD, and the highest Unicode code point: the places where a search over sorted codes can be
    // off by one.
    for (unsigned code : {0u, 0x1Fu, unsigned('q'), 0xACu, 0xAEu, 0x10FFFFu})
        EXPECT_EQ(font.FindGlyph(code), -1) << code;
    EXPECT_EQ(font.FindGlyph(' '), 0);
    EXPECT_EQ(font.FindGlyph(0xAD), font.GetGlyphCount() - 1);
}

TEST(VectorFont, AccessorsAreNeutralOutsideTheGlyphRange)
{
    TVectorFont font(MakeLayoutFont());
    for (int index : {-1, font.GetGlyphCount()}) {
        EXPECT_EQ(font.GetFitScale(index), 1.0f);
        EXPECT_EQ(font.GetAdvance(index), 0.0f);
        EXPECT_EQ(font.GetMinX(index), 0.0f);
        EXPECT_EQ(font.GetMaxX(index), 0.0f);
        EXPECT_EQ(font.GetOutline(index), nullptr);
    }
}

TEST(VectorFont, OvertallGlyphsAreSqueezedIntoTheLine)
{
    // Ascent 24 plus a top margin of 6 leaves room up to 30 above the
    // baseline; descent 8 plus 2 down to 10 below it.
    TVectorFont font(MakeFontFile({
        BoxGlyph('A', 0, 10, -30, 0, 10),
        BoxGlyph('B', 0, 10, -45, 0, 10),
        BoxGlyph('W', 0, 10, -24, 0, 10),
        BoxGlyph('g', 0, 10, -10, 8, 10),
        BoxGlyph('j', 0, 10, -10, 5, 10),
        BoxGlyph(0xC5, 0, 10, -60, 20, 10),
    }));
    ASSERT_TRUE(font.IsValid()) << font.GetProblem();
    // 'A' reaches exactly the 30 units there are, so touching the limit does not squeeze it. 'B'
    // reaches 45 and has to shrink to 30 / 45.
    EXPECT_EQ(font.GetFitScale(font.FindGlyph('A')), 1.0f);
    EXPECT_EQ(font.GetFitScale(font.FindGlyph('W')), 1.0f);
    EXPECT_FLOAT_EQ(font.GetFitScale(font.FindGlyph('B')), 30.0f / 45.0f);
    // The larger overshoot decides: 60/30 above beats 20/10 below... equal,
    // so either gives 1/2.
    EXPECT_FLOAT_EQ(font.GetFitScale(font.FindGlyph(0xC5)), 0.5f);
}

TEST(VectorFont, EveryFontGetsASerialOfItsOwn)
{
    TVectorFont a(MakeLayoutFont());
    TVectorFont b(MakeLayoutFont());
    EXPECT_NE(a.GetSerial(), b.GetSerial());
}

// Each case breaks one thing in a valid file.
TEST(VectorFont, RefusesBrokenFiles)
{
    const std::vector<uint8_t> good = MakeLayoutFont();
    // File position of a byte in a glyph record: record(2, 0) is 12 + 2 * 18 = 48, the low byte of
    // the third glyph's code point.
    auto record = [](int index, int offset) {
        return MiniVec::kHeaderSize + index * MiniVec::kRecordSize + offset;
    };
    // Reads the low 16 bits of glyph 1's outline offset, so it relies on that stream starting
    // below 64 KB.
    auto firstStream = [&good, &record]() { return good[record(1, 14)] | (good[record(1, 15)] << 8); };
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Bytes 14 to 17 of a record hold the outline offset, so 0x7F in byte 17 points about 2 GB
    // into the file, and 20 points into the first record, which covers bytes 12 to 29. Opcode 9 is
    // one past kEnd, and a count of 0xFFFF would need over a million bytes of records.
    const Case cases[] = {
        {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"short header", [](std::vector<uint8_t>& f) { f.resize(8); }},
        {"wrong magic", [](std::vector<uint8_t>& f) { f[3] = '3'; }},
        {"no glyphs", [](std::vector<uint8_t>& f) { f[4] = f[5] = 0; }},
        {"count past the end", [](std::vector<uint8_t>& f) { f[4] = 0xFF, f[5] = 0xFF; }},
        {"records out of order", [&](std::vector<uint8_t>& f) { f[record(2, 0)] = 'z'; }},
        {"offset past the end", [&](std::vector<uint8_t>& f) { f[record(3, 17)] = 0x7F; }},
        {"offset into the records",
         [&](std::vector<uint8_t>& f) { f[record(3, 14)] = 20, f[record(3, 15)] = 0; }},
        {"invalid opcode", [&](std::vector<uint8_t>& f) { f[static_cast<size_t>(firstStream())] = 9; }},
        {"opcode zero", [&](std::vector<uint8_t>& f) { f[static_cast<size_t>(firstStream())] = 0; }},
        {"stream without end", [](std::vector<uint8_t>& f) { f.pop_back(); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(file);
        TVectorFont font(std::move(file));
        EXPECT_FALSE(font.IsValid()) << c.name;
        // A refused font must also look empty, so that code which does not ask IsValid finds no
        // glyph to draw.
        EXPECT_EQ(font.GetGlyphCount(), 0) << c.name;
        EXPECT_EQ(font.FindGlyph('A'), -1) << c.name;
    }
}

TEST(VectorFont, RefusesStreamsTheRasteriserCannotDraw)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> stream;
    };
    std::vector<uint8_t> manyColours;
    // Slots run to 255 and slot 0 means no fill, so the 256th colour has no slot left.
    for (int i = 0; i < 256; ++i)
        manyColours.insert(manyColours.end(), {MiniVec::kDefineColour, 1, 2, 3});
    manyColours.push_back(MiniVec::kEnd);
    // Ten colours come before the style group, so fill 250 counts from 10 and would name slot 260.
    std::vector<uint8_t> fillPastLastSlot;
    for (int i = 0; i < 10; ++i)
        fillPastLastSlot.insert(fillPastLastSlot.end(), {MiniVec::kDefineColour, 1, 2, 3});
    fillPastLastSlot.insert(fillPastLastSlot.end(),
                            {MiniVec::kNewStyleGroup, MiniVec::kFirstFill, 250, MiniVec::kEnd});
    const Case cases[] = {
        {"second style group",
         TStreamBuilder().Op(MiniVec::kNewStyleGroup).Op(MiniVec::kNewStyleGroup).End()},
        {"operands cut off", {MiniVec::kLineTo, 1, 2}},
        {"256 colours", manyColours},
        {"fill beyond slot 255", fillPastLastSlot},
    };
    for (const Case& c : cases) {
        // The 'W' is sound, so a refusal can come only from the stream put into 'x'.
        TTestGlyph w = BoxGlyph('W', 0, 10, -24, 0, 10);
        TTestGlyph bad = BoxGlyph('x', 0, 10, -10, 0, 10);
        bad.stream = c.stream;
        TVectorFont font(MakeFontFile({w, bad}));
        EXPECT_FALSE(font.IsValid()) << c.name;
    }
    TTestGlyph w = BoxGlyph('W', 0, 10, -24, 0, 10);
    // The counterpart that must pass: one style group is allowed. Its fill 1 counts from the one
    // colour defined before it and so names slot 2, well within 255.
    TTestGlyph groups = BoxGlyph('x', 0, 10, -10, 0, 10);
    groups.stream = TStreamBuilder()
                        .Op(MiniVec::kDefineColour)
                        .Op(1)
                        .Op(2)
                        .Op(3)
                        .Fill(1)
                        .Rect(0, 0, 1, 1)
                        .Op(MiniVec::kNewStyleGroup)
                        .Fill(1)
                        .Rect(0, 0, 1, 1)
                        .End();
    EXPECT_TRUE(TVectorFont(MakeFontFile({w, groups})).IsValid());
}

TEST(VectorFont, NeedsAWThatRisesAboveTheBaseline)
{
    TVectorFont withoutW(MakeFontFile({BoxGlyph('A', 0, 10, -24, 0, 10)}));
    EXPECT_FALSE(withoutW.IsValid());
    EXPECT_STREQ(withoutW.GetProblem(), "no 'W'");

    // This 'W' exists, but its top is the baseline, which gives no height to measure. The refused
    // font reports an ascent of 0.
    TVectorFont flatW(MakeFontFile({BoxGlyph('W', 0, 10, 0, 4, 10)}));
    EXPECT_FALSE(flatW.IsValid());
    EXPECT_EQ(flatW.GetAscent(), 0.0f);
}

// The built-in font and the sample fonts are made by the converter; the
// engine's own reader must take them.
TEST(VectorFont, ConvertedFontsCoverWhatTheTextNeeds)
{
    std::vector<std::vector<uint8_t>> files = {GetBuiltinFontBytes()};
    for (const char* name : {"/fonts/default.mvec", "/fonts/bold.mvec"}) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(str("::") + str(QL_CONTENT_DIR) + str(name), bytes)) << name;
        files.emplace_back(bytes.begin(), bytes.end());
    }
    for (auto& bytes : files) {
        TVectorFont font(std::move(bytes));
        ASSERT_TRUE(font.IsValid()) << font.GetProblem();
        EXPECT_GT(font.GetGlyphCount(), 400);
        for (unsigned c = 0x20; c <= 0x7E; ++c)
            EXPECT_GE(font.FindGlyph(c), 0) << c;
        for (unsigned c : {0xADu, 0xE9u, 0xFFu, 0x2026u, 0x20ACu, 0x2122u})
            EXPECT_GE(font.FindGlyph(c), 0) << c;
        EXPECT_GT(font.GetAscent(), font.GetDescent());
        EXPECT_GT(font.GetDescent(), 0.0f);
        // Every ASCII letter fits the line box.
        for (unsigned c = 'A'; c <= 'z'; ++c)
            EXPECT_EQ(font.GetFitScale(font.FindGlyph(c)), 1.0f) << c;
    }
}

// Gives each test a cache of its own and a file index that is empty before and after, so a font
// registered by one test cannot be found by another.
class FontCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearFileIndex(); }
    void TearDown() override { ClearFileIndex(); }

    void Register(const char* name, const std::vector<uint8_t>& bytes)
    {
        RegisterMemoryFile(str(name), bytes.data(), static_cast<unsigned>(bytes.size()));
    }

    TFontCache cache;
};

TEST_F(FontCacheTest, KeepsOneFontPerName)
{
    const std::vector<uint8_t> file = MakeLayoutFont();
    Register("fonts/layout.mvec", file);
    TVectorFont* font = cache.GetFont(str("fonts/layout.mvec"));
    ASSERT_NE(font, nullptr);
    // 'q' is missing from the layout font but present in the built-in one, so its absence shows
    // that the registered file was used.
    EXPECT_EQ(font->FindGlyph('q'), -1);
    EXPECT_EQ(cache.GetFont(str("fonts/layout.mvec")), font);
}

TEST_F(FontCacheTest, BuiltinNameNeverTouchesTheFiles)
{
    const std::vector<uint8_t> file = MakeLayoutFont();
    Register("__DEFAULT", file);
    TVectorFont* font = cache.GetFont(str("__DEFAULT"));
    ASSERT_NE(font, nullptr);
    EXPECT_GE(font->FindGlyph('q'), 0);
}

TEST_F(FontCacheTest, MissingFilesFallBackToTheDefaultFileThenTheBuiltinFont)
{
    TVectorFont* first = cache.GetFont(str("fonts/missing.mvec"));
    TVectorFont* second = cache.GetFont(str("fonts/absent.mvec"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two separate copies of the built-in font.
    EXPECT_NE(first, second);
    EXPECT_GE(first->FindGlyph('q'), 0);

    // From here on a default file exists, and a name asked for the first time falls back to it, as
    // the missing 'q' shows.
    const std::vector<uint8_t> file = MakeLayoutFont();
    Register("fonts/default.mvec", file);
    TVectorFont* third = cache.GetFont(str("fonts/other.mvec"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->FindGlyph('q'), -1);
    // A name keeps the font it fell back to.
    EXPECT_EQ(cache.GetFont(str("fonts/missing.mvec")), first);
}

TEST_F(FontCacheTest, BrokenFontsAreRefusedAndLogged)
{
    const std::vector<uint8_t> noW = MakeFontFile({BoxGlyph('A', 0, 10, -24, 0, 10)});
    Register("fonts/broken.mvec", noW);
    // The capture has to exist before the lookup that logs. The file was found but refused, so the
    // log must give the reason and must not claim that it was missing.
    TLogCapture log;
    TVectorFont* font = cache.GetFont(str("fonts/broken.mvec"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsValid());
    EXPECT_GE(font->FindGlyph('W'), 0);
    EXPECT_TRUE(log.Contains("Font rejected: fonts/broken.mvec (no 'W')")) << log.Text();
    EXPECT_FALSE(log.Contains("Font not found"));
}

TEST_F(FontCacheTest, ClearForgetsEveryFont)
{
    TVectorFont* before = cache.GetFont(str("__DEFAULT"));
    ASSERT_NE(before, nullptr);
    // The serial is copied out before Clear, and serials rather than pointers are compared because
    // a new font may land at the address of the old one.
    const uint32_t serial = before->GetSerial();
    cache.Clear();
    EXPECT_NE(cache.GetFont(str("__DEFAULT"))->GetSerial(), serial);
}

} // namespace
} // namespace QL50
