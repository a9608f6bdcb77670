// The attic's frames against the study's, measured in the same run and
// interleaved round by round. Each screen runs in a program of its own: the
// whole game in a child process (forked from this one, on SDL's offscreen
// video and dummy audio), started in that screen, every frame drawn and
// shown whole (no still frame left out), the platform's time moved by hand
// 16 ms a frame, each frame waiting for the loads it started, so that the
// screen shows, fades in and settles after the same frames however busy
// the machine is. Once the screen has shown and settled, the program
// measures its own CPU time (all its threads: the software rasteriser's
// too) over a run of frames and reports the time per frame; start-up and
// loading lie outside it.
//
// Each round measures the study (the baseline), the attic and every puzzle
// behind its cubes' faces, then the study again, the screens between taken
// in the opposite order every other round; each of the round's figures is
// divided by the mean of its two study runs, so that a machine that slows
// down or speeds up during the run weighs on both sides alike. The counters
// give, over the rounds, the median and quartiles (_p25, _p75) of the
// ratios attic / study and puzzles / study (the mean of the puzzles'
// ratios), and each puzzle's median ratio. The goal is a ratio of at most
// 1.3.
//
// A puzzle that opens as a close-up over the attic (the twins) is measured
// where a player sees it: the run starts in the attic and opens the close-up
// once the attic is ready.
//
// Bounded in time: a run that has not shown its screen after kShowLimit
// frames fails, a run still going after kRunLimitSeconds is ended by an
// alarm (either counts as left out), and no round starts that would end
// past the budget if it took as long as the last one. The environment may ask for fewer rounds or a smaller
// budget: BENCH_ATTIC_ROUNDS, BENCH_ATTIC_BUDGET_S.
#include "apps/vmr4_game.h"

#include "game/core/game_start.h"
#include "game/core/lua_functions.h"
#include "game/dialogs/game_window.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "core/assets/loader.h"
#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"

#include "bench/game_run.h"
#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

namespace {

using namespace QL50;
namespace game = zandor_interactive;

// Frames after the screen has shown before the measured ones (a fade in,
// the close-up's zoom), and frames measured.
constexpr int kSettleFrames = 90;
constexpr int kMeasuredFrames = 180;
constexpr int kShowLimit = 3000;
constexpr unsigned kRunLimitSeconds = 300;
constexpr int kRounds = 5;
constexpr double kBudgetSeconds = 1200.0;

// A positive number from the environment, else the default.
double FromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    const double value = text != nullptr ? std::atof(text) : 0.0;
    return value > 0 ? value : fallback;
}

// The puzzles behind the attic's cubes' faces, as the scene script names
// them.
const std::vector<std::string> kPuzzles = {
    "mg_arrows",   "mg_circuit",   "mg_cards",     "mg_tangram",        "mg_waterpipes",
    "mg_counters", "mg_scrolling", "mg_molecule",  "mg_blocks",         "mg_dials",
    "mg_grid",     "mg_clockwork", "rg_viper_pit", "ag_similar_zoomin", "mg_spotdiff"};

// The puzzle among them that opens as a close-up over the attic, and the
// attic.
const char* const kCloseUp = "ag_similar_zoomin";
const char* const kAttic = "ho_attic";

// A program folder: the content, with a main script that makes a player
// first, and a user folder made anew for every run.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        std::string pattern = "/tmp/bench_attic_frames_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        m_root = pattern;
        std::filesystem::create_directories(m_root / "program");
        std::filesystem::copy(VMR4_CONTENT_DIR, m_root / "program" / "assets",
                              std::filesystem::copy_options::recursive);
        bench::StartWithAPlayer(m_root / "program" / "assets");
        std::ofstream(m_root / "program" / "VMR4") << "";
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    bool Ready() const { return !m_root.empty(); }
    std::filesystem::path Program() const { return m_root / "program"; }
    // A new, empty user folder.
    std::filesystem::path FreshHome() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root / "home", ignored);
        std::filesystem::create_directories(m_root / "home");
        return m_root / "home";
    }

private:
    std::filesystem::path m_root;
};

// What a child's run of a screen reports through its pipe.
struct Report
{
    double cpuPerFrame = -1;
    char shown[64] = {};
};

// The run in the child: the screen to measure, the one to start in (which
// opens it, when they differ), and what was seen.
struct ChildRun
{
    std::string screen;
    std::string start;
    unsigned handTime = 1000;
    int frame = 0;
    int shownAt = -1;
    bool opened = false;
    double cpuFrom = 0;
    Report report;
};
ChildRun* g_child = nullptr;

unsigned HandTime()
{
    return g_child->handTime;
}

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void ChildUpdate(float seconds)
{
    game::GameUpdate(seconds);
    // A frame lasts as long as the loads it started, as on a quick machine.
    if (TLoader* loader = GetLoader())
        loader->WaitUntilIdle(10000);
    g_child->handTime += 16;
}
void ChildDraw()
{
    game::GameDraw();
    ChildRun& run = *g_child;
    const int frame = ++run.frame;
    if (run.shownAt < 0) {
        game::GameWindow* window = game::GameWindow::GetInstance();
        game::PuzzleLogicalSequence* sequence = window != nullptr ? window->GetSequence() : nullptr;
        const std::string shown = sequence != nullptr ? sequence->GetShownAreaName().c_str() : "";
        std::snprintf(run.report.shown, sizeof run.report.shown, "%s", shown.c_str());
        if (shown == run.screen) {
            run.shownAt = frame;
        } else if (!run.opened && run.start != run.screen && shown == run.start && sequence->IsSceneReady()) {
            luaL_dostring(game::GetGameLuaState(), ("EnterArea('" + run.screen + "')").c_str());
            run.opened = true;
        } else if (frame > kShowLimit) {
            TPlatform::Instance()->Quit(3);
        }
        return;
    }
    if (frame == run.shownAt + kSettleFrames) {
        run.cpuFrom = ProcessCpuSeconds();
    } else if (frame == run.shownAt + kSettleFrames + kMeasuredFrames) {
        run.report.cpuPerFrame = (ProcessCpuSeconds() - run.cpuFrom) / kMeasuredFrames;
        TPlatform::Instance()->Quit(0);
    }
}

// In the child: runs the game on the screen and writes its report to the
// descriptor; never returns.
[[noreturn]] void RunChild(const ProgramFolder& folder, const std::filesystem::path& home,
                           const std::string& screen, const std::string& start, int out)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
        _exit(126);
    alarm(kRunLimitSeconds);
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        setenv(variable, home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bench::SetUpGameRun(folder.Program());
    SetSetting("framepacing", "0");
    SetSetting("skipstillframes", "0");
    SetSetting("quitafterframes", StrPrintf("%d", kShowLimit + kSettleFrames + kMeasuredFrames + 10));
    ChildRun run;
    run.screen = screen;
    run.start = start;
    g_child = &run;
    SetPlatformTimerSource(&HandTime);
    RestartLog();
    const int exitCode =
        RunApplication(("--start-surface=" + start).c_str(), &game::GameInit, &game::GameSystemEvent,
                       &ChildDraw, &ChildUpdate, &game::GameShutdown, true);
    if (exitCode != 0)
        run.report.cpuPerFrame = -1;
    const bool written = write(out, &run.report, sizeof run.report) == ssize_t(sizeof run.report);
    _exit(written && run.report.cpuPerFrame > 0 ? 0 : 1);
}

// CPU seconds per frame of the screen, measured inside a program of its
// own; negative when the run failed (what it showed last is noted).
double PerFrame(const ProgramFolder& folder, const std::string& screen, std::string* failure)
{
    const std::string start = screen == kCloseUp ? kAttic : screen;
    const std::filesystem::path home = folder.FreshHome();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        RunChild(folder, home, screen, start, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    Report report;
    const bool read = child > 0 && ::read(pipeEnds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (read && report.cpuPerFrame > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return report.cpuPerFrame;
    *failure = screen + (read ? std::string(" (showed '") + report.shown + "')" : " (no report)");
    return -1;
}

using bench::Interleaved;

void Quartiles(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name] = Interleaved::Quantile(values, 0.5);
    state.counters[name + "_p25"] = Interleaved::Quantile(values, 0.25);
    state.counters[name + "_p75"] = Interleaved::Quantile(values, 0.75);
}

void BM_TheAtticsPuzzlesAgainstTheStudy(benchmark::State& state)
{
    const ProgramFolder folder;
    if (!folder.Ready()) {
        state.SkipWithError("no program folder");
        return;
    }
    std::vector<std::string> screens = kPuzzles;
    screens.insert(screens.begin(), kAttic);
    std::vector<double> studyFrames, atticRatios, puzzlesRatios;
    std::map<std::string, std::vector<double>> puzzleRatios;
    std::vector<std::string> failures;
    const int rounds = int(FromEnvironment("BENCH_ATTIC_ROUNDS", kRounds));
    const double budget = FromEnvironment("BENCH_ATTIC_BUDGET_S", kBudgetSeconds);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto elapsed = [&start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // A round starts only when one as long as the last still ends
        // within the budget.
        double roundSeconds = 0;
        for (int round = 0; round < rounds && elapsed() + roundSeconds < budget; ++round) {
            const double roundStart = elapsed();
            std::string failure;
            const auto measure = [&](const std::string& screen) {
                const double cpu = PerFrame(folder, screen, &failure);
                if (cpu < 0)
                    failures.push_back(failure);
                return cpu;
            };
            const double studyBefore = measure("ho_study");
            std::map<std::string, double> cpu;
            if (round % 2 == 0)
                for (const std::string& screen : screens)
                    cpu[screen] = measure(screen);
            else
                for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
                    cpu[*screen] = measure(*screen);
            const double studyAfter = measure("ho_study");
            roundSeconds = elapsed() - roundStart;
            if (studyBefore <= 0 || studyAfter <= 0)
                continue;
            const double study = (studyBefore + studyAfter) / 2.0;
            studyFrames.push_back(study);
            if (cpu[kAttic] > 0)
                atticRatios.push_back(cpu[kAttic] / study);
            double sum = 0;
            int measured = 0;
            for (const std::string& puzzle : kPuzzles) {
                if (cpu[puzzle] <= 0)
                    continue;
                puzzleRatios[puzzle].push_back(cpu[puzzle] / study);
                sum += cpu[puzzle] / study;
                ++measured;
            }
            if (measured > 0)
                puzzlesRatios.push_back(sum / double(measured));
        }
        if (studyFrames.empty()) {
            state.SkipWithError("the program ran the study cleanly in no round");
            return;
        }
        state.SetIterationTime(Interleaved::Quantile(studyFrames, 0.5));
    }
    for (const std::string& failure : failures)
        std::fprintf(stderr, "left out: %s\n", failure.c_str());
    state.counters["rounds"] = double(studyFrames.size());
    state.counters["left_out"] = double(failures.size());
    state.counters["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["study_us"] = Interleaved::Quantile(studyFrames, 0.5) * 1e6;
    Quartiles(state, "attic_ratio", atticRatios);
    Quartiles(state, "puzzles_ratio", puzzlesRatios);
    for (const auto& [puzzle, ratios] : puzzleRatios)
        state.counters[puzzle + "_ratio"] = Interleaved::Quantile(ratios, 0.5);
}

} // namespace

// One iteration holds every round: the rounds interleave the baseline with
// the screens, which separate benchmarks could not.
BENCHMARK(BM_TheAtticsPuzzlesAgainstTheStudy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
