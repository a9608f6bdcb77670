/*
 * Checks that indices differ between threads, stay the same within one and are 0 on the main
 * thread, which has to be the one running these tests.
 */
#include "core/platform/thread_index.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace QL50;

TEST(ThreadIndex, ThreadsThatNeverRegisteredGetDistinctIndicesNeverEqualToAnother)
{
    unsigned mine = GetThreadIndex();
    std::vector<unsigned> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot, so no lock is needed.
        threads.emplace_back([&seen, i] { seen[i] = GetThreadIndex(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<unsigned> unique(seen.begin(), seen.end());
    unique.insert(mine);
    // Eight workers and this thread must give nine different values.
    EXPECT_EQ(unique.size(), seen.size() + 1);
    EXPECT_EQ(GetThreadIndex(), mine);
}

TEST(ThreadIndex, TheMainThreadIsZeroAndKeepsItsIndexWhenItRegisters)
{
    EXPECT_EQ(GetThreadIndex(), 0u);
    RegisterThread();
    EXPECT_EQ(GetThreadIndex(), 0u);

    unsigned before = 0;
    unsigned after = 0;
    std::thread([&] {
        before = GetThreadIndex();
        RegisterThread();
        after = GetThreadIndex();
    }).join();
    EXPECT_NE(before, 0u);
    EXPECT_EQ(after, before);
}
