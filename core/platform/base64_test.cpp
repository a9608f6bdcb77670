/*
 * Checks encoding and decoding against fixed pairs, then the two sides of the decoder's tolerance:
 * missing padding is accepted, malformed text is refused with nothing left in the output.
 */
#include "core/platform/base64.h"

#include <gtest/gtest.h>

#include <string>

using namespace QL50;

namespace {

std::string Decoded(const std::string& text, bool* ok = nullptr)
{
    // Starts with a stray byte, so a decoder that failed to clear its output would show.
    std::vector<uint8_t> out{0xEE};
    const bool decoded = Base64Decode(text.data(), text.size(), out);
    if (ok != nullptr) {
        *ok = decoded;
    }
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    // Lengths 0 to 6 go through each padding case twice; the last entry splits into 62, 63, 62, 63
    // and so covers the two symbols.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), encoded);
        bool ok = false;
        EXPECT_EQ(Decoded(encoded, &ok), plain) << encoded;
        EXPECT_TRUE(ok) << encoded;
    }
}

TEST(Base64, AcceptsTextWithoutItsClosingPadding)
{
    EXPECT_EQ(Decoded("Zg"), "f");
    EXPECT_EQ(Decoded("Zm9vYmE"), "fooba");
}

TEST(Base64, RefusesTextThatIsNotBase64)
{
    // The first text fails only after "foo" has been decoded, so those bytes must be discarded
    // again. The one ending in a newline has five characters and is already refused for its
    // length.
    const char* cases[] = {
        "Zm9v!A==",  // outside the alphabet
        "Zm=v",      // padding inside
        "Zm9vYg===", // too much padding
        "Zm9vY",     // a lone character after the last group
        "Z",         "Zm9v\n",
    };
    for (const char* text : cases) {
        bool ok = true;
        EXPECT_EQ(Decoded(text, &ok), "") << text;
        EXPECT_FALSE(ok) << text;
    }
}
