#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Makes flat-file packs for tests and benchmarks: well-formed ones from names
// and bytes, and raw directories for the malformed cases.
namespace QL50::testing {

inline void AppendInt32(std::string& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
}

struct PackDirectoryEntry
{
    std::string name;
    int32_t offset;
    int32_t length;
};

// The magic, the count as given and the entries as given; no contents.
inline std::string PackDirectory(int32_t count, const std::vector<PackDirectoryEntry>& entries)
{
    std::string out = "VNPK";
    AppendInt32(out, count);
    for (const PackDirectoryEntry& entry : entries) {
        out += static_cast<char>(entry.name.size());
        out += entry.name;
        AppendInt32(out, entry.offset);
        AppendInt32(out, entry.length);
    }
    return out;
}

using PackFiles = std::vector<std::pair<std::string, std::string>>;

// A well-formed pack holding the files in order after the directory.
inline std::string BuildPack(const PackFiles& files)
{
    size_t directorySize = 8;
    for (const auto& file : files)
        directorySize += 1 + file.first.size() + 8;
    std::vector<PackDirectoryEntry> entries;
    std::string contents;
    for (const auto& file : files) {
        entries.push_back({file.first, static_cast<int32_t>(directorySize + contents.size()),
                           static_cast<int32_t>(file.second.size())});
        contents += file.second;
    }
    return PackDirectory(static_cast<int32_t>(files.size()), entries) + contents;
}

// Writes a file, making its parent folders.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace QL50::testing
