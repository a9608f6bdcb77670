// The background loader under a stream of small assets: how many jobs per
// second its thread gets through, against the same loads called in a loop on
// one thread; and what the main thread pays per frame to drop the finished
// loads, against releasing as many shared pointers from a plain vector; and
// what a load costs a caller that waits for it.

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "host/os/time.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace QL50;

constexpr int kAssets = 10000;

std::atomic<long> g_loads{0};

// Stands for a tiny file: a few hundred bytes summed.
class TSmallAsset : public TAsset
{
public:
    bool Load() override
    {
        unsigned sum = 0;
        for (unsigned char byte : m_bytes) {
            sum = sum * 31 + byte;
        }
        benchmark::DoNotOptimize(sum);
        g_loads.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

private:
    unsigned char m_bytes[256] = {};
};

std::vector<std::shared_ptr<TSmallAsset>> MakeAssets()
{
    std::vector<std::shared_ptr<TSmallAsset>> assets;
    assets.reserve(kAssets);
    for (int i = 0; i < kAssets; ++i) {
        assets.push_back(std::make_shared<TSmallAsset>());
    }
    return assets;
}

void QueueAll(const std::vector<std::shared_ptr<TSmallAsset>>& assets)
{
    for (const auto& asset : assets) {
        asset->QueueLoad(false);
    }
}

// Baseline: the loads alone, one after another on this thread.
void BM_LoadsInALoop(benchmark::State& state)
{
    const auto assets = MakeAssets();
    for (auto _ : state) {
        for (const auto& asset : assets) {
            benchmark::DoNotOptimize(asset->Load());
        }
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_LoadsInALoop)->Unit(benchmark::kMillisecond);

// 10,000 jobs queued at once and loaded by the loader thread; the queue is
// first in, first out, so the last job loaded means all are.
void BM_LoaderThreadJobs(benchmark::State& state)
{
    TAssetManager manager;
    manager.ReleaseFinishedLoads();
    const auto assets = MakeAssets();
    for (auto _ : state) {
        QueueAll(assets);
        while (assets.back()->GetLoadState() == TAsset::kNotLoaded) {
            std::this_thread::yield();
        }
        state.PauseTiming();
        manager.ReleaseFinishedLoads();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_LoaderThreadJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads that the caller waits for, one after the other, as a start waits
// for the few pictures of its first screen: the time a waited load takes on
// top of the load itself (BM_LoadsInALoop does 10,000 of them).
void BM_WaitedLoads(benchmark::State& state)
{
    TAssetManager manager;
    manager.ReleaseFinishedLoads();
    constexpr int kWaited = 50;
    std::vector<std::shared_ptr<TSmallAsset>> assets;
    for (int i = 0; i < kWaited; ++i) {
        assets.push_back(std::make_shared<TSmallAsset>());
    }
    for (auto _ : state) {
        for (const auto& asset : assets) {
            asset->LoadNow();
        }
    }
    state.SetItemsProcessed(state.iterations() * kWaited);
}
BENCHMARK(BM_WaitedLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of 16 ms while the 10,000 assets stream in (queued again whenever
// all are done); only the main thread's call that drops the finished loads
// is timed. The counter gives how many loads each frame dropped on average.
void BM_FinishedListPerFrame(benchmark::State& state)
{
    TAssetManager manager;
    manager.ReleaseFinishedLoads();
    const auto assets = MakeAssets();
    QueueAll(assets);
    const long loadsBefore = g_loads.load();
    for (auto _ : state) {
        host::os::SleepMs(16);
        const auto start = std::chrono::steady_clock::now();
        manager.ReleaseFinishedLoads();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (assets.back()->GetLoadState() != TAsset::kNotLoaded) {
            QueueAll(assets);
        }
    }
    state.counters["loads_per_frame"] =
        benchmark::Counter(static_cast<double>(g_loads.load() - loadsBefore) / state.iterations());
}
BENCHMARK(BM_FinishedListPerFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);

// Baseline per frame: 10,000 shared references swapped out of a vector and
// released, the least that dropping a frame's finished loads can cost.
void BM_VectorOfReferencesPerFrame(benchmark::State& state)
{
    const auto assets = MakeAssets();
    std::vector<std::shared_ptr<TAsset>> finished;
    finished.reserve(kAssets);
    for (auto _ : state) {
        state.PauseTiming();
        finished.assign(assets.begin(), assets.end());
        state.ResumeTiming();
        std::vector<std::shared_ptr<TAsset>> dropped;
        dropped.swap(finished);
    }
    state.counters["loads_per_frame"] = kAssets;
}
BENCHMARK(BM_VectorOfReferencesPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
