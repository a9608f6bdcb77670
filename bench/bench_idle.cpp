// The game at rest: the whole program on the sample content, in-process on
// SDL's offscreen video, showing its title screen, the main loop waiting
// for each frame at the display's rate. The CPU time it spends per second
// of the title screen, whose still frames are left out and whose frames
// that change a little are drawn and shown only where they change, against
// the same screen drawn and shown whole every frame (the setting
// "skipstillframes" at "0"), at the same pace. The time to the title
// screen's first frame is compared with the time to the first frame of the
// engine's empty demo window. Both comparisons run their sides round by
// round, the side that goes first alternating, and report the median ratio
// with its quartiles.
#include "apps/vmr4_game.h"

#include "game/core/game_start.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "bench/game_run.h"
#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace QL50;

double Now(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A program folder with a copy of the content, and private data folders.
struct ProgramFolder
{
    ProgramFolder()
    {
        char pattern[] = "/tmp/bench_idle_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        std::filesystem::create_directories(root + "/program");
        std::filesystem::copy(VMR4_CONTENT_DIR, root + "/program/assets",
                              std::filesystem::copy_options::recursive);
        for (const char* folder : {"/data", "/home", "/run"})
            std::filesystem::create_directories(root + folder);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        previous = std::filesystem::current_path();
    }
    ~ProgramFolder()
    {
        std::filesystem::current_path(previous);
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    std::string root;
    std::filesystem::path previous;
};

// What one run measured.
struct Run
{
    double firstFrame = -1;   // seconds from the start of the run
    double cpuPerSecond = -1; // CPU seconds per wall second of the title screen
    int frames = 0;
};

Run* g_run = nullptr;
double g_start = 0;
int g_frames = 0;
// The title screen is measured from this frame on (the screen has faded in)
// for this long.
constexpr int kSettleFrames = 90;
constexpr double kMeasureSeconds = 3.0;
constexpr double kLongestRun = 60.0;
double g_wallFrom = 0;
double g_cpuFrom = 0;
int g_framesFrom = 0;

void Update(float seconds)
{
    zandor_interactive::GameUpdate(seconds);
}
void Draw()
{
    zandor_interactive::GameDraw();
    ++g_frames;
    const double wall = Now(CLOCK_MONOTONIC);
    if (g_frames == 1)
        g_run->firstFrame = wall - g_start;
    if (g_frames == kSettleFrames) {
        g_wallFrom = wall;
        g_cpuFrom = Now(CLOCK_PROCESS_CPUTIME_ID);
        g_framesFrom = g_frames;
    } else if (wall - g_start > kLongestRun) {
        TPlatform::Instance()->Quit(0);
    } else if (g_frames > kSettleFrames && wall - g_wallFrom >= kMeasureSeconds) {
        g_run->cpuPerSecond = (Now(CLOCK_PROCESS_CPUTIME_ID) - g_cpuFrom) / (wall - g_wallFrom);
        g_run->frames = g_frames - g_framesFrom;
        TPlatform::Instance()->Quit(0);
    }
}

// The program's start as its main makes it, on the sample ("title" or
// "engine"), paced or not, still frames left out or not.
Run RunProgram(const char* sample, bool paced, bool measureOnlyTheFirstFrame, bool skipStillFrames = true)
{
    ProgramFolder folder;
    Run run;
    if (folder.root.empty())
        return run;
    bench::SetUpGameRun(folder.root + "/program");
    SetSetting("sample", sample);
    SetSetting("framepacing", paced ? "1" : "0");
    SetSetting("skipstillframes", skipStillFrames ? "1" : "0");
    // Safety nets: no run outlasts this many frames (frames left out take
    // next to nothing, so thousands go by in a second unpaced), nor
    // kLongestRun.
    SetSetting("quitafterframes", measureOnlyTheFirstFrame ? "1" : "1000000");
    g_run = &run;
    g_frames = 0;
    g_start = Now(CLOCK_MONOTONIC);
    RunApplication("", &zandor_interactive::GameInit, &zandor_interactive::GameSystemEvent, &Draw, &Update,
                   &zandor_interactive::GameShutdown, true);
    g_run = nullptr;
    EngineServices() = TEngineServices();
    ClearSettings();
    return run;
}

constexpr int kRounds = 7;
constexpr int kFirstFrameRounds = 9;
constexpr std::chrono::seconds kTimeLimit{150};

// One side of a comparison: a run of the title screen, its CPU per second
// (negative when the run failed), its frames a second kept.
double TitleScreenCpuPerSecond(bool paced, bool skipStillFrames, std::vector<double>* fps)
{
    const Run run = RunProgram("title", paced, false, skipStillFrames);
    if (run.cpuPerSecond <= 0)
        return -1;
    fps->push_back(run.frames / kMeasureSeconds);
    return run.cpuPerSecond;
}

// The title screen at rest, its still frames left out, against the same
// screen drawn and shown every frame, both paced: what leaving out what
// did not change saves of drawing every frame.
void BM_TitleScreenAtRest(benchmark::State& state)
{
    bench::Interleaved result;
    std::vector<double> restingFps, drawingFps;
    for (auto _ : state) {
        result = bench::RunInterleaved([&] { return TitleScreenCpuPerSecond(true, true, &restingFps); },
                                       [&] { return TitleScreenCpuPerSecond(true, false, &drawingFps); },
                                       kRounds, kTimeLimit);
    }
    if (result.ratios.empty()) {
        state.SkipWithError("the title screen did not run its frames");
        return;
    }
    result.Report(state);
    // Under load the side that draws every frame may not keep the pace: per
    // frame shown, too.
    std::vector<double> perFrame;
    for (size_t round = 0; round < result.ratios.size(); ++round)
        perFrame.push_back(result.ratios[round] * drawingFps[round] / restingFps[round]);
    state.counters["per_frame_ratio"] = bench::Interleaved::Quantile(perFrame, 0.5);
    state.counters["per_frame_ratio_p25"] = bench::Interleaved::Quantile(perFrame, 0.25);
    state.counters["per_frame_ratio_p75"] = bench::Interleaved::Quantile(perFrame, 0.75);
    state.counters["at_rest_cpu_per_s"] = bench::Interleaved::Quantile(result.side, 0.5);
    state.counters["every_frame_drawn_cpu_per_s"] = bench::Interleaved::Quantile(result.baseline, 0.5);
    state.counters["at_rest_fps"] = bench::Interleaved::Quantile(restingFps, 0.5);
    state.counters["every_frame_drawn_fps"] = bench::Interleaved::Quantile(drawingFps, 0.5);
}
BENCHMARK(BM_TitleScreenAtRest)->Iterations(1)->Unit(benchmark::kSecond);

// One side of the first-frame comparison: the wall seconds from the start
// of a run of the sample to its first frame; negative when none came.
double FirstFrameSeconds(const char* sample)
{
    const Run run = RunProgram(sample, true, true);
    return run.firstFrame > 0 ? run.firstFrame : -1;
}

void BM_FirstFrameOfTheTitleScreen(benchmark::State& state)
{
    bench::Interleaved result;
    for (auto _ : state) {
        result =
            bench::RunInterleaved([] { return FirstFrameSeconds("title"); },
                                  [] { return FirstFrameSeconds("engine"); }, kFirstFrameRounds, kTimeLimit);
    }
    if (result.ratios.empty()) {
        state.SkipWithError("no first frame");
        return;
    }
    result.Report(state);
    state.counters["title_first_frame_s"] = bench::Interleaved::Quantile(result.side, 0.5);
    state.counters["engine_demo_first_frame_s"] = bench::Interleaved::Quantile(result.baseline, 0.5);
}
BENCHMARK(BM_FirstFrameOfTheTitleScreen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
