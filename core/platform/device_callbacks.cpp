/*
 * Connects the device framework's callbacks to the engine. Device events tell the renderer which
 * state it is in and have the assets released or restored, while the frame callbacks pass on
 * platform events, run the game's update and draw, and serve sound and movies. Each callback that
 * needs the platform data gets it through the context pointer set in EngineDeviceCallbacks. The
 * engine's parts are reached through the shared service table, and the TPlatform instance is
 * checked for null before use.
 */
#include "core/platform/device_callbacks.h"

#include "core/platform/display_mode.h"
#include "core/platform/engine_services.h"
#include "core/platform/hardware_profile.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/timer.h"
#include "core/platform/window_procedure.h"

#include "host/gpu/gl_device.h"
#include "host/os/quit_signals.h"

#include <string>

namespace QL50 {
namespace {

TPlatformData& Data(void* context)
{
    // The cast is unchecked, so the context registered with the callbacks must be a TPlatformData.
    return *static_cast<TPlatformData*>(context);
}

// Renderer device states.
enum DeviceState
{
    kResetDone = 0,
    kResetBegins = 1,
    kCreated = 2,
    kDestroyed = 3,
    kLost = 4,
};

} // namespace

void OnDeviceCreated(const TDeviceSettings&, void* context)
{
    // The description is logged when the device differs from the last one.
    static std::string lastDescription;
    // Without a device only the logging and the noted capabilities are skipped; the renderer calls
    // below still run.
    if (host::gpu::Context* device = Data(context).framework.GetDevice()) {
        std::string description = device->Description();
        if (description != lastDescription)
            LogLine(StrPrintf("Drawing device: %s", description.c_str()));
        lastDescription = description;

        const host::gpu::GlDevice& drawing = device->GetDrawingDevice();
        const host::gpu::Caps& caps = drawing.GetCaps();
        TGraphicsDevice noted;
        noted.renderer = drawing.GetAdapterDescription().c_str();
        noted.version = device->Version().c_str();
        noted.maxTextureSize = caps.maxTextureSize;
        noted.maxPrimitiveCount = caps.maxPrimitiveCount;
        NoteGraphicsDevice(noted);
    }
    CallService(EngineServices().renderer.selectTextureFormats);
    CallService(EngineServices().renderer.setDeviceState, int(kCreated));
}

void OnDeviceReset(const TDeviceSettings&, void* context)
{
    // The steps depend on their order. Finished assets are requeued before the renderer lock is
    // taken; the reset tasks run after the assets are restored; and the renderer is told the reset
    // is done only after both. The lock is held until the cursor has been applied, so an early
    // return added in between would have to release it.
    TPlatformData& data = Data(context);
    TEngineServices& services = EngineServices();
    CallService(services.assets.requeueFinished);
    CallService(services.renderer.setDeviceState, int(kResetBegins));
    CallService(services.renderer.lock);
    SetActive(data, true);
    CallService(services.renderer.selectTextureFormats);
    CallService(services.assets.restoreAll);
    if (TPlatform* platform = TPlatform::Instance())
        platform->GetResetTaskList()->Run(0);
    CallService(services.renderer.setDeviceState, int(kResetDone));
    CallService(services.renderer.setOption, str("initcache"), str("1"));
    CallService(services.text.calibrateVectorDrawer);
    if (TPlatform* platform = TPlatform::Instance())
        platform->ApplyCursor();
    CallService(services.renderer.unlock);
}

void OnDeviceLost(void* context)
{
    TPlatformData& data = Data(context);
    // Cleared before ApplySoundPause, which is handed the same data and so sees the new value.
    data.deviceLost = false;
    ApplySoundPause(data);
    CallService(EngineServices().renderer.setDeviceState, int(kLost));
    CallService(EngineServices().assets.releaseAll);
}

void OnDeviceDestroyed(void*)
{
    CallService(EngineServices().renderer.setDeviceState, int(kDestroyed));
    CallService(EngineServices().assets.releaseAll);
}

void OnFrameMove(double, float elapsedSeconds, void* context)
{
    TPlatformData& data = Data(context);
    // Events go first, so the update below already works with this frame's input.
    DispatchPlatformEvents(data);
    if (data.update)
        data.update(elapsedSeconds);
    CallService(EngineServices().sound.dispatchEvents);
    CallService(EngineServices().assets.tidyMovieHost);
}

void OnFrameRender(double, float, void* context)
{
    TPlatformData& data = Data(context);
    host::gpu::Context* device = data.framework.GetDevice();
    if (device && !data.framework.GetDeviceSettings().windowed && data.keepAspect) {
        // The bars beside the centred game area are black on every frame.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // The game area's viewport is saved, widened to the whole back buffer for the clear, and
        // put back before drawing; without the last step the game would draw over the bars.
        device->GetViewport(&x, &y, &width, &height);
        host::window::Size size = device->GetBackBufferSize();
        device->SetViewport(0, 0, size.width, size.height);
        device->Clear(0, 0, 0, 0, 1.0f, 0);
        // Fetched straight after the clear, before other device calls could add errors of their
        // own to the report.
        std::string error = device->TakeError();
        if (!error.empty())
            LogDeviceError(error.c_str(), 0, "platformdata", __LINE__);
        device->SetViewport(x, y, width, height);
    }
    if (data.draw)
        data.draw();
}

void OnMsgProc(const host::window::Event& event, void* context)
{
    WindowProc(Data(context), event);
}

void OnLoopTop(void* context)
{
    TPlatformData& data = Data(context);
    if (host::os::QuitRequested()) {
        // Cleared before quitting, so that one signal does not post a quit again on the next pass.
        host::os::ClearQuitRequest();
        LogLine("Quit requested by a signal.");
        data.framework.PostQuit(0);
        return;
    }
    // Events are dispatched here as well as in OnFrameMove, so they also get through on passes of
    // the loop that move no frame.
    if (TPlatform::Instance())
        DispatchPlatformEvents(data);
    // Runs even when there is no platform instance, since it needs only the data and the current
    // time.
    PollHover(data, PlatformTimer());
}

TDeviceCallbacks EngineDeviceCallbacks(TPlatformData* data)
{
    TDeviceCallbacks callbacks;
    callbacks.created = &OnDeviceCreated;
    callbacks.reset = &OnDeviceReset;
    callbacks.lost = &OnDeviceLost;
    callbacks.destroyed = &OnDeviceDestroyed;
    callbacks.frameMove = &OnFrameMove;
    callbacks.frameRender = &OnFrameRender;
    callbacks.messageProc = &OnMsgProc;
    callbacks.loopTop = &OnLoopTop;
    // Only the pointer is stored, so the data must outlive every callback made with it.
    callbacks.context = data;
    return callbacks;
}

} // namespace QL50
