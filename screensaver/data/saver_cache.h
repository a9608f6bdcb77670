#pragma once

#include <functional>
#include <string>

#include "screensaver/data/saver_block.h"

// Where a screensaver keeps the files it extracts from its block: a folder
// of its own in the user's private cache, never a shared temporary folder.
namespace saver {

// Reads one environment variable; "" when it is not set.
using Environment = std::function<std::string(const std::string&)>;
Environment ProcessEnvironment();

// $XDG_CACHE_HOME/velmor6-screensaver when that variable is an absolute
// path, else ~/.cache/velmor6-screensaver; "" without either.
std::string CacheRoot(const Environment& environment);
// $XDG_DATA_HOME/velmor6-screensaver when that variable is an absolute
// path, else ~/.local/share/velmor6-screensaver; "" without either.
std::string DataRoot(const Environment& environment);

// The folder name as one path component: bytes other than letters, digits,
// space, ".", "_" and "-", and a leading ".", become %XX.
std::string EncodeFolderName(const std::string& folderName);

// Creates a folder and its missing parents, each new one private (0700).
bool CreatePrivateFolders(const std::string& path, std::string& problem);

// Opens a folder whose last ownParts components are this program's own
// (its folder in the user's cache or settings, and below it). What lies
// before them is the user's base, their own choice ($XDG_CACHE_HOME, a
// ~/.cache on another disk): it is followed as given, links and all, and
// made when missing. Each own component is opened without following a
// link, and with create made private when missing: a link there is not the
// program's, so nothing is written or removed through it. Returns the open
// folder, or -1 with the problem said; -1 with the problem empty when a
// component is missing and create is not set.
int OpenOwnFolder(const std::string& path, std::size_t ownParts, bool create, std::string& problem);

// One screensaver's cache folder: the folder's last two components (the
// program's folder in the cache and the screensaver's own) are opened as
// OpenOwnFolder opens them.
class SaverCache
{
public:
    explicit SaverCache(std::string folder) : m_folder(std::move(folder)) {}

    const std::string& Folder() const { return m_folder; }

    enum class Result
    {
        kWritten,
        kReused,
        kFailed,  // the folder or the file cannot be written; see problem
        kDamaged, // the block's bytes do not match their digest
    };

    // Makes sure the folder holds the entry's bytes under fileName (one
    // path component): a file there whose digest matches is kept, anything
    // else there (a changed or unreadable file, a link) is replaced. The
    // bytes go to a new private file first, are checked against the digest
    // while they are copied, and are renamed over the target.
    Result Extract(const SaverBlock& block, const FileEntry& entry, const std::string& fileName,
                   std::string& path, std::string& problem) const;

    // Removes the folder and everything in it without following links (a
    // link is removed, not what it points to), stopping at the first entry
    // that cannot be removed. True when nothing is left, also when there was
    // no folder; false when the program's folder above it is a link.
    bool Remove(std::string& problem) const;

private:
    std::string m_folder;
};

// Removes a file, a link or a folder tree as SaverCache::Remove does.
bool RemoveTree(const std::string& path, std::string& problem);

} // namespace saver
