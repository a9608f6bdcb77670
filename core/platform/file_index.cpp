/*
 * Maps engine paths to places where bytes lie, through one process-wide table of folded names and
 * three root folders. BuildFileIndex reads the exclusion list, then enters pack entries and loose
 * files; ResolvePath looks a name up there first and goes to the disk only for rooted and "::"
 * names. Deleting, renaming and creating files adjust the same table, so that lookups and
 * enumeration agree with the disk. The roots have to be set before the scan and before any rooted
 * name is resolved. Two locks guard the state, and where both are held the index lock is taken
 * first.
 */
#include "core/platform/file_index.h"

#include "core/platform/directories.h"
#include "core/platform/file.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/mutex.h"
#include "core/platform/pack.h"
#include "core/platform/settings.h"
#include "host/os/case_path.h"
#include "host/os/directory.h"
#include "host/os/path_info.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace QL50 {

namespace {

using host::os::FoldCase;

// The roots, in the order of their slots in the table.
const char* const kRootPrefixes[] = {"user:", "common:", "desktop:"};
constexpr size_t kRootCount = sizeof(kRootPrefixes) / sizeof(kRootPrefixes[0]);

// indexLock guards index and roots, exclusionLock guards excluded. IsExcluded takes the second
// while its callers hold the first, so code holding exclusionLock must not go on to take
// indexLock.
struct FileTables
{
    TMutex indexLock;
    TFileIndexMap index;
    std::string roots[kRootCount];
    TMutex exclusionLock;
    std::set<std::string> excluded;
};

// Made on first use and never destroyed, so that files may still be used
// from static destructors elsewhere.
FileTables& Tables()
{
    static FileTables* tables = new FileTables;
    return *tables;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Rooted and plain paths are file-system paths written by people used to
// "\"; asset names are index keys and stay as they are.
std::string PathText(const str& path)
{
    std::string text = path.c_str();
    // Eight bytes are enough to recognise the longest prefix, "desktop:".
    const std::string folded = FoldCase(text.substr(0, 8));
    bool fileSystemPath = StartsWith(folded, "::");
    for (const char* prefix : kRootPrefixes)
        fileSystemPath = fileSystemPath || StartsWith(folded, prefix);
    if (fileSystemPath)
        std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Expects a folded key, since the prefixes are lower case. The slot indexes both kRootPrefixes and
// FileTables::roots, and -1 means that the key is not rooted.
int RootSlot(const std::string& key)
{
    for (size_t slot = 0; slot < kRootCount; ++slot) {
        if (StartsWith(key, kRootPrefixes[slot]))
            return static_cast<int>(slot);
    }
    return -1;
}

// A path below a root names nothing outside it.
bool StaysBelowRoot(const std::string& rest)
{
    if (!rest.empty() && rest[0] == '/')
        return false;
    size_t start = 0;
    // Compares whole segments between slashes, so "a..b/c" passes while "sub/../x" is refused at
    // its second segment, even though it would end up below the root. An empty rest passes.
    // Backslashes must already have been turned into slashes, which PathText does for rooted
    // paths.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (rest.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool IsExcluded(const std::string& key)
{
    FileTables& tables = Tables();
    TMutexLock lock(&tables.exclusionLock);
    return tables.excluded.count(key) != 0;
}

bool IsFile(const std::string& path)
{
    return host::os::PathExists(path) && !host::os::IsFolder(path);
}

// A name the index could hold for a pack entry: rooted and plain file-system
// names never resolve through a pack, whatever a pack calls its entries.
bool IsRootedOrPlain(const std::string& key)
{
    return StartsWith(key, "::") || RootSlot(key) >= 0;
}

// What is left after an optional "assets/" is an asset name and nothing else:
// a root, a plain path or an absolute one there would smuggle a file-system
// path past the prefix.
bool IsAssetRemainder(const std::string& key)
{
    return !IsRootedOrPlain(key) && !key.empty() && key[0] != '/' && key[0] != '\\';
}

// Caller holds the index lock. Every leading "assets/" is stepped over in one
// pass; the remainder after one is looked up in the index only.
TFileLocation ResolveLocked(FileTables& tables, const std::string& path, bool mustExist)
{
    // Offset of the part still to be resolved. "Assets/assets/a.txt" is tried whole, then from 7
    // as "assets/a.txt", then from 14 as "a.txt". A loop keeps the stack flat however many
    // prefixes there are.
    size_t start = 0;
    for (;;) {
        const std::string key = FoldCase(path.substr(start));
        const bool stripped = start > 0;
        if (stripped && !IsAssetRemainder(key))
            return TFileLocation();
        // The index comes before the exclusion check below, so a pack entry or memory block under
        // an excluded name is still found; ScanTree is what keeps excluded loose files out.
        const auto found = tables.index.find(key);
        if (found != tables.index.end() && !found->second.IsEmpty() &&
            !(found->second.kind == TFileLocation::kPack && IsRootedOrPlain(key)))
            return found->second;
        if (stripped) {
            if (StartsWith(key, "assets/") || StartsWith(key, "assets\\")) {
                start += 7;
                continue;
            }
            return TFileLocation();
        }

        // Uses the caller's spelling rather than the folded key, as ResolveCase matches it against
        // the disk. mustExist makes no difference here: a plain path that cannot be read gives an
        // empty location either way.
        if (StartsWith(key, "::")) {
            std::string disk = host::os::ResolveCase("", path.substr(2));
            return host::os::CanRead(disk) ? TFileLocation::Disk(std::move(disk)) : TFileLocation();
        }
        // Only lookups of existing files are refused; a caller that passes mustExist as false
        // still gets the location of an excluded rooted name.
        if (mustExist && IsExcluded(key))
            return TFileLocation();

        const int slot = RootSlot(key);
        if (slot >= 0) {
            const std::string& root = tables.roots[slot];
            const std::string rest = path.substr(std::strlen(kRootPrefixes[slot]));
            if (root.empty() || !StaysBelowRoot(rest))
                return TFileLocation();
            TFileLocation location = TFileLocation::Disk(host::os::ResolveCase(root, rest));
            const bool exists = IsFile(location.path);
            // Under a root, a file counts as existing only when it can be both read and written.
            if (mustExist && !(exists && host::os::CanReadWrite(location.path)))
                return TFileLocation();
            // A name that does not exist yet is not remembered: it would
            // report a file that was never made.
            if (exists)
                tables.index[key] = location;
            return location;
        }

        // An asset name that is not in the index ends here: the disk is not searched for it.
        if (!(StartsWith(key, "assets/") || StartsWith(key, "assets\\")))
            return TFileLocation();
        start = 7;
    }
}

void ReadExclusionList(const char* fileName)
{
    TFile file;
    if (!file.Open(str("::") + fileName, kFileRead))
        return;
    const unsigned size = file.GetSize();
    // A list of 100000 bytes or more is ignored as a whole, not cut short.
    if (size >= 100000)
        return;
    std::string text(size, '\0');
    if (file.Read(&text[0], size) != size)
        return;
    FileTables& tables = Tables();
    TMutexLock lock(&tables.exclusionLock);
    size_t start = text.find_first_not_of(" \t\r\n");
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(" \t\r\n", start);
        const std::string token = FoldCase(text.substr(start, end - start));
        // "-*" drops everything listed so far, including names from an earlier list: "a.txt -*
        // b.txt" excludes only b.txt.
        if (token == "-*")
            tables.excluded.clear();
        else
            tables.excluded.insert(token);
        start = text.find_first_not_of(" \t\r\n", end);
    }
}

// Enters the files below a folder under keyPrefix + their folded relative
// names, keeping the spelling found on disk in the locations. Each real
// folder is walked once, so linked folders cannot make the walk endless.
void ScanTree(FileTables& tables, const std::string& folder, const std::string& keyPrefix,
              std::set<std::string>& visited)
{
    if (!visited.insert(host::os::CanonicalPath(folder)).second)
        return;
    DirectoryIterator entries;
    entries.Open(folder.c_str());
    str name;
    bool isDirectory = false;
    while (entries.Next(&name, &isDirectory)) {
        const std::string spelt = name.c_str();
        const std::string folded = FoldCase(spelt);
        const std::string key = keyPrefix + folded;
        // Checked before the kind of entry, so excluding a folder's name, written without a
        // trailing slash, leaves out everything below it.
        if (IsExcluded(key))
            continue;
        // Assigning replaces an entry already under the key, which is how a loose file takes the
        // place of a pack entry.
        if (!isDirectory)
            tables.index[key] = TFileLocation::Disk(folder + "/" + spelt);
        else if (folded != ".svn" && folded != ".cvs")
            ScanTree(tables, folder + "/" + spelt, key + "/", visited);
    }
}

void ScanFolder(FileTables& tables, const std::string& folder, const std::string& keyPrefix)
{
    std::set<std::string> visited;
    ScanTree(tables, folder, keyPrefix, visited);
}

} // namespace

void SetFileRoots(const str& userData, const str& commonData, const str& desktop)
{
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    const str* given[kRootCount] = {&userData, &commonData, &desktop};
    for (size_t slot = 0; slot < kRootCount; ++slot) {
        std::string root = given[slot]->c_str();
        std::replace(root.begin(), root.end(), '\\', '/');
        // Paths are later joined with a "/", so trailing ones go: "C:\Data\" becomes "C:/Data". A
        // lone "/" is kept, because an empty root would mean an absent one.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        tables.roots[slot] = root;
    }
}

TFileLocation ResolvePath(const str& path, bool mustExist)
{
    // Checked before the lock and the resolver, which copies and folds the remaining text once for
    // each "assets/" in front; the limit bounds that work.
    if (static_cast<unsigned>(path.ByteLength()) > kMaxPathLength) {
        LogLine(Format("A file name of %d bytes is longer than any the engine opens; it names nothing",
                       path.ByteLength()));
        return TFileLocation();
    }
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    return ResolveLocked(tables, PathText(path), mustExist);
}

str ResolveDiskPath(const str& path)
{
    const TFileLocation location = ResolvePath(path, true);
    return location.kind == TFileLocation::kDisk ? str(location.path.c_str()) : str();
}

bool FileExists(const str& path)
{
    return !ResolvePath(path, true).IsEmpty();
}

bool FileExists(const char* path)
{
    return path != nullptr && FileExists(str(path));
}

bool FileDelete(const str& path)
{
    // Resolving takes and releases the index lock by itself. The lock is taken again only for the
    // erase, so the file is removed from the disk without holding it.
    const TFileLocation location = ResolvePath(path, true);
    const std::string key = FoldCase(PathText(path));
    switch (location.kind) {
    case TFileLocation::kNone:
    case TFileLocation::kPack:
        return false;
    case TFileLocation::kMemory:
        break;
    case TFileLocation::kDisk:
        // Resolution already keeps "user:" paths below their root.
        if (!StartsWith(key, "user:") || !host::os::RemoveFile(location.path))
            return false;
        break;
    }
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    tables.index.erase(key);
    return true;
}

bool FileRename(const str& from, const str& to)
{
    const std::string fromKey = FoldCase(PathText(from));
    const std::string toKey = FoldCase(PathText(to));
    if (!StartsWith(fromKey, "user:") || !StartsWith(toKey, "user:"))
        return false;
    const TFileLocation source = ResolvePath(from, true);
    // The target need not exist. If it does, its location carries the spelling on disk, so the
    // replaced file keeps its name's letter case.
    const TFileLocation target = ResolvePath(to, false);
    if (source.kind != TFileLocation::kDisk || target.kind != TFileLocation::kDisk)
        return false;
    if (!host::os::RenameFile(source.path, target.path))
        return false;
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    tables.index.erase(fromKey);
    tables.index[toKey] = target;
    return true;
}

bool NextFileInFolder(const str& folder, str& name, bool recursive)
{
    const std::string prefix = FoldCase(folder.c_str());
    const std::string previous = name.c_str();
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    // Starts at the first key not before the previous one, so the walk goes on even if that entry
    // has been erased since the last call. The previous name is used unfolded, as it came from the
    // index.
    auto entry = tables.index.lower_bound(previous.empty() ? prefix : previous);
    if (entry != tables.index.end() && !previous.empty() && entry->first == previous)
        ++entry;
    // Keys are sorted, so those sharing the prefix lie together and the first one without it ends
    // the walk. Without recursion a later slash rules a key out: for "scripts" the search starts
    // at 8, which keeps "scripts/a.lua" and skips "scripts/window/w.lua". The caller's name is
    // left unchanged when nothing is found.
    for (; entry != tables.index.end(); ++entry) {
        const std::string& key = entry->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            return false;
        // The character after the folder is its separator.
        if (!recursive && key.size() > prefix.size() + 1 &&
            key.find('/', prefix.size() + 1) != std::string::npos)
            continue;
        name = key.c_str();
        return true;
    }
    return false;
}

void RegisterMemoryFile(const str& name, const void* data, unsigned size)
{
    const std::string key = FoldCase(name.c_str());
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    // Null data erases whatever stands under the key, whether or not it is a memory block.
    if (data == nullptr)
        tables.index.erase(key);
    else
        tables.index[key] = TFileLocation::Memory(data, size);
}

// Adds to the tables as they stand, so blocks registered earlier stay unless the scan enters the
// same name. The list is read before the index lock is taken, because opening it goes through a
// TFile and so through path resolution.
void BuildFileIndex()
{
    ReadExclusionList(GetSettingBool("fieldtest") ? "fieldtest.txt" : "final.txt");
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    const std::string assets = host::os::ResolveCase("", "assets");
    // Packs first, so that loose files of the same names replace their entries.
    FindFlatFilePacks(assets.c_str(), tables.index);
    ScanFolder(tables, assets, "");
    // The roots still work without the scan: ResolveLocked finds their files on request and enters
    // them then, so enumeration shows only those already used.
    if (GetSetting("activex") == "1")
        return;
    for (const char* prefix : {"user:", "common:"}) {
        const std::string& root = tables.roots[RootSlot(prefix)];
        if (!root.empty())
            ScanFolder(tables, root, prefix);
    }
}

void ClearFileIndex()
{
    // The locks are taken one after the other, not nested.
    FileTables& tables = Tables();
    {
        TMutexLock lock(&tables.indexLock);
        tables.index.clear();
    }
    {
        TMutexLock lock(&tables.exclusionLock);
        tables.excluded.clear();
    }
    ClearFlatFilePacks();
}

str GetWorkingDirectory()
{
    return str(host::os::CurrentDirectory().c_str());
}

// Asks the file system directly: roots, index and exclusions play no part.
bool PathAccessible(const str& path, int mode)
{
    switch (mode) {
    case 0:
        return host::os::PathExists(path.c_str());
    case 4:
        return host::os::CanRead(path.c_str());
    case 6:
        return host::os::CanReadWrite(path.c_str());
    default:
        return false;
    }
}

void NoteCreatedFile(const str& path, const TFileLocation& location)
{
    const std::string key = FoldCase(PathText(path));
    // Plain "::" paths and asset names have no root slot and are dropped here.
    if (location.kind != TFileLocation::kDisk || RootSlot(key) < 0)
        return;
    FileTables& tables = Tables();
    TMutexLock lock(&tables.indexLock);
    tables.index[key] = location;
}

} // namespace QL50
