// The background loader under a stream of small assets: how many jobs per
// second its thread gets through, against the same loads called in a loop on
// one thread; and what the main thread pays per frame to drop the finished
// loads, against releasing as many shared pointers from a plain vector, the
// two in turn; and what a load costs a caller that waits for it.

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"

#include "bench/interleaved.h"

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

// What the main thread pays in a frame to drop the finished loads, against
// the least that dropping as many references can cost: 10,000 shared
// references that another thread put in a plain vector, swapped out of it
// and released. Every frame drops
// the same 10,000 on both sides (the engine's after the loader has finished
// all of them and gone idle, so that no load runs beside the drop); only
// the drop is timed, in the main thread's CPU time, and the two sides take
// turns frame batch by frame batch.
constexpr int kDropFrames = 20;
constexpr int kDropRounds = 41;
constexpr std::chrono::seconds kDropTimeLimit{20};

void BM_FinishedListPerFrameAgainstVector(benchmark::State& state)
{
    TAssetManager manager;
    manager.ReleaseFinishedLoads();
    const auto assets = MakeAssets();
    std::vector<std::shared_ptr<TAsset>> finished;
    finished.reserve(kAssets);
    bool idle = true;
    const auto engine = [&] {
        double seconds = 0;
        for (int frame = 0; frame < kDropFrames && idle; ++frame) {
            QueueAll(assets);
            idle = manager.GetLoader().WaitUntilIdle(60000);
            seconds += bench::ThreadCpuSeconds([&] { manager.ReleaseFinishedLoads(); });
        }
        return idle ? seconds : -1.0;
    };
    const auto vector = [&] {
        double seconds = 0;
        for (int frame = 0; frame < kDropFrames; ++frame) {
            // Filled on another thread, as the loader fills its list: the
            // references come to this thread's cache as the loader's do.
            std::thread([&] { finished.assign(assets.begin(), assets.end()); }).join();
            seconds += bench::ThreadCpuSeconds([&] {
                std::vector<std::shared_ptr<TAsset>> dropped;
                dropped.swap(finished);
            });
        }
        return seconds;
    };
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleaved(engine, vector, kDropRounds, kDropTimeLimit);
    if (!idle) {
        state.SkipWithError("the loader did not finish its loads");
        return;
    }
    result.Report(state);
    state.counters["engine_us_per_frame"] =
        bench::Interleaved::Quantile(result.side, 0.5) / kDropFrames * 1e6;
    state.counters["vector_us_per_frame"] =
        bench::Interleaved::Quantile(result.baseline, 0.5) / kDropFrames * 1e6;
    state.counters["loads_per_frame"] = kAssets;
}
BENCHMARK(BM_FinishedListPerFrameAgainstVector)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
