#include "core/platform/device_framework.h"

#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"

#include "host/os/time.h"
#include "host/window/keys.h"

#include <algorithm>
#include <cstdlib>

namespace QL50 {
namespace {

// Marks the framework as inside one of its callbacks for the call's length.
class TInsideCallback
{
public:
    explicit TInsideCallback(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~TInsideCallback() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

double Seconds(uint64_t ticks)
{
    return double(ticks) / double(host::os::PerformanceFrequency());
}

} // namespace

TDeviceFramework::~TDeviceFramework()
{
    DestroyAppWindow();
}

bool TDeviceFramework::CreateAppWindow(const host::window::Window::Options& options, std::string* error)
{
    if (m_window)
        return true;
    m_window = host::window::Window::Create(options, error);
    if (m_window)
        host::window::StartTextInput();
    return m_window != nullptr;
}

void TDeviceFramework::DestroyAppWindow()
{
    ReleaseDevice();
    m_window.reset();
}

void TDeviceFramework::ReleaseDevice()
{
    if (!m_device)
        return;
    TInsideCallback inside(m_insideCallback);
    if (m_deviceReset && m_callbacks.lost)
        m_callbacks.lost(m_callbacks.context);
    m_deviceReset = false;
    if (m_callbacks.destroyed)
        m_callbacks.destroyed(m_callbacks.context);
    m_device.reset();
}

bool TDeviceFramework::ChangeDevice(const TDeviceSettings& settings, std::string* error)
{
    m_creationTried = true;
    ReleaseDevice();
    if (!m_window) {
        if (error)
            *error = "no window";
        return false;
    }
    if (!m_window->SetMode(settings.width, settings.height, !settings.windowed, error))
        return false;
    m_device =
        host::gpu::Context::Create(*m_window, {settings.width, settings.height}, settings.samples, error);
    if (!m_device)
        return false;
    if (m_device->Samples() != settings.samples) {
        if (error)
            *error = "back buffer made with another sample count";
        m_device.reset();
        return false;
    }
    // A frame that would draw the picture on show is left out, unless a
    // setting asks for every frame (to measure drawing, say).
    m_device->SkipUnchangedFrames(GetSetting("skipstillframes", "1") != "0");
    m_vsync = settings.swapInterval != 0 && m_device->SetSwapInterval(settings.swapInterval);
    if (settings.swapInterval == 0)
        m_device->SetSwapInterval(0);
    m_pacer.SetRate(host::window::RefreshRate(*m_window));
    m_pacer.Restart();
    m_refreshCheck.Start(m_pacer.GetRate());
    m_settings = settings;

    TInsideCallback inside(m_insideCallback);
    if (m_callbacks.created)
        m_callbacks.created(m_settings, m_callbacks.context);
    if (m_callbacks.reset)
        m_callbacks.reset(m_settings, m_callbacks.context);
    m_deviceReset = true;
    return true;
}

void TDeviceFramework::PostQuit(int exitCode)
{
    m_quitPosted = true;
    m_exitCode = exitCode;
}

int TDeviceFramework::MainLoop()
{
    if (m_insideCallback || m_insideLoop) {
        if (m_exitCode == 0 || m_exitCode == 10)
            m_exitCode = 1;
        return m_exitCode;
    }
    if (!m_device && !m_creationTried) {
        std::string error;
        host::window::Window::Options options;
        options.title = GetSetting("windowtitle", "Quillon Application").c_str();
        options.width = TDeviceSettings().width;
        options.height = TDeviceSettings().height;
        if (!CreateAppWindow(options, &error) || !ChangeDevice(TDeviceSettings(), &error))
            LogLine(StrPrintf("Could not make the default window and device: %s", error.c_str()));
    }
    if (!m_window || !m_device) {
        if (m_exitCode == 0 || m_exitCode == 10)
            m_exitCode = 1;
        return m_exitCode;
    }

    m_quitAfterFrames = std::max(0L, std::atol(GetSetting("quitafterframes").c_str()));
    m_pacingOff = GetSetting("framepacing", "1") == "0";
    m_framesRendered = 0;
    TInsideCallback insideLoop(m_insideLoop);
    while (!m_quitPosted) {
        if (m_callbacks.loopTop)
            m_callbacks.loopTop(m_callbacks.context);
        if (m_quitPosted)
            break;
        host::window::Event event;
        if (host::window::PollEvent(&event)) {
            HandleMessage(event);
            uint64_t now = host::os::PerformanceCounter();
            if (!m_haveFrame || Seconds(now - m_lastFrame) * 1000.0 >= kLongestFrameGap)
                RenderFrame();
        } else if (!m_pacingOff && !IsPlatformTimerReplaced() && m_window &&
                   host::window::IsMinimized(*m_window)) {
            // Nothing to show: the loop sleeps until the system has news,
            // and looks at its quit request now and then.
            host::window::WaitForEvent(kMinimizedWakeMs);
            m_pacer.Restart();
        } else {
            RenderFrame();
            // A frame left out does not wait for the display either.
            if (PacesFrames() || (!m_frameShown && MayPace()))
                m_pacer.Wait();
        }
    }
    return m_exitCode;
}

bool TDeviceFramework::MayPace() const
{
    return !m_pacingOff && !IsPlatformTimerReplaced();
}

bool TDeviceFramework::PacesFrames() const
{
    return (!m_vsync || m_refreshCheck.PresentsWithoutWaiting()) && MayPace();
}

void TDeviceFramework::SetDialogBoxMode(bool on)
{
    // The control that drew in the window leaves its place to the frames.
    if (m_dialogBoxMode && !on && m_device)
        m_device->ShowAgain();
    m_dialogBoxMode = on;
}

void TDeviceFramework::HandleMessage(const host::window::Event& event)
{
    if (m_window && event.windowId != 0 && event.windowId != m_window->GetId())
        return;
    switch (event.kind) {
    case host::window::EventKind::Exposed:
    case host::window::EventKind::Resized:
    case host::window::EventKind::DisplayChanged:
    case host::window::EventKind::FocusGained:
        // What the window shows may be gone or out of place.
        if (m_device)
            m_device->ShowAgain();
        break;
    default:
        break;
    }
    {
        TInsideCallback inside(m_insideCallback);
        if (m_callbacks.messageProc)
            m_callbacks.messageProc(event, m_callbacks.context);
    }
    if (event.kind == host::window::EventKind::KeyDown && !event.repeat &&
        event.virtualKey == host::window::VirtualKey::kPause)
        m_timePaused = !m_timePaused;
}

void TDeviceFramework::RenderFrame()
{
    m_frameShown = false;
    if (!m_device || m_quitPosted)
        return;
    uint64_t now = host::os::PerformanceCounter();
    if (!m_haveFrame) {
        m_frameStart = now;
        m_lastFrame = now;
        m_haveFrame = true;
    }
    // The counter is monotonic, but a frame must never be given negative time.
    double elapsed = now > m_lastFrame ? Seconds(now - m_lastFrame) : 0.0;
    m_lastFrame = now;
    if (m_timePaused)
        elapsed = 0.0;
    double time = Seconds(now - m_frameStart);

    TInsideCallback inside(m_insideCallback);
    if (m_callbacks.frameMove)
        m_callbacks.frameMove(time, float(elapsed), m_callbacks.context);
    // The frame move may have quit, or replaced or dropped the device.
    if (!m_device || m_dialogBoxMode)
        return;
    if (m_callbacks.frameRender)
        m_callbacks.frameRender(time, float(elapsed), m_callbacks.context);
    if (m_device) {
        const unsigned long long shownBefore = m_device->ShownFrames();
        if (!m_device->Present())
            LogLine(StrPrintf("Present failed: %s", m_device->TakeError().c_str()));
        // A frame given in part is shown without a swap, which would have
        // waited for the display.
        m_frameShown = m_device->ShownFrames() != shownBefore && m_device->LastShownWhole();
        if (m_frameShown && !m_firstFrameShown) {
            m_firstFrameShown = true;
            CallService(EngineServices().renderer.firstFrameShown);
        }
    }
    // Frames left out count too: they are held to the rate by the loop, so
    // a run that still ends early shows presents that do not wait.
    if (m_vsync && !m_refreshCheck.PresentsWithoutWaiting()) {
        m_refreshCheck.Presented();
        if (m_refreshCheck.PresentsWithoutWaiting())
            LogLine("Presenting does not wait for the display's refresh: the main loop waits for each frame "
                    "itself.");
    }
    if (m_quitAfterFrames > 0 && ++m_framesRendered == m_quitAfterFrames) {
        LogLine(StrPrintf("Quitting after %ld frames (setting quitafterframes).", m_framesRendered));
        PostQuit(0);
    }
}

void TDeviceFramework::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    SetSetting("shutdown", "1");
    if (m_window && m_callbacks.messageProc) {
        host::window::Event close;
        close.kind = host::window::EventKind::CloseRequest;
        close.windowId = m_window->GetId();
        TInsideCallback inside(m_insideCallback);
        m_callbacks.messageProc(close, m_callbacks.context);
    }
    ReleaseDevice();
}

} // namespace QL50
