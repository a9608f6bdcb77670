#pragma once

#include "core/platform/str.h"

#include "host/gpu/context.h"
#include "host/window/event.h"
#include "host/window/frame_pacing.h"
#include "host/window/window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QL50 {

// What a drawing device is made with.
struct TDeviceSettings
{
    int width = 640; // back buffer
    int height = 480;
    bool windowed = true;
    int samples = 0;      // multisampling; 0 for none
    int swapInterval = 0; // 1 waits for the display's refresh
};

// The engine's functions that the framework calls, with the context given.
// Every device's life runs created, reset, then lost and destroyed; a
// display-mode change replaces the device and so runs all four.
struct TDeviceCallbacks
{
    void (*created)(const TDeviceSettings& settings, void* context) = nullptr;
    void (*reset)(const TDeviceSettings& settings, void* context) = nullptr;
    void (*lost)(void* context) = nullptr;
    void (*destroyed)(void* context) = nullptr;
    void (*frameMove)(double time, float elapsedSeconds, void* context) = nullptr;
    void (*frameRender)(double time, float elapsedSeconds, void* context) = nullptr;
    // Every event of the window, as it is taken from the system.
    void (*messageProc)(const host::window::Event& event, void* context) = nullptr;
    // The start of every pass of the main loop.
    void (*loopTop)(void* context) = nullptr;
    void* context = nullptr;
};

// The application framework: the window, its drawing device and the main
// loop that turns events into calls and renders frames.
class TDeviceFramework
{
public:
    // Under a flood of events a frame is still rendered this often.
    static constexpr unsigned kLongestFrameGap = 500; // ms
    // How long a minimised window's loop sleeps without events.
    static constexpr unsigned kMinimizedWakeMs = 100;

    TDeviceFramework() = default;
    ~TDeviceFramework();

    TDeviceFramework(const TDeviceFramework&) = delete;
    TDeviceFramework& operator=(const TDeviceFramework&) = delete;

    void SetCallbacks(const TDeviceCallbacks& callbacks) { m_callbacks = callbacks; }

    bool CreateAppWindow(const host::window::Window::Options& options, std::string* error);
    void DestroyAppWindow();
    host::window::Window* GetWindow() const { return m_window.get(); }

    // Replaces the device. The window takes the back buffer's size, or the
    // desktop in full screen. False, leaving no device, when the device
    // cannot be made or not with the samples asked for.
    bool ChangeDevice(const TDeviceSettings& settings, std::string* error);
    host::gpu::Context* GetDevice() const { return m_device.get(); }
    const TDeviceSettings& GetDeviceSettings() const { return m_settings; }

    // Ends the main loop at its next pass with the exit code.
    void PostQuit(int exitCode);
    bool IsQuitPosted() const { return m_quitPosted; }
    int GetExitCode() const { return m_exitCode; }

    // Runs until a quit is posted; the exit code. When the setting
    // "quitafterframes" holds a positive number N, the loop also ends, with
    // exit code 0, once N frames have been rendered: how a smoke test runs
    // the whole program for a fixed number of frames.
    int MainLoop();
    // One frame: frame move, frame render (not in dialog-box mode), present;
    // the present is left out when the frame draws just what the window
    // shows, and the window has not lost it.
    void RenderFrame();

    // Frames go on moving but are not rendered while a control of its own
    // draws in the window; afterwards the next frame is shown whatever it
    // draws.
    void SetDialogBoxMode(bool on);

    // The end of the framework: the setting "shutdown" becomes "1", the
    // window is asked to close, and the device is lost and destroyed. The
    // window itself stays until DestroyAppWindow.
    void Shutdown();

private:
    void ReleaseDevice();
    void HandleMessage(const host::window::Event& event);
    // Whether the loop waits for the next frame itself: when presenting does
    // not wait for the display (no swap interval, or one the driver accepted
    // and ignores), unless time is driven by hand (tests) or the setting
    // "framepacing" is "0" (benchmarks).
    bool PacesFrames() const;
    // Whether the loop may wait at all: not while time is driven by hand or
    // the wait is turned off.
    bool MayPace() const;

    TDeviceCallbacks m_callbacks;
    std::unique_ptr<host::window::Window> m_window;
    std::unique_ptr<host::gpu::Context> m_device;
    TDeviceSettings m_settings;
    bool m_creationTried = false;
    bool m_deviceReset = false;
    bool m_quitPosted = false;
    int m_exitCode = 0;
    bool m_insideCallback = false;
    bool m_insideLoop = false;
    bool m_dialogBoxMode = false;
    // The Pause key stops the time that frames are given.
    bool m_timePaused = false;
    bool m_shutDown = false;
    bool m_vsync = false;
    bool m_pacingOff = false;
    host::window::FramePacer m_pacer;
    host::window::RefreshWaitCheck m_refreshCheck;
    uint64_t m_frameStart = 0;
    uint64_t m_lastFrame = 0;
    bool m_haveFrame = false;
    // Whether the last frame rendered was shown whole; one that would only
    // show the picture on show again is left out (the setting
    // "skipstillframes" at "0" draws every frame), and one that changed in
    // part may be shown only there, without waiting for the display.
    bool m_frameShown = false;
    // "quitafterframes", read as the loop starts; 0 runs until told to quit.
    long m_quitAfterFrames = 0;
    long m_framesRendered = 0;
    bool m_firstFrameShown = false;
};

} // namespace QL50
