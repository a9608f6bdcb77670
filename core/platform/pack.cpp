#include "core/platform/pack.h"

#include "core/platform/directories.h"
#include "core/platform/file.h"
#include "core/platform/log.h"
#include "core/platform/mutex.h"
#include "host/os/case_path.h"

#include <vector>

namespace QL50 {

namespace {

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

bool ReadInt32(TFile& file, int32_t& value)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
    return true;
}

enum class DirectoryResult
{
    kNoPack,
    kBroken,
    kRead,
};

// Reads the whole directory before anything enters the index, so a broken
// pack adds nothing. Entries that point outside the file are counted and left
// out.
DirectoryResult ReadDirectory(const str& path, std::vector<PackEntry>& entries, int& outside)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return DirectoryResult::kNoPack;
    char magic[4] = {'X', 'X', 'X', 'X'};
    file.Read(magic, 4);
    if (std::string(magic, 4) != "VNPK")
        return DirectoryResult::kNoPack;
    const int64_t fileSize = file.GetSize();
    int32_t count = 0;
    if (!ReadInt32(file, count) || count < 0)
        return DirectoryResult::kBroken;
    outside = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t nameLength = 0;
        char name[256];
        int32_t offset = 0;
        int32_t length = 0;
        if (file.Read(&nameLength, 1) != 1 || file.Read(name, nameLength) != nameLength ||
            !ReadInt32(file, offset) || !ReadInt32(file, length))
            return DirectoryResult::kBroken;
        if (nameLength == 0 || offset < 0 || length < 0 || int64_t(offset) + length > fileSize) {
            ++outside;
            continue;
        }
        entries.push_back({std::string(name, nameLength), uint32_t(offset), uint32_t(length)});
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
    m_data = std::move(data);
    return mapped;
}

void FindFlatFilePacks(const str& folder, TFileIndexMap& index)
{
    DirectoryIterator files;
    files.Open(folder);
    str name;
    while (files.Next(&name, nullptr)) {
        if (host::os::FoldCase(name.c_str()).find(".vnp") != std::string::npos)
            OpenFlatFilePack(str("::") + folder + "/" + name, index);
    }
}

bool OpenFlatFilePack(const str& path, TFileIndexMap& index)
{
    std::vector<PackEntry> entries;
    int outside = 0;
    const DirectoryResult result = ReadDirectory(path, entries, outside);
    if (result == DirectoryResult::kBroken)
        LogLine(StrPrintf("Flat file %s has a broken directory and is not read", path.c_str()));
    if (result != DirectoryResult::kRead)
        return false;
    if (outside > 0)
        LogLine(StrPrintf("Flat file %s: %d entries lie outside the file and are left out", path.c_str(),
                          outside));

    int number;
    {
        PackTable& table = Packs();
        TMutexLock lock(&table.lock);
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
    for (const PackEntry& entry : entries)
        index[host::os::FoldCase(entry.name)] = TFileLocation::PackEntry(number, entry.offset, entry.length);
    return true;
}

void ClearFlatFilePacks()
{
    PackTable& table = Packs();
    TMutexLock lock(&table.lock);
    table.packs.clear();
}

bool TFlatFileMap::Open(const TFileLocation& location, int)
{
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
    TMemoryRangeData::Close();
    m_mapping.reset();
}

} // namespace QL50
