/*
 * Indexes pack files and serves their entries from memory mappings. OpenFlatFilePack reads a
 * pack's directory, maps the file into a numbered slot of the shared table and enters each
 * accepted name in the index with slot, offset and length. TFlatFileMap::Open later turns such a
 * location back into a byte range of the slot's mapping. The table's lock guards the slots only;
 * the index is written without it.
 */
#include "core/platform/pack.h"

#include "core/platform/directories.h"
#include "core/platform/file.h"
#include "core/platform/log.h"
#include "core/platform/mutex.h"
#include "host/os/case_path.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace QL50 {

namespace {

// An index entry refers to a pack by its position in this vector, so slots must not be reordered
// or removed singly.
struct PackTable
{
    TMutex lock;
    std::vector<TFileMapHandler> packs;
};

// Made on first use and never destroyed: entries may be closed by static
// destructors of other files.
PackTable& Packs()
{
    static PackTable* table = new PackTable;
    return *table;
}

struct PackEntry
{
    std::string name;
    uint32_t offset;
    uint32_t length;
};

// Puts the value together lowest byte first, whatever the machine's byte order. On a short read
// value is left unchanged.
bool ReadInt32(TFile& file, int32_t& value)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
    return true;
}

// A pack holds assets: an entry whose name carries a root, a drive, an
// absolute path or a ".." segment would shadow a file outside the asset tree
// (a player's preferences, say) and is left out.
bool IsAssetEntryName(const std::string& name)
{
    // Case, slashes and repeated "assets/" prefixes are dealt with before the checks, so that none
    // of them can hide a bad name: "Assets\..\x" becomes "../x" and is refused.
    std::string text = host::os::FoldCase(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    while (text.compare(0, 7, "assets/") == 0)
        text.erase(0, 7);
    if (text.empty() || text[0] == '/' || text.compare(0, 2, "::") == 0)
        return false;
    for (const char* root : {"user:", "common:", "desktop:", "buffer:"}) {
        if (text.compare(0, std::strlen(root), root) == 0)
            return false;
    }
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        // Only a whole segment counts: "a/../b" is refused, "a..b" is accepted.
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

enum class DirectoryResult
{
    // The file cannot be opened or lacks the mark at its start; OpenFlatFilePack passes over it
    // without a log line.
    kNoPack,
    kBroken,
    kRead,
};

// Reads the whole directory before anything enters the index, so a broken
// pack adds nothing. Entries that point outside the file, and entries whose
// names reach outside the asset tree, are counted and left out.
DirectoryResult ReadDirectory(const str& path, std::vector<PackEntry>& entries, int& outside,
                              int& outsideAssets)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return DirectoryResult::kNoPack;
    // Filled beforehand so that a failed or short read cannot match the mark.
    char magic[4] = {'X', 'X', 'X', 'X'};
    file.Read(magic, 4);
    if (std::string(magic, 4) != "VNPK")
        return DirectoryResult::kNoPack;
    const int64_t fileSize = file.GetSize();
    int32_t count = 0;
    if (!ReadInt32(file, count) || count < 0)
        return DirectoryResult::kBroken;
    outside = 0;
    outsideAssets = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t nameLength = 0;
        // The length byte is at most 255, so the name fits. No terminator is read, so the string
        // is built from the length.
        char name[256];
        int32_t offset = 0;
        int32_t length = 0;
        if (file.Read(&nameLength, 1) != 1 || file.Read(name, nameLength) != nameLength ||
            !ReadInt32(file, offset) || !ReadInt32(file, length))
            return DirectoryResult::kBroken;
        // The sum is made in 64 bits because two large 32-bit values would overflow. An entry may
        // end exactly at the end of the file. A refused entry has been read in full, so the next
        // one starts in the right place.
        if (nameLength == 0 || offset < 0 || length < 0 || int64_t(offset) + length > fileSize) {
            ++outside;
            continue;
        }
        std::string entryName(name, nameLength);
        if (!IsAssetEntryName(entryName)) {
            ++outsideAssets;
            continue;
        }
        entries.push_back({std::move(entryName), uint32_t(offset), uint32_t(length)});
    }
    return DirectoryResult::kRead;
}

str LocationText(const TFileLocation& location)
{
    return StrPrintf("@%d:%lu,%lu", location.pack, static_cast<unsigned long>(location.offset),
                     static_cast<unsigned long>(location.length));
}

} // namespace

bool TFileMapData::Map(const str& path)
{
    Unmap();
    std::string plain = path.c_str();
    if (plain.compare(0, 2, "::") == 0)
        plain.erase(0, 2);
    const str full = GetFullPath(host::os::ResolveCase("", plain).c_str());
    return full.IsNotEmpty() && m_file.Map(full.c_str());
}

bool TFileMapHandler::Open(const str& path)
{
    m_path = path;
    auto data = std::make_shared<TFileMapData>();
    const bool mapped = data->Map(path);
    // Stored even when mapping failed; TFlatFileMap::Open checks for missing data before it uses a
    // slot.
    m_data = std::move(data);
    return mapped;
}

void FindFlatFilePacks(const str& folder, TFileIndexMap& index)
{
    DirectoryIterator files;
    files.Open(folder);
    str name;
    while (files.Next(&name, nullptr)) {
        // Matches the text anywhere in the name and in any case, so "A.VNP" and "a.vnp.old" are
        // both tried; ReadDirectory sorts out what is no pack.
        if (host::os::FoldCase(name.c_str()).find(".vnp") != std::string::npos)
            OpenFlatFilePack(str("::") + folder + "/" + name, index);
    }
}

bool OpenFlatFilePack(const str& path, TFileIndexMap& index)
{
    std::vector<PackEntry> entries;
    int outside = 0;
    int outsideAssets = 0;
    const DirectoryResult result = ReadDirectory(path, entries, outside, outsideAssets);
    if (result == DirectoryResult::kBroken)
        LogLine(StrPrintf("Flat file %s has a broken directory and is not read", path.c_str()));
    if (result != DirectoryResult::kRead)
        return false;
    if (outside > 0)
        LogLine(StrPrintf("Flat file %s: %d entries lie outside the file and are left out", path.c_str(),
                          outside));
    if (outsideAssets > 0)
        LogLine(StrPrintf("Flat file %s: %d entries are named outside the assets and are left out",
                          path.c_str(), outsideAssets));

    int number;
    {
        PackTable& table = Packs();
        TMutexLock lock(&table.lock);
        // One past the end means a new slot. A path opened before gets its old number back, so
        // locations already handed out still lead to the same pack: with three packs, a new one
        // becomes 3 and the second one stays 1.
        number = static_cast<int>(table.packs.size());
        for (size_t i = 0; i < table.packs.size(); ++i) {
            if (table.packs[i].Path() == path) {
                number = static_cast<int>(i);
                table.packs[i].Unmap();
            }
        }
        TFileMapHandler handler;
        if (!handler.Open(path))
            LogLine(StrPrintf("Failed to open flat file %s", path.c_str()));
        if (number == static_cast<int>(table.packs.size()))
            table.packs.push_back(std::move(handler));
        else
            table.packs[static_cast<size_t>(number)] = std::move(handler);
    }
    // Names are folded, so lookups must fold theirs too. A name already in the index is replaced,
    // which lets the pack opened last win.
    for (const PackEntry& entry : entries)
        index[host::os::FoldCase(entry.name)] = TFileLocation::PackEntry(number, entry.offset, entry.length);
    return true;
}

void ClearFlatFilePacks()
{
    PackTable& table = Packs();
    TMutexLock lock(&table.lock);
    // Numbers start from 0 again after this, so index entries made earlier no longer fit their
    // slots.
    table.packs.clear();
}

bool TFlatFileMap::Open(const TFileLocation& location, int)
{
    // Done first, so a failed open leaves the object closed rather than on its former entry.
    Close();
    if (location.kind != TFileLocation::kPack || location.pack < 0)
        return false;
    {
        PackTable& table = Packs();
        TMutexLock lock(&table.lock);
        if (static_cast<size_t>(location.pack) >= table.packs.size())
            return false;
        m_mapping = table.packs[static_cast<size_t>(location.pack)].Mapping();
    }
    // The pack may have been mapped afresh since the entry was indexed, so
    // the entry is checked against the mapping it reads from.
    if (!m_mapping || m_mapping->Data() == nullptr ||
        uint64_t(location.offset) + location.length > m_mapping->Size()) {
        m_mapping.reset();
        LogLine(StrPrintf("error reading %s from flat file", LocationText(location).c_str()));
        return false;
    }
    SetRange(m_mapping->Data() + location.offset, location.length);
    return true;
}

void TFlatFileMap::Close()
{
    // The range points into the mapping, so it is closed before the mapping is let go.
    TMemoryRangeData::Close();
    m_mapping.reset();
}

} // namespace QL50
