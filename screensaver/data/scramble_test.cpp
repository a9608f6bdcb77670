/*
 * Checks that scrambling and unscrambling undo each other for every byte value and offset, and
 * that damaged digits give no text at all.
 */
#include "screensaver/data/scramble.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

TEST(Scramble, EveryByteRoundTripsAtEveryPlaceOfTheCycle)
{
    std::string text;
    // 256 is a multiple of the cycle's 8, so without the shift by round a byte would meet the same
    // offset each time.
    for (int round = 0; round < 8; ++round)
        for (int byte = 0; byte < 256; ++byte)
            text += char(byte + round); // each byte meets every offset of the cycle
    const std::string scrambled = ScrambleText(text);
    ASSERT_EQ(scrambled.size(), text.size() * 3);
    EXPECT_EQ(scrambled.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(UnscrambleText(scrambled), text);
    EXPECT_EQ(UnscrambleText(""), "");
}

TEST(Scramble, TrailingPartOfAGroupIsIgnored)
{
    const std::string scrambled = ScrambleText("ab");
    EXPECT_EQ(UnscrambleText(scrambled + "9"), "ab"); // 7 digits: two characters
    EXPECT_EQ(UnscrambleText(scrambled + "12"), "ab");
}

TEST(Scramble, GroupsThatAreNoScrambledByteAreDamage)
{
    // In the last case the first group is good (104 - 7 is "a"), yet the whole text is refused.
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        {"10a", "a letter"},
        {" 97", "a space"},
        {"-10", "a sign"},
        {"006", "below the first offset (7)"},
        {"263", "above 255 plus the first offset"},
        {"104999", "the second group above 255 plus its offset (3)"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(UnscrambleText(c.text)) << c.why;
    // The two ends of the range: 7 - 7 is 0 and 258 - 3 is 255. The explicit length keeps the zero
    // byte in the expected string.
    EXPECT_EQ(UnscrambleText("007258"), std::string("\0\xff", 2));
}

} // namespace
} // namespace saver
