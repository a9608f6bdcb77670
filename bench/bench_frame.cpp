// A frame whose picture changes, vsync off: events, update, a clear of the
// whole back buffer in the other of two colours than the frame before, and
// the present that shows it. The engine's frame through the framework (which
// leaves out a frame that would show the picture already on show, so an
// unchanged clear would time nothing) is compared with the same work done
// straight on the host layers. Each batch of frames runs in a child process
// of its own, on SDL's offscreen video, so that the two sides never share a
// drawing context; the sides take turns batch by batch, and each batch is
// timed in the child's CPU time (the software rasteriser's threads too)
// over its frames alone, after the window is made and a few frames have
// warmed it. A batch counts only when every one of its frames was shown.
#include "core/platform/device_framework.h"

#include "host/gpu/context.h"
#include "host/window/event.h"
#include "host/window/window.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace QL50;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kWarmUpFrames = 10;
constexpr int kFramesPerBatch = 120;
constexpr int kRounds = 15;
constexpr std::chrono::seconds kTimeLimit{240};

double Now(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The frame's clear: the two colours take turns.
void ClearFor(host::gpu::Context& context, int frame)
{
    if (frame % 2 == 0)
        context.Clear(0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0);
    else
        context.Clear(0.3f, 0.2f, 0.1f, 1.0f, 1.0f, 0);
}

void DrainEvents()
{
    host::window::Event event;
    while (host::window::PollEvent(&event))
        benchmark::DoNotOptimize(event);
}

host::window::Window::Options WindowOptions()
{
    host::window::Window::Options options;
    options.title = "bench";
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

// What a child measured over its timed frames.
struct Batch
{
    double cpu = -1;
    double wall = -1;
};

// The frames straight on the host layers; false when a frame was not shown.
template <class Timed> bool HostFrames(Timed&& timed)
{
    auto window = host::window::Window::Create(WindowOptions(), nullptr);
    auto context = window ? host::gpu::Context::Create(*window, {kWidth, kHeight}, 0, nullptr) : nullptr;
    if (!context)
        return false;
    context->SetSwapInterval(0);
    int frame = 0;
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            DrainEvents();
            ClearFor(*context, frame++);
            context->Present();
        }
    };
    run(kWarmUpFrames);
    const unsigned long long shownBefore = context->ShownFrames();
    timed([&] { run(kFramesPerBatch); });
    return context->ShownFrames() - shownBefore == kFramesPerBatch;
}

struct EngineFrameState
{
    TDeviceFramework* framework = nullptr;
    int frame = 0;
    float seconds = 0;
};

// The frames through the engine's framework; false when a frame was not
// shown.
template <class Timed> bool EngineFrames(Timed&& timed)
{
    TDeviceFramework framework;
    EngineFrameState state{&framework};
    TDeviceCallbacks callbacks;
    callbacks.frameMove = [](double, float elapsed, void* context) {
        DrainEvents();
        static_cast<EngineFrameState*>(context)->seconds += elapsed;
    };
    callbacks.frameRender = [](double, float, void* context) {
        auto* frame = static_cast<EngineFrameState*>(context);
        ClearFor(*frame->framework->GetDevice(), frame->frame++);
    };
    callbacks.context = &state;
    framework.SetCallbacks(callbacks);
    TDeviceSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (!framework.CreateAppWindow(WindowOptions(), nullptr) || !framework.ChangeDevice(settings, nullptr))
        return false;
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            framework.RenderFrame();
    };
    run(kWarmUpFrames);
    const unsigned long long shownBefore = framework.GetDevice()->ShownFrames();
    timed([&] { run(kFramesPerBatch); });
    benchmark::DoNotOptimize(state.seconds);
    return framework.GetDevice()->ShownFrames() - shownBefore == kFramesPerBatch;
}

// One batch of a side in a child process; a negative time when it failed.
Batch RunBatch(bool engine)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Batch batch;
        bool shown = false;
        if (host::window::InitVideo(nullptr)) {
            const auto timed = [&](auto&& frames) {
                const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
                const double wall = Now(CLOCK_MONOTONIC);
                frames();
                batch.cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
                batch.wall = Now(CLOCK_MONOTONIC) - wall;
            };
            shown = engine ? EngineFrames(timed) : HostFrames(timed);
            host::window::QuitVideo();
        }
        if (!shown)
            batch = Batch();
        const bool written = write(fds[1], &batch, sizeof batch) == ssize_t(sizeof batch);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Batch batch;
    if (child < 0 || read(fds[0], &batch, sizeof batch) != ssize_t(sizeof batch))
        batch = Batch();
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return batch;
}

// The engine's frame over the host layers' frame, per frame of CPU time:
// "ratio" the median of the rounds, with its quartiles; the wall time per
// frame of each side beside it.
void BM_ChangingFrame_EngineAgainstHostLayers(benchmark::State& state)
{
    std::vector<double> engineWall, hostWall;
    bool failed = false;
    bench::Interleaved result;
    for (auto _ : state) {
        result = bench::RunInterleaved(
            [&] {
                const Batch batch = RunBatch(true);
                engineWall.push_back(batch.wall);
                failed = failed || batch.cpu < 0;
                return batch.cpu;
            },
            [&] {
                const Batch batch = RunBatch(false);
                hostWall.push_back(batch.wall);
                failed = failed || batch.cpu < 0;
                return batch.cpu;
            },
            kRounds, kTimeLimit);
    }
    if (failed || result.ratios.size() < 3) {
        state.SkipWithError("a side's frames were not all shown");
        return;
    }
    result.Report(state);
    state.counters["engine_cpu_ms"] = bench::Interleaved::Quantile(result.side, 0.5) / kFramesPerBatch * 1e3;
    state.counters["host_cpu_ms"] =
        bench::Interleaved::Quantile(result.baseline, 0.5) / kFramesPerBatch * 1e3;
    state.counters["engine_wall_ms"] = bench::Interleaved::Quantile(engineWall, 0.5) / kFramesPerBatch * 1e3;
    state.counters["host_wall_ms"] = bench::Interleaved::Quantile(hostWall, 0.5) / kFramesPerBatch * 1e3;
}

} // namespace

BENCHMARK(BM_ChangingFrame_EngineAgainstHostLayers)->Iterations(1)->Unit(benchmark::kMillisecond);
