#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QL50 {

// Where the bytes of an engine path live. The kind is a field of its own, so
// nothing in a file's name can make it read as another kind of data.
struct TFileLocation
{
    enum Kind
    {
        kNone,   // the path names nothing
        kDisk,   // a file of the file system
        kPack,   // an entry of a flat-file pack
        kMemory, // a block of memory registered under a name
    };

    Kind kind = kNone;
    std::string path;              // kDisk: the path as spelt on disk
    int pack = -1;                 // kPack: the pack's number
    uint32_t offset = 0;           // kPack: the entry's first byte in the pack file
    uint32_t length = 0;           // kPack: the entry's size
    const void* address = nullptr; // kMemory: the caller's block
    uint32_t size = 0;             // kMemory: its size

    bool IsEmpty() const { return kind == kNone; }

    static TFileLocation Disk(std::string path)
    {
        TFileLocation location;
        location.kind = kDisk;
        location.path = std::move(path);
        return location;
    }
    static TFileLocation PackEntry(int pack, uint32_t offset, uint32_t length)
    {
        TFileLocation location;
        location.kind = kPack;
        location.pack = pack;
        location.offset = offset;
        location.length = length;
        return location;
    }
    static TFileLocation Memory(const void* address, uint32_t size)
    {
        TFileLocation location;
        location.kind = kMemory;
        location.address = address;
        location.size = size;
        return location;
    }
};

// The file index: lower-case engine names to locations, in byte order of the
// names, so that a folder's files are one range of keys.
using TFileIndexMap = std::map<std::string, TFileLocation>;

} // namespace QL50
