// Two sides measured in turn as RunInterleaved measures them, each batch
// timed in a CPU clock with its wall time kept beside it. On a busy machine
// the two part ways: the CPU time counts the work, the wall time also what
// others take of the cores meanwhile, and a side that waits (on the disk, on
// a driver's threads) shows only in the wall time.
#pragma once

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// One batch's seconds; negative when the batch failed.
struct BatchSeconds
{
    double cpu = -1;
    double wall = -1;
};

// Times a batch in the CPU time that cpuNow reads (ThreadCpuNow for work on
// the calling thread alone, ProcessCpuNow where other threads work for it)
// and in wall time.
template <class Work> BatchSeconds TimeBatch(double (*cpuNow)(), Work&& work)
{
    BatchSeconds seconds;
    const double cpu = cpuNow();
    seconds.wall = WallSeconds(work);
    seconds.cpu = cpuNow() - cpu;
    return seconds;
}

struct CpuAndWall
{
    Interleaved cpu;
    std::vector<double> wallRatios; // side over baseline, per round

    // The counters of Interleaved::Report from the CPU times, and
    // "<name>_wall" with its quartiles from the wall times.
    void Report(benchmark::State& state, const std::string& name = "ratio") const
    {
        cpu.Report(state, name);
        state.counters[name + "_wall"] = Interleaved::Quantile(wallRatios, 0.5);
        state.counters[name + "_wall_p25"] = Interleaved::Quantile(wallRatios, 0.25);
        state.counters[name + "_wall_p75"] = Interleaved::Quantile(wallRatios, 0.75);
    }
};

// Each function runs one batch of its side and returns its BatchSeconds;
// rounds, limit and the order of the sides are RunInterleaved's.
template <class Side, class Baseline>
CpuAndWall RunCpuAndWall(Side&& side, Baseline&& baseline, int rounds, std::chrono::duration<double> limit)
{
    // Each side's wall seconds per batch, in the order run: a round runs
    // each side once.
    std::vector<double> walls[2];
    const auto run = [&](auto& batch, std::vector<double>& wall) {
        const BatchSeconds seconds = batch();
        wall.push_back(seconds.wall);
        return seconds.cpu;
    };
    CpuAndWall result;
    result.cpu = RunInterleaved([&] { return run(side, walls[0]); }, [&] { return run(baseline, walls[1]); },
                                rounds, limit);
    for (std::size_t i = 0; i < result.cpu.ratios.size(); ++i)
        result.wallRatios.push_back(walls[1][i] > 0 ? walls[0][i] / walls[1][i] : 0);
    return result;
}

} // namespace bench
