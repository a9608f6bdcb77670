#include "game/core/save_failure_notice.h"

#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/save_file.h"
#include "game/core/script_utilities.h"

#include "core/platform/directories.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

#include <string>
#include <utility>

namespace zandor_interactive {

using namespace QL50;

namespace {

bool g_noticed = false;
bool g_damageNoticed = false;
// Told to the player as soon as there is a window to tell it in, each in a
// dialog of its own name.
str g_pendingText;
str g_pendingDamage;

constexpr const char* kTextLabel = "global@msg@save_failed";
constexpr const char* kDiskFullLabel = "global@msg@save_failed_disk_full";
constexpr const char* kRestoredLabel = "global@msg@save_restored";
constexpr const char* kPartlyReadLabel = "global@msg@save_partly_read";
constexpr const char* kDialogName = "save_failed";
constexpr const char* kDamageDialogName = "save_damaged";
constexpr const char* kDialogScript = "scripts/window/save_failed_window.lua";

// The string table's text, or the words given for content without it.
str TextOr(const char* label, const char* otherwise)
{
    const str text = GetLocalizedText(label);
    return text == str(label) ? str(otherwise) : text;
}

} // namespace

str SaveFailureText(const str& folder, bool diskFull)
{
    const char* label = diskFull ? kDiskFullLabel : kTextLabel;
    str text = GetLocalizedText(label, folder);
    // Content without the text still names the folder.
    if (text == str(label))
        text = Format(diskFull
                          ? "Your progress cannot be saved in %s because the disk is full. You can play "
                            "on, but it will not be kept until there is room again."
                          : "Your progress cannot be saved in %s. You can play on, but it will not be kept.",
                      folder);
    return text;
}

void NoticeSaveFailure(const str& fileName, const WriteFailure& failure)
{
    LogError("STORAGE", Format("Can not save %s (%s): the previous file stays, the changes stay unsaved",
                               fileName, failure.why.IsEmpty() ? str("unknown reason") : failure.why));
    // The player leaving does not need to hear it any more.
    if (g_noticed || ExitRequested())
        return;
    g_noticed = true;
    g_pendingText = SaveFailureText(SaveFolderForMessages(fileName), failure.diskFull);
    LogLine(Format(failure.diskFull
                       ? "Telling the player that progress is not saved in %s, where the disk is full"
                       : "Telling the player that progress is not saved in %s",
                   SaveFolder(fileName)));
    ShowPendingSaveFailureNotice();
}

void NoticeDamagedSave(const str& fileName, bool fromGoodCopy, bool logged)
{
    if (!logged)
        LogWarning("STORAGE",
                   Format(fromGoodCopy ? "Save file %s is damaged: its good copy was read instead"
                                       : "Save file %s is damaged or short, and has no good copy: the "
                                         "values it holds in full are kept, the others take their "
                                         "defaults",
                          fileName));
    if (g_damageNoticed || ExitRequested())
        return;
    g_damageNoticed = true;
    g_pendingDamage =
        fromGoodCopy
            ? TextOr(kRestoredLabel, "A saved game was damaged on the disk. Its last good copy was used "
                                     "instead, so nothing was lost.")
            : TextOr(kPartlyReadLabel, "A saved game was damaged on the disk, and there was no good copy "
                                       "of it. What could be read was kept; the rest starts again from "
                                       "the beginning.");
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
    if (g_pendingText.IsEmpty() && g_pendingDamage.IsEmpty())
        return;
    // The message is the window script's, which runs once the game's window
    // is up; gone again, there is nobody left to tell.
    if (ExitRequested()) {
        g_pendingText = g_pendingDamage = str();
        return;
    }
    if (!GetGameWindowInterface().HasGameWindow())
        return;
    // Never a box of the host, which would stop the game: a message the
    // player closes while the game goes on beneath.
    for (auto [pending, name] :
         {std::make_pair(&g_pendingText, kDialogName), std::make_pair(&g_pendingDamage, kDamageDialogName)}) {
        if (pending->IsEmpty())
            continue;
        const str text = *pending;
        *pending = str();
        CallScriptFunction(name, kDialogScript, text, "");
    }
}

bool IsSaveFailureNoticed()
{
    return g_noticed;
}

void ResetSaveFailureNotice()
{
    g_noticed = g_damageNoticed = false;
    g_pendingText = g_pendingDamage = str();
}

bool IsDamagedSaveNoticed()
{
    return g_damageNoticed;
}

} // namespace zandor_interactive
