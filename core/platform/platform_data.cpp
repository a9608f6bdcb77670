#include "core/platform/platform_data.h"

#include "core/platform/directories.h"
#include "core/platform/engine_services.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"

#include "host/os/program_location.h"
#include "host/window/gl_driver_preload.h"
#include "host/window/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QL50 {

namespace {

// File names are limited in length; the end of a path tells installations
// apart better than its start.
constexpr size_t kLongestLockName = 200;

} // namespace

str SingleInstanceName(const str& programPath)
{
    std::string name;
    for (const char* p = programPath.c_str(); *p; ++p) {
        char c = *p;
        if (c == '/' || c == '\\' || c == ':')
            continue;
        name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    if (name.size() > kLongestLockName)
        name.erase(0, name.size() - kLongestLockName);
    name += "_MUTEX";
    return str(name.c_str(), unsigned(name.size()));
}

bool IsHostedMode(const str& commandLine)
{
    return std::strstr(commandLine.c_str(), "-pq=") != nullptr;
}

std::unique_ptr<TPlatformData> CreatePlatform(const str& commandLine, bool allowMultipleInstances)
{
    std::srand(PlatformTimer() * 8627u % 104729u);
    std::unique_ptr<TPlatformData> data(new TPlatformData());
    data->commandLine = commandLine;

    std::string error;
    // The window comes later in the start; its driver loads meanwhile.
    host::window::StartGlDriverPreload();
    data->videoReady = host::window::InitVideo(&error);
    if (!data->videoReady) {
        host::window::FinishGlDriverPreload();
        LogLine(StrPrintf("Video is not available: %s", error.c_str()));
    }

    TEngineServices& services = EngineServices();
    CallService(services.windowManager.create);
    data->windowManagerAlive = true;
    CallService(services.assets.createManager);
    data->strings.reset(new StringTable());

    data->programDir = GetSetting("programdir", host::os::ProgramDirectory().c_str());
    data->programPath = GetSetting("exepath", host::os::ProgramPath().c_str());
    data->startupDir = GetSetting("startupdir");

    if (!allowMultipleInstances) {
        str canonical = GetShortPath(data->programPath);
        str name = SingleInstanceName(canonical.IsEmpty() ? data->programPath : canonical);
        switch (data->instanceLock.Acquire(name.c_str())) {
        case host::os::SingleInstanceLock::Result::Acquired:
            break;
        case host::os::SingleInstanceLock::Result::HeldElsewhere:
            LogLine("Another copy of the game is running.");
            // This copy never gets a log of its own (the running copy owns
            // the data folder's), so the line would reach no one.
            std::fputs("Another copy of the game is running.\n", stderr);
            // Started from a desktop there is no terminal either: the player
            // would see nothing happen at all. The box is named as the
            // window the player knows.
            ShowErrorBox("Another copy of the game is running.",
                         GetSetting("windowtitle", GetSetting("gamename", "Quillon Application")));
            CallService(services.assets.destroyManager);
            CallService(services.windowManager.destroy);
            return nullptr;
        case host::os::SingleInstanceLock::Result::Failed:
            LogLine(StrPrintf("Could not make the instance lock %s; going on without it.",
                              data->instanceLock.Path().c_str()));
            break;
        }
    }

    data->workingDir = data->programDir + "assets/";
    data->startTime = PlatformTimer();
    SetPlatformStartTime(data->startTime);
    data->userData = data->commonData = data->desktop = data->programDir;

    data->version = GetSetting("version", "0.0.0.0");
    data->internalName = GetSetting("internalname", "QuillonGame");
    data->gameFolder = GetSetting("gamename", "Quillon Application");
    return data;
}

TPlatformData::~TPlatformData()
{
    instanceLock.Release();
    framework.DestroyAppWindow();
    events.clear();
    tasks.DeleteAll();
    strings.reset();
    if (videoReady)
        host::window::QuitVideo();
}

} // namespace QL50
