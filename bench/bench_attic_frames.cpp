// The attic's run against the study's, measured in the same run: the program
// itself, run as a child process on SDL's offscreen video and dummy audio,
// started in one screen and ended after a number of frames, its CPU time
// (user and system) read from the child's usage. The CPU per frame is the
// difference of a long and a short run divided by the frames between, so
// that start-up cancels out. The first play-through (run 1) is the study;
// the third (run 3) the attic and the puzzles behind its cubes' faces, each
// screen as its own start surface. The ratios attic / study and puzzles /
// study are what a frame of run 3 costs against a frame of run 1.
#include "program_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kShort = 60;
constexpr int kLong = 420;

// The puzzles behind the attic's cubes' faces, as the scene script names
// them.
const std::vector<std::string> kPuzzles = {
    "mg_arrows",   "mg_circuit",   "mg_cards",     "mg_tangram",        "mg_waterpipes",
    "mg_counters", "mg_scrolling", "mg_molecule",  "mg_blocks",         "mg_dials",
    "mg_grid",     "mg_clockwork", "rg_viper_pit", "ag_similar_zoomin", "mg_spotdiff"};

// The program's folder, each run a new player.
struct AtticFolder
{
    bench::ProgramFolder program{"bench_attic_frames", "", true};

    // CPU seconds per frame on the screen, start-up left out.
    double PerFrame(const std::string& screen) const
    {
        const std::vector<std::string> start = {"--start-surface=" + screen};
        const double longer = program.Run(kLong, start);
        const double shorter = program.Run(kShort, start);
        if (longer < 0 || shorter < 0)
            return -1.0;
        return (longer - shorter) / double(kLong - kShort);
    }
};

// The mean CPU per frame over the screens. A screen the program does not
// run cleanly is left out, and the counters tell how many screens were
// measured and left out.
void PerFrameOver(benchmark::State& state, const std::vector<std::string>& screens)
{
    AtticFolder folder;
    int measured = 0, leftOut = 0;
    for (auto _ : state) {
        double sum = 0;
        measured = leftOut = 0;
        for (const std::string& screen : screens) {
            const double cpu = folder.PerFrame(screen);
            if (cpu < 0) {
                ++leftOut;
                continue;
            }
            sum += cpu;
            ++measured;
        }
        if (measured == 0) {
            state.SkipWithError("the program ran none of the screens cleanly");
            return;
        }
        state.SetIterationTime(sum / double(measured));
    }
    state.counters["screens"] = measured;
    state.counters["left_out"] = leftOut;
}

void BM_Run1_TheStudyPerFrame(benchmark::State& state)
{
    PerFrameOver(state, {"ho_study"});
}
void BM_Run3_TheAtticPerFrame(benchmark::State& state)
{
    PerFrameOver(state, {"ho_attic"});
}
void BM_Run3_ThePuzzlesPerFrame(benchmark::State& state)
{
    PerFrameOver(state, kPuzzles);
}

} // namespace

BENCHMARK(BM_Run1_TheStudyPerFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Run3_TheAtticPerFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Run3_ThePuzzlesPerFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
