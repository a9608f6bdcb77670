// The engine mutex against the standard recursive mutexes, uncontended, as
// the file and asset tables take it for every lookup: the timed one it wraps
// and the plain one. Each pair takes turns batch by batch in the same run
// (bench/interleaved.h); "ratio" is the engine mutex's thread CPU time over
// the standard one's, the rounds' median, "wall_ratio" the same in wall time.
#include "core/platform/mutex.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

constexpr int kLocksPerBatch = 1000000;

template <class StdMutex> void MutexAgainst(benchmark::State& state)
{
    QL50::TMutex engine;
    StdMutex standard;
    bench::CompareInTurns(
        state,
        [&] {
            for (int i = 0; i < kLocksPerBatch; ++i) {
                QL50::TMutexLock lock(&engine);
                benchmark::DoNotOptimize(lock.IsLocked());
            }
        },
        [&] {
            for (int i = 0; i < kLocksPerBatch; ++i) {
                standard.lock();
                standard.unlock();
            }
        },
        kLocksPerBatch);
}

void BM_TMutexAgainstStdRecursiveTimedMutex(benchmark::State& state)
{
    MutexAgainst<std::recursive_timed_mutex>(state);
}
BENCHMARK(BM_TMutexAgainstStdRecursiveTimedMutex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TMutexAgainstStdRecursiveMutex(benchmark::State& state)
{
    MutexAgainst<std::recursive_mutex>(state);
}
BENCHMARK(BM_TMutexAgainstStdRecursiveMutex)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
