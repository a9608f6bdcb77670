#pragma once

#include "core/platform/device_framework.h"
#include "core/platform/platform_data.h"

namespace QL50 {

// The engine's device and frame callbacks, on the platform data given as
// the framework's context.
void OnDeviceCreated(const TDeviceSettings& settings, void* context);
void OnDeviceReset(const TDeviceSettings& settings, void* context);
void OnDeviceLost(void* context);
void OnDeviceDestroyed(void* context);
void OnFrameMove(double time, float elapsedSeconds, void* context);
void OnFrameRender(double time, float elapsedSeconds, void* context);
void OnMsgProc(const host::window::Event& event, void* context);
// Each main-loop pass: the queue, a resting pointer and quit signals.
void OnLoopTop(void* context);

TDeviceCallbacks EngineDeviceCallbacks(TPlatformData* data);

} // namespace QL50
