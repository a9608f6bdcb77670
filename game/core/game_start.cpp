#include "game/core/game_start.h"
#include "game/core/save_failure_notice.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_version.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/profile_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/core/session_hooks.h"
#include "game/core/storage_manager.h"
#include "game/core/window_classes.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "core/script/script_watchdog.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/script/window_script_interface.h"

#include <cmath>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

bool g_initFailed = false;
constexpr const char* kWindowTitleLabel = "global@nll@window_title";

std::vector<StartCheck>& StartChecks()
{
    static std::vector<StartCheck> checks;
    return checks;
}

bool FailInit(const str& why)
{
    LogLine(str("ERROR: ") + why + " The game cannot start.");
    g_initFailed = true;
    return false;
}

float LuaCeil(float value)
{
    return std::ceil(value);
}

void IgnoreCursorVisibility(bool)
{
}
void IgnoreCursorSettings()
{
}

bool LuaFileExists(const str& path)
{
    return FileExistsForScript(path);
}

// The globals GameInit defines, which GameShutdown takes away again.
const char* const kGlobals[] = {"EarlyQuit",
                                "StartFadeout",
                                "ceil",
                                "move_to_front",
                                "set_cursor_visible",
                                "refresh_cursor_settings",
                                "GetRequesterTextHeight",
                                "GetRequesterLocalizedTextHeight",
                                "FileExists",
                                "PlayActionSound",
                                "PlayActionSoundFull",
                                "SaveBugReport",
                                "SkipCurrentTopMinigame"};

} // namespace

void RegisterGameGlobals()
{
    RegisterLuaFunction("EarlyQuit", &ExitRequested);
    RegisterLuaFunction("StartFadeout", &StartFadeout);
    RegisterLuaFunction("ceil", &LuaCeil);
    RegisterLuaFunction("move_to_front", &MoveWindowToFront);
    RegisterLuaFunction("set_cursor_visible", &IgnoreCursorVisibility);
    RegisterLuaFunction("refresh_cursor_settings", &IgnoreCursorSettings);
    RegisterLuaFunction("GetRequesterTextHeight", &GetRequesterTextHeight);
    RegisterLuaFunction("GetRequesterLocalizedTextHeight", &GetRequesterLocalizedTextHeight);
    RegisterLuaFunction("FileExists", &LuaFileExists);
    RegisterLuaFunction("PlayActionSound", &PlayActionSound);
    RegisterLuaFunction("PlayActionSoundFull", &PlayActionSoundFull);
    RegisterLuaFunction("SaveBugReport", &SaveBugReport);
    RegisterLuaFunction("SkipCurrentTopMinigame", &SkipCurrentTopMinigame);
    PublishInstalledLuaGlobals();
}

void UnregisterGameGlobals()
{
    for (const char* name : kGlobals)
        UnregisterLuaFunction(name);
    WithdrawInstalledLuaGlobals();
}

namespace {

TWindow* TopModal()
{
    TWindowManager* manager = GetWindowManager();
    return manager != nullptr ? manager->GetTopModal() : nullptr;
}

bool IsOpenInTopModal(const char* name)
{
    TWindow* top = TopModal();
    return top != nullptr && top->FindChild(name, -1) != nullptr;
}

// Every clock stands but the music's.
void PauseAllButMusic()
{
    if (ClockManager* clocks = GetClockManager())
        clocks->SetRunningState(2);
}

void OnCloseRequest()
{
    GameWindowInterface& window = GetGameWindowInterface();
    if (window.IsFlashMainSurface())
        window.StopFlashMovie();
    if (IsOpenInTopModal("really_exit"))
        return;
    if (Session* session = GetSession())
        FireSimple(session->ResumeEvent);
    if (!window.HasGameWindow()) {
        // Nothing to ask the question over: the window closes as asked.
        if (TPlatform* platform = TPlatform::Instance())
            platform->Quit(0);
        return;
    }
    CallScriptFunction("really_exit", "scripts/window/really_exit_window.lua", "", "");
    PauseAllButMusic();
}

void OnActivation(bool active)
{
    if (ExitRequested())
        return;
    // A player who leaves the window may close the game from outside.
    if (!active)
        if (StorageManager* storage = GetStorageManager())
            storage->SaveSoon();
    TWindow* top = TopModal();
    TWindow* gameWindow = FindChildWindow(top, "GameWindow");
    // The really-exit question holds the game as the pause window does.
    const bool paused = FindChildWindow(top, "PauseWindow") != nullptr || IsOpenInTopModal("really_exit");
    Session* session = GetSession();
    if (gameWindow != nullptr && !active) {
        GameWindowInterface& window = GetGameWindowInterface();
        if (session != nullptr && session->IsPauseOnFocusLossSuppressed())
            return;
        if (window.IsDialogueOnTop() || window.IsMainMenuMainSurface())
            return;
        if (session != nullptr)
            FireSimple(session->PauseEvent);
        if (window.IsFlashMainSurface())
            return;
        OpenPauseWindow(false);
        if (ClockManager* clocks = GetClockManager())
            clocks->SetRunningState(3);
    } else if (active) {
        if (paused) {
            PauseAllButMusic();
        } else {
            if (ClockManager* clocks = GetClockManager())
                clocks->SetRunningState(1);
            if (session != nullptr)
                FireSimple(session->ResumeEvent);
        }
    }
}

} // namespace

str ParseStartSurfaceName(const str& commandLine)
{
    const std::string text = commandLine.c_str();
    const std::string option = kStartSurfaceOption;
    size_t at = 0;
    while ((at = text.find(option, at)) != std::string::npos) {
        // Only a whole argument counts.
        if (at == 0 || text[at - 1] == ' ') {
            const size_t start = at + option.size();
            const size_t end = text.find(' ', start);
            return str(
                text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
        }
        at += option.size();
    }
    return str();
}

void ConfigureEngine()
{
    const str rule("================================================");
    LogLine(Format(rule));
    LogLine(Format("Starting game with developer config '%s'", str("Unknown")));
    LogLine(Format(rule));
    SetSetting("gamename", "Velmorin4_Orrivane");
    SetSetting("version", kGameVersion);
    SetSetting("publisher", "Nuvik");
    SetSetting("softwaretextureculling", "1");
    SetSetting(SettingKey::kEncryptionKey, "plindrosWEXT");
    // The content's title before the engine reads its string table, for
    // what is named before then: a second copy's box. Init takes it again
    // from the table, with the player's own strings files.
    StringTable content;
    SetSetting("windowtitle",
               content.Load("::assets/strings.xml") ? content.GetString(kWindowTitleLabel) : str("VMR4"));
}

bool GameInit(const char* commandLine)
{
    g_initFailed = false;
    ResetRunFlags();
    ResetSaveFailureNotice();
    TPlatform* platform = TPlatform::Instance();
    if (StringTable* strings = platform->GetStringTable())
        SetSetting("windowtitle", strings->GetString(kWindowTitleLabel));

    TWindowManager* manager = GetWindowManager();
    TWindowScriptInterface* script = manager ? manager->GetScript() : nullptr;
    if (script == nullptr)
        return FailInit(Format("There is no window script to run %s in.", str(kMainLoopScript)));

    CreateSession();
    GetSession()->SetStartSurfaceName(ParseStartSurfaceName(commandLine != nullptr ? commandLine : ""));
    RegisterGameGlobals();
    RegisterGameWindowClassesWithWindowManager();
    // The hardware cursor goes once the game draws its own.
    if (AttachCursorWindow())
        platform->ShowCursor(false);

    // Content that the game opens only later (a dialog at the third time-up
    // of a board, say) is missed at start, not when the player gets there.
    for (const StartCheck& check : StartChecks())
        if (const str why = check(); why.IsNotEmpty())
            return FailInit(why);
    if (!FileExists(kMainLoopScript))
        return FailInit(Format("The main script %s is missing.", str(kMainLoopScript)));
    // The main script's window function is the game's flow: when it fails
    // nothing is left to show or to quit by, so the error ends the run. A
    // quit signal that cut a script short is the normal quit instead.
    script->SetCoroutineErrorHandler([](const str& error) {
        if (WatchdogQuitPending())
            return;
        FatalError(Format("The main script %s failed: %s", str(kMainLoopScript), error));
    });
    if (!script->RunScript(kMainLoopScript)) {
        // Cut short by a quit signal: the main loop takes the quit at its
        // first turn, as it takes any other.
        if (WatchdogQuitCutAScript())
            return true;
        return FailInit(Format("The main script %s failed.", str(kMainLoopScript)));
    }
    return true;
}

void RegisterStartCheck(StartCheck check)
{
    StartChecks().push_back(std::move(check));
}

bool GameSystemEvent(const PlatformEvent* event)
{
    switch (event->type) {
    case kEventClose:
        OnCloseRequest();
        break;
    case kEventLeftDown:
    case kEventExtendedMouse:
    case kEventLeftUp:
    case kEventMouseMove:
        if (UsesSystemCursor())
            RestoreSystemArrow();
        break;
    case kEventActivate:
        OnActivation(event->data != 0);
        break;
    case kEventFullScreen:
        // The platform has already switched; the choice is kept for the
        // next start.
        if (ProfileManager* profiles = GetProfileManager())
            profiles->SetFullScreen(event->data != 0);
        break;
    case kEventWindowSized:
        if (ProfileManager* profiles = GetProfileManager())
            profiles->SetWindowSize(event->point.x, event->point.y);
        break;
    default:
        break;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->HandleEvent(*event);
    return true;
}

void GameUpdate(float seconds)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Update(seconds);
    if (StorageManager* storage = GetStorageManager())
        storage->Autosave();
    ShowPendingSaveFailureNotice();
}

void GameDraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Draw();
}

void GameShutdown()
{
    // Windows, surfaces and stores save and unsubscribe while the session and
    // its managers still exist.
    if (TWindowManager* manager = GetWindowManager()) {
        while (manager->GetModalStack().size() > 1)
            manager->PopModal();
        manager->DestroyPendingWindows();
        if (TWindowScriptInterface* script = manager->GetScript())
            script->SetCoroutineErrorHandler(nullptr);
    }
    if (GetSession() != nullptr) {
        TearDownSession();
        DestroySession();
    }
    UnregisterGameGlobals();
}

bool GameInitFailed()
{
    return g_initFailed;
}

} // namespace zandor_interactive
