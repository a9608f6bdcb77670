/*
 * Exercises the str text type through its public interface, from construction and indexing to
 * editing, searching, number conversion, formatting and use from several threads. Many tests walk
 * a table of cases and build a fresh string for each row, so neither an edit nor a cached position
 * carries over to the next row. Several edit tests hold a second handle to the same record, which
 * must still show the old text after the edit. Lengths and last characters are compared with a
 * string built anew from the expected bytes, so a stale count or cache shows up. Indexes are in
 * characters, while the literals and std::string work in bytes.
 */
#include "core/platform/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace QL50 {
namespace {

// Three letters, each of a different byte length: a (1), é (2), € (3).
const char kMixed[] = "a\xC3\xA9\xE2\x82\xAC";

TEST(StrConstruction, NullTextEmptyTextAndNullHandleAreEqual)
{
    // The cast picks the const char* constructor. A bare nullptr would fit the private StrRecord*
    // constructor equally well, and since access is checked only after overload resolution, the
    // call would be ambiguous.
    const str fromNull(static_cast<const char*>(nullptr));
    const str fromEmpty("");
    const str none;
    EXPECT_TRUE(fromNull == fromEmpty);
    EXPECT_TRUE(fromNull == none);
    EXPECT_TRUE(none == fromEmpty);
    EXPECT_EQ(0, fromNull.Compare(none));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(fromNull.IsEmpty());
    // There is no record to point into here, so c_str() must still supply a readable terminator
    // that callers can hand to C functions.
    ASSERT_NE(nullptr, none.c_str());
    EXPECT_STREQ("", none.c_str());
    EXPECT_EQ(0, none.Length());
    EXPECT_EQ(0, none.ByteLength());
}

TEST(StrConstruction, CountsCharactersNotBytes)
{
    EXPECT_EQ(1, str("x").Length());
    const str word("caf\xC3\xA9s"); // five letters, one of two bytes
    EXPECT_EQ(5, word.Length());
    EXPECT_EQ(6, word.ByteLength());
    EXPECT_EQ(3, str(kMixed).Length());
    // The second argument counts bytes: four of the six are taken, and the stored text gets a
    // terminator of its own after the d.
    EXPECT_EQ(4, str("abcdef", 4).ByteLength());
    EXPECT_STREQ("abcd", str("abcdef", 4).c_str());
}

TEST(StrConstruction, FromCodePoint)
{
    struct Case
    {
        unsigned codePoint;
        const char* bytes; // null: the encoder rejects it
    };
    // The accepted rows cover the encoded lengths of one to four bytes. 0x110000 is one past the
    // last Unicode code point; the other rejected values lie inside the range but still produce an
    // empty string.
    const Case cases[] = {
        {'A', "A"},          {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, nullptr}, {0xFFFE, nullptr},  {0xFEFF, nullptr},        {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        const str text(c.codePoint);
        if (!c.bytes) {
            EXPECT_TRUE(text.IsEmpty()) << std::hex << c.codePoint;
            continue;
        }
        EXPECT_STREQ(c.bytes, text.c_str()) << std::hex << c.codePoint;
        EXPECT_EQ(1, text.Length());
        // CharAt moves the position cache and so is not const; the copy gives it a handle it may
        // change.
        EXPECT_EQ(c.codePoint, str(text).CharAt(0));
    }
}

TEST(StrUtf8, EncodeAndDecodeAgree)
{
    // The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and
    // 0x800, 0xFFFD and 0x10000. 0xFFFD stands in for the top of the three-byte range because
    // 0xFFFE and 0xFFFF are rejected. 0xD800 shows that a surrogate value makes the round trip
    // too.
    for (unsigned codePoint : {0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD800u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        // The encoder writes at most four bytes, so the fifth stays zero and ends the text for the
        // decoder.
        char bytes[5] = {};
        const int count = EncodeUtf8(codePoint, bytes);
        ASSERT_GT(count, 0) << std::hex << codePoint;
        EXPECT_EQ(codePoint, DecodeUtf8(bytes)) << std::hex << codePoint;
    }
}

TEST(StrUtf8, DecodeRejectsBrokenSequences)
{
    EXPECT_EQ(0u, DecodeUtf8(""));
    EXPECT_EQ(0u, DecodeUtf8("\x80"));     // a stray continuation byte
    EXPECT_EQ(0u, DecodeUtf8("\xC3"));     // cut short by the terminator
    EXPECT_EQ(0u, DecodeUtf8("\xE2\x82")); // cut short by the terminator
    // The literal is in two pieces because a hex escape swallows all hex digits that follow it,
    // and A is one.
    EXPECT_EQ(0u, DecodeUtf8("\xE2"
                             "A")); // a continuation that is not one
}

TEST(StrUtf8, CharacterHelpers)
{
    EXPECT_EQ(unsigned('a'), ToLowerAscii('A'));
    EXPECT_EQ(unsigned('1'), ToLowerAscii('1'));
    // The 0 for É means there is no ASCII folding, not that the lowered character is 0. Code that
    // folds text has to keep the original character in that case.
    EXPECT_EQ(0u, ToLowerAscii(0xC9));
    EXPECT_TRUE(IsDigitChar('7'));
    EXPECT_FALSE(IsDigitChar(0x661)); // an Arabic-Indic digit
}

// A negative index has the length added: -1 + 3 = 2 gives c. If the sum is still negative it
// becomes 0, as for -7 + 3 = -4. An index past the end is not pulled back but gives 0.
TEST(StrAccess, CharAtIndexes)
{
    str abc("abc");
    str none;
    EXPECT_EQ(unsigned('a'), abc.CharAt(0));
    EXPECT_EQ(unsigned('c'), abc.CharAt(-1));
    EXPECT_EQ(unsigned('a'), abc.CharAt(-3));
    EXPECT_EQ(unsigned('a'), abc.CharAt(-7)); // still negative: index 0
    EXPECT_EQ(0u, abc.CharAt(3));
    EXPECT_EQ(0u, none.CharAt(0));
    // -1 + 0 is still negative and becomes index 0, which is already the end of an empty text.
    EXPECT_EQ(0u, none.CharAt(-1));
}

// CharAt walks from wherever the previous call left the cache, so its answer must not depend on
// the order of calls. Each of the three strings is built from the raw bytes and so has a record
// and cache of its own.
TEST(StrAccess, CharAtGivesTheSameAnswerInAnyOrder)
{
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += kMixed;
    }
    str forwards(text.c_str());
    str backwards(text.c_str());
    str jumping(text.c_str());
    const int length = forwards.Length();
    // 50 copies of three characters make 150, although the text has 300 bytes. The vector and the
    // loops below depend on this length.
    ASSERT_EQ(150, length);
    std::vector<unsigned> expected(length);
    for (int i = 0; i < length; ++i) {
        expected[i] = forwards.CharAt(i);
    }
    for (int i = length - 1; i >= 0; --i) {
        EXPECT_EQ(expected[i], backwards.CharAt(i)) << i;
    }
    // Mixes long jumps both ways with single steps back, so the walk starts from cached positions
    // before and after the target.
    for (int i : {140, 2, 77, 76, 75, 149, 0, 100, 51, 1}) {
        EXPECT_EQ(expected[i], jumping.CharAt(i)) << i;
    }
    // The comparisons above only show that the orders agree; these two fix real values. Index 149
    // is 49 * 3 + 2, the € of the last copy.
    EXPECT_EQ(0xE9u, expected[1]);
    EXPECT_EQ(0x20ACu, expected[149]);
}

TEST(StrAccess, BrokenTextNeverReadsPastItsEnd)
{
    // Each text ends at the very end of its block, so a read past the
    // terminator is caught by the address sanitiser.
    const char* const texts[] = {
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xF0",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xE2\x82",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaa\x80\x80\x80\x80\x80",
        "\xC3\xA9\x80\x80\xE2\x82\xAC\x80\xF4\x8F\xBF\xBF\xBF\xBF\xC3",
        "\xC3"
        "A\xE2\x82"
        "B\xF0\x90"
        "C",
    };
    for (const char* bytes : texts) {
        str text(bytes);
        const int length = text.Length();
        std::vector<unsigned> forwards;
        for (int i = 0; i < length; ++i) {
            forwards.push_back(text.CharAt(i));
        }
        str again(bytes);
        for (int i = length - 1; i >= 0; --i) {
            // Broken bytes have no single right value to expect, so the check is that walking
            // backwards splits the text into the same characters as walking forwards.
            EXPECT_EQ(forwards[i], again.CharAt(i)) << bytes << " @" << i;
        }
        // None of the texts contains a z, so these searches cannot stop early at a hit, in either
        // direction.
        EXPECT_EQ(-1, text.Find("zz"));
        EXPECT_EQ(-1, text.FindChar('z', str::kBackwards));
        EXPECT_EQ(-1, text.Find("ZZ", str::kIgnoreCase | str::kBackwards));
        EXPECT_EQ(length, text.Substr(0).Length());
        str lowered(bytes);
        lowered.ToLower().Erase(1, 1);
        // Building a new string from the bytes recounts them instead of using the count kept by
        // Erase. In the last text the characters are C3, A, E2 82, B, F0 90 and C; without the A,
        // C3 meets E2, which cannot continue it, so five remain.
        EXPECT_EQ(length - 1, str(lowered.c_str()).Length());
    }
    // Every byte that cannot continue a sequence starts a character.
    EXPECT_EQ(6, str("\xC3"
                     "A\xE2\x82"
                     "B\xF0\x90"
                     "C")
                     .Length());
    // A9 completes the é, so the two stray 80 bytes count as one character each: 1 + 2 = 3.
    EXPECT_EQ(3, str("\xC3\xA9\x80\x80").Length());
}

TEST(StrAccess, IsAscii)
{
    EXPECT_TRUE(str().IsAscii());
    EXPECT_TRUE(str("").IsAscii());
    EXPECT_TRUE(str("plain ~text").IsAscii());
    EXPECT_FALSE(str(kMixed).IsAscii());
}

TEST(StrCompare, NullEmptyAndOrder)
{
    const str none;
    const str empty("");
    const str a("a");
    EXPECT_EQ(0, none.Compare(empty));
    // Both orders are tried, since the side without a record can be either the left or the right
    // one.
    EXPECT_LT(none.Compare(a), 0);
    EXPECT_GT(a.Compare(none), 0);
    EXPECT_LT(empty.Compare(a), 0);
    EXPECT_TRUE(none < a);
    EXPECT_FALSE(a < none);
    EXPECT_TRUE(a > empty);
}

TEST(StrCompare, BytesByDefaultAsciiFoldedOnRequest)
{
    struct Case
    {
        const char* left;
        const char* right;
        int plain;
        int folded;
    };
    // The results are exactly -1, 0 or 1, never the raw difference. Bytes must compare as
    // unsigned: as signed chars, FF would be -1 and sort below 7F. Folding can also reverse an
    // order: a (97) is above B (66), but below b (98).
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", -1, -1},
        {"ABC", "abc", -1, 0},
        {"a", "B", 1, -1},
        {"abc", "ab", 1, 1},
        {"z", "\xC3\xA9", -1, -1},        // code-point order: é comes after z
        {"\xC3\x89", "\xC3\xA9", -1, -1}, // only ASCII letters fold
        {"\x7F", "\xFF", -1, -1},         // only the sign of a large difference
    };
    for (const Case& c : cases) {
        const str left(c.left);
        const str right(c.right);
        EXPECT_EQ(c.plain, left.Compare(right)) << c.left << " ? " << c.right;
        EXPECT_EQ(c.folded, left.Compare(right, str::kIgnoreCase)) << c.left << " ? " << c.right;
        EXPECT_EQ(-c.plain, right.Compare(left)) << c.right << " ? " << c.left;
        // The operators take no flags, so they must agree with the plain result even where the
        // folded one differs, as for ABC and abc.
        EXPECT_EQ(c.plain == 0, left == right);
        EXPECT_EQ(c.plain != 0, left != right);
        EXPECT_EQ(c.plain < 0, left < right);
        EXPECT_EQ(c.plain > 0, left > right);
    }
}

TEST(StrEdit, AppendingLeavesSharedCopiesAlone)
{
    str original("abc");
    const str copy(original);
    // The copy shares this record, so the append has to move to a private one before it writes.
    original += str("def");
    original += 0x20ACu;
    EXPECT_STREQ("abc", copy.c_str());
    EXPECT_STREQ("abcdef\xE2\x82\xAC", original.c_str());
    EXPECT_EQ(7, original.Length());
    EXPECT_EQ(3, copy.Length());
}

TEST(StrEdit, AppendingItself)
{
    str text(kMixed);
    // Source and target are the same record. The append must take exactly the six original bytes,
    // even if growing moves the text, and must not run on into what it has just written.
    text += text;
    EXPECT_EQ(6, text.Length());
    EXPECT_EQ(std::string(kMixed) + kMixed, text.c_str());
}

TEST(StrEdit, PlusBuildsNewStrings)
{
    const str left("ab");
    const str right(kMixed);
    const str both = left + right;
    EXPECT_EQ(5, both.Length());
    EXPECT_EQ(std::string("ab") + kMixed, both.c_str());
    EXPECT_STREQ("ab", left.c_str());
    EXPECT_STREQ("ab\xC3\xA9", (left + 0xE9u).c_str());
    EXPECT_STREQ("ab", (str() + left).c_str());
    EXPECT_STREQ("ab", (left + str()).c_str());
}

TEST(StrEdit, AppendingARejectedCodePointChangesNothing)
{
    str text("abc");
    text += 0xFFFEu;
    // A zero must be refused like the invalid values: stored, it would act as a terminator while
    // the counts went on past it.
    text += 0u;
    text += 0x110000u;
    EXPECT_STREQ("abc", text.c_str());
    EXPECT_EQ(3, text.Length());
    str none;
    // Appending to a null handle has to create the record first.
    none += 0x263Au;
    EXPECT_STREQ("\xE2\x98\xBA", none.c_str());
    EXPECT_EQ(1, none.Length());
}

TEST(StrEdit, ManyAppendsGrowTheText)
{
    str text;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Alternating one-byte and two-byte characters gives 150 + 300 = 450 bytes for 300
        // characters. That is far beyond the 16-byte minimum of a record, so the text must survive
        // being moved as it grows.
        text += (i % 2) ? 0xE9u : unsigned('a' + i % 26);
        expected += (i % 2) ? "\xC3\xA9" : std::string(1, char('a' + i % 26));
    }
    EXPECT_EQ(expected, text.c_str());
    EXPECT_EQ(300, text.Length());
    EXPECT_EQ(static_cast<int>(expected.size()), text.ByteLength());
    // The count limits the append to two bytes even though the source goes on.
    text.Append("xyz", 2);
    EXPECT_EQ(expected + "xy", text.c_str());
}

TEST(StrEdit, Insert)
{
    struct Case
    {
        const char* text;
        int index;
        const char* inserted;
        const char* result;
        int length;
    };
    // Indexes past the end append, and negative ones count from the end: -1 becomes 2 - 1 = 1, in
    // front of the last character, so it does not append. In the last row character 2 lies at byte
    // 3, after the one-byte a and the two-byte é.
    const Case cases[] = {
        {"ab", 1, "xy", "axyb", 4},
        {"ab", 0, "xy", "xyab", 4},
        {"ab", 2, "xy", "abxy", 4},
        {"ab", 9, "xy", "abxy", 4},
        {"ab", -1, "xy", "axyb", 4},
        {"ab", -9, "xy", "xyab", 4},
        {"ab", 1, "", "ab", 2},
        {"", 0, "xy", "xy", 2},
        {kMixed, 2, "\xC3\xA9", "a\xC3\xA9\xC3\xA9\xE2\x82\xAC", 4},
    };
    for (const Case& c : cases) {
        str text(c.text);
        // This second handle makes the record shared, so the edit must copy before it writes; the
        // last check of the loop confirms it.
        const str shared(text);
        text.CharAt(-1); // leave the position cache behind the insertion
        text.Insert(c.index, str(c.inserted));
        EXPECT_STREQ(c.result, text.c_str()) << c.text << " @" << c.index;
        EXPECT_EQ(c.length, text.Length());
        // The cache was left on the old last character, whose index and offset the insertion may
        // have shifted. A cache not corrected for that would give the wrong character here.
        EXPECT_EQ(str(c.result).CharAt(-1), text.CharAt(-1));
        EXPECT_STREQ(c.text, shared.c_str());
    }
}

TEST(StrEdit, Erase)
{
    struct Case
    {
        const char* text;
        int start;
        int count;
        const char* result;
    };
    // A count of -1, or one running past the end, removes the rest. Start -2 becomes 6 - 2 = 4 and
    // removes the e; a start equal to the length removes nothing.
    const Case cases[] = {
        {"abcdef", 1, 2, "adef"},        {"abcdef", 2, -1, "ab"},
        {"abcdef", 2, 4, "ab"},          {"abcdef", 2, 100, "ab"},
        {"abcdef", -2, 1, "abcdf"},      {"abcdef", 6, 1, "abcdef"},
        {"abcdef", 0, 0, "abcdef"},      {"", 0, 1, ""},
        {kMixed, 1, 1, "a\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        str text(c.text);
        const str shared(text);
        // Moves the cache to the last character, which the erase may remove or shift; the CharAt
        // check below would then expose a stale position.
        text.CharAt(-1);
        text.Erase(c.start, c.count);
        EXPECT_STREQ(c.result, text.c_str()) << c.text << " " << c.start << "," << c.count;
        EXPECT_EQ(str(c.result).Length(), text.Length());
        EXPECT_EQ(str(c.result).CharAt(-1), text.CharAt(-1));
        EXPECT_STREQ(c.text, shared.c_str());
    }
}

TEST(StrEdit, Replace)
{
    struct Case
    {
        const char* text;
        const char* what;
        const char* with;
        unsigned flags;
        const char* result;
    };
    // After a hit the search goes on behind the inserted text; otherwise a replaced by aa would
    // match its own output forever. Backwards without kAll changes just the last match. Swapping é
    // for € takes the text from 6 to 8 bytes while its length stays at 4 characters.
    const Case cases[] = {
        {"100%% done, 50%%", "%%", "%", str::kAll, "100% done, 50%"},
        {"100%% done, 50%%", "%%", "%", str::kNone, "100% done, 50%%"},
        {"banana", "a", "aa", str::kAll, "baanaanaa"},
        {"banana", "an", "", str::kAll, "ba"},
        {"banana", "a", "o", str::kAll | str::kBackwards, "bonono"},
        {"banana", "a", "o", str::kBackwards, "banano"},
        {"Banana", "b", "c", str::kIgnoreCase, "canana"},
        {"x\xC3\xA9y\xC3\xA9", "\xC3\xA9", "\xE2\x82\xAC", str::kAll, "x\xE2\x82\xACy\xE2\x82\xAC"},
        {"", "a", "b", str::kAll, ""},
        {"abc", "", "x", str::kAll, "xabc"}, // an empty pattern is replaced once, not forever
    };
    for (const Case& c : cases) {
        str text(c.text);
        const str shared(text);
        text.Replace(str(c.what), str(c.with), c.flags);
        EXPECT_STREQ(c.result, text.c_str()) << c.text << " " << c.what << "->" << c.with;
        EXPECT_EQ(str(c.result).Length(), text.Length());
        EXPECT_EQ(str(c.result).CharAt(-1), text.CharAt(-1));
        EXPECT_STREQ(c.text, shared.c_str());
    }
}

TEST(StrEdit, ToLowerFoldsAsciiOnly)
{
    str text("ABC \xC3\x89t\xC3\xA9 XyZ");
    const str shared(text);
    // É and é keep their bytes, because folding touches ASCII letters only.
    text.ToLower();
    EXPECT_STREQ("abc \xC3\x89t\xC3\xA9 xyz", text.c_str());
    EXPECT_STREQ("ABC \xC3\x89t\xC3\xA9 XyZ", shared.c_str());
}

TEST(StrEdit, ReserveKeepsTheText)
{
    str text(kMixed);
    const str shared(text);
    // The request is smaller than the six bytes of text and must not cut it short.
    text.Reserve(2);
    EXPECT_STREQ(kMixed, text.c_str());
    text.Reserve(1000);
    text += str("!");
    EXPECT_EQ(std::string(kMixed) + "!", text.c_str());
    EXPECT_EQ(4, text.Length());
    str none;
    // Reserving room on a null handle must not make it look as if it held text.
    none.Reserve(64);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(StrSearch, FindChar)
{
    struct Case
    {
        const char* text;
        unsigned codePoint;
        unsigned flags;
        int start;
        int result;
    };
    const int kDefault = str::kDefaultStart;
    // The text has 19 characters, so start -4 means index 15. A backward search begins at the
    // start index and moves left: from 8 it finds the slash at 4. Start 100 misses going forwards
    // but is drawn back to the end going backwards. kAnchored tries the start index alone, and
    // kAfterMatch gives the index behind the hit, 9 + 1 = 10.
    const Case cases[] = {
        {"data/maps/level.xml", '/', str::kNone, kDefault, 4},
        {"data/maps/level.xml", '/', str::kBackwards, kDefault, 9},
        {"data/maps/level.xml", '/', str::kBackwards | str::kAfterMatch, kDefault, 10},
        {"data/maps/level.xml", '/', str::kNone, 5, 9},
        {"data/maps/level.xml", '/', str::kBackwards, 8, 4},
        {"data/maps/level.xml", '/', str::kNone, 100, -1},
        {"data/maps/level.xml", '/', str::kBackwards, 100, 9},
        {"data/maps/level.xml", '/', str::kAnchored, 4, 4},
        {"data/maps/level.xml", '/', str::kAnchored, 3, -1},
        {"data/maps/level.xml", '.', str::kNone, -4, 15},
        {"Data", 'd', str::kIgnoreCase, kDefault, 0},
        {"Data", 'd', str::kNone, kDefault, -1},
        {"\xC3\x89t\xC3\xA9", 0xE9, str::kIgnoreCase, kDefault, 2},
        {"\xC3\x89t\xC3\xA9", 0xE9, str::kIgnoreCase | str::kBackwards, 1, -1},
        {kMixed, 0x20AC, str::kNone, kDefault, 2},
        {"", 'a', str::kNone, kDefault, -1},
    };
    for (const Case& c : cases) {
        str text(c.text);
        EXPECT_EQ(c.result, text.FindChar(c.codePoint, c.flags, c.start))
            << c.text << " '" << c.codePoint << "' flags " << c.flags << " from " << c.start;
    }
    EXPECT_EQ(-1, str().FindChar('a'));
}

TEST(StrSearch, Find)
{
    struct Case
    {
        const char* text;
        const char* needle;
        unsigned flags;
        int start;
        int result;
    };
    const int kDefault = str::kDefaultStart;
    // Results are in characters: behind three é, ab is at index 3 although it starts at byte 6.
    // kAfterMatch adds the needle's length, 6 + 5 = 11. An empty needle matches at the start
    // index. In the € row the needle has two characters against the text's three, but six bytes
    // against four, so comparing character counts alone would not keep the match inside the text.
    const Case cases[] = {
        {"hello world", "world", str::kNone, kDefault, 6},
        {"hello world", "WORLD", str::kNone, kDefault, -1},
        {"hello world", "WORLD", str::kIgnoreCase, kDefault, 6},
        {"hello WORLD", "world", str::kIgnoreCase, kDefault, 6},
        {"hello world", "world", str::kAfterMatch, kDefault, 11},
        {"a.b.c", ".", str::kBackwards, kDefault, 3},
        {"a.b.c", ".", str::kBackwards, 2, 1},
        {"a.b.c", ".", str::kNone, 2, 3},
        {"a.b.c", "a", str::kAnchored, 0, 0},
        {"a.b.c", "b", str::kAnchored, 0, -1},
        {"a.b.c", "", str::kNone, 2, 2},
        {"abc", "abcd", str::kNone, kDefault, -1},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", str::kIgnoreCase, kDefault, -1},
        {"x\xC3\xA9t\xC3\xA9", "\xC3\xA9T", str::kIgnoreCase, kDefault, 1},
        {"\xC3\xA9\xC3\xA9\xC3\xA9"
         "abc",
         "ab", str::kNone, kDefault, 3},
        {"\xC3\xA9\xC3\xA9\xC3\xA9"
         "abc",
         "\xC3\xA9", str::kBackwards | str::kAfterMatch, kDefault, 3},
        // The needle's bytes outnumber what is left of the text.
        {"ab\xC3\xA9", "\xE2\x82\xAC\xE2\x82\xAC", str::kNone, kDefault, -1},
        {"", "a", str::kNone, kDefault, -1},
    };
    for (const Case& c : cases) {
        str text(c.text);
        EXPECT_EQ(c.result, text.Find(str(c.needle), c.flags, c.start))
            << c.text << " '" << c.needle << "' flags " << c.flags << " from " << c.start;
    }
}

TEST(StrSearch, FindFirstOf)
{
    str path("dir\\sub/file");
    // The earliest position in the text wins, not the order of the set: the backslash at 3 is
    // found before the slash at 7, though the set names the slash first.
    EXPECT_EQ(3, path.FindFirstOf("/\\"));
    EXPECT_EQ(7, path.FindFirstOf("/\\", 4));
    EXPECT_EQ(-1, path.FindFirstOf("?*"));
    EXPECT_EQ(-1, path.FindFirstOf(""));
    EXPECT_EQ(-1, str().FindFirstOf("a"));
    str mixed(kMixed);
    // Whole characters are matched, so the é at index 1 is the first hit even though € leads the
    // set.
    EXPECT_EQ(1, mixed.FindFirstOf("\xE2\x82\xAC\xC3\xA9"));
}

TEST(StrSearch, Substr)
{
    struct Case
    {
        const char* text;
        int start;
        int count;
        const char* result; // null: a null string
    };
    // Start -2 becomes 3 - 2 = 1. Only a count of -1 means the rest; 0 and -2 give nothing, as
    // does a start at or past the end.
    const Case cases[] = {
        {"abc", 1, -1, "bc"},
        {"abc", 5, -1, nullptr},
        {"abc", 3, -1, nullptr},
        {"abc", -2, 1, "b"},
        {"abc", 0, 0, nullptr},
        {"abc", 0, -2, nullptr},
        {"abc", 1, 100, "bc"},
        {kMixed, 1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {kMixed, -1, 1, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        str text(c.text);
        const str part = text.Substr(c.start, c.count);
        if (!c.result) {
            // IsEmpty holds for a null handle and for an empty record alike, so callers need not
            // tell the two apart.
            EXPECT_TRUE(part.IsEmpty()) << c.text << " " << c.start << "," << c.count;
            continue;
        }
        EXPECT_STREQ(c.result, part.c_str()) << c.text << " " << c.start << "," << c.count;
        EXPECT_EQ(str(c.result).Length(), part.Length());
    }
    EXPECT_TRUE(str().Substr(0).IsEmpty());
}

// Conversion stops at the first character that cannot belong to the number: from index 7, ToInt
// stops at the point and gives -7, while ToFloat reads on to -7.5. With no number at the index, or
// an index past the end, the result is 0, which looks the same as a real zero.
TEST(StrNumbers, ConversionsFromAnIndex)
{
    str text("x=42 y=-7.5 z=ff");
    EXPECT_EQ(0, text.ToInt());
    EXPECT_EQ(42, text.ToInt(2));
    EXPECT_EQ(-7, text.ToInt(7));
    EXPECT_FLOAT_EQ(-7.5f, text.ToFloat(7));
    EXPECT_EQ(255, text.ToLong(14, 16));
    EXPECT_EQ(0, text.ToInt(100));
    EXPECT_EQ(0, str().ToInt());
    EXPECT_EQ(0.0f, str().ToFloat());
    EXPECT_EQ(12, str("12").ToInt(0));
}

TEST(StrPrintf, ShortAndLongResults)
{
    EXPECT_STREQ("7 apples", StrPrintf("%d %s", 7, "apples").c_str());
    EXPECT_TRUE(StrPrintf("%s", "").IsEmpty());
    const std::string longText(5000, 'q');
    const str formatted = StrPrintf("<%s>", longText.c_str());
    EXPECT_EQ(5002, formatted.ByteLength());
    EXPECT_EQ(5002, formatted.Length());
    EXPECT_EQ("<" + longText + ">", formatted.c_str());
    // With its terminator this text fills exactly 4096 bytes, and the next one needs 4097. The
    // pair would show a last character lost at that size.
    const std::string edge(4095, 'e');
    EXPECT_EQ(edge, StrPrintf("%s", edge.c_str()).c_str());
    const std::string over(4096, 'o');
    EXPECT_EQ(over, StrPrintf("%s", over.c_str()).c_str());
}

TEST(StrThreads, IndexingFromAnotherThreadTakesAPrivateCopy)
{
    str original(kMixed);
    str onOwner(original);
    EXPECT_EQ(0x20ACu, onOwner.CharAt(2));
    // Equal pointers prove that no copy was made, although the record is shared: the calling
    // thread is the one that made it.
    EXPECT_EQ(original.c_str(), onOwner.c_str()); // the owner thread reads in place

    str onWorker(original);
    const char* workerText = nullptr;
    unsigned workerChar = 0;
    // The worker did not make the record and others share it, so CharAt must switch onWorker to a
    // copy before moving the cache. The pointer is therefore read after that call, not before.
    std::thread worker([&] {
        workerChar = onWorker.CharAt(1);
        workerText = onWorker.c_str();
    });
    // The results may be read only after the join, which orders the worker's writes before the
    // checks. onWorker is still alive then, so workerText stays valid.
    worker.join();
    EXPECT_EQ(0xE9u, workerChar);
    EXPECT_NE(original.c_str(), workerText);
    EXPECT_STREQ(kMixed, workerText);
}

TEST(StrThreads, SharedStringsCanBeReadFromManyThreads)
{
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += kMixed;
    }
    const str shared(text.c_str());
    std::vector<std::thread> threads;
    // The size is fixed before the threads start and each thread writes one element of its own, so
    // the vector needs no lock.
    std::vector<int> sums(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            // Each thread needs a handle of its own, as one str object must not be used by two
            // threads. The first CharAt then gives mine a private record made by this thread, and
            // later calls walk that one in place.
            str mine(shared);
            int sum = 0;
            for (int round = 0; round < 20; ++round) {
                // A step of 7 moves on by one within the three-letter pattern, so the one-, two-
                // and three-byte characters all get read.
                for (int i = 0; i < mine.Length(); i += 7) {
                    sum += static_cast<int>(mine.CharAt(i) & 0xFF);
                }
                str copy(mine);
                // copy shares the record of mine at this point, so the append must leave mine
                // unchanged for the next round. The mark lands at index 600, and finding it adds 1
                // to the sum.
                copy += str("!");
                sum += copy.Find("!") > 0 ? 1 : 0;
            }
            sums[t] = sum;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The threads do identical work, so a differing sum means that one of them read a wrong
    // character or missed the mark.
    for (int t = 1; t < 4; ++t) {
        EXPECT_EQ(sums[0], sums[t]);
    }
    EXPECT_EQ(text, shared.c_str());
}

} // namespace
} // namespace QL50
