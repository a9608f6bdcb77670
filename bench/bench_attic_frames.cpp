// The attic's run against the study's, measured in the same run: the program
// itself, run as a child process on SDL's offscreen video and dummy audio,
// started in one screen and ended after a number of frames, its CPU time
// (user and system) read from the child's usage. The CPU per frame is the
// difference of a long and a short run divided by the frames between, so
// that start-up cancels out. The first play-through (run 1) is the study;
// the third (run 3) the attic and the puzzles behind its cubes' faces, each
// screen as its own start surface. The ratios attic / study and puzzles /
// study are what a frame of run 3 costs against a frame of run 1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kShort = 60;
constexpr int kLong = 420;

// The puzzles behind the attic's cubes' faces, as the scene script names
// them.
const std::vector<std::string> kPuzzles = {
    "mg_arrows",   "mg_circuit",   "mg_cards",     "mg_tangram",        "mg_waterpipes",
    "mg_counters", "mg_scrolling", "mg_molecule",  "mg_blocks",         "mg_dials",
    "mg_grid",     "mg_clockwork", "rg_viper_pit", "ag_similar_zoomin", "mg_spotdiff"};

// A program folder: a copy of the program with the assets beside it, and a
// user folder of its own.
struct ProgramFolder
{
    fs::path root;

    ProgramFolder()
    {
        char name[] = "/tmp/bench_attic_frames_XXXXXX";
        root = mkdtemp(name);
        fs::copy_file(VMR4_PROGRAM, root / "VMR4");
        fs::copy(VMR4_CONTENT_DIR, root / "assets", fs::copy_options::recursive);
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The child's CPU seconds for one run from the screen, or a negative
    // number when it did not end with code 0.
    double Run(int frames, const std::string& screen) const
    {
        std::error_code ignored;
        fs::remove_all(root / "home", ignored);
        fs::create_directories(root / "home");
        const std::string options = "options=quitafterframes=" + std::to_string(frames) + "&framepacing=0";
        const std::string start = "--start-surface=" + screen;
        const pid_t child = fork();
        if (child == 0) {
            const std::string home = (root / "home").string();
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr)
                _exit(126);
            const std::string program = (root / "VMR4").string();
            execl(program.c_str(), program.c_str(), options.c_str(), start.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return -1.0;
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    // CPU seconds per frame on the screen, start-up left out.
    double PerFrame(const std::string& screen) const
    {
        const double longer = Run(kLong, screen);
        const double shorter = Run(kShort, screen);
        if (longer < 0 || shorter < 0)
            return -1.0;
        return (longer - shorter) / double(kLong - kShort);
    }
};

// The mean CPU per frame over the screens. A puzzle whose level is only
// for the second visit does not start straight from the command line (a
// new player is in the first): it is left out, and the counters tell how
// many screens were measured and left out.
void PerFrameOver(benchmark::State& state, const std::vector<std::string>& screens)
{
    ProgramFolder folder;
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
