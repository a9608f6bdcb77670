/*
 * Runs the program from its command line to its exit code. Startup fills the platform data with
 * directories and switches before the platform takes ownership of it; AfterPlatform then creates
 * the renderer and sound through the engine's service table, publishes settings and state, and
 * connects the device callbacks. The main loop follows if the game's init callback succeeds, and
 * the teardown runs either way. The order matters throughout, since each stage reads what the one
 * before it stored.
 */
#include "core/platform/application.h"

#include "core/platform/command_line.h"
#include "core/platform/device_callbacks.h"
#include "core/platform/directories.h"
#include "core/platform/engine_services.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "host/os/quit_signals.h"

#include <string>

namespace QL50 {
namespace {

// Embedded in a page that does not host it, the game keeps no files of the
// user's: no log, no list of start images.
bool EmbeddedNotHosted(const TPlatformData& data)
{
    return data.embedded && !IsHostedMode(data.commandLine);
}

void Startup(TPlatformData& data)
{
    const str& commandLine = data.commandLine;
    TEngineServices& services = EngineServices();

    // The portal's name is the switch without its dash: "-msn" asks for "msn".
    for (const char* portal : {"-msn", "-zylom", "-aol"}) {
        if (HasSwitch(commandLine, portal))
            CallService(services.gameState.createPortalHandler, str(portal + 1));
    }
    // Has to come before the embedded check below, which reads the flag set here.
    if (HasSwitch(commandLine, "--axtest")) {
        data.activeXTest = true;
        data.embedded = true;
    }
    const bool embeddedNotHosted = EmbeddedNotHosted(data);
    TDataDirectories directories = SetWorkingDirs(data.gameFolder, commandLine, embeddedNotHosted);
    data.userData = directories.userData;
    data.commonData = directories.commonData;
    data.desktop = directories.desktop;
    if (!embeddedNotHosted)
        SetLogPath(data.userData.c_str());

    // There is no host window to live in here: the game runs in a window of
    // its own, as if it had not been given one.
    if (HasSwitch(commandLine, "-wnd="))
        LogLine(StrPrintf("Ignoring -wnd=%s: the game runs in a window of its own.",
                          SwitchValue(commandLine, "-wnd=").c_str()));
    // Links never run a program named on the command line.
    if (HasSwitch(commandLine, "-host="))
        LogLine("Ignoring -host=: links open in the desktop's browser.");
}

void AfterPlatform(TPlatform& platform)
{
    // The data is the platform's own by now, so the pointer given to the device callbacks further
    // down holds for as long as the platform lives.
    TPlatformData& data = *platform.GetData();
    const str& commandLine = data.commandLine;
    TEngineServices& services = EngineServices();

    // The files are in place from here: the start's images decode beside
    // the making of the window.
    if (!EmbeddedNotHosted(data) && data.userData.IsNotEmpty())
        CallService(services.renderer.startImagePrefetch,
                    StrPrintf("%s/startimages.txt", data.userData.c_str()));
    if (data.activeXTest)
        SetSetting("activex", "1");
    CallService(services.renderer.create);
    CallService(services.sound.createManager);
    SetSetting("installkey", GetShortPath(data.programDir));
    SetSetting("startupdir", data.startupDir);
    if (HasSwitch(commandLine, "--cheat"))
        SetSetting(SettingKey::kCheatCode, CheatCodeSwitch(commandLine));
    ApplyCommandLineOptions(commandLine);
    // Comes after the portal switches that Startup handled, so in hosted mode "msn" is the last
    // portal asked for.
    if (IsHostedMode(commandLine))
        CallService(services.gameState.createPortalHandler, str("msn"));
    CallService(services.gameState.loadPlugInModules);
    CallService(services.gameState.setState, str("cmdline"), commandLine);
    CallService(services.gameState.setState, str("commondatadir"), data.commonData);
    CallService(services.gameState.setState, str("userdatadir"), data.userData);

    data.framework.SetCallbacks(EngineDeviceCallbacks(&data));
    platform.ShowCursor(true);
    platform.InitSound();
}

} // namespace

// Leaves out argv[0], the program's own name. The arguments -x and a b become -x "a b"; quote
// characters inside an argument are copied as they are.
str BuildCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!line.empty())
            line += ' ';
        if (argument.find_first_of(" \t") != std::string::npos)
            line += '"' + argument + '"';
        else
            line += argument;
    }
    return str(line.c_str(), unsigned(line.size()));
}

int RunApplication(const str& commandLine, GameInitFn init, GameEventFn event, GameDrawFn draw,
                   GameUpdateFn update, GameShutdownFn shutdown, bool allowMultipleInstances)
{
    // The switch can only grant permission; its absence leaves the caller's choice alone.
    if (HasSwitch(commandLine, "--multiple"))
        allowMultipleInstances = true;

    // An empty result ends the run here, before any signal handler or service needs undoing.
    std::unique_ptr<TPlatformData> data = CreatePlatform(commandLine, allowMultipleInstances);
    if (!data)
        return 0;
    data->draw = draw;
    data->update = update;
    data->event = event;
    data->shutdown = shutdown;
    // Must run while data still owns the object: the move below leaves it null, and later code
    // goes through platform->GetData().
    Startup(*data);

    // Clearing comes before installing, so a quit signal that arrives once the handlers are in
    // place is not wiped out.
    host::os::ClearQuitRequest();
    host::os::InstallQuitSignals();

    TPlatform* platform = new TPlatform(std::move(data));
    TDeviceFramework& framework = platform->GetData()->framework;
    AfterPlatform(*platform);

    // A missing init callback counts as a failed one: no viewport is pushed and the main loop is
    // skipped.
    if (init && init(commandLine.c_str())) {
        CallService(EngineServices().renderer.pushViewport);
        framework.MainLoop();
    } else {
        LogLine("vnInit returned FALSE: going to immediate shutdown.");
    }
    // Read now because the framework is part of the platform's data and goes away with it.
    int exitCode = framework.GetExitCode();

    // Called after a failed init as well.
    if (shutdown)
        shutdown();
    TEngineServices& services = EngineServices();
    if (platform->GetData()->windowManagerAlive)
        CallService(services.windowManager.teardown);
    CallService(services.gameState.destroy);
    // The engine's singletons were torn down above while the platform still existed; the libraries
    // go last.
    delete platform;
    CallService(services.shutdownLibraries);

    host::os::RestoreQuitSignals();
    return exitCode;
}

} // namespace QL50
