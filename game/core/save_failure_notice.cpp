#include "game/core/save_failure_notice.h"

#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

bool g_noticed = false;

constexpr const char* kTextLabel = "global@msg@save_failed";
constexpr const char* kDialogName = "save_failed";
constexpr const char* kDialogScript = "scripts/window/save_failed_window.lua";

} // namespace

str SaveFailureText(const str& folder)
{
    str text = GetLocalizedText(kTextLabel, folder);
    // Content without the text still names the folder.
    if (text == str(kTextLabel))
        text =
            Format("Your progress cannot be saved in %s. You can play on, but it will not be kept.", folder);
    return text;
}

void NoticeSaveFailure(const str& fileName, const str& why)
{
    LogError("STORAGE", Format("Can not save %s (%s): the previous file stays, the changes stay unsaved",
                               fileName, why.IsEmpty() ? str("unknown reason") : why));
    // Nothing to show it in once the game window is gone or the game ends;
    // the next failure while it plays tells the player.
    GameWindowInterface& window = GetGameWindowInterface();
    if (g_noticed || !window.HasGameWindow() || ExitRequested())
        return;
    g_noticed = true;
    // The folder on disk the file was to go to, as the player can find it.
    std::string folder = ResolvePath(fileName, false).path;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string("user:") : folder.substr(0, slash);
    const str text = SaveFailureText(folder.c_str());
    LogLine(Format("Telling the player that progress is not saved in %s", str(folder.c_str())));
    // Never a box of the host, which would stop the game: the HUD's line, or
    // a message the player closes while the game goes on beneath.
    if (window.ShowHudNotice(text))
        return;
    CallScriptFunction(kDialogName, kDialogScript, text, "");
}

bool IsSaveFailureNoticed()
{
    return g_noticed;
}

void ResetSaveFailureNotice()
{
    g_noticed = false;
}

} // namespace zandor_interactive
