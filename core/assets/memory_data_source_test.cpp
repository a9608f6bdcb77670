/*
 * Checks the in-memory source against a pattern source whose bytes can be computed from their
 * position.
 */
#include "core/assets/memory_data_source.h"

#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace QL50 {
namespace {

using test::TPatternSource;

TEST(MemDataSourceTest, TakesTheWholeSourceAndItsLayout)
{
    auto pattern = std::make_shared<TPatternSource>(22050, 1, 1000);
    TMemDataSource source(pattern);
    // 1000 frames of one channel at two bytes per sample make 2000 bytes.
    EXPECT_EQ(source.GetLength(), 2000u);
    EXPECT_EQ(source.GetChannels(), 1u);
    EXPECT_EQ(source.GetSampleRate(), 22050u);
    EXPECT_DOUBLE_EQ(source.GetDuration(), pattern->GetDuration());
    // The constructor took everything in a single read.
    EXPECT_EQ(pattern->reads, 1);
    std::vector<uint8_t> bytes(2000);
    ASSERT_EQ(source.Read(bytes.data(), 0, 2000), 2000u);
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(bytes[i], TPatternSource::ByteAt(i));
    }
}

TEST(MemDataSourceTest, ReadsNearAndPastTheEndAreCut)
{
    TMemDataSource source(std::make_shared<TPatternSource>(44100, 2, 250));
    struct Case
    {
        uint32_t position;
        uint32_t count;
        uint32_t delivered;
    };
    // The buffer holds 250 * 2 * 2 = 1000 bytes, so position 990 leaves 10, while 1000 is already
    // past the last byte.
    const Case cases[] = {{990, 100, 10}, {1000, 100, 0}, {5000, 1, 0}, {0, 1000, 1000}, {500, 0, 0}};
    std::vector<uint8_t> bytes(1000);
    for (const Case& c : cases) {
        EXPECT_EQ(source.Read(bytes.data(), c.position, c.count), c.delivered) << c.position;
    }
}

TEST(MemDataSourceTest, WhatTheSourceFailsToDeliverIsSilence)
{
    auto pattern = std::make_shared<TPatternSource>(44100, 2, 250);
    // The source stops after 600 of 1000 bytes; the other 400 must keep the zeros the buffer was
    // created with.
    pattern->deliverable = 600;
    TMemDataSource source(pattern);
    std::vector<uint8_t> bytes(1000);
    ASSERT_EQ(source.Read(bytes.data(), 0, 1000), 1000u);
    EXPECT_EQ(bytes[599], TPatternSource::ByteAt(599));
    EXPECT_EQ(std::count(bytes.begin() + 600, bytes.end(), 0), 400);
}

} // namespace
} // namespace QL50
