#pragma once

#include <string>
#include <vector>

// Folders: the current directory, listing, creating and removing.
namespace host::os {

// The process's current directory; "" when it cannot be read.
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

struct FolderEntry
{
    std::string name;
    bool isDirectory = false;
};

// The entries of a folder without "." and "..", sorted by the bytes of their
// names. Names that differ only in ASCII letter case are one name to the
// engine: only the first of them in that order is listed. A symbolic link is
// listed as what it points to. False, with nothing listed, when the folder
// cannot be read.
bool ReadFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Creates one folder; true when a folder of that path exists afterwards.
bool CreateFolder(const std::string& path);
// Creates every missing folder along the path, the last one included; true
// when the whole path exists as a folder afterwards.
bool CreateFolders(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);

} // namespace host::os
