/*
 * Checks the table readers against tables written as Lua expressions. The pattern is that Table
 * evaluates an expression, a reader takes the result, and the rectangle, text, fatal message or
 * logged warning is compared with a literal expectation. For text graphics a recording creator is
 * installed to see the arguments that the readers pass on. Such a creator would outlive its test,
 * so the fixture's TearDown has to put the engine's own back.
 */
#include "game/core/table_readers.h"

#include "game/core/font_manager.h"
#include "game/core/persistence_test_support.h"

#include "core/script/lua_table.h"
#include "core/text/text_graphic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using namespace QL50;
using testing::FatalMessageOf;

class TableReadersTest : public testing::PersistenceTest
{
protected:
    void TearDown() override
    {
        // The creators installed below hold references to locals of a test body, so none may stay
        // installed once that test has ended.
        SetTextGraphicCreator(nullptr);
        DestroyFontManager();
        testing::PersistenceTest::TearDown();
    }

    // The table a Lua expression gives.
    std::unique_ptr<TLuaTable> Table(const std::string& expression)
    {
        // Each call reassigns the global t; a faulty expression shows as a failure with its text.
        EXPECT_EQ(Script().DoLuaString(("t = " + expression).c_str()), 0) << expression;
        return Script().GetGlobalTable("t");
    }

public:
    // Public because the tests run in derived classes, and C++ refuses a pointer to a protected
    // member when it is formed through the base class name.
    void ReadName(TLuaTable& table) { m_read = table.GetString("name", "").c_str(); }
    std::string m_read;
};

std::string Text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(TableReadersTest, RectanglesTakeMissingNumbersFromTheDefaultAndTruncateTheirSums)
{
    const TRect fallback(1, 2, 11, 22);
    // The fallback is 10 wide and 20 high, so a width of 10 restates it. Truncation goes toward
    // zero on both sides of it: -10.7 + 5.6 is -5.1 and gives -5, while -1 + 0.5 gives 0.
    const struct
    {
        const char* table;
        const char* rect;
    } cases[] = {
        {"{}", "1,2,11,22"},
        {"{width = 10}", "1,2,11,22"},
        {"{width = 4}", "1,2,5,22"},
        {"{x = 10.7, width = 5.6}", "10,2,16,22"},
        {"{x = -10.7, y = -1, width = 5.6, height = 0.5}", "-10,-1,-5,0"},
        {"{x = 1e300, width = 1}", "2147483647,2,2147483647,22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Text(ReadRect(*Table(c.table), fallback)), c.rect);
    }
    TRect out(9, 9, 9, 9);
    EXPECT_FALSE(ReadOptionalRect(*Table("{}"), "rect", fallback, out));
    EXPECT_EQ(Text(out), "9,9,9,9");
    EXPECT_TRUE(ReadOptionalRect(*Table("{rect = {x = 3}}"), "rect", fallback, out));
    EXPECT_EQ(Text(out), "3,2,13,22");
}

// Sizes content cannot mean: each is held to 0 to 65535 with one warning that
// names the table, and the rectangle's own width and height stay whole.
TEST_F(TableReadersTest, RectangleSizesAreBoundedWithAWarningNamingTheTable)
{
    const TRect fallback(1, 2, 11, 22);
    // Worked sides: -2147483648 + 65535 is -2147418113, and 2147483647 + 65535 stops at
    // 2147483647, which leaves no width. In the fifth row the height is exactly the bound and
    // draws no warning, so the one line logged is the width's.
    const struct
    {
        const char* table;
        const char* rect;
        int warnings;
    } cases[] = {
        {"{x = 1, width = -1/0}", "1,2,1,22", 1},
        {"{x = 1, width = 1/0, height = -1/0}", "1,2,65536,2", 2},
        {"{x = -2147483648, width = 2^40}", "-2147483648,2,-2147418113,22", 1},
        {"{x = 2147483647, y = -2147483648, width = 2^31, height = 0/0}",
         "2147483647,-2147483648,2147483647,-2147483648", 2},
        {"{width = -5, height = 65535}", "1,2,1,65537", 1},
        {"{width = 65535.5}", "1,2,65536,22", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The log keeps growing over the cases, so the warnings of one case are counted as a
        // difference.
        const size_t before = LogLinesWith("WARNING (#CONTENT)").size();
        const TRect rect = ReadRect(*Table(c.table), fallback, "hit_test_region");
        EXPECT_EQ(Text(rect), c.rect);
        EXPECT_GE(int64_t(rect.Width()), 0);
        EXPECT_GE(int64_t(rect.Height()), 0);
        const std::vector<std::string> lines = LogLinesWith("WARNING (#CONTENT)");
        ASSERT_EQ(lines.size(), before + size_t(c.warnings));
        EXPECT_NE(lines.back().find("Table hit_test_region:"), std::string::npos) << lines.back();
    }

    // A text box's width from content reaches the layout bounded.
    int madeWidth = -1;
    SetTextGraphicCreator([&madeWidth](const str& text, int width, int height, int flags, const str& font,
                                       int size, const TColor& colour, int) {
        madeWidth = width;
        return TTextGraphic::Create(text, width, height, flags, font, size, &colour);
    });
    TRect box;
    // Both font and font_size are given, so the default style is not asked for in a test that
    // creates no font manager.
    ASSERT_NE(
        CreateTextGraphicFromSubtable(
            *Table("{label = {text = 'a long line of words', font = '', font_size = 12, width = 2^30}}"),
            "label", box),
        nullptr);
    EXPECT_EQ(madeWidth, 65535);
    EXPECT_NE(LogLinesWith("WARNING (#CONTENT)").back().find("Table label: width"), std::string::npos);
}

// The layout itself takes any width the engine is given without overflowing.
TEST_F(TableReadersTest, TextLayoutTakesAHugeWidth)
{
    const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // Calls the engine directly, past the bound that ReadRect would put on the width; getting
    // through Layout is the whole check.
    std::unique_ptr<TTextGraphic> text =
        TTextGraphic::Create("words that would wrap in a narrow box", 1 << 30, 40, 1, "", 12, &white);
    ASSERT_NE(text, nullptr);
    text->Layout();
}

TEST_F(TableReadersTest, UnsignedNumbersAndRequiredTextsFailWithTheirMessages)
{
    // An empty fatal marks a row that must succeed. 4294967295 is the last whole number accepted
    // and 4294967296 the first one refused; NaN shares the message for negatives.
    const struct
    {
        const char* table;
        unsigned value;
        const char* fatal;
    } numbers[] = {
        {"{}", 7, ""},
        {"{n = 4294967295}", 4294967295u, ""},
        {"{n = 2.9}", 2, ""},
        {"{n = -0.5}", 0, "Table element 'n' can not be negative number."},
        {"{n = 4294967296}", 0, "Table element 'n' contains too big  value."},
        {"{n = 0/0}", 0, "Table element 'n' can not be negative number."},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.table);
        std::unique_ptr<TLuaTable> table = Table(c.table);
        unsigned value = 0;
        EXPECT_EQ(FatalMessageOf([&] { value = ReadUnsigned(*table, "n", 7); }), c.fatal);
        // After a fatal the assignment never happened, so value means something only in the rows
        // that succeed.
        if (*c.fatal == '\0') {
            EXPECT_EQ(value, c.value);
        }
    }
    std::unique_ptr<TLuaTable> table = Table("{name = 'x', empty = ''}");
    EXPECT_STREQ(ReadRequiredString(*table, "name", "").c_str(), "x");
    EXPECT_EQ(FatalMessageOf([&] { ReadRequiredString(*table, "empty", ""); }),
              "Required string 'empty' is empty or was not specified");
    EXPECT_EQ(FatalMessageOf([&] { ReadRequiredString(*table, "missing", "Give the scene a name"); }),
              "Give the scene a name");
    EXPECT_STREQ(GetStringOrDefault(*table, "missing", "d").c_str(), "d");
}

TEST_F(TableReadersTest, SubtablesGoToTheirReaderOrAreRequired)
{
    std::unique_ptr<TLuaTable> table = Table("{inner = {name = 'found'}, plain = 3}");
    // Here this points to the class generated for the test while ReadName belongs to its base,
    // which is why the template takes the two types apart.
    EXPECT_TRUE(WithRequiredSubtable(*table, "inner", this, &TableReadersTest::ReadName, false));
    EXPECT_EQ(m_read, "found");
    // A number under the key counts as no subtable.
    EXPECT_FALSE(WithRequiredSubtable(*table, "plain", this, &TableReadersTest::ReadName, true));
    EXPECT_EQ(FatalMessageOf(
                  [&] { WithRequiredSubtable(*table, "missing", this, &TableReadersTest::ReadName, false); }),
              "Required subtable 'missing' not found");
}

TEST_F(TableReadersTest, StringListsAndArraysKeepTheirTexts)
{
    std::vector<str> list{"kept"};
    // The empty string and the inner table add nothing, the number 3 is read as text, and 'key'
    // lies outside the indices. Index 5 is given twice, and 'b' is the value expected there.
    ReadStringList(*Table("{'a', '', 3, {}, 'b', [5] = 'beyond', key = 'no'}"), list);
    std::string joined;
    for (const str& text : list)
        joined += std::string(text.c_str()) + ";";
    EXPECT_EQ(joined, "kept;a;3;b;");

    std::unique_ptr<str[]> array = std::make_unique<str[]>(1);
    unsigned count = 1;
    // The temporary table lives until the end of the statement, which covers the call that uses
    // its raw pointer.
    ReadStringArray(array, Table("{'x', 2}").get(), count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(array[0].c_str(), "x");
    EXPECT_STREQ(array[1].c_str(), "2");
    ReadStringArray(array, Table("{}").get(), count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(array, nullptr);
    count = 5;
    ReadStringArray(array, nullptr, count);
    EXPECT_EQ(count, 0u);
}

TEST_F(TableReadersTest, PivotsPlaceRectangles)
{
    // An odd side shows the rounding: its half is 2, so middle points lie at 2 when measured from
    // the left or top and at 3 from the right or bottom. The position in the array below is the
    // pivot number.
    const TRect square(0, 0, 5, 5);
    const char* expected[] = {"2,2", "0,0", "5,0", "5,5", "0,5", "0,2", "2,0", "5,3", "3,5"};
    for (int pivot = 0; pivot <= 8; ++pivot) {
        SCOPED_TRACE(pivot);
        const TPoint p = GetRectPivot(square, pivot);
        EXPECT_EQ(std::to_string(p.x) + "," + std::to_string(p.y), expected[pivot]);
    }
    EXPECT_EQ(FatalMessageOf([&] { GetRectPivot(square, 9); }), "Unknown pivot");
    EXPECT_EQ(FatalMessageOf([&] { GetRectPivot(square, -1); }), "Unknown pivot");
    EXPECT_EQ(Text(AlignRectToPivot(TPoint(10, 20), TPoint(100, 100), 0)), "95,90,105,110");
    EXPECT_EQ(Text(AlignRectToPivot(TPoint(10, 20), TPoint(100, 100), 1)), "100,100,110,120");
    EXPECT_EQ(Text(AlignRectToPivot(TPoint(10, 20), TPoint(100, 100), 3)), "90,80,100,100");
}

TEST_F(TableReadersTest, NumbersGroupTheirThousandsWithTheDivisorText)
{
    // Without a string table the label stands for its text.
    const struct
    {
        unsigned value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1hud_divisor000"},
        {12345, "12hud_divisor345"},
        {4294967295u, "4hud_divisor294hud_divisor967hud_divisor295"},
    };
    // The largest value goes round the grouping loop three times, taking off 295, 967 and 294 and
    // leaving 4; 999 and 1000 lie on either side of its limit.
    for (const auto& c : cases)
        EXPECT_STREQ(FormatNumberWithDivisor(c.value).c_str(), c.text) << c.value;
}

TEST_F(TableReadersTest, TextGraphicsComeFromTheirTableWithTheDefaultStylesFont)
{
    // The family echoes the style asked for, and 17.9 shows that the size is truncated.
    AddContentFile("fonts/scripts/font.lua", "function GetFontFamily(s) return 'fonts/' .. s .. '.mvec' end "
                                             "function GetFontSize(s) return 17.9 end");
    CreateFontManager();
    struct Made
    {
        std::string text, font;
        int width = 0, height = 0, flags = 0, size = 0, style = 0;
        TColor colour;
    } made;
    SetTextGraphicCreator([&made](const str& text, int width, int height, int flags, const str& font,
                                  int size, const TColor& colour, int style) {
        made = {text.c_str(), font.c_str(), width, height, flags, size, style, colour};
        return TTextGraphic::Create(text, width, height, flags, font, size, &colour);
    });
    TRect rect;
    EXPECT_EQ(CreateTextGraphicFromSubtable(*Table("{}"), "label", rect), nullptr);
    // An empty label leaves each key to its default.
    ASSERT_NE(CreateTextGraphicFromSubtable(*Table("{label = {}}"), "label", rect), nullptr);
    EXPECT_EQ(made.font, "fonts/default.mvec");
    EXPECT_EQ(made.size, 17);
    EXPECT_EQ(made.flags, 5);
    EXPECT_EQ(made.style, 1) << "drawn shadowed";
    EXPECT_EQ(made.colour, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Text(rect), "0,0,800,600");
    EXPECT_EQ(made.width, 800);

    ASSERT_NE(CreateTextGraphicFromTable(
                  *Table("{text = 'some@nll@label', font = '', font_size = 12.7, align = 1,"
                         " color = {1, 0, 0, 0.5}, x = 10, y = 20, width = 30, height = 40}"),
                  rect),
              nullptr);
    EXPECT_EQ(made.text, "some@nll@label") << "a label stands for itself without a string table";
    EXPECT_EQ(made.font, "") << "an empty font is the built-in one";
    EXPECT_EQ(made.size, 12);
    EXPECT_EQ(made.flags, 1);
    EXPECT_EQ(made.colour, TColor(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(Text(rect), "10,20,40,60");
    EXPECT_EQ(made.height, 40);
}

TEST_F(TableReadersTest, EveryEntryOfATableOfTablesGoesToTheReaderInOrder)
{
    // The last row has no name, so "2-" shows that the reader is called for it too.
    std::unique_ptr<TLuaTable> rows = Table("{{name = 'a'}, {name = 'b'}, {}}");
    std::vector<std::string> read;
    ForEachSubtable(*rows, [&](TLuaTable& row, unsigned index) {
        read.push_back(std::to_string(index) + row.GetString("name", "-").c_str());
    });
    EXPECT_EQ(read, (std::vector<std::string>{"0a", "1b", "2-"}));
    ForEachSubtable(*Table("{{name = 'last'}}"), this, &TableReadersTest::ReadName);
    EXPECT_EQ(m_read, "last");
    for (const char* broken : {"{{name = 'a'}, 5}", "{'row'}"})
        EXPECT_EQ(FatalMessageOf([&] { ForEachSubtable(*Table(broken), this, &TableReadersTest::ReadName); }),
                  "Empty entry within table found")
            << broken;
    // Emptied of the names left above, so "" afterwards means the reader was not called.
    m_read.clear();
    ForEachSubtable(*Table("{}"), this, &TableReadersTest::ReadName);
    EXPECT_EQ(m_read, "");
}

} // namespace
} // namespace zandor_interactive
