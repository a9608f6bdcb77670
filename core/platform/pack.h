#pragma once

#include "core/platform/file_data.h"
#include "core/platform/file_location.h"
#include "core/platform/str.h"
#include "host/os/file_mapping.h"

#include <memory>

namespace QL50 {

// Flat-file packs: one file holding many asset files, whose directory enters
// the file index and whose bytes are read from a read-only mapping.
//
// Format, little-endian: "VNPK", a signed 32-bit entry count, then per entry a
// name length byte, the name (a path relative to the asset folder with "/"
// separators), a signed 32-bit offset from the start of the pack file and a
// signed 32-bit length; the contents lie at their offsets, uncompressed.

// A file mapped read-only into memory.
class TFileMapData
{
public:
    // Maps a file, replacing any earlier mapping; a leading "::" is dropped,
    // and the path is found whatever its letter case.
    bool Map(const str& path);
    void Unmap() { m_file.Unmap(); }

    const uint8_t* Data() const { return m_file.Data(); }
    size_t Size() const { return m_file.Size(); }

private:
    host::os::MappedFile m_file;
};

// One pack of the pack table: its mapping, shared with every open entry so
// that it stays mapped while anything still reads from it, and the path by
// which it was opened.
class TFileMapHandler
{
public:
    bool Open(const str& path);
    // Gives up the handler's share of the mapping.
    void Unmap() { m_data.reset(); }

    // The mapped bytes, null when the mapping failed.
    const uint8_t* GetData() const { return m_data ? m_data->Data() : nullptr; }
    const std::shared_ptr<const TFileMapData>& Mapping() const { return m_data; }
    const str& Path() const { return m_path; }

private:
    std::shared_ptr<const TFileMapData> m_data;
    str m_path;
};

// Opens every file of the folder whose name contains ".vnp" as a pack, in
// name order, so a later pack's entry replaces an earlier one of the same
// name.
void FindFlatFilePacks(const str& folder, TFileIndexMap& index);

// Reads a pack's directory into the index and maps the pack. A pack opened
// before under the same path keeps its number and is mapped afresh. False
// when the file cannot be read, is no pack or its directory is broken (a
// negative count or a directory cut short), in which case nothing enters the
// index; entries whose bytes lie outside the file are left out, and so are
// entries named with a root, a drive, an absolute path or a ".." segment (one
// log line per pack). The caller guards the index.
bool OpenFlatFilePack(const str& path, TFileIndexMap& index);

// Forgets every pack. Entries still open keep their mapping until closed.
void ClearFlatFilePacks();

// An open pack entry: reads straight from the pack's mapping and keeps it
// alive. Writing writes nothing.
class TFlatFileMap : public TMemoryRangeData
{
public:
    bool Open(const TFileLocation& location, int mode) override;
    void Close() override;

private:
    std::shared_ptr<const TFileMapData> m_mapping;
};

} // namespace QL50
