/*
 * Checks printf-style formatting against fixed strings and, for numbers and pointers, against what
 * snprintf prints for the same value. Tables hold each result beside its expected text and are
 * compared in a loop once all calls have run. The FormatArgument tests instead step a
 * FormatScanner by hand with Next and render its current directive. Several expected values need a
 * 64-bit long.
 */
#include "core/platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace QL50 {
namespace {

// A scoped enumeration does not convert to int by itself, so it reaches the integer rendering only
// through its underlying type.
enum class Colour
{
    kRed = 3,
};

enum Plain
{
    kPlainSeven = 7,
};

TEST(FormatNoArguments, OnlyTurnsDoubledPercentSignsIntoOne)
{
    EXPECT_STREQ("100% done", Format<>(str("100%% done")).c_str());
    EXPECT_STREQ("%d", Format<>(str("%d")).c_str());
    // Pairs are consumed left to right and the result is not scanned again, so four signs give
    // two, not one.
    EXPECT_STREQ("%%", Format<>(str("%%%%")).c_str());
    EXPECT_STREQ("%", Format("%%").c_str());
    EXPECT_TRUE(Format<>(str()).IsEmpty());
}

TEST(FormatDirectives, TheArgumentsTypeRendersEachDirective)
{
    struct Case
    {
        const char* expected;
        str actual;
    };
    int object = 0;
    // The argument's type decides what a mismatched letter yields. A text under %d gives its
    // leading number, and a float under %d drops its fraction towards zero, so -3.9 becomes -3. A
    // number under %c is a code point written as UTF-8, so 0x263A becomes the three bytes E2 98
    // BA, while a text under %c gives its first whole character, not its first byte.
    const Case cases[] = {
        {"12", Format("%s", 12u)},
        {"2.500000", Format("%s", 2.5f)},
        {"[true]", Format("%s", true)},
        {"[false]", Format("%s", false)},
        {"42", Format("%d", str("42abc"))},
        {"  3.1", Format("%5.1f", str("3.14159"))},
        {"\xE2\x98\xBA", Format("%c", 0x263Au)},
        {"\xC3\xA9", Format("%c", str("\xC3\xA9t\xC3\xA9"))},
        {"\xC3\xA9", Format("%c", "\xC3\xA9t\xC3\xA9")},
        {"A", Format("%c", 65)},
        {"T", Format("%c", true)},
        {"1", Format("%d", true)},
        {"1.000000", Format("%f", true)},
        {"#", Format("%c", &object)},
        {"[null]", Format("%s", static_cast<int*>(nullptr))},
        {"7", Format("%c%d", 0u, 7)}, // code point 0 renders nothing
        {"-3", Format("%d", -3.9f)},
        {"-3.900000", Format("%s", -3.9)},
        {"3", Format("%d", Colour::kRed)},
        {"7", Format("%s", kPlainSeven)},
        {"ok", Format("%s", std::string("ok"))},
        {"1.000000", Format("%f", 1u)},
        {"4294967295", Format("%s", 4294967295u)},
        {"-1", Format("%s", -1)},
        {"text", Format("%ws", "text")},
        {"[   ab]", Format("[%5s]", "ab")},
        {"[ab   ]", Format("[%-5s]", str("ab"))},
        {"[a]", Format("[%.1s]", "abc")},
        {"ff", Format("%x", 255)},
        {"0x1f", Format("%#x", 31u)},
        {"+5", Format("%+d", 5)},
        {"0042", Format("%04d", 42)},
        {"1.50", Format("%.2f", 1.5)},
        {"1.5E+00", Format("%.1E", 1.5f)},
        {"17", Format("%o", 15)},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.expected, c.actual.c_str());
    }
}

TEST(FormatDirectives, NumbersMatchTheCFormatter)
{
    // The longest text is 1e300 under %.80f: 301 digits, the point and 80 decimals make 382
    // characters, so nothing is cut off.
    char expected[512];
    for (int value : {0, 1, -1, 42, INT_MIN, INT_MAX}) {
        for (const char* conversion : {"%d", "%i", "%u", "%x", "%5d", "%-3i", "%.3d"}) {
            std::snprintf(expected, sizeof expected, conversion, value);
            EXPECT_STREQ(expected, Format(conversion, value).c_str()) << conversion << " " << value;
        }
    }
    for (long long value : {0LL, -1LL, LLONG_MIN, LLONG_MAX}) {
        for (const char* conversion : {"%lld", "%lli", "%llu"}) {
            std::snprintf(expected, sizeof expected, conversion, value);
            EXPECT_STREQ(expected, Format(conversion, value).c_str()) << conversion << " " << value;
        }
    }
    // An unsigned argument under %d is read as signed, so UINT_MAX prints -1 here, although under
    // %s it keeps its unsigned value.
    for (unsigned value : {0u, 7u, 0x80000000u, UINT_MAX}) {
        for (const char* conversion : {"%d", "%u"}) {
            std::snprintf(expected, sizeof expected, conversion, value);
            EXPECT_STREQ(expected, Format(conversion, value).c_str()) << conversion << " " << value;
        }
    }
    // The C library chooses the spelling of infinity and NaN, so the expected text comes from
    // snprintf rather than from a literal.
    for (double value :
         {0.0, -0.0, 0.125, 2.5, 0.25, 1e-7, -3.14159, 1e20, 1e300, 123456.5,
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()}) {
        for (const char* conversion : {"%f", "%.0f", "%.1f", "%.2f", "%.10f", "%.80f", "%8.3f", "%e", "%g"}) {
            std::snprintf(expected, sizeof expected, conversion, value);
            EXPECT_STREQ(expected, Format(conversion, value).c_str()) << conversion << " " << value;
        }
        // Under %s a floating value takes the form of %f with six decimals, so 1e-7 reads
        // 0.000000.
        std::snprintf(expected, sizeof expected, "%f", value);
        EXPECT_STREQ(expected, Format("%s", value).c_str()) << value;
    }
}

// An address has three forms: hexadecimal in square brackets under %s, the library's own form
// under %p and plain decimal under %u. The casts keep the whole address only where long is as wide
// as a pointer.
TEST(FormatDirectives, PointersRenderTheirAddress)
{
    int object = 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(&object);
    char hex[64];
    std::snprintf(hex, sizeof hex, "[%lx]", static_cast<unsigned long>(address));
    EXPECT_STREQ(hex, Format("%s", &object).c_str());
    std::snprintf(hex, sizeof hex, "%p", static_cast<void*>(&object));
    EXPECT_STREQ(hex, Format("%p", &object).c_str());
    std::snprintf(hex, sizeof hex, "%lu", static_cast<unsigned long>(address));
    EXPECT_STREQ(hex, Format("%u", &object).c_str());
}

TEST(FormatDirectives, LengthModifiersComeFromTheArgumentsType)
{
    struct Case
    {
        const char* expected;
        str actual;
    };
    // Needs more than 32 bits, so a conversion that took only an int would change the digits.
    const long big = 123456789012345L;
    // The %lx row with the int -1 expects eight f digits, not sixteen. Types narrower than int are
    // not cut back to their size, so 200 under %hhd stays 200 where printf would give -56. %Lf
    // must lose its L because the value is held as a double, not a long double.
    const Case cases[] = {
        {"123456789012345", Format("%d", big)},
        {"123456789012345", Format("%ld", big)},
        {"123456789012345", Format("%hd", big)},
        {"-123456789012345", Format("%i", -big)},
        {"18446744073709551615", Format("%u", ULONG_MAX)},
        {"ffffffffffffffff", Format("%x", -1L)},
        {"ffffffff", Format("%x", -1)},
        {"ffffffff", Format("%lx", -1)},
        {"ffffffff", Format("%llx", -1)},
        {"-1", Format("%ld", -1)},
        {"42", Format("%lld", 42)},
        {"9223372036854775807", Format("%d", INT64_MAX)},
        {"200", Format("%hhd", static_cast<unsigned char>(200))},
        {"65535", Format("%d", static_cast<unsigned short>(65535))},
        {"2.500000", Format("%Lf", 2.5)},
        {"2.500000", Format("%lf", 2.5f)},
        {"x", Format("%ls", "x")},
        {"4000000000", Format("%s", 4000000000UL)},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.expected, c.actual.c_str());
    }
}

TEST(FormatDirectives, UnsafeDirectivesAreWrittenOutAsText)
{
    // Target of the %n row below; a real %n would store 7 here, the count of characters before it.
    int target = 0;
    struct Case
    {
        const char* expected;
        str actual;
    };
    // A directive written out as text still uses up its argument: %*d takes the 5, so the %d after
    // it prints 7. In the 50% row the directive runs from the first percent sign to the letter s,
    // and the comma inside makes that whole stretch plain text.
    const Case cases[] = {
        {"written%n", Format("written%n", &target)},
        {"a %5n b", Format("a %5n b", 3)},
        {"%*d|7", Format("%*d|%d", 5, 7)},
        {"%1$s", Format("%1$s", "x")},
        {"%.*f", Format("%.*f", 1.5)},
        {"%kd", Format("%kd", 1)},
        {"%hhhd", Format("%hhhd", 1)},
        {"%lLd", Format("%lLd", 1)},
        {"%-5!s", Format("%-5!s", "a")},
        {"50%, %s", Format("50%, %s", "off")},
        {"%wd", Format("%wd", 1)}, // only text directives drop a 'w'
        {"%*c", Format("%*c", 65)},
        {"%99999999999999999999999999999999d", Format("%99999999999999999999999999999999d", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.expected, c.actual.c_str());
    }
    EXPECT_EQ(0, target);
}

TEST(FormatDirectives, OddButSafeDirectivesKeepTheirMeaning)
{
    // The directive runs to the first conversion letter: "% s" is a text
    // directive with the space flag.
    EXPECT_STREQ("1007ure", Format("100% sure", 7).c_str());
    // The last percent sign has no conversion letter after it, so it is copied as text.
    EXPECT_STREQ("Score: 5 of 100%", Format("Score: %d of 100%", 5).c_str());
    // The directive ends at the o, so 0 is printed in octal and ff is left over.
    EXPECT_STREQ("50 0ff", Format("50 % off", 0).c_str());
}

TEST(FormatOrder, PositionalAndSequentialDirectives)
{
    const str a("a");
    const str b("b");
    EXPECT_STREQ("b before a", Format("%2% before %1%", a, b).c_str());
    EXPECT_STREQ("a and b", Format("%s and %2%", a, b).c_str());
    EXPECT_STREQ("a b a", Format("%s %s %1%", a, b).c_str());
    // A third sequential directive with two arguments falls back to the first.
    EXPECT_STREQ("a b a", Format("%s %s %s", a, b).c_str());
    // Index 0 and indices past the last argument render the first.
    EXPECT_STREQ("a a", Format("%0% %9%", a, b).c_str());
    // A positional directive renders as text whatever the argument.
    EXPECT_STREQ("[true] 2.500000", Format("%1% %2%", true, 2.5f).c_str());
}

TEST(FormatOrder, TextWithoutDirectivesIsCopied)
{
    EXPECT_STREQ("100% plain", Format("100%% plain", 1, 2).c_str());
    EXPECT_STREQ("", Format("", 1).c_str());
    EXPECT_STREQ("50% of 3", Format("50%% of %d", 3).c_str());
    // Four of the five signs pair up into two literal ones; the fifth opens the directive.
    EXPECT_STREQ("%%3", Format("%%%%%d", 3).c_str());
}

TEST(FormatOrder, ArgumentListsOfTheEngine)
{
    EXPECT_STREQ("DX Error: lost (0x88760868), File dev.cpp, Line 12",
                 Format("DX Error: %s (0x%x), File %s, Line %d", "lost", 0x88760868L, "dev.cpp", 12).c_str());
    EXPECT_STREQ(
        "1 2 3 4 5 6 7 8 9 10 11",
        Format("%u %u %u %u %u %u %u %u %u %u %u", 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u).c_str());
    // The array binds as const char[5] and decays to const char*, so it renders as text, not as an
    // address.
    char modifiable[] = "edit";
    EXPECT_STREQ("edit/a/b/c/d", Format("%s/%s/%s/%s/%s", modifiable, "a", "b", "c", "d").c_str());
    const str floats = Format<float, float>("x=%f y=%f", 1.0f, 2.0f);
    EXPECT_STREQ("x=1.000000 y=2.000000", floats.c_str());
    // The explicit types convert the arguments at the call. FormatValue keeps only a pointer to
    // the text, which stays valid because the temporary str made from the literal lives until the
    // whole expression ends.
    const str mixed = Format<str, unsigned, unsigned>(str("%s %u %u"), "s", 3, 4);
    EXPECT_STREQ("s 3 4", mixed.c_str());
}

TEST(FormatOrder, LongResults)
{
    // Well past the 1024 bytes that FormatOutput keeps inline, so the result has to move to the
    // heap.
    const std::string longText(5000, 'z');
    const str result = Format("<%s|%d>", str(longText.c_str()), 9);
    EXPECT_EQ("<" + longText + "|9>", result.c_str());
    EXPECT_EQ(std::string(300, ' ') + "1.0", Format("%303.1f", 1.0).c_str());
    const str huge = Format("%s", 1e300);
    // 301 digits, the point and six decimals make 308 bytes.
    EXPECT_EQ(308, huge.ByteLength());
}

TEST(FormatArgument, RendersOneDirective)
{
    FormatScanner scanner;
    ASSERT_TRUE(scanner.Next("value: %04d!"));
    EXPECT_EQ(1, scanner.argumentIndex);
    EXPECT_EQ(FormatScanner::kInteger, scanner.kind);
    EXPECT_EQ("%04d", scanner.conversion);
    // FormatArgument takes the conversion and kind that Next set, but renders into a scanner of
    // its own, so this scanner's output does not grow.
    EXPECT_STREQ("0042", FormatArgument(scanner, 42).c_str());
    EXPECT_STREQ("0000", FormatArgument(scanner, str("x")).c_str());
    // The scanner keeps its byte offset between calls, so this one resumes after %04d, copies the
    // rest and reports false.
    EXPECT_FALSE(scanner.Next("value: %04d!"));
    EXPECT_STREQ("value: !", scanner.output.ToStr().c_str());
}

TEST(FormatArgument, ScannerKinds)
{
    struct Case
    {
        const char* format;
        int kind;
        const char* conversion;
        int argumentIndex;
    };
    // A positional directive is reported as %s. Next sees only the format, so it returns index 3
    // without knowing how many arguments exist. %n counts as an integer directive here and is
    // turned into text only when rendered.
    const Case cases[] = {
        {"%c", FormatScanner::kCharacter, "%c", 1},      {"%-8s", FormatScanner::kText, "%-8s", 1},
        {"%Le", FormatScanner::kLongFloating, "%Le", 1}, {"%G", FormatScanner::kFloating, "%G", 1},
        {"%X", FormatScanner::kInteger, "%X", 1},        {"%n", FormatScanner::kInteger, "%n", 1},
        {"%%%3%", FormatScanner::kText, "%s", 3},        {"% sure", FormatScanner::kText, "% s", 1},
    };
    for (const Case& c : cases) {
        FormatScanner scanner;
        ASSERT_TRUE(scanner.Next(c.format)) << c.format;
        EXPECT_EQ(c.kind, scanner.kind) << c.format;
        EXPECT_EQ(c.conversion, scanner.conversion) << c.format;
        EXPECT_EQ(c.argumentIndex, scanner.argumentIndex) << c.format;
    }
    FormatScanner none;
    EXPECT_FALSE(none.Next("100%"));
    EXPECT_STREQ("100%", none.output.ToStr().c_str());
}

TEST(FormatValues, TextForms)
{
    EXPECT_STREQ("-12", IntToStr(-12).c_str());
    EXPECT_STREQ("0.250000", FormatFloatValue(0.25f).c_str());
    // The largest unsigned values would read -1 if either overload went through a signed type.
    EXPECT_STREQ("4294967295", FormatUnsignedValue(4294967295u).c_str());
    EXPECT_STREQ("18446744073709551615", FormatUnsignedValue(ULONG_MAX).c_str());
}

} // namespace
} // namespace QL50
