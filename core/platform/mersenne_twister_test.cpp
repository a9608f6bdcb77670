/*
 * Compares the generator's raw output with known values and with std::mt19937, then checks the
 * ranges of the numbers derived from it. Generators seeded alike must give the same sequence, so
 * several tests run two side by side. The range tests use the fixed default seed, which makes
 * their many draws repeatable rather than subject to chance.
 */
#include "core/platform/mersenne_twister.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

using namespace QL50;

TEST(MersenneTwister, SeedByOneWordGivesTheReferenceSequence)
{
    MersenneTwister mt;
    mt.Seed(5489);
    EXPECT_EQ(mt.Next(), 3499211612u);
    EXPECT_EQ(mt.Next(), 581869302u);
    EXPECT_EQ(mt.Next(), 3890346734u);
    // The 10,000th output of the reference generator.
    for (int i = 4; i < 10000; ++i) {
        mt.Next();
    }
    // Three draws came before the loop and the loop makes 9,996 more, so this one is number
    // 10,000.
    EXPECT_EQ(mt.Next(), 4123659995u);
}

TEST(MersenneTwister, SeedByOneWordMatchesTheStandardLibraryAcrossRegenerations)
{
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x9E3779B9u}) {
        MersenneTwister mt;
        mt.Seed(seed);
        std::mt19937 reference(seed);
        // 2000 outputs span more than three blocks of 624 words, so the state is regenerated
        // several times, including from already regenerated words.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(mt.Next(), reference()) << seed << " at " << i;
        }
    }
}

TEST(MersenneTwister, SeedByArrayGivesThePublishedOutputs)
{
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    MersenneTwister mt;
    mt.SeedByArray(key, 4);
    const uint32_t expected[] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                 3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
    for (uint32_t value : expected) {
        EXPECT_EQ(mt.Next(), value);
    }
}

TEST(MersenneTwister, EmptyKeySeedsAsTheOneWordKeyZero)
{
    const uint32_t zero[] = {0};
    MersenneTwister reference;
    reference.SeedByArray(zero, 1);
    MersenneTwister fromNull;
    fromNull.SeedByArray(nullptr, 0);
    MersenneTwister fromEmpty;
    // The pointer is valid here and only the length is 0, which exercises the other half of the
    // empty-key condition.
    fromEmpty.SeedByArray(zero, 0);
    for (int i = 0; i < 10; ++i) {
        const uint32_t value = reference.Next();
        ASSERT_EQ(fromNull.Next(), value);
        ASSERT_EQ(fromEmpty.Next(), value);
    }
}

TEST(MersenneTwister, DefaultGeneratorsRepeatOneFixedSequence)
{
    MersenneTwister a;
    MersenneTwister b;
    const uint32_t key[] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};
    MersenneTwister keyed;
    // Seeding with something else first shows that SeedByArray leaves no trace of the earlier
    // state.
    keyed.Seed(1);
    keyed.SeedByArray(key, 4);
    for (int i = 0; i < 1000; ++i) {
        uint32_t value = a.Next();
        ASSERT_EQ(value, b.Next());
        ASSERT_EQ(value, keyed.Next());
    }
}

TEST(MersenneTwister, NextDouble53TakesTheFirstDrawAsTheHighBits)
{
    MersenneTwister mt;
    mt.Seed(5489);
    // (3499211612 >> 5) * 2^26 + (581869302 >> 6), over 2^53.
    EXPECT_EQ(mt.NextDouble53(), (109350362.0 * 67108864.0 + 9091707.0) / 9007199254740992.0);
    // The bounds are half-open: 0 may occur, 1 must not.
    for (int i = 0; i < 10000; ++i) {
        double d = mt.NextDouble53();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(MersenneTwister, RandRangeStaysWithinItsBoundsAndReachesBoth)
{
    struct Case
    {
        int lo, hi;
    };
    // The cases cover a single value, a negative range and spans of at most six, small enough for
    // 1000 draws to hit each value.
    const Case cases[] = {{5, 5}, {1, 6}, {-3, -1}, {0, 1}};
    MersenneTwister mt;
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 1000; ++i) {
            int v = mt.RandRange(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // The bounds were checked draw by draw, so having as many distinct values as the range
        // holds means that none was missed.
        EXPECT_EQ(seen.size(), size_t(c.hi - c.lo + 1)) << c.lo << ".." << c.hi;
    }
    // The widest range neither overflows nor collapses to one half.
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 100; ++i) {
        // The span is 2^32 here, which does not fit in an int.
        int v = mt.RandRange(INT_MIN, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(MersenneTwister, RandRangeWithHiBelowLoFollowsTheFormula)
{
    MersenneTwister mt;
    for (int i = 0; i < 200; ++i) {
        // The span is 7 - 7 = 0 here, so whatever is drawn adds nothing to lo.
        ASSERT_EQ(mt.RandRange(7, 6), 7);
        // The span is 0 - 10 + 1 = -9. The product lies above -9 and up to 0, and truncation
        // towards zero gives -8..0, hence 2..10.
        const int v = mt.RandRange(10, 0); // hi + 2 .. lo
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 10);
    }
}

TEST(MersenneTwister, RandomUnitFloatStaysBelowOne)
{
    MersenneTwister mt;
    // Both start from the same default key, so the twin supplies the raw output behind each value
    // of u.
    MersenneTwister twin;
    for (int i = 0; i < 1000; ++i) {
        double u = RandomUnitFloat(mt);
        // The divisor is 2^32 + 128. The generator multiplies by a rounded reciprocal instead, so
        // the comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(u, twin.Next() / 4294967424.0);
    }
    // Even the largest output narrowed to float stays below 1.
    EXPECT_LT(float(4294967295.0 * 2.3283063671497593e-10), 1.0f);
}
