#include "game/core/save_failure_notice.h"

#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"

#include "core/platform/directories.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

bool g_noticed = false;
// Told to the player as soon as there is a window to tell it in.
str g_pendingText;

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
    // The player leaving does not need to hear it any more.
    if (g_noticed || ExitRequested())
        return;
    g_noticed = true;
    g_pendingText = SaveFailureText(SaveFolderForMessages(fileName));
    LogLine(Format("Telling the player that progress is not saved in %s", SaveFolder(fileName)));
    ShowPendingSaveFailureNotice();
}

str SaveFolder(const str& fileName)
{
    const std::string path = ResolvePath(fileName, false).path;
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? str("user:") : str(path.substr(0, slash).c_str());
}

str SaveFolderForMessages(const str& fileName)
{
    return PathForMessages(SaveFolder(fileName));
}

void ShowPendingSaveFailureNotice()
{
    if (g_pendingText.IsEmpty())
        return;
    // The message is the window script's, which runs once the game's window
    // is up; gone again, there is nobody left to tell.
    if (ExitRequested()) {
        g_pendingText = str();
        return;
    }
    if (!GetGameWindowInterface().HasGameWindow())
        return;
    // Never a box of the host, which would stop the game: a message the
    // player closes while the game goes on beneath.
    const str text = g_pendingText;
    g_pendingText = str();
    CallScriptFunction(kDialogName, kDialogScript, text, "");
}

bool IsSaveFailureNoticed()
{
    return g_noticed;
}

void ResetSaveFailureNotice()
{
    g_noticed = false;
    g_pendingText = str();
}

} // namespace zandor_interactive
