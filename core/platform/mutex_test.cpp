/*
 * Checks counts, time-outs and ownership of TMutex and TMutexLock. The mutex is recursive, so a
 * thread cannot tell from its own attempts whether others are kept out; OtherThreadCanLock
 * therefore tries from a second thread and lets go again if it got the lock.
 */
#include "core/platform/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace QL50;

namespace {

bool OtherThreadCanLock(TMutex& mutex, unsigned timeoutMs = 0)
{
    bool locked = false;
    std::thread([&] {
        locked = mutex.Lock(timeoutMs);
        if (locked) {
            mutex.Unlock();
        }
    }).join();
    // The join comes first, so the plain bool is read only after the thread has finished.
    return locked;
}

} // namespace

TEST(Mutex, LockWithoutWaitingOnAMutexHeldElsewhereFailsAtOnce)
{
    TMutex mutex;
    // The two flags keep the holder inside its lock while the checks below run.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        mutex.Lock();
        held = true;
        while (!release.load()) {
            std::this_thread::yield();
        }
        mutex.Unlock();
    });
    while (!held.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(mutex.Lock(0));
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    // This is the holder's count; the failed attempt added nothing.
    EXPECT_EQ(mutex.LockCount(), 1);
    release = true;
    holder.join();

    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    mutex.Unlock();
}

TEST(Mutex, TheHolderMustUnlockAsOftenAsItLocked)
{
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.LockCount(), 2);
    mutex.Unlock();
    EXPECT_FALSE(OtherThreadCanLock(mutex));
    mutex.Unlock();
    EXPECT_EQ(mutex.LockCount(), 0);
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(Mutex, UnlockAllLetsGoCompletelyAndRelockRestoresTheCount)
{
    TMutex mutex;
    EXPECT_EQ(mutex.UnlockAll(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(mutex.Lock());
    }
    const int count = mutex.UnlockAll();
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    EXPECT_TRUE(OtherThreadCanLock(mutex));

    mutex.Relock(count);
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_EQ(mutex.LockCount(), 3);
    EXPECT_EQ(mutex.UnlockAll(), 3);
}

TEST(Mutex, UnlockAllFromAThreadThatDoesNotHoldItTakesNothing)
{
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    // Starts at -1 so that a 0 must have come from UnlockAll.
    int released = -1;
    std::thread([&] { released = mutex.UnlockAll(); }).join();
    EXPECT_EQ(released, 0);
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST(MutexLock, HoldsForItsScope)
{
    TMutex mutex;
    {
        TMutexLock lock(&mutex);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(OtherThreadCanLock(mutex));
    }
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(MutexLock, ALockThatTimedOutDoesNotUnlockTheHolder)
{
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    std::thread([&] {
        TMutexLock lock(&mutex, 0);
        EXPECT_FALSE(lock.IsLocked());
    }).join();
    // The scoped lock has been destroyed by now and must have left this thread's lock alone.
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST(MutexLock, ExplicitUnlockIsNotRepeatedOnDestruction)
{
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    {
        TMutexLock lock(&mutex);
        // One lock is taken directly and one by the scope; only the second may be released, and
        // only once.
        EXPECT_EQ(mutex.LockCount(), 2);
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST(MutexLock, WithoutAMutexLocksNothing)
{
    TMutexLock lock(nullptr);
    EXPECT_FALSE(lock.IsLocked());
    lock.Unlock();
}
