// The drawn sample against the flat one it replaced: the program itself, run
// as a child process on SDL's offscreen video and dummy audio, once on the
// sample content and once on a copy with tests/fixtures/flat_study laid
// over it (the study, the title screen and the HUD as flat palette boxes).
// Measured in the same run, as the child's CPU time:
//   - start-up to the title screen: the program started without a start
//     surface and ended after its first frame;
//   - the study's frame: the program started in the study, every frame
//     drawn whole (still frames are not left out), CPU per frame over
//     frames 60..300 (the difference of a 300-frame and a 60-frame run, so
//     that start-up cancels out).
// The drawn and the flat program take turns run by run, the one that goes
// first alternating; the ratios drawn / flat (medians of the rounds, with
// their quartiles) are what the pictures cost.
#include "interleaved.h"
#include "program_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kStartRounds = 9;
constexpr int kFrameRounds = 5;
constexpr std::chrono::seconds kTimeLimit{600};
// A run that a loaded machine has not ended by then has hung.
constexpr unsigned kLongestRun = 600;
// The study at rest would leave its still frames out, and its frames would
// cost next to nothing on either side: each frame is drawn whole.
const std::string kEveryFrameDrawn = "&skipstillframes=0";

// The program's folder on the drawn content or with the flat study laid
// over it; the runs share one user folder.
bench::ProgramFolder Folder(bool flat)
{
    return bench::ProgramFolder(flat ? "bench_study_art_flat" : "bench_study_art",
                                flat ? VMR4_FLAT_STUDY_DIR : "", false);
}

// The drawn and the flat program take turns; "ratio" is drawn over flat.
template <class Measure>
void DrawnAgainstFlat(benchmark::State& state, int rounds, Measure measure, const char* failure)
{
    const bench::ProgramFolder drawn = Folder(false);
    const bench::ProgramFolder flat = Folder(true);
    bool failed = false;
    bench::Interleaved result;
    for (auto _ : state) {
        const auto side = [&](const bench::ProgramFolder& folder) {
            const double seconds = measure(folder);
            failed = failed || seconds < 0;
            return seconds;
        };
        result = bench::RunInterleaved([&] { return side(drawn); }, [&] { return side(flat); }, rounds,
                                       kTimeLimit);
    }
    if (failed || result.ratios.size() < 3) {
        state.SkipWithError(failure);
        return;
    }
    result.Report(state);
    state.SetIterationTime(bench::Interleaved::Quantile(result.side, 0.5));
}

// CPU seconds from the start to the end of the title screen's first frame.
void BM_StartUpToTheTitleScreen_DrawnAgainstFlat(benchmark::State& state)
{
    DrawnAgainstFlat(
        state, kStartRounds,
        [](const bench::ProgramFolder& folder) { return folder.Run(1, {}, kLongestRun); },
        "the program did not start and end cleanly");
}

// CPU seconds per frame of the study.
void BM_TheStudysFramePerFrame_DrawnAgainstFlat(benchmark::State& state)
{
    DrawnAgainstFlat(
        state, kFrameRounds,
        [](const bench::ProgramFolder& folder) {
            const double longer =
                folder.Run(300, {"--start-surface=ho_study"}, kLongestRun, kEveryFrameDrawn);
            const double shorter =
                folder.Run(60, {"--start-surface=ho_study"}, kLongestRun, kEveryFrameDrawn);
            return longer < 0 || shorter < 0 ? -1.0 : (longer - shorter) / 240.0;
        },
        "the program did not run the study cleanly");
}

} // namespace

BENCHMARK(BM_StartUpToTheTitleScreen_DrawnAgainstFlat)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TheStudysFramePerFrame_DrawnAgainstFlat)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);
