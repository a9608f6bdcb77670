/*
 * Checks the order in which records are handed out, visited and released, naming each record by
 * its index in the block, since addresses differ from run to run. The fixture's Reserve must come
 * before Create and Live, because it finds the block's start that IndexOf counts from. It takes
 * and releases every record to do so, and leaves the free stack as a new reservation has it. Live
 * keeps every record it visits, so a test can look without changing the collection.
 */
#include "core/text/particle_collection.h"

#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace QL50;

namespace {

class ParticleCollectionTest : public ScriptTestBase
{
protected:
    // Index of a record in the block.
    int IndexOf(const float* record) const { return int((record - m_first) / m_collection.GetWidth()); }

    // Takes up to n records and makes them live, answering their indices.
    std::vector<int> Create(int n)
    {
        std::vector<int> taken;
        for (int i = 0; i < n; ++i) {
            float* record = m_collection.TakeFree();
            // Stops early when the free stack is empty, so the answer may hold fewer than n
            // indices.
            if (record == nullptr) {
                break;
            }
            taken.push_back(IndexOf(record));
            m_collection.AddLive(record);
        }
        return taken;
    }

    // Live record indices, newest first.
    std::vector<int> Live()
    {
        std::vector<int> live;
        // A small chunk makes even these few particles span two chunks, so the walk across a
        // chunk's edge is tested too.
        m_collection.Sweep<3>([&](float* const* records, unsigned count, bool* keep) {
            for (unsigned i = 0; i < count; ++i) {
                live.push_back(IndexOf(records[i]));
                keep[i] = true;
            }
        });
        return live;
    }

    // Reserves, and finds the block's start by taking every record once;
    // releasing them all newest first restores the free order.
    void Reserve(int count, int width)
    {
        ASSERT_TRUE(m_collection.Reserve(count, width));
        m_first = nullptr;
        while (float* record = m_collection.TakeFree()) {
            // Keeps the lowest address seen, which is record 0 whatever order the records come in.
            m_first = m_first == nullptr || record < m_first ? record : m_first;
            m_collection.AddLive(record);
        }
        m_collection.Sweep<2>(
            [](float* const*, unsigned count, bool* keep) { std::fill(keep, keep + count, false); });
    }

    TParticleCollection m_collection;
    const float* m_first = nullptr;
};

TEST_F(ParticleCollectionTest, RecordsAreHandedOutFromTheHighestDown)
{
    Reserve(5, 3);
    EXPECT_EQ(m_collection.GetCount(), 0);
    EXPECT_EQ(m_collection.GetCapacity(), 5);
    EXPECT_EQ(Create(3), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(Live(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(m_collection.GetCount(), 3);
}

TEST_F(ParticleCollectionTest, AReleasedRecordIsTheNextOneHandedOut)
{
    Reserve(5, 2);
    Create(4); // live newest first: 1, 2, 3, 4
    std::vector<int> visited;
    // The first chunk holds 1, 2 and 3, the second only 4, so one record is released in each and
    // the survivors 1 and 3 must close the gap across the edge.
    m_collection.Sweep<3>([&](float* const* records, unsigned count, bool* keep) {
        for (unsigned i = 0; i < count; ++i) {
            visited.push_back(IndexOf(records[i]));
            keep[i] = IndexOf(records[i]) != 2 && IndexOf(records[i]) != 4;
        }
    });
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Live(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_collection.GetCount(), 2);
    // Released in the walk's order, so the last released goes first.
    EXPECT_EQ(Create(3), (std::vector<int>{4, 2, 0}));
    // The three new particles come before the two survivors, which keep their order.
    EXPECT_EQ(Live(), (std::vector<int>{0, 2, 4, 1, 3}));
}

TEST_F(ParticleCollectionTest, ReservingAgainDiscardsEveryParticle)
{
    Reserve(4, 2);
    Create(3);
    Reserve(4, 2);
    EXPECT_EQ(m_collection.GetCount(), 0);
    EXPECT_TRUE(m_collection.GetLive().empty());
    // Five are asked of four records: the fifth TakeFree gives null and Create ends with four.
    EXPECT_EQ(Create(5), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(ParticleCollectionTest, NothingReservedCreatesNothing)
{
    EXPECT_EQ(m_collection.GetCount(), 0);
    EXPECT_EQ(m_collection.TakeFree(), nullptr);
    // Zero records are a valid request: it succeeds, yet there is nothing to take.
    EXPECT_TRUE(m_collection.Reserve(0, 10));
    EXPECT_EQ(m_collection.TakeFree(), nullptr);
    EXPECT_EQ(m_collection.GetCapacity(), 0);
}

TEST_F(ParticleCollectionTest, ClearForgetsEverything)
{
    Reserve(3, 4);
    Create(2);
    m_collection.Clear();
    EXPECT_EQ(m_collection.GetCount(), 0);
    EXPECT_EQ(m_collection.GetCapacity(), 0);
    EXPECT_EQ(m_collection.GetWidth(), 0);
    EXPECT_EQ(m_collection.TakeFree(), nullptr);
}

TEST_F(ParticleCollectionTest, ImpossibleReservationsLeaveNothingReserved)
{
    struct Case
    {
        int count;
        int width;
        const char* logged;
    };
    // The second case has a count that fits an int, but its 10 * 2^30 floats of 4 bytes come to 40
    // GB.
    const Case cases[] = {
        {-1, 10, "Particle records refused: -1 records of 10 floats"},
        {1 << 30, 10, "need more than 4 GB"},
    };
    for (const Case& c : cases) {
        // Starts from a working reservation with a live particle, so that a refusal has something
        // to discard.
        Reserve(3, 4);
        Create(1);
        EXPECT_FALSE(m_collection.Reserve(c.count, c.width)) << c.count;
        EXPECT_EQ(m_collection.GetCapacity(), 0) << c.count;
        EXPECT_EQ(m_collection.GetCount(), 0) << c.count;
        EXPECT_EQ(m_collection.TakeFree(), nullptr) << c.count;
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
}

} // namespace
