/*
 * Checks StringTable from the outside, by writing strings files to a temporary folder, loading
 * them and comparing the texts looked up. Sheet builds the plain spreadsheet form from rows of
 * cells, and Packed wraps a text in the zlib form, with header sizes that can be made wrong on
 * purpose. The fixture gives each test its own table and clears the settings around it, so a
 * stringtest value set in one test does not reach the next.
 */
#include "core/platform/string_table.h"

#include "core/platform/settings.h"
#include "core/platform/temp_folder_for_tests.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QL50 {
namespace {

// A strings file as a spreadsheet saves it: one row per label, cells of data.
std::string Sheet(const std::vector<std::vector<std::string>>& rows)
{
    // Cells go in unescaped, so a case can hold entities or raw tags. The closing "</Row>" does
    // not match the scanner's "<Row", so each row counts once.
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Strings\"><Table>\n";
    for (const auto& row : rows) {
        text += "<Row ss:AutoFitHeight=\"0\">";
        for (const auto& cell : row)
            text += "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
        text += "</Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

void PutLittleEndian32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

// The deltas falsify only the two header sizes; the packed bytes stay whole. With a packed delta
// of 1 the header claims one byte more than follows it.
std::string Packed(const std::string& plain, int64_t packedLengthDelta = 0, int64_t unpackedLengthDelta = 0)
{
    uLongf size = compressBound(uLong(plain.size()));
    std::string zipped(size, '\0');
    compress(reinterpret_cast<Bytef*>(&zipped[0]), &size, reinterpret_cast<const Bytef*>(plain.data()),
             uLong(plain.size()));
    zipped.resize(size);
    std::string out = "ZXML";
    PutLittleEndian32(out, uint32_t(int64_t(zipped.size()) + packedLengthDelta));
    PutLittleEndian32(out, uint32_t(int64_t(plain.size()) + unpackedLengthDelta));
    return out + zipped;
}

class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    bool Load(const std::string& content, const char* name = "strings.xml")
    {
        return m_table.Load(str("::") + m_folder.Write(name, content).c_str());
    }
    bool Add(const std::string& content, const char* name = "strings_more.xml")
    {
        return m_table.AddFile(str("::") + m_folder.Write(name, content).c_str());
    }
    std::string Get(const char* label, const char* a1 = "", const char* a2 = "")
    {
        return m_table.GetString(label, a1, a2).c_str();
    }

    TTempFolder m_folder;
    StringTable m_table;
};

// The third cell, the empty row and the text after an inner tag are dropped, and the second TITLE
// wins. An ampersand that starts no known entity is lost in decoding, so the label "AT&T" is found
// as "ATT".
TEST_F(StringTableTest, RowsGiveLabelsAndTheirTexts)
{
    ASSERT_TRUE(Load(Sheet({
        {"TITLE", "The Game"},
        {"ONLY_LABEL"},
        {"EXTRA", "kept", "ignored third cell"},
        {},
        {"ENTITIES", "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#65;&#x20AC;"},
        {"SPACES", "  two  spaces  "},
        {"RICH", "bold<B>cut</B>"},
        {"TITLE", "Replaced"},
        {"AT&T", "unknown entity"},
    })));
    EXPECT_EQ(Get("TITLE"), "Replaced");
    EXPECT_EQ(Get("ONLY_LABEL"), "");
    EXPECT_EQ(Get("EXTRA"), "kept");
    EXPECT_EQ(Get("ENTITIES"), "a & b <c> \"d\" 'e' A\xE2\x82\xAC");
    EXPECT_EQ(Get("SPACES"), "  two  spaces  ");
    EXPECT_EQ(Get("RICH"), "bold");
    EXPECT_EQ(Get("ATT"), "unknown entity");
}

// Plain text is not validated, so each of these loads with true, and the lookup only has to
// return, whatever it finds. Several inputs stop inside a tag, a numeric reference or a UTF-8
// sequence.
TEST_F(StringTableTest, ScanningDamagedTextNeverCrashes)
{
    const char* damaged[] = {
        "<Row><Data",
        "<Row><Data>",
        "<Row><Data>open",
        "<Row><Data x>label<Data>",
        "<Row>>><<<Data",
        "<Row><Data>&#x",
        "<Row><Data>&#xFFFFFFFFFFFF;",
        "<Row><Data>\xE2",
        "<Row><Data>\xF0\x9F<",
        "<Row><Data>a</Data><Row><Data>b",
        "",
    };
    for (const char* content : damaged) {
        SCOPED_TRACE(content);
        EXPECT_TRUE(Load(content));
        m_table.GetString("a");
    }
    // The row of "a" has no closing tag and ends where the next row starts, so "a" stays empty
    // instead of taking "b" as its text.
    ASSERT_TRUE(Load("<Row><Data>a</Data><Row><Data>b</Data><Data>text"));
    EXPECT_EQ(Get("a"), "");
    EXPECT_EQ(Get("b"), "text");
}

// OFF and TAIL fail because a lone '%' takes the rest of the text as a label, " off" and "
// GREETING" with its space, and neither is stored. LONGNUMBER has the value 1 but too many digits.
// An argument left empty expands to nothing, while a number outside 1 to 5 fails the lookup.
TEST_F(StringTableTest, EscapesExpandFromArgumentsAndLabels)
{
    ASSERT_TRUE(Load(Sheet({
        {"SCORE", "Score: %1%"},
        {"TWO", "[%1%|%2%]"},
        {"SIX", "%6%"},
        {"ZERO", "%0%"},
        {"PERCENT", "100%"},
        {"OFF", "50% off"},
        {"DOUBLE", "100%% sure"},
        {"NESTED", "%GREETING%, %1%"},
        {"GREETING", "Hello %1%"},
        {"MISSING", "%NOSUCHLABEL%"},
        {"ARGLABEL", "[%1%]"},
        {"TAIL", "x% GREETING"},
        {"LONGNUMBER", "%0001%"},
    })));
    const struct
    {
        const char* label;
        const char* a1;
        const char* a2;
        const char* expected;
    } cases[] = {
        {"SCORE", "250", "", "Score: 250"},
        {"SCORE", "%%", "", "Score: %"},
        {"SCORE", "", "", "Score: "},
        {"TWO", "one", "", "[one|]"},
        {"SIX", "", "", "#####"},
        {"ZERO", "", "", "#####"},
        {"PERCENT", "", "", "100%"},
        {"OFF", "", "", "#####"},
        {"DOUBLE", "", "", "100% sure"},
        {"NESTED", "you", "", "Hello %1%, you"},
        {"MISSING", "", "", "#####"},
        {"ARGLABEL", "%GREETING%", "", "[Hello %1%]"},
        {"ARGLABEL", "%NOSUCHLABEL%", "", "#####"},
        {"ARGLABEL", "%bad", "", "#####"},
        {"ARGLABEL", "%", "", "#####"},
        {"TAIL", "", "", "#####"},
        {"LONGNUMBER", "a", "", "#####"},
        {"NOLABEL", "", "", "#####"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.label, c.a1, c.a2), c.expected) << c.label << " with " << c.a1;
    // The same miss answers the same way each time.
    EXPECT_EQ(Get("NOLABEL"), "#####");
}

// The text of B comes in for the escape, and then the B itself is copied as ordinary text, because
// only the '%' is skipped.
TEST_F(StringTableTest, ALonePercentBeforeALabelTakesTheRestAsItsName)
{
    ASSERT_TRUE(Load(Sheet({{"A", "x%B"}, {"B", "[b]"}})));
    EXPECT_EQ(Get("A"), "x[b]B");
}

TEST_F(StringTableTest, StringTestModeMasksEveryCharacterButSpaces)
{
    // Has to be set before the first successful lookup, which fixes the value for the table.
    SetSetting("stringtest", "1");
    ASSERT_TRUE(Load(Sheet({{"T", "Hello world"}, {"U", "\xC3\xA9t\xC3\xA9 %1%"}})));
    EXPECT_EQ(Get("T"), "xxxxx xxxxx");
    // Masking comes after expansion, so the argument is masked too: five characters and a space,
    // though the accented letters take two bytes each.
    EXPECT_EQ(Get("U", "ab"), "xxx xx");
    // Read once: later changes of the setting do not count.
    SetSetting("stringtest", "0");
    EXPECT_EQ(Get("T"), "xxxxx xxxxx");
    EXPECT_EQ(Get("NOLABEL"), "#####");
}

TEST_F(StringTableTest, APackedFileGivesTheSameTableAsItsPlainForm)
{
    const std::string plain = Sheet({{"A", "first"}, {"B", "second &amp; third"}});
    ASSERT_TRUE(Load(Packed(plain)));
    EXPECT_EQ(Get("A"), "first");
    EXPECT_EQ(Get("B"), "second & third");
}

// AddContent adds rows only once unpacking has succeeded, so each refusal must leave "before" in
// place. A packed size one too large is caught by the header check, an unpacked size one too small
// only by zlib, whose output no longer fits.
TEST_F(StringTableTest, APackedFileWithBadLengthsIsRefusedAndChangesNothing)
{
    const std::string plain = Sheet({{"A", "packed"}});
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"packed length past the end", Packed(plain, 1)},
        {"packed length far past the end", Packed(plain, 0x7fffffff)},
        {"unpacked length too small", Packed(plain, 0, -1)},
        {"unpacked length beyond what deflate can give", Packed(plain, 0, 0x7fffffff)},
        {"unpacked length of 4 GB", Packed(plain, 0, 0xffffffffll - int64_t(plain.size()))},
        {"header cut short", std::string("ZXML\x10\x00", 6)},
        {"packed data damaged", Packed(plain).substr(0, 14) + std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(Sheet({{"A", "before"}})));
        EXPECT_FALSE(Add(c.content));
        EXPECT_EQ(Get("A"), "before");
    }
}

TEST_F(StringTableTest, LoadEmptiesTheTableAndAddFileKeepsIt)
{
    ASSERT_TRUE(Load(Sheet({{"A", "a"}, {"B", "b"}})));
    ASSERT_TRUE(Add(Sheet({{"B", "later b"}, {"C", "c"}})));
    EXPECT_EQ(Get("A"), "a");
    EXPECT_EQ(Get("B"), "later b");
    EXPECT_EQ(Get("C"), "c");
    EXPECT_FALSE(m_table.AddFile("::/nonexistent/strings.xml"));
    EXPECT_EQ(Get("C"), "c");
    // Unlike AddFile, Load clears the table first, so a failed load loses the texts.
    EXPECT_FALSE(m_table.Load("::/nonexistent/strings.xml"));
    EXPECT_EQ(Get("A"), "#####");
}

// The FLASH_ label shuts out flash01_02 in the first case. The second has no such label, so the
// fallback applies, and it needs a digit right after a lower-case "flash".
TEST_F(StringTableTest, FlashLabelsPreferTheFlashPrefix)
{
    const struct
    {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"FLASH_TITLE", "t"}, {"flash01_02", "x"}, {"OTHER", "o"}}, {"FLASH_TITLE"}},
        {{{"flash01_02", "x"}, {"flash7", "y"}, {"flashy", "n"}, {"flash_1", "n"}, {"Flash01", "n"}},
         {"flash01_02", "flash7"}},
        {{{"OTHER", "o"}}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(Sheet(c.rows)));
        // The entry already present must survive and must not count as a label found, or the
        // fallback would be skipped.
        std::vector<str> labels = {"kept"};
        m_table.CollectFlashLabels(labels);
        std::vector<std::string> got;
        for (size_t i = 1; i < labels.size(); ++i)
            got.push_back(labels[i].c_str());
        EXPECT_EQ(got, c.expected);
        EXPECT_STREQ(labels[0].c_str(), "kept");
    }
}

} // namespace
} // namespace QL50
