// The game at rest: the whole program on the sample content, in-process on
// SDL's offscreen video, showing a screen, the main loop waiting for each
// frame at the display's rate. The CPU time it spends per second of the
// screen, whose still frames are left out and whose frames that change a
// little are drawn and shown only where they change, against the same
// screen drawn and shown whole every frame (the setting "skipstillframes"
// at "0"), at the same pace. The screens: the title, and the study and the
// attic (a player made first, the program started in the scene), where
// sparkles, glints and drifting lanterns change a small part of the
// picture; the scenes are also held to the title at rest, and the attic to
// the study. The scenes run once more in a real X window, on an Xvfb of the
// benchmark's own, where a frame that changes in part reaches the window as
// on a desktop. The time to the title screen's first frame is compared with
// the time to the first frame of the engine's empty demo window. The
// comparisons run their sides round by round, the side that goes first
// changing, and report the median ratio with its quartiles.
//
// On a quiet 8-core machine (Mesa's software rasteriser), in a window: the
// study at rest 0.097 core against 0.88 drawing every frame (0.11x); the
// attic 0.19 against 0.89 (0.21x), 1.87x the study at rest. The attic's
// five cubes sparkle: about 25,000 pixels in five parts change each frame,
// against the study's 5,000 in one or two. With the clear under the room's
// picture left out of each part, on a busier day of the same machine: the
// attic 0.231-0.245 core, 0.19-0.21x its every-frame drawing and
// 1.63-1.77x the study (the tree before: 0.238-0.253, 0.216-0.219x and
// 1.72-1.74x). With each part started from a copy of what the room's
// calls leave, in one hour of the same machine: the attic 0.205 core,
// 0.178x its every-frame drawing and 1.53x the study (0.134); the tree
// before, 0.260 core, 0.213x and 1.69x. With frames that differ everywhere
// after the copied calls started from the whole copy, and the copy kept
// over a picture made within a frame, two runs each in turn: the attic
// 0.189-0.194 core, 0.163-0.164x and 1.54-1.56x the study (0.120-0.127);
// the tree before, 0.218-0.231 core, 0.185-0.191x and 1.52-1.60x.
#include "apps/vmr4_game.h"

#include "game/core/game_start.h"
#include "game/dialogs/game_window.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "bench/game_run.h"
#include "bench/interleaved.h"
#include "tests/private_x_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// The X display the programs' windows go to; none for SDL's offscreen
// video.
std::string g_display;

// A program folder with a copy of the content, and private data folders;
// with a player, the main script makes one first.
struct ProgramFolder
{
    explicit ProgramFolder(bool player)
    {
        char pattern[] = "/tmp/bench_idle_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        std::filesystem::create_directories(root + "/program");
        std::filesystem::copy(VMR4_CONTENT_DIR, root + "/program/assets",
                              std::filesystem::copy_options::recursive);
        if (player)
            bench::StartWithAPlayer(root + "/program/assets");
        for (const char* folder : {"/data", "/home", "/run"})
            std::filesystem::create_directories(root + folder);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", g_display.empty() ? "offscreen" : "x11", 1);
        if (!g_display.empty())
            setenv("DISPLAY", g_display.c_str(), 1);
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
// The scene measured (none for the title screen), and the frame it first
// showed at.
std::string g_scene;
int g_shownAt = 0;
// The screen is measured from this many frames after it showed on for this
// long: it has faded in, and the sparkles that start after the fade have
// come to their full number (measured from 1.5 s on, the attic at rest cost
// three fifths of what it costs from 10 s on).
constexpr int kSettleFrames = 600;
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
    if (g_shownAt == 0 && !g_scene.empty()) {
        zandor_interactive::GameWindow* window = zandor_interactive::GameWindow::GetInstance();
        zandor_interactive::PuzzleLogicalSequence* sequence =
            window != nullptr ? window->GetSequence() : nullptr;
        if (sequence != nullptr && sequence->IsSceneReady() &&
            g_scene == sequence->GetShownAreaName().c_str())
            g_shownAt = g_frames;
    } else if (g_shownAt == 0) {
        g_shownAt = 1;
    }
    if (g_shownAt == 0) {
        if (wall - g_start > kLongestRun)
            TPlatform::Instance()->Quit(0);
    } else if (g_frames == g_shownAt + kSettleFrames) {
        g_wallFrom = wall;
        g_cpuFrom = Now(CLOCK_PROCESS_CPUTIME_ID);
        g_framesFrom = g_frames;
    } else if (wall - g_start > kLongestRun) {
        TPlatform::Instance()->Quit(0);
    } else if (g_frames > g_shownAt + kSettleFrames && wall - g_wallFrom >= kMeasureSeconds) {
        g_run->cpuPerSecond = (Now(CLOCK_PROCESS_CPUTIME_ID) - g_cpuFrom) / (wall - g_wallFrom);
        g_run->frames = g_frames - g_framesFrom;
        TPlatform::Instance()->Quit(0);
    }
}

// The program's start as its main makes it, on the sample ("title" or
// "engine"), paced or not, still frames left out or not; with a scene, a
// player is made and the program starts in the scene.
Run RunProgram(const char* sample, bool paced, bool measureOnlyTheFirstFrame, bool skipStillFrames = true,
               const std::string& scene = "")
{
    ProgramFolder folder(!scene.empty());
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
    g_scene = scene;
    g_shownAt = 0;
    g_start = Now(CLOCK_MONOTONIC);
    const std::string commandLine = scene.empty() ? "" : "--start-surface=" + scene;
    RunApplication(commandLine.c_str(), &zandor_interactive::GameInit, &zandor_interactive::GameSystemEvent,
                   &Draw, &Update, &zandor_interactive::GameShutdown, true);
    g_run = nullptr;
    EngineServices() = TEngineServices();
    ClearSettings();
    return run;
}

constexpr int kRounds = 7;
constexpr int kFirstFrameRounds = 9;
constexpr std::chrono::seconds kTimeLimit{150};

// One side of a comparison: a run of the title screen (or of the scene), its
// CPU per second (negative when the run failed), its frames a second kept.
double TitleScreenCpuPerSecond(bool paced, bool skipStillFrames, std::vector<double>* fps,
                               const std::string& scene = "")
{
    const Run run = RunProgram("title", paced, false, skipStillFrames, scene);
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

// A scene at rest, its still frames left out and its frames that change a
// little drawn only where they change, against the same scene drawn and
// shown whole every frame, against the title screen at rest, and against
// another scene at rest when one is named, all paced. Each round runs the
// sides, the order turned round every round. In a window, the programs
// run on an X server of the benchmark's own.
void SceneAtRest(benchmark::State& state, const std::string& scene, bool inWindow,
                 const std::string& other = "")
{
    std::unique_ptr<test::PrivateXServer> server;
    if (inWindow) {
        server = std::make_unique<test::PrivateXServer>("1280x1024x24");
        if (server->Display().empty()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        g_display = server->Display();
    }
    std::vector<double> resting, drawing, title, others, ratios, titleRatios, otherRatios, perFrame,
        restingFps, drawingFps, titleFps, otherFps;
    const auto start = std::chrono::steady_clock::now();
    const int sideCount = other.empty() ? 3 : 4;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (round >= 3 && elapsed + elapsed / double(round) > kTimeLimit * 2)
                break;
            // Without another scene its side is not run and holds nothing back.
            double cpu[4] = {-1, -1, -1, other.empty() ? 0.0 : -1};
            const std::function<void()> sides[4] = {
                [&] { cpu[0] = TitleScreenCpuPerSecond(true, true, &restingFps, scene); },
                [&] { cpu[1] = TitleScreenCpuPerSecond(true, false, &drawingFps, scene); },
                [&] { cpu[2] = TitleScreenCpuPerSecond(true, true, &titleFps); },
                [&] { cpu[3] = TitleScreenCpuPerSecond(true, true, &otherFps, other); },
            };
            for (int side = 0; side < sideCount; ++side)
                sides[(side + round) % sideCount]();
            if (cpu[0] < 0 || cpu[1] < 0 || cpu[2] < 0 || cpu[3] < 0)
                break;
            resting.push_back(cpu[0]);
            drawing.push_back(cpu[1]);
            title.push_back(cpu[2]);
            ratios.push_back(cpu[0] / cpu[1]);
            titleRatios.push_back(cpu[0] / cpu[2]);
            perFrame.push_back(cpu[0] / restingFps.back() / (cpu[1] / drawingFps.back()));
            if (!other.empty()) {
                others.push_back(cpu[3]);
                otherRatios.push_back(cpu[0] / cpu[3]);
            }
        }
    }
    g_display.clear();
    if (ratios.empty()) {
        state.SkipWithError(("the scene " + scene + " did not run its frames").c_str());
        return;
    }
    using bench::Interleaved;
    state.counters["ratio"] = Interleaved::Quantile(ratios, 0.5);
    state.counters["ratio_p25"] = Interleaved::Quantile(ratios, 0.25);
    state.counters["ratio_p75"] = Interleaved::Quantile(ratios, 0.75);
    // Under load the side that draws every frame may not keep the pace: per
    // frame shown, too.
    state.counters["per_frame_ratio"] = Interleaved::Quantile(perFrame, 0.5);
    state.counters["per_frame_ratio_p25"] = Interleaved::Quantile(perFrame, 0.25);
    state.counters["per_frame_ratio_p75"] = Interleaved::Quantile(perFrame, 0.75);
    state.counters["title_ratio"] = Interleaved::Quantile(titleRatios, 0.5);
    state.counters["title_ratio_p25"] = Interleaved::Quantile(titleRatios, 0.25);
    state.counters["title_ratio_p75"] = Interleaved::Quantile(titleRatios, 0.75);
    state.counters["at_rest_cpu_per_s"] = Interleaved::Quantile(resting, 0.5);
    state.counters["every_frame_drawn_cpu_per_s"] = Interleaved::Quantile(drawing, 0.5);
    state.counters["title_at_rest_cpu_per_s"] = Interleaved::Quantile(title, 0.5);
    state.counters["at_rest_fps"] = Interleaved::Quantile(restingFps, 0.5);
    state.counters["every_frame_drawn_fps"] = Interleaved::Quantile(drawingFps, 0.5);
    if (!other.empty()) {
        state.counters["other_scene_ratio"] = Interleaved::Quantile(otherRatios, 0.5);
        state.counters["other_scene_ratio_p25"] = Interleaved::Quantile(otherRatios, 0.25);
        state.counters["other_scene_ratio_p75"] = Interleaved::Quantile(otherRatios, 0.75);
        state.counters["other_scene_at_rest_cpu_per_s"] = Interleaved::Quantile(others, 0.5);
    }
    state.counters["rounds"] = double(ratios.size());
}

void BM_StudyAtRest(benchmark::State& state)
{
    SceneAtRest(state, "ho_study", false);
}
BENCHMARK(BM_StudyAtRest)->Iterations(1)->Unit(benchmark::kSecond);

// The attic, whose five cubes sparkle, held to the study too.
void BM_AtticAtRest(benchmark::State& state)
{
    SceneAtRest(state, "ho_attic", false, "ho_study");
}
BENCHMARK(BM_AtticAtRest)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StudyAtRestInAWindow(benchmark::State& state)
{
    SceneAtRest(state, "ho_study", true);
}
BENCHMARK(BM_StudyAtRestInAWindow)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AtticAtRestInAWindow(benchmark::State& state)
{
    SceneAtRest(state, "ho_attic", true, "ho_study");
}
BENCHMARK(BM_AtticAtRestInAWindow)->Iterations(1)->Unit(benchmark::kSecond);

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
