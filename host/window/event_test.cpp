/*
 * Table test for DecodeTypedText: each row gives raw bytes and the code points that should
 * survive, with malformed parts dropped and their neighbours kept.
 */
#include "host/window/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Decode(const std::string& text)
{
    uint32_t out[32];
    const int count = host::window::DecodeTypedText(text.c_str(), out, 32);
    return std::vector<uint32_t>(out, out + count);
}

TEST(TypedText, CarriesOnlyUnicodeScalarValues)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        std::vector<uint32_t> expected;
    };
    // One literal is split before cd because a hex escape swallows the hex digits after it, and c
    // and d are such digits.
    const Case cases[] = {
        {"plain and wide", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE9, 0x20AC, 0x1F600}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"overlong NUL inside text",
         "ab\xC0\x80"
         "cd",
         {'a', 'b', 'c', 'd'}},
        {"overlong slash", "\xE0\x80\xAF", {}},
        {"overlong four bytes", "\xF0\x80\x80\x80", {}},
        {"stray high surrogate", "\xED\xA0\x80", {}},
        {"stray low surrogate", "x\xED\xBF\xBFy", {'x', 'y'}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
        {"lead byte past four", "\xF8\x88\x80\x80\x80", {}},
        {"cut sequence", "\xE2\x82", {}},
    };
    // The label names the failing row, and EXPECT_EQ lets the later rows still run.
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.expected) << c.label;
}

} // namespace
