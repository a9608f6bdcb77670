#pragma once

#include "core/platform/device_framework.h"
#include "core/platform/hover_tracker.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform_event.h"
#include "core/platform/str.h"
#include "core/platform/string_table.h"
#include "core/platform/task_list.h"

#include "host/os/single_instance.h"

#include <deque>
#include <memory>

namespace QL50 {

// The game's callbacks.
using GameInitFn = bool (*)(const char* commandLine);
using GameEventFn = bool (*)(const PlatformEvent* event);
using GameDrawFn = void (*)();
using GameUpdateFn = void (*)(float seconds);
using GameShutdownFn = void (*)();

// The state behind the platform object: the window and its device, the
// display mode, the event queue, the game's callbacks, the directories and
// the engine singletons that the platform owns.
struct TPlatformData
{
    TPlatformData() = default;
    ~TPlatformData();

    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    // Whether the embedded scale applies, and the scale through the argument.
    bool GetViewportScale(float* scale) const;

    // The display-mode work of SetDisplayMode: window, back buffer, device.
    void CreateAppWindow(int width, int height, bool fullScreen, bool keepAspect, int multisample);

    str commandLine;
    GameDrawFn draw = nullptr;
    GameUpdateFn update = nullptr;
    GameEventFn event = nullptr;
    GameShutdownFn shutdown = nullptr;

    // Embedded in a host page (only the "--axtest" test mode on this system).
    bool embedded = false;
    bool activeXTest = false;

    // Display mode.
    int gameWidth = 0;
    int gameHeight = 0;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    bool keepAspect = false;
    float scaleFactor = 1.0f;
    float configuredScaleFactor = 1.0f;
    bool cursorVisible = true;

    bool active = true;
    bool deviceLost = false;

    // Directories, as the settings of the same names hold them.
    str workingDir;
    str programDir;
    str programPath;
    str userData;
    str commonData;
    str desktop;
    str startupDir;

    unsigned startTime = 0;

    // Pointer tracking of the window procedure.
    THoverTracker hover;
    bool leaveTracking = false;
    bool videoReady = false;

    // Engine singletons.
    bool windowManagerAlive = false;
    std::unique_ptr<StringTable> strings;
    MersenneTwister random;
    TaskList tasks;

    std::deque<PlatformEvent> events;
    host::os::SingleInstanceLock instanceLock;

    str gameFolder;
    str version;
    str internalName;

    TDeviceFramework framework;
};

// Makes the platform data. Null when another copy of this installation runs
// and no second instance is allowed: the program then ends with exit code 0.
std::unique_ptr<TPlatformData> CreatePlatform(const str& commandLine, bool allowMultipleInstances);

// The name that makes two copies of one installation one instance: the
// canonical program path, lower-cased, without "/", "\" and ":", then
// "_MUTEX".
str SingleInstanceName(const str& programPath);

// The moment TPlatform::Timer counts from (the platform data's making).
void SetPlatformStartTime(unsigned start);

// True when the command line holds "-pq=".
bool IsHostedMode(const str& commandLine);

} // namespace QL50
