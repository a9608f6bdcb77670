/*
 * Tests the packed and the float colour types, the conversions between them, and the conversion
 * from hue, saturation and lightness. Packed values are compared exactly, because truncation and
 * byte order must match to the bit. The hue results go through ExpectNear, since thirds and sixths
 * of a turn have no exact float form.
 */
#include "core/platform/color.h"

#include <gtest/gtest.h>

using namespace QL50;

namespace {

void ExpectNear(const TColor& actual, const TColor& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

} // namespace

TEST(Color32, PacksAlphaRedGreenBlueFromTheTopByteDown)
{
    TColor32 c(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(c.argb, 0x78123456u);
    EXPECT_EQ(c.GetAlpha(), 0x78);
    EXPECT_EQ(c.GetRed(), 0x12);
    EXPECT_EQ(c.GetGreen(), 0x34);
    EXPECT_EQ(c.GetBlue(), 0x56);
    EXPECT_EQ(TColor32().argb, 0u);
    // Read from the top byte down, the raw value holds alpha 0xCA, red 0xFE, green 0xBA and blue
    // 0xBE.
    EXPECT_EQ(TColor32(0xCAFEBABEu).GetRed(), 0xFE);
}

TEST(Color32, SettersReplaceOneByteAndKeepTheOthers)
{
    struct Case
    {
        // A pointer to the setter under test, so one loop can run the same two checks on all four
        // channels.
        void (TColor32::*set)(uint8_t);
        uint32_t cleared;
        uint32_t filled;
    };
    const Case cases[] = {
        {&TColor32::SetAlpha, 0x00223344u, 0xFF223344u},
        {&TColor32::SetRed, 0x11003344u, 0x11FF3344u},
        {&TColor32::SetGreen, 0x11220044u, 0x1122FF44u},
        {&TColor32::SetBlue, 0x11223300u, 0x112233FFu},
    };
    for (const Case& c : cases) {
        TColor32 color(0x11223344u);
        (color.*c.set)(0);
        EXPECT_EQ(color.argb, c.cleared);
        (color.*c.set)(0xFF);
        EXPECT_EQ(color.argb, c.filled);
    }
}

TEST(Color, IntegersAreBytesDividedBy255)
{
    TColor c(255, 128, 0, 255);
    EXPECT_EQ(c, TColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_NEAR(c.g, 0.50196f, 1e-5f);
    EXPECT_EQ(TColor32(c).argb, 0xFFFF8000u);
    EXPECT_EQ(TColor(TColor32(0x80FF4000u)), TColor(255, 64, 0, 128));
}

TEST(Color, EveryByteSurvivesPackedToFloatToPacked)
{
    for (uint32_t v = 0; v < 256; ++v) {
        // Over the loop each channel takes all 256 byte values, while the differing patterns make
        // swapped channels show up.
        TColor32 packed(uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A), uint8_t(v));
        EXPECT_EQ(TColor32(TColor(packed)), packed) << v;
    }
}

TEST(Color, PackingTruncatesAndKeepsOutOfRangeChannelsInTheirOwnByte)
{
    // 0.999 * 255 is 254.7 and becomes 0xFE, and 0.5 * 255 is 127.5 and becomes 0x7F; rounding
    // would give 0xFF and 0x80.
    EXPECT_EQ(TColor32(TColor(0.999f, 0.5f, 0.0f, 1.0f)).argb, 0xFFFE7F00u);
    // 1.5 * 255 = 382 wraps to 126 in the red byte and leaves alpha alone.
    EXPECT_EQ(TColor32(TColor(1.5f, 0.0f, 0.0f, 0.0f)).argb, 0x007E0000u);
    // -0.001 * 255 is about -0.26, which truncates towards zero to 0 and so does not wrap to 255.
    EXPECT_EQ(TColor32(TColor(-0.001f, 0.0f, 0.0f, 1.0f)).argb, 0xFF000000u);
}

TEST(Color, FromHsl)
{
    struct Case
    {
        float h, s, l, a;
        TColor expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 0.25f, TColor(1.0f, 0.0f, 0.0f, 0.25f)},
        {1.0f / 3.0f, 1.0f, 0.5f, 1.0f, TColor(0.0f, 1.0f, 0.0f, 1.0f)},
        {2.0f / 3.0f, 1.0f, 0.5f, 1.0f, TColor(0.0f, 0.0f, 1.0f, 1.0f)},
        {1.0f / 6.0f, 1.0f, 0.5f, 1.0f, TColor(1.0f, 1.0f, 0.0f, 1.0f)},
        // No saturation gives grey at the lightness.
        {0.3f, 0.0f, 0.25f, 0.5f, TColor(0.25f, 0.25f, 0.25f, 0.5f)},
        // Lightness 1 is white and 0 is black whatever the hue.
        {0.0f, 0.3f, 1.0f, 1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f)},
        {0.7f, 0.9f, 1.0f, 1.0f, TColor(1.0f, 1.0f, 1.0f, 1.0f)},
        {0.7f, 0.9f, 0.0f, 1.0f, TColor(0.0f, 0.0f, 0.0f, 1.0f)},
        // Dark orange: below half lightness q = l * (1 + s).
        {1.0f / 12.0f, 0.5f, 0.4f, 1.0f, TColor(0.6f, 0.4f, 0.2f, 1.0f)},
    };
    // The dark orange row works out as q = 0.4 * 1.5 = 0.6 and p = 0.8 - 0.6 = 0.2. Red samples
    // the curve at 5/12 and gets q, green at 1/12 gets halfway up the slope, 0.4, and blue at -1/4
    // wraps to 3/4 and gets p.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h << " " << c.s << " " << c.l);
        ExpectNear(TColor::FromHsl(c.h, c.s, c.l, c.a), c.expected);
    }
}
