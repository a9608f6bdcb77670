// The screensaver's run form on the null player: the time from starting the
// program to its first black frame on the screen, against a minimal SDL
// program that shows one black frame (bench/saver_min_frame.cpp) measured
// the same way in the same run; and the CPU time the run form takes while
// it shows the screen for five seconds, against the wall time. Both run on
// a private Xvfb server with a white root window, so that the first black
// pixel in the middle of the screen is the first frame.
#include "bench/interleaved.h"
#include "host/x11/x11.h"
#include "screensaver/data/saver_store.h"
#include "tests/private_x_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Desktop
{
    test::PrivateXServer server{"1280x1024x24", true};
    std::string root;
    std::unique_ptr<host::x11::Display> x;

    Desktop()
    {
        char pattern[] = "/tmp/bench_saver_window_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* folder : {"/home", "/config", "/cache", "/run"})
            std::filesystem::create_directories(root + folder);
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("DISPLAY", server.Display().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        saver::WriteStoreText(root + "/config/velmor6-screensaver/store.db", saver::SaversKey(),
                              "PlayerOverride", "present");
        x = host::x11::Display::Open(nullptr);
    }

    ~Desktop()
    {
        x.reset();
        std::filesystem::remove_all(root);
    }

    long Middle() { return x ? x->Pixel(x->Root(), 640, 512) : -1; }
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

pid_t Start(const std::string& program, const char* argument)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), argument, nullptr);
        _exit(127);
    }
    return pid;
}

void End(pid_t pid, Desktop& desktop)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // The next start begins on the white desktop again.
    for (int i = 0; i < 2000 && desktop.Middle() != 0xFFFFFF; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Seconds from the start of the program to the black middle of the screen.
double FirstFrame(const std::string& program, const char* argument, Desktop& desktop, bool& ok)
{
    const auto start = Clock::now();
    const pid_t pid = Start(program, argument);
    ok = false;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (desktop.Middle() == 0) {
            ok = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    End(pid, desktop);
    return seconds;
}

// The saver's run form against the minimal program, one start of each a
// round (which goes first alternating): "vs_minimal" is the median of the
// rounds' ratios, with its quartiles.
void BM_FirstFrameSaverRunAgainstMinimalSdl(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    for (auto _ : state) {
        bool failed = false;
        const auto firstFrame = [&](const std::string& program, const char* argument) {
            bool ok = false;
            const double seconds = FirstFrame(program, argument, desktop, ok);
            if (!ok)
                failed = true;
            return ok ? seconds : -1.0;
        };
        const bench::Interleaved result = bench::RunInterleaved(
            [&] { return firstFrame(SAMPLE_SAVER, "--run"); },
            [&] { return firstFrame(MIN_FRAME_PROGRAM, nullptr); }, 10, std::chrono::seconds(120));
        if (failed) {
            state.SkipWithError("a program showed no frame within ten seconds");
            return;
        }
        result.Report(state, "vs_minimal");
        state.SetIterationTime(result.side[result.side.size() / 2]);
    }
}
BENCHMARK(BM_FirstFrameSaverRunAgainstMinimalSdl)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// CPU seconds of a process so far, from /proc.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoul(field);
        if (i == 15)
            system = std::stoul(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

void BM_RunFormCpuOverFiveSeconds(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    for (auto _ : state) {
        const pid_t pid = Start(SAMPLE_SAVER, "--run");
        const auto started = Clock::now();
        while (desktop.Middle() != 0 && Clock::now() - started < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (desktop.Middle() != 0) {
            End(pid, desktop);
            state.SkipWithError("the screensaver showed no frame within ten seconds");
            return;
        }
        const double before = CpuSeconds(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double used = CpuSeconds(pid) - before;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_per_wall"] = used / wall;
        End(pid, desktop);
    }
}
BENCHMARK(BM_RunFormCpuOverFiveSeconds)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
