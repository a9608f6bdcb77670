// An empty frame with vsync off: events, update, clear and present. The
// engine's frame through the framework is compared with the same work done
// straight on the host layers, measured in the same run.
#include "core/platform/device_framework.h"

#include "host/gpu/context.h"
#include "host/window/event.h"
#include "host/window/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace QL50;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Video
{
    Video()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ready = host::window::InitVideo(nullptr);
    }
    ~Video()
    {
        if (ready)
            host::window::QuitVideo();
    }
    bool ready = false;
};

void DrainEvents()
{
    host::window::Event event;
    while (host::window::PollEvent(&event))
        benchmark::DoNotOptimize(event);
}

void SetFrameCounters(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void HostFrame(benchmark::State& state)
{
    Video video;
    host::window::Window::Options options;
    options.title = "bench";
    options.width = kWidth;
    options.height = kHeight;
    auto window = host::window::Window::Create(options, nullptr);
    auto context = window ? host::gpu::Context::Create(*window, {kWidth, kHeight}, 0, nullptr) : nullptr;
    if (!context) {
        state.SkipWithError("no drawing context");
        return;
    }
    context->SetSwapInterval(0);
    for (auto _ : state) {
        DrainEvents();
        context->Clear(0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0);
        context->Present();
    }
    SetFrameCounters(state);
}

struct EngineFrameState
{
    TDeviceFramework* framework = nullptr;
    float seconds = 0;
};

void EngineFrame(benchmark::State& state)
{
    Video video;
    TDeviceFramework framework;
    EngineFrameState frame{&framework};
    TDeviceCallbacks callbacks;
    callbacks.frameMove = [](double, float elapsed, void* context) {
        DrainEvents();
        static_cast<EngineFrameState*>(context)->seconds += elapsed;
    };
    callbacks.frameRender = [](double, float, void* context) {
        static_cast<EngineFrameState*>(context)->framework->GetDevice()->Clear(0.1f, 0.2f, 0.3f, 1.0f, 1.0f,
                                                                               0);
    };
    callbacks.context = &frame;
    framework.SetCallbacks(callbacks);
    host::window::Window::Options options;
    options.title = "bench";
    options.width = kWidth;
    options.height = kHeight;
    TDeviceSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (!framework.CreateAppWindow(options, nullptr) || !framework.ChangeDevice(settings, nullptr)) {
        state.SkipWithError("no drawing device");
        return;
    }
    for (auto _ : state)
        framework.RenderFrame();
    benchmark::DoNotOptimize(frame.seconds);
    SetFrameCounters(state);
}

} // namespace

BENCHMARK(HostFrame)
    ->Name("EmptyFrame/HostLayersOnly")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EngineFrame)
    ->Name("EmptyFrame/Engine")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
