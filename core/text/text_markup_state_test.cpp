/*
 * Checks how markup tags in text are read and what they do to a TTextMarkupState. ReadTag first
 * turns the raw tag at an index into a normalised string and reports how much text it took;
 * ParseTag acts on a tag by changing the state and filling its output arguments. The tests feed
 * short strings through the two helpers below and then look at both results. The state carries
 * over from one Parse call to the next, so the order of calls within a test matters.
 */
#include "core/text/text_markup_state.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

// The output arguments of one ParseTag call. Each Parse starts from these defaults, so a value
// left by an earlier tag cannot show up in a later result; only the state object carries over.
struct TagResult
{
    bool found = false;
    int length = 0;
    bool lineBreak = false;
    int pad = 0;
    bool cursor = false;
    bool alignmentChanged = false;
    int tab = 0;
};

TagResult Parse(TTextMarkupState& state, const char* text, int index = 0)
{
    str s(text);
    TagResult r;
    r.found = state.ParseTag(s, index, r.length, r.lineBreak, r.pad, r.cursor, r.alignmentChanged, r.tab);
    return r;
}

// Returns just the normalised tag and drops the length, which the tests of where a tag ends check
// by calling ReadTag themselves.
std::string Normalise(const char* text)
{
    str s(text);
    std::string out;
    TTextMarkupState::ReadTag(s, 0, out);
    return out;
}

TEST(TextMarkupReadTag, NormalisesNamesButKeepsValues)
{
    struct Case
    {
        const char* text;
        const char* normalised;
    };
    // Outside quotes, letters go to lower case, spaces vanish and the two bytes of the accented
    // letter are dropped; inside quotes those bytes and the space stay. In 'My Font' the letter
    // after the space is still expected in lower case.
    const Case cases[] = {
        {"<B>", "<b>"},
        {"<FONT FACE='Title'>", "<fontface='Title'>"},
        {"<font face='My Font'>", "<fontface='My font'>"},
        {"<a id=\"Caf\xC3\xA9\">", "<aid=\"Caf\xC3\xA9\">"},
        {"<Caf\xC3\xA9>", "<caf>"},
        {"<font size=12 color=\"#FF0000\">", "<fontsize=12color=\"#FF0000\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalise(c.text), c.normalised) << c.text;
}

TEST(TextMarkupReadTag, EndsAtTheCloseOrAfterTheLongestTag)
{
    // The '>' after the a is the fourteenth character, so the length is 14 and b'>x is left over
    // as ordinary text.
    str quoted("<font face='a>b'>x");
    std::string out;
    // '>' ends a tag even inside quotes.
    EXPECT_EQ(TTextMarkupState::ReadTag(quoted, 0, out), 14);

    // Zero means no tag: here the '<' at index 2 is never closed, and below the text does not
    // start with '<'.
    str unterminated("a <b");
    EXPECT_EQ(TTextMarkupState::ReadTag(unterminated, 2, out), 0);

    str notATag("abc");
    EXPECT_EQ(TTextMarkupState::ReadTag(notATag, 0, out), 0);

    // The tag has 302 characters. The length taken from the text stops at kMaxTagLength, while the
    // normalised copy has its own limit of 128 characters.
    std::string longTag = "<" + std::string(300, 'x') + ">";
    str overlong(longTag.c_str());
    EXPECT_EQ(TTextMarkupState::ReadTag(overlong, 0, out), TTextMarkupState::kMaxTagLength);
    EXPECT_EQ(out.size(), 128u);
}

TEST(TextMarkupParseTag, TagsMatchByPrefixInTableOrder)
{
    struct Case
    {
        const char* text;
        bool bold;
        bool lineBreak;
    };
    // Anything starting with "<b" turns bold on, except that "<br" has to be tried first: "<brx>"
    // also starts with "<b" but must give a line break and leave bold off. "</pre>" breaks the
    // line because it starts with "</p", and "<p>" is found but changes neither value.
    const Case cases[] = {
        {"<b>", true, false},          {"<bold>", true, false}, {"<big>", true, false},
        {"<blockquote>", true, false}, {"<brx>", false, true},  {"<p>", false, false},
        {"</pre>", false, true},       {"<BR>", false, true},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, since bold set by one tag would otherwise still be on for
        // the next.
        TTextMarkupState state;
        TagResult r = Parse(state, c.text);
        EXPECT_TRUE(r.found) << c.text;
        EXPECT_EQ(r.length, static_cast<int>(std::string(c.text).size())) << c.text;
        EXPECT_EQ(state.bold != 0, c.bold) << c.text;
        EXPECT_EQ(r.lineBreak, c.lineBreak) << c.text;
    }
}

TEST(TextMarkupParseTag, StyleTagsSetAndClearTheirFlags)
{
    TTextMarkupState state;
    Parse(state, "<b>");
    Parse(state, "<i>");
    Parse(state, "<u>");
    EXPECT_EQ(state.bold, 1);
    EXPECT_EQ(state.italic, 1);
    EXPECT_EQ(state.underline, 1);
    Parse(state, "</b>");
    Parse(state, "</i>");
    Parse(state, "</u>");
    EXPECT_EQ(state.bold, 0);
    EXPECT_EQ(state.italic, 0);
    EXPECT_EQ(state.underline, 0);
}

TEST(TextMarkupParseTag, BreakPadCursorAndTab)
{
    TTextMarkupState state;
    TagResult br = Parse(state, "<br pad=\"10\">");
    EXPECT_TRUE(br.lineBreak);
    EXPECT_EQ(br.pad, 10);

    TagResult cursor = Parse(state, "<cursor>");
    EXPECT_TRUE(cursor.cursor);
    EXPECT_FALSE(cursor.lineBreak);

    // The tab result is four times the pos value, 25 giving 100, and a tag without pos gives 0.
    EXPECT_EQ(Parse(state, "<tab pos=\"25\">").tab, 100);
    EXPECT_EQ(Parse(state, "<tab>").tab, 0);
}

TEST(TextMarkupParseTag, NumbersStayWithinTheMarkupRange)
{
    constexpr int kMax = TTextMarkupState::kMaxNumber;
    TTextMarkupState state;
    // This number does not fit in 32 bits, so it must be limited while it is read and not after it
    // has wrapped. With 4096 kept below and -5000 cut to -kMax, the limit lies between 4096 and
    // 5000.
    Parse(state, "<font size=\"99999999999\">");
    EXPECT_EQ(state.GetCurrentFont().size, kMax);
    Parse(state, "<font size=\"-5000\">");
    EXPECT_EQ(state.GetCurrentFont().size, -kMax);
    Parse(state, "<font size=\"4096\">");
    EXPECT_EQ(state.GetCurrentFont().size, 4096);
    EXPECT_EQ(Parse(state, "<br pad=\"-99999999999\">").pad, -kMax);
    // The limit applies to pos before the multiplication by four, so a tab can reach kMax * 4.
    EXPECT_EQ(Parse(state, "<tab pos=\"99999999999\">").tab, kMax * 4);
    // Exponents are not read: the number ends at the e, which leaves 1.
    Parse(state, "<outline size=\"1e9\">");
    EXPECT_EQ(state.outlineSize, 1.0f);
    Parse(state, "<outline size=\"123456789\">");
    EXPECT_EQ(state.outlineSize, static_cast<float>(kMax));
}

TEST(TextMarkupParseTag, FontTagsPushCopiesOfTheEntryBelow)
{
    TTextMarkupState state;
    // Entry 0 is the base font that the caller sets; font tags stack their entries above it.
    state.fontStack[0] = TTextFontEntry{str("base.mvec"), 20, TColor(1.0f, 1.0f, 1.0f, 1.0f)};

    Parse(state, "<font size=\"30\">");
    ASSERT_EQ(state.fontDepth, 1);
    EXPECT_EQ(state.GetCurrentFont().size, 30);
    EXPECT_EQ(state.GetCurrentFont().face, str("base.mvec"));

    // Only the face is named, so the size of 30 comes from the entry below, not from the base
    // entry's 20.
    Parse(state, "<FONT FACE='Title'>");
    EXPECT_EQ(state.GetCurrentFont().face, str("Title"));
    EXPECT_EQ(state.GetCurrentFont().size, 30);

    // Two tags were opened and three are closed. The extra one must leave the depth at 0, so that
    // the base entry stays current.
    Parse(state, "</font>");
    Parse(state, "</font>");
    Parse(state, "</font>");
    EXPECT_EQ(state.fontDepth, 0);
    EXPECT_EQ(state.GetCurrentFont().size, 20);
}

TEST(TextMarkupParseTag, FontAttributeValuesMustBeQuoted)
{
    TTextMarkupState unquoted;
    // An unquoted value is ignored, so the new entry keeps the default size of 16 copied from the
    // base entry.
    Parse(unquoted, "<font size=12>");
    EXPECT_EQ(unquoted.GetCurrentFont().size, 16);

    // The size takes the first quoted value after its name: the colour's.
    TTextMarkupState borrowed;
    // Read as a number, "#ff0000" has no leading digits and gives 0.
    Parse(borrowed, "<font size=12 color=\"#ff0000\">");
    EXPECT_EQ(borrowed.GetCurrentFont().size, 0);
}

TEST(TextMarkupParseTag, FontColoursReadAlphaOnlyFromEightDigits)
{
    struct Case
    {
        const char* tag;
        TColor colour;
    };
    // Eight characters without '#' are red, green, blue and alpha, so the final 80 gives 128. With
    // '#' in front, the last six digits, 000080, are the colour and alpha is 255. Short values
    // fill from the right: "123" is 000123, which gives 0, 1 and 35.
    const Case cases[] = {
        {"<font color=\"FF000080\">", TColor(255, 0, 0, 128)},
        {"<font color=\"#FF000080\">", TColor(0, 0, 128, 255)},
        {"<font color=\"#00ff00\">", TColor(0, 255, 0, 255)},
        {"<font color=\"123\">", TColor(0, 1, 35, 255)},
    };
    for (const Case& c : cases) {
        TTextMarkupState state;
        Parse(state, c.tag);
        EXPECT_EQ(state.GetCurrentFont().colour, c.colour) << c.tag;
    }
}

TEST(TextMarkupParseTag, LinksTakeTheirHoverColour)
{
    TTextMarkupState state;
    // The link below names no colour and so takes this one from the current font.
    state.fontStack[0].colour = TColor(0, 0, 255, 255);

    Parse(state, "<a id=\"next\">");
    EXPECT_EQ(state.linkId, str("next"));
    EXPECT_EQ(state.linkColour, TColor(0, 0, 255, 255));

    // A second link tag without an id changes the colour and keeps the id already set.
    Parse(state, "<a color=\"ff0000\">");
    EXPECT_EQ(state.linkId, str("next"));
    EXPECT_EQ(state.linkColour, TColor(255, 0, 0, 255));

    // Green becomes the current font colour while the link is open. Closing the link must then
    // give green, not the blue that was current when it was opened.
    Parse(state, "<font color=\"00ff00\">");
    Parse(state, "</a>");
    EXPECT_EQ(state.linkId, str());
    EXPECT_EQ(state.linkColour, TColor(0, 255, 0, 255));
}

TEST(TextMarkupParseTag, OutlineDefaultsAndTracks)
{
    TTextMarkupState state;
    Parse(state, "<outline color=\"ff0000\" size=\"3\" track=\"wide\">");
    EXPECT_EQ(state.outlineSize, 3.0f);
    EXPECT_EQ(state.wideOutline, 1);
    EXPECT_EQ(state.outlineColour, TColor(255, 0, 0, 255));

    // Without attributes: 2 pixels, narrow, the last colour.
    Parse(state, "<outline>");
    EXPECT_EQ(state.outlineSize, 2.0f);
    EXPECT_EQ(state.wideOutline, 0);
    EXPECT_EQ(state.outlineColour, TColor(255, 0, 0, 255));

    // A track value other than "wide" leaves the outline narrow.
    Parse(state, "<outline track=\"other\" size=\"1\">");
    EXPECT_EQ(state.wideOutline, 0);

    Parse(state, "</outline>");
    EXPECT_EQ(state.outlineSize, 0.0f);
    EXPECT_EQ(state.outlineColour, TColor());
}

TEST(TextMarkupParseTag, AlignmentTagsPushAndPop)
{
    TTextMarkupState state;
    EXPECT_EQ(state.GetCurrentAlignment(), TTextMarkupState::kAlignDefault);
    EXPECT_TRUE(Parse(state, "<center>").alignmentChanged);
    Parse(state, "<right>");
    EXPECT_EQ(state.GetCurrentAlignment(), TTextMarkupState::kAlignRight);
    // A closing tag pops whatever is on top.
    EXPECT_TRUE(Parse(state, "</left>").alignmentChanged);
    EXPECT_EQ(state.GetCurrentAlignment(), TTextMarkupState::kAlignCentre);
    // One entry is left after the pop above, so the second closing tag meets an empty stack and
    // must leave the depth at 0.
    Parse(state, "</center>");
    Parse(state, "</center>");
    EXPECT_EQ(state.alignDepth, 0);
    EXPECT_EQ(state.GetCurrentAlignment(), TTextMarkupState::kAlignDefault);
}

TEST(TextMarkupParseTag, DeepNestingStopsAtTheLastSlot)
{
    TTextMarkupState state;
    // More tags than the stacks have slots. The depth must stop at the last index, because one
    // step further would write past the arrays.
    for (int i = 0; i < 40; ++i) {
        Parse(state, "<font size=\"20\">");
        Parse(state, "<center>");
    }
    EXPECT_EQ(state.fontDepth, TTextMarkupState::kStackSize - 1);
    EXPECT_EQ(state.alignDepth, TTextMarkupState::kStackSize - 1);
    EXPECT_EQ(state.GetCurrentFont().size, 20);
    EXPECT_EQ(state.GetCurrentAlignment(), TTextMarkupState::kAlignCentre);
    // As many closing tags as opening ones, though fewer entries were stacked; the surplus must
    // not take the depth below 0.
    for (int i = 0; i < 40; ++i) {
        Parse(state, "</font>");
        Parse(state, "</center>");
    }
    EXPECT_EQ(state.fontDepth, 0);
    EXPECT_EQ(state.alignDepth, 0);
}

TEST(TextMarkupParseTag, UnknownAndMissingTags)
{
    TTextMarkupState state;
    // An unknown tag still counts as found, with its full length of 19, so a caller can skip it
    // without showing it. The x after it is not part of the tag.
    TagResult unknown = Parse(state, "<sparkle level=\"9\">x");
    EXPECT_TRUE(unknown.found);
    EXPECT_EQ(unknown.length, 19);
    EXPECT_FALSE(Parse(state, "a<b").found);
    EXPECT_FALSE(Parse(state, "x <b", 2).found);
}

TEST(TextMarkupReset, KeepsTheFontEntries)
{
    TTextMarkupState state;
    Parse(state, "<font face=\"a\">");
    Parse(state, "<b>");
    Parse(state, "<center>");
    Parse(state, "<a id=\"x\">");
    Parse(state, "<outline>");
    // Reset moves the depth back to 0 without wiping the entries above it, so slot 1 still holds
    // the face pushed earlier. The next font tag overwrites that slot with a copy of the base
    // entry.
    state.Reset();
    EXPECT_EQ(state.fontDepth, 0);
    EXPECT_EQ(state.bold, 0);
    EXPECT_EQ(state.alignDepth, 0);
    EXPECT_EQ(state.linkId, str());
    EXPECT_EQ(state.outlineSize, 0.0f);
    EXPECT_EQ(state.fontStack[1].face, str("a"));
}

} // namespace
} // namespace QL50
