// The drawn sample against the flat one it replaced: the program itself, run
// as a child process on SDL's offscreen video and dummy audio, once on the
// sample content and once on a copy with tests/fixtures/flat_study laid
// over it (the study, the title screen and the HUD as flat palette boxes).
// Measured in the same run, as the child's CPU time:
//   - start-up to the title screen: the program started without a start
//     surface and ended after its first frame;
//   - the study's frame: the program started in the study, CPU per frame
//     over frames 60..600 (the difference of a 600-frame and a 60-frame run,
//     so that start-up cancels out).
// The ratios drawn / flat are what the pictures cost.
#include "program_folder.h"

#include <benchmark/benchmark.h>

namespace {

// The program's folder on the drawn content or with the flat study laid
// over it; the runs share one user folder.
bench::ProgramFolder Folder(bool flat)
{
    return bench::ProgramFolder("bench_study_art", flat ? VMR4_FLAT_STUDY_DIR : "", false);
}

void StartUpToTheTitleScreen(benchmark::State& state, bool flat)
{
    const bench::ProgramFolder folder = Folder(flat);
    for (auto _ : state) {
        const double cpu = folder.Run(1, {});
        if (cpu < 0) {
            state.SkipWithError("the program did not start and end cleanly");
            break;
        }
        state.SetIterationTime(cpu);
    }
}

void TheStudysFrame(benchmark::State& state, bool flat)
{
    const bench::ProgramFolder folder = Folder(flat);
    for (auto _ : state) {
        const double longer = folder.Run(600, {"--start-surface=ho_study"});
        const double shorter = folder.Run(60, {"--start-surface=ho_study"});
        if (longer < 0 || shorter < 0) {
            state.SkipWithError("the program did not run the study cleanly");
            break;
        }
        state.SetIterationTime((longer - shorter) / 540.0);
    }
}

void BM_StartUpToTheTitleScreen_Flat(benchmark::State& state)
{
    StartUpToTheTitleScreen(state, true);
}
void BM_StartUpToTheTitleScreen_Drawn(benchmark::State& state)
{
    StartUpToTheTitleScreen(state, false);
}
void BM_TheStudysFramePerFrame_Flat(benchmark::State& state)
{
    TheStudysFrame(state, true);
}
void BM_TheStudysFramePerFrame_Drawn(benchmark::State& state)
{
    TheStudysFrame(state, false);
}

} // namespace

BENCHMARK(BM_StartUpToTheTitleScreen_Flat)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToTheTitleScreen_Drawn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TheStudysFramePerFrame_Flat)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TheStudysFramePerFrame_Drawn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
