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

// A program folder: a copy of the program with the assets beside it, and a
// user folder of its own.
struct ProgramFolder
{
    fs::path root;

    explicit ProgramFolder(bool flat)
    {
        char name[] = "/tmp/bench_study_art_XXXXXX";
        root = mkdtemp(name);
        fs::copy_file(VMR4_PROGRAM, root / "VMR4");
        fs::copy(VMR4_CONTENT_DIR, root / "assets", fs::copy_options::recursive);
        if (flat)
            fs::copy(VMR4_FLAT_STUDY_DIR, root / "assets",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(root / "home");
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The child's CPU seconds (user and system) for one run, or a negative
    // number when it did not end with code 0.
    double Run(int frames, bool study) const
    {
        std::error_code ignored;
        fs::remove_all(root / "home", ignored);
        fs::create_directories(root / "home");
        const std::string options = "options=quitafterframes=" + std::to_string(frames) + "&framepacing=0";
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
            if (study)
                execl(program.c_str(), program.c_str(), options.c_str(), "--start-surface=ho_study", nullptr);
            else
                execl(program.c_str(), program.c_str(), options.c_str(), nullptr);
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
};

void StartUpToTheTitleScreen(benchmark::State& state, bool flat)
{
    ProgramFolder folder(flat);
    for (auto _ : state) {
        const double cpu = folder.Run(1, false);
        if (cpu < 0) {
            state.SkipWithError("the program did not start and end cleanly");
            break;
        }
        state.SetIterationTime(cpu);
    }
}

void TheStudysFrame(benchmark::State& state, bool flat)
{
    ProgramFolder folder(flat);
    for (auto _ : state) {
        const double longer = folder.Run(600, true);
        const double shorter = folder.Run(60, true);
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
