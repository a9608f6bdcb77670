/*
 * Wraps the POSIX folder calls and reports failure as false or an empty string. Listing goes from
 * raw entries through sorting to dropping case duplicates, in that order; creating a path repeats
 * the single-folder step level by level.
 */
#include "host/os/directory.h"

#include "host/os/case_path.h"
#include "host/os/path_info.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace host::os {

std::string CurrentDirectory()
{
    std::string buffer(1200, '\0');
    // Only ERANGE, a buffer too small, is worth another try: 1200 bytes, then 2400 and so on.
    for (;;) {
        if (getcwd(&buffer[0], buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE)
            return std::string();
        buffer.assign(buffer.size() * 2, '\0');
    }
}

bool ChangeDirectory(const std::string& path)
{
    return !path.empty() && chdir(path.c_str()) == 0;
}

bool ReadFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return false;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // The entry type does not say what a link points to, and some file systems report none, so
        // these need a look at the path itself.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            isDirectory = IsFolder(path + "/" + name);
        entries.push_back({std::move(name), isDirectory});
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::set<std::string> seen;
    // Runs after the sort, so of "Saves" and "saves" the capital one comes first and stays.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&seen](const FolderEntry& e) { return !seen.insert(FoldCase(e.name)).second; }),
        entries.end());
    return true;
}

bool CreateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    return mkdir(path.c_str(), 0777) == 0 || IsFolder(path);
}

bool CreateFolders(const std::string& path)
{
    // For "/a/b//c/" this makes "/a", "/a/b" and "/a/b//c", skipping the second of the doubled
    // slashes. Results are ignored because the last call fails if a level is missing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (path[slash - 1] != '/')
            CreateFolder(path.substr(0, slash));
    }
    return CreateFolder(path);
}

bool RemoveFolder(const std::string& path)
{
    return !path.empty() && rmdir(path.c_str()) == 0;
}

} // namespace host::os
