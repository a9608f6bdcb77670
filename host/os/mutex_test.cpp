/*
 * Checks the recursive mutex from two sides: the test's own thread takes and releases it, and a
 * short-lived second thread shows what others see. That thread is joined before its result is
 * read, so plain local variables can carry the answers back.
 */
#include "host/os/mutex.h"

#include <gtest/gtest.h>

#include <thread>

using host::os::Mutex;

namespace {

// Runs one attempt to lock from another thread and reports whether it worked,
// letting go again at once.
bool OtherThreadCanLock(Mutex& mutex, unsigned timeoutMs = 0)
{
    bool locked = false;
    std::thread([&] {
        locked = mutex.Lock(timeoutMs);
        if (locked) {
            mutex.Unlock();
        }
    }).join();
    return locked;
}

} // namespace

TEST(HostMutex, IsRecursiveAndCountsItsHolderLocks)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    ASSERT_TRUE(mutex.Lock(Mutex::kWaitForever));
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_EQ(mutex.LockCount(), 2);

    EXPECT_TRUE(mutex.Unlock());
    // One of the two locks is still held (2 - 1 = 1), so a try from another thread must fail.
    EXPECT_FALSE(OtherThreadCanLock(mutex));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.LockCount(), 0);
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(HostMutex, TimedLockOfAHeldMutexGivesUp)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.Lock(Mutex::kWaitForever));
    EXPECT_FALSE(OtherThreadCanLock(mutex, 0));
    EXPECT_FALSE(OtherThreadCanLock(mutex, 20));
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST(HostMutex, UnlockByAThreadThatDoesNotHoldItChangesNothing)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.Unlock());
    ASSERT_TRUE(mutex.Lock(Mutex::kWaitForever));
    // Both flags start as the opposite of what is expected, so a thread body that stored nothing
    // would fail the test.
    bool unlocked = true;
    bool heldThere = true;
    std::thread([&] {
        heldThere = mutex.IsHeldByCurrentThread();
        unlocked = mutex.Unlock();
    }).join();
    EXPECT_FALSE(heldThere);
    EXPECT_FALSE(unlocked);
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST(HostMutex, DestroyingAMutexItsHolderForgotIsSafe)
{
    auto mutex = std::make_unique<Mutex>();
    ASSERT_TRUE(mutex->Lock(Mutex::kWaitForever));
    ASSERT_TRUE(mutex->Lock(Mutex::kWaitForever));
    // The count is 2 here, so the destructor unlocks twice and its third Unlock returns false,
    // which ends its loop.
    mutex.reset();
}
