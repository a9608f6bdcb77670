#include "core/platform/mutex.h"

#include <benchmark/benchmark.h>

#include <mutex>

// The engine mutex against the standard recursive mutex it wraps, uncontended,
// as the file and asset tables take it for every lookup.

static void BM_StdRecursiveMutexLockUnlock(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock);

static void BM_StdRecursiveTimedMutexLockUnlock(benchmark::State& state)
{
    std::recursive_timed_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveTimedMutexLockUnlock);

static void BM_TMutexLockUnlock(benchmark::State& state)
{
    QL50::TMutex mutex;
    for (auto _ : state) {
        QL50::TMutexLock lock(&mutex);
        benchmark::DoNotOptimize(lock.IsLocked());
    }
}
BENCHMARK(BM_TMutexLockUnlock);
