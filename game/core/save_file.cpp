#include "game/core/save_file.h"

#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"

#include <cerrno>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

bool ReadWholeFile(const str& path, std::vector<uint8_t>& bytes)
{
    TFile file;
    if (!file.Open(path, kFileRead))
        return false;
    bytes.resize(file.GetSize());
    bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
    return true;
}

bool WriteWholeFile(const str& path, const std::vector<uint8_t>& bytes, str* why)
{
    // The reason is taken where a step fails, before the clean-up below
    // overwrites errno.
    const auto failed = [why](const char* step) {
        if (why != nullptr)
            *why = Format("%s: %s", str(step), str(errno != 0 ? std::strerror(errno) : "unknown reason"));
    };
    const str temporary = path + ".tmp";
    TFile file;
    errno = 0;
    if (!file.Open(temporary, kFileWrite)) {
        failed("the file cannot be created");
        return false;
    }
    const unsigned size = static_cast<unsigned>(bytes.size());
    bool written = size == 0 || file.Write(bytes.data(), size) == size;
    if (!written)
        failed("the file cannot be written");
    if (written && !file.Flush()) {
        failed("the file cannot be written");
        written = false;
    }
    file.Close();
    if (written) {
        if (FileRename(temporary, path))
            return true;
        failed("the file cannot replace the old one");
    }
    FileDelete(temporary);
    return false;
}

namespace {

constexpr char kGoodCopySuffix[] = ".good";
constexpr char kGoodCopyMark[4] = {'G', 'O', 'O', 'D'};
// The checksum (8 bytes), the length (4) and the mark (4).
constexpr size_t kTrailerSize = 16;

// FNV-1a: two texts of one length that differ in any one byte never share it.
uint64_t Checksum(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

uint64_t GetLittleEndian(const uint8_t* bytes, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes a good copy keeps, or false when it is missing or fails its check.
bool ReadGoodCopy(const str& path, std::vector<uint8_t>& bytes)
{
    if (!ReadWholeFile(path + kGoodCopySuffix, bytes) || bytes.size() < kTrailerSize)
        return false;
    const size_t size = bytes.size() - kTrailerSize;
    const uint8_t* trailer = bytes.data() + size;
    if (std::memcmp(trailer + 12, kGoodCopyMark, sizeof kGoodCopyMark) != 0 ||
        GetLittleEndian(trailer + 8, 4) != size ||
        GetLittleEndian(trailer, 8) != Checksum(bytes.data(), size))
        return false;
    bytes.resize(size);
    return true;
}

} // namespace

bool WriteSaveFile(const str& path, const std::vector<uint8_t>& bytes, str* why)
{
    std::vector<uint8_t> copy = bytes;
    PutLittleEndian(copy, Checksum(bytes.data(), bytes.size()), 8);
    PutLittleEndian(copy, bytes.size(), 4);
    copy.insert(copy.end(), kGoodCopyMark, kGoodCopyMark + sizeof kGoodCopyMark);
    // An old copy left beside a newer file would be taken for the truth.
    if (!WriteWholeFile(path + kGoodCopySuffix, copy))
        FileDelete(path + kGoodCopySuffix);
    return WriteWholeFile(path, bytes, why);
}

SaveFileRead ReadSaveFile(const str& path, std::vector<uint8_t>& bytes)
{
    if (!ReadWholeFile(path, bytes))
        return SaveFileRead::kMissing;
    std::vector<uint8_t> good;
    if (!ReadGoodCopy(path, good) || good == bytes)
        return SaveFileRead::kRead;
    bytes.swap(good);
    return SaveFileRead::kFromGoodCopy;
}

} // namespace zandor_interactive
