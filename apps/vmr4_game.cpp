#include "apps/vmr4_game.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "core/script/window_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The logical screen of the game, in a window.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool g_initFailed = false;

bool FailInit(const str& why)
{
    LogLine(str("ERROR: ") + why + " The game cannot start.");
    g_initFailed = true;
    return false;
}

} // namespace

void ConfigureEngine()
{
    const str rule("================================================");
    LogLine(rule);
    LogLine(StrPrintf("Starting game with developer config '%s'", "Unknown"));
    LogLine(rule);
    SetSetting("gamename", "Velmorin4_Orrivane");
    SetSetting("publisher", "Nuvik");
    SetSetting("softwaretextureculling", "1");
    SetSetting(SettingKey::kEncryptionKey, "plindrosWEXT");
    // Stands until the string table gives the title at init.
    SetSetting("windowtitle", "VMR4");
}

bool GameInit(const char*)
{
    g_initFailed = false;
    TPlatform* platform = TPlatform::Instance();
    if (StringTable* strings = platform->GetStringTable())
        SetSetting("windowtitle", strings->GetString("global@nll@window_title"));
    // Nothing is on screen before this: the first display mode makes the
    // window and its device.
    platform->SetDisplayMode(kScreenWidth, kScreenHeight, false, false, 0);

    TWindowManager* manager = GetWindowManager();
    TWindowScriptInterface* script = manager ? manager->GetScript() : nullptr;
    if (script == nullptr)
        return FailInit(StrPrintf("There is no window script to run %s in.", kMainLoopScript));
    if (!FileExists(kMainLoopScript))
        return FailInit(StrPrintf("The main script %s is missing.", kMainLoopScript));
    if (!script->RunScript(kMainLoopScript))
        return FailInit(StrPrintf("The main script %s failed.", kMainLoopScript));
    return true;
}

bool GameSystemEvent(const PlatformEvent* event)
{
    if (event->type == kEventClose) {
        TPlatform::Instance()->Quit(0);
        return true;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->HandleEvent(*event);
    return true;
}

void GameUpdate(float seconds)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Update(seconds);
}

void GameDraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Draw();
}

// The game holds nothing of its own yet: the engine tears the window manager
// and its script down after this.
void GameShutdown()
{
}

bool GameInitFailed()
{
    return g_initFailed;
}

} // namespace zandor_interactive
