/*
 * Works out where the program lives and where it may write, records those places as settings, and
 * has helpers for showing paths and walking folders. SetProgramLocation comes before
 * SetWorkingDirs, which reads the "programdir" setting it leaves. Folder names pass through Level,
 * so that levels can be joined by plain appending. GetDataFolder and GetDesktopFolder answer
 * through DeliverFolder with a code and the caller's buffer; FolderFrom turns that into a string,
 * empty on failure, and SetWorkingDirs picks its fallbacks by that emptiness.
 */
#include "core/platform/directories.h"

#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "host/os/data_folders.h"
#include "host/os/directory.h"
#include "host/os/path_info.h"
#include "host/os/program_location.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QL50 {

namespace {

// A backslash counts as a separator even where the system allows it in a name, so a folder whose
// name holds one cannot be reached through here.
std::string ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A folder level with one trailing "/", or nothing for an empty level.
std::string Level(const std::string& name)
{
    std::string level = ForwardSlashes(name);
    // A name of slashes alone ends up empty too and adds no level; "Acme\Games\" becomes
    // "Acme/Games/", two levels from one name.
    while (!level.empty() && level.back() == '/')
        level.pop_back();
    return level.empty() ? level : level + "/";
}

// Reports the path the way the data-folder calls do, checking the room before
// anything is written or created.
int DeliverFolder(const std::string& path, char* buffer, int size, bool create = true)
{
    const size_t needed = path.size() + 1;
    // The negative test must come before the cast, which would turn -5 into a huge size that seems
    // to have room.
    if (size < 0 || static_cast<size_t>(size) < needed)
        return static_cast<int>(needed);
    if (create ? !host::os::CreateFolders(path) : !host::os::IsFolder(path))
        return -1;
    std::memcpy(buffer, path.c_str(), needed);
    return 0;
}

// Asks one of the data-folder calls, growing the buffer when it says so.
template <typename Call> str FolderFrom(Call call)
{
    // A path of 600 characters makes the first call return 601; the second then gets exactly that
    // room. A second positive answer is not followed up and counts as failure.
    std::vector<char> buffer(512);
    int result = call(buffer.data(), static_cast<int>(buffer.size()));
    if (result > 0) {
        buffer.resize(static_cast<size_t>(result));
        result = call(buffer.data(), result);
    }
    return result == 0 ? str(buffer.data()) : str();
}

// Takes off one slash at most, which is as many as Level leaves at the end.
str WithoutTrailingSlash(const str& path)
{
    std::string text = path.c_str();
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    return str(text.c_str());
}

// "-wd=" takes a quoted path up to the closing quote, else one word.
void ApplyWorkingDirectorySwitch(const std::string& commandLine)
{
    // The first "-wd=" in the line wins; later ones are not looked at.
    const size_t at = commandLine.find("-wd=");
    if (at == std::string::npos)
        return;
    std::string folder = commandLine.substr(at + 4);
    // The closing quote's index less one is the length: in "ab" with its quotes it stands at 3, so
    // two characters are taken. Without a closing quote the length is huge and substr takes the
    // rest of the line.
    if (!folder.empty() && folder[0] == '"')
        folder = folder.substr(1, folder.find('"', 1) - 1);
    else
        folder = folder.substr(0, folder.find_first_of(" \t"));
    LogLine(StrPrintf("Switching current directory to: %s", folder.c_str()));
    host::os::ChangeDirectory(ForwardSlashes(folder));
}

} // namespace

void SetProgramLocation()
{
    const std::string programDirectory = host::os::ProgramDirectory();
    SetSetting("exepath", host::os::ProgramPath().c_str());
    SetSetting("programdir", programDirectory.c_str());
    // Has to be read before the directory change below, after which the folder the program was
    // started from can no longer be asked for.
    SetSetting("startupdir", GetShortPath(host::os::CurrentDirectory().c_str()));
    host::os::ChangeDirectory(programDirectory);
}

TDataDirectories SetWorkingDirs(const str& gameFolder, const str& commandLine, bool embeddedNotHosted)
{
    const str programDirectory = GetSetting("programdir");
    TDataDirectories directories{programDirectory, programDirectory, programDirectory};
    if (!embeddedNotHosted) {
        const char* folder = gameFolder.c_str();
        // The program directory set above is overwritten even when the lookup fails, so a missing
        // data folder shows as an empty string and not as the program's own folder.
        directories.userData = FolderFrom(
            [folder](char* buffer, int size) { return GetDataFolder(false, folder, buffer, size); });
        directories.commonData = FolderFrom(
            [folder](char* buffer, int size) { return GetDataFolder(true, folder, buffer, size); });
        if (directories.commonData.IsEmpty())
            directories.commonData = directories.userData;
        directories.desktop = FolderFrom(GetDesktopFolder);
        if (directories.desktop.IsEmpty())
            directories.desktop = directories.userData;
    }
    // The slashes go only after the fallbacks: the desktop may have been copied from userData and
    // has to keep its slash.
    directories.userData = WithoutTrailingSlash(directories.userData);
    directories.commonData = WithoutTrailingSlash(directories.commonData);
    // Moves only the current directory; "workingdir" below is still built from the program
    // directory.
    ApplyWorkingDirectorySwitch(commandLine.c_str());
    SetSetting("userdata", directories.userData);
    SetSetting("commondata", directories.commonData);
    SetSetting("workingdir", programDirectory + "assets/");
    return directories;
}

int GetDataFolder(bool common, const char* folderName, char* buffer, int size)
{
    if (folderName == nullptr || buffer == nullptr)
        return -1;
    const std::string base = host::os::ApplicationDataFolder();
    if (base.empty())
        return -1;
    // An absent publisher setting means the default; an empty one, no level.
    const std::string publisher = Level(GetSetting("publisher", "Vantrel\\").c_str());
    // The shared level sits between publisher and game, so common data of one publisher's games
    // lies side by side under a single folder.
    const std::string shared = common ? Level(host::os::SharedDataLevel()) : std::string();
    return DeliverFolder(Level(base) + publisher + shared + Level(folderName), buffer, size);
}

int GetDesktopFolder(char* buffer, int size)
{
    if (buffer == nullptr)
        return -1;
    const std::string desktop = host::os::DesktopFolder();
    if (desktop.empty())
        return -1;
    // The desktop is the user's: a game never makes one where there is none
    // (on a machine without a desktop, or without a home folder at all).
    return DeliverFolder(Level(desktop), buffer, size, false);
}

str PathForMessages(const str& path, size_t longest)
{
    std::string text = path.c_str();
    std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // The match has to end at a folder boundary: with the home "/home/ann", the path
    // "/home/annex/data" stays as it is. A home of just "/" is not shortened.
    if (home.size() > 1 && text.compare(0, home.size(), home) == 0 &&
        (text.size() == home.size() || text[home.size()] == '/'))
        text = "~" + text.substr(home.size());
    if (text.size() <= longest)
        return str(text.c_str());
    // The text cannot be empty here, since an empty one fits any length and has already been
    // returned.
    const std::string start = text[0] == '~' ? "~/" : text[0] == '/' ? "/" : "";
    const std::string ellipsis = "\xE2\x80\xA6";
    // Folder by folder from the end, while the whole still fits.
    size_t cut = text.find_last_of('/');
    if (cut == std::string::npos)
        return str(text.c_str());
    for (;;) {
        // For a path such as "/name" the cut is already 0, and cut - 1 would wrap round to the
        // largest size_t.
        const size_t before = cut > 0 ? text.find_last_of('/', cut - 1) : std::string::npos;
        // The ellipsis counts as one character.
        if (before == std::string::npos || start.size() + 1 + (text.size() - before) > longest)
            break;
        cut = before;
    }
    return str((start + ellipsis + text.substr(cut)).c_str());
}

str GetShortPath(const str& path)
{
    return str(host::os::CanonicalPath(path.c_str()).c_str());
}

str GetFullPath(const char* path)
{
    return path == nullptr ? str() : str(host::os::AbsolutePath(path).c_str());
}

str GetFullPath(const str& path)
{
    return GetFullPath(path.c_str());
}

void DirectoryIterator::Open(const str& folder)
{
    // Closing first means that a failed open leaves nothing of the earlier walk behind.
    Close();
    std::vector<host::os::FolderEntry> entries;
    if (folder.IsEmpty() || !host::os::ReadFolder(ForwardSlashes(folder.c_str()), entries))
        return;
    // The whole folder is read up front, so files added or removed during the walk do not change
    // what Next gives.
    for (host::os::FolderEntry& entry : entries)
        m_entries.push_back({std::move(entry.name), entry.isDirectory});
}

bool DirectoryIterator::Next(str* name, bool* isDirectory)
{
    while (m_next < m_entries.size()) {
        const Entry& entry = m_entries[m_next++];
        // The index has already moved on, so a skipped folder is not met again.
        if (entry.isDirectory && isDirectory == nullptr)
            continue;
        if (name != nullptr)
            *name = entry.name.c_str();
        if (isDirectory != nullptr)
            *isDirectory = entry.isDirectory;
        return true;
    }
    // The list is now empty and the index 0, so further calls go on returning false until the next
    // Open.
    Close();
    return false;
}

void DirectoryIterator::Close()
{
    m_entries.clear();
    m_next = 0;
}

} // namespace QL50
