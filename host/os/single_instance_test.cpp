/*
 * Checks the lock through several objects in one process, which works because flock belongs to
 * each open file description, not to the process.
 */
#include "host/os/single_instance.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace host::os;

TEST(SingleInstanceLock, ASecondHolderOfTheSameNameIsRefusedUntilTheFirstLetsGo)
{
    std::string name = "ql_lock_test_" + std::to_string(getpid());
    SingleInstanceLock first;
    SingleInstanceLock second;
    ASSERT_EQ(first.Acquire(name), SingleInstanceLock::Result::Acquired);
    EXPECT_EQ(second.Acquire(name), SingleInstanceLock::Result::HeldElsewhere);

    SingleInstanceLock other;
    EXPECT_EQ(other.Acquire(name + "_other"), SingleInstanceLock::Result::Acquired);

    // Only the descriptor is closed here, so second locks the same file that first held.
    first.Release();
    EXPECT_EQ(second.Acquire(name), SingleInstanceLock::Result::Acquired);
    // Release leaves lock files in place, so the test removes its own.
    unlink(second.Path().c_str());
    unlink(other.Path().c_str());
}

TEST(SingleInstanceLock, NamesThatWouldLeaveTheLockFolderAreRefused)
{
    SingleInstanceLock lock;
    EXPECT_EQ(lock.Acquire("../escape"), SingleInstanceLock::Result::Failed);
    EXPECT_EQ(lock.Acquire(""), SingleInstanceLock::Result::Failed);
}
