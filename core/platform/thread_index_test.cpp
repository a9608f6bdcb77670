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
        threads.emplace_back([&seen, i] { seen[i] = GetThreadIndex(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<unsigned> unique(seen.begin(), seen.end());
    unique.insert(mine);
    EXPECT_EQ(unique.size(), seen.size() + 1);
    EXPECT_EQ(GetThreadIndex(), mine);
}
