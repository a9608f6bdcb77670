#pragma once

#include "core/platform/str.h"

#include <string>
#include <vector>

namespace QL50 {

// Where the program lives and where it may write. Paths use "/" throughout;
// a "\" in a value that names a folder is taken as a separator. None of these
// functions fails loudly: a folder that cannot be had gives an empty result
// and the callers fall back.

// Records the settings "exepath", "programdir" (with a trailing "/") and
// "startupdir", then makes the program directory the current directory.
void SetProgramLocation();

// The three directories behind the file layer's "user:", "common:" and
// "desktop:" roots. The data directories carry no trailing "/"; the desktop
// keeps one.
struct TDataDirectories
{
    str userData;
    str commonData;
    str desktop;
};

// Works out the data directories for the game folder (the setting
// "gamename"), applies "-wd=" of the command line and sets the settings
// "userdata", "commondata" and "workingdir". A game embedded in a page that
// does not host it keeps all three in the program directory.
TDataDirectories SetWorkingDirs(const str& gameFolder, const str& commandLine, bool embeddedNotHosted);

// The game's data folder below the user's application-data folder: publisher
// (the setting "publisher", default "Vantrel"; empty for no level), then for
// common data the shared level, then the folder name; every level is created.
// 0 with the path and a trailing "/" in the buffer; -1 for null arguments or
// when there is no application-data folder or it cannot be created; the
// needed size (terminator included) when the buffer is too small, in which
// case nothing is written or created.
int GetDataFolder(bool common, const char* folderName, char* buffer, int size);

// The desktop folder, only when it exists (never created), with a trailing "/"; results as
// for GetDataFolder.
int GetDesktopFolder(char* buffer, int size);

// The stable, canonical form of a path: there are no short names here, so
// links are resolved instead, which is what an identity built on the path
// needs.
str GetShortPath(const str& path);

// A path as a message shows it to a person: the home folder ($HOME) as "~",
// and a path longer than `longest` characters as its start ("~" or "/"),
// "…" and as many of its last folders as fit (the last one always whole).
str PathForMessages(const str& path, size_t longest = 48);

// The absolute, normalised path; "" on failure.
str GetFullPath(const char* path);
str GetFullPath(const str& path);

// Walks the entries of one folder: sorted by name, without "." and "..", and
// with only the first of names that differ in letter case.
class DirectoryIterator
{
public:
    DirectoryIterator() = default;
    ~DirectoryIterator() { Close(); }

    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // Closes an earlier walk; an empty or unreadable folder leaves the
    // iterator closed.
    void Open(const str& folder);
    // The next entry; folders are skipped when no directory flag is asked
    // for. False once the walk has ended, which closes it.
    bool Next(str* name, bool* isDirectory);
    void Close();

private:
    struct Entry
    {
        std::string name;
        bool isDirectory;
    };
    std::vector<Entry> m_entries;
    size_t m_next = 0;
};

} // namespace QL50
