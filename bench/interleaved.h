// Two sides of a comparison measured round by round: each round times one
// batch of each side, the side that goes first alternating, so that both see
// the same machine however busy it is. Rounds stop at a count, or before a
// round that, taking as long as the rounds before it did on average, would
// end past a time limit, whichever comes first; three rounds always run. The
// result is the median of the rounds' ratios (side over baseline) with its
// quartiles as the spread. Batches that time themselves on a BatchClock
// (RunInterleavedTimed) give the wall time's ratios beside the CPU time's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Interleaved
{
    std::vector<double> side;       // seconds per round
    std::vector<double> baseline;   // seconds per round
    std::vector<double> ratios;     // side over baseline, per round
    std::vector<double> wallRatios; // the same in wall time, where batches kept it

    static double Quantile(std::vector<double> values, double q)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
    }

    // Counters: "<name>" the median ratio, "<name>_p25" and "<name>_p75"
    // its spread ("wall_<name>" and its spread in wall time where kept),
    // the two sides' median seconds and the rounds run.
    void Report(benchmark::State& state, const std::string& name = "ratio") const
    {
        state.counters[name] = Quantile(ratios, 0.5);
        state.counters[name + "_p25"] = Quantile(ratios, 0.25);
        state.counters[name + "_p75"] = Quantile(ratios, 0.75);
        if (!wallRatios.empty()) {
            state.counters["wall_" + name] = Quantile(wallRatios, 0.5);
            state.counters["wall_" + name + "_p25"] = Quantile(wallRatios, 0.25);
            state.counters["wall_" + name + "_p75"] = Quantile(wallRatios, 0.75);
        }
        state.counters["side_s"] = Quantile(side, 0.5);
        state.counters["baseline_s"] = Quantile(baseline, 0.5);
        state.counters["rounds"] = double(ratios.size());
    }

    // Counters "side_ns_each" and "baseline_ns_each": the two sides' median
    // batch time over the items (calls, frames, characters) a batch holds.
    void ReportEach(benchmark::State& state, double itemsPerBatch) const
    {
        state.counters["side_ns_each"] = Quantile(side, 0.5) / itemsPerBatch * 1e9;
        state.counters["baseline_ns_each"] = Quantile(baseline, 0.5) / itemsPerBatch * 1e9;
    }
};

// Each function runs one batch of its side and returns the seconds it took
// by whatever clock fits the side (wall, thread CPU, a child's CPU). A
// negative return ends the comparison (the side failed).
inline Interleaved RunInterleaved(const std::function<double()>& side,
                                  const std::function<double()>& baseline, int rounds,
                                  std::chrono::duration<double> limit)
{
    Interleaved result;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (round >= 3 && elapsed + elapsed / double(round) > limit)
            break;
        double s, b;
        if (round % 2 == 0) {
            s = side();
            b = baseline();
        } else {
            b = baseline();
            s = side();
        }
        if (s < 0 || b < 0)
            break;
        result.side.push_back(s);
        result.baseline.push_back(b);
        result.ratios.push_back(b > 0 ? s / b : 0);
    }
    return result;
}

// Seconds of wall time a batch takes.
template <class Work> double WallSeconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's CPU time so far, in seconds.
inline double ThreadCpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds of the calling thread's CPU time a batch takes: a batch that
// works on this thread alone, measured so that the time others take the
// core from it does not count.
template <class Work> double ThreadCpuSeconds(Work&& work)
{
    const double start = ThreadCpuNow();
    work();
    return ThreadCpuNow() - start;
}

// The process's CPU time so far, in seconds: every thread of it, a software
// graphics driver's drawing threads among them.
inline double ProcessCpuNow()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A batch's two clocks: CPU seconds by the comparison's clock, and wall
// seconds, each added up over the parts of the batch it times. What runs
// between the parts (setting the next one up) counts on neither. A batch
// whose work went wrong calls Fail, which ends the comparison.
struct BatchClock
{
    double (*cpuNow)() = ThreadCpuNow;
    double cpu = 0;
    double wall = 0;
    bool failed = false;

    void Fail() { failed = true; }

    template <class Work> void Time(Work&& work)
    {
        const auto wallFrom = std::chrono::steady_clock::now();
        const double cpuFrom = cpuNow();
        work();
        cpu += cpuNow() - cpuFrom;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallFrom).count();
    }
};

// RunInterleaved for batches that time themselves on a BatchClock whose
// CPU clock is cpuNow (ThreadCpuNow for work on the calling thread alone,
// ProcessCpuNow where other threads of the process work for it): the
// ratios compare the CPU seconds, the wall ratios the wall seconds of the
// same rounds.
inline Interleaved RunInterleavedTimed(const std::function<void(BatchClock&)>& side,
                                       const std::function<void(BatchClock&)>& baseline, int rounds,
                                       std::chrono::duration<double> limit, double (*cpuNow)() = ThreadCpuNow)
{
    std::vector<double> walls[2];
    const auto run = [cpuNow](const std::function<void(BatchClock&)>& batch, std::vector<double>& wall) {
        BatchClock clock;
        clock.cpuNow = cpuNow;
        batch(clock);
        wall.push_back(clock.wall);
        return clock.failed ? -1.0 : clock.cpu;
    };
    Interleaved result = RunInterleaved([&] { return run(side, walls[0]); },
                                        [&] { return run(baseline, walls[1]); }, rounds, limit);
    for (std::size_t i = 0; i < result.ratios.size(); ++i)
        result.wallRatios.push_back(walls[1][i] > 0 ? walls[0][i] / walls[1][i] : 0);
    return result;
}

// The plain case, as one benchmark entry: each batch one timed run of its
// side's work on the calling thread, the ratios reported, and each side's
// time per item over the items a batch holds.
inline void CompareInTurns(benchmark::State& state, const std::function<void()>& side,
                           const std::function<void()>& baseline, double itemsPerBatch, int rounds = 41,
                           std::chrono::duration<double> limit = std::chrono::seconds(10))
{
    Interleaved result;
    for (auto _ : state)
        result = RunInterleavedTimed([&](BatchClock& clock) { clock.Time(side); },
                                     [&](BatchClock& clock) { clock.Time(baseline); }, rounds, limit);
    result.Report(state);
    result.ReportEach(state, itemsPerBatch);
}

} // namespace bench
