#include "game/core/save_file.h"

#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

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

namespace {

constexpr char kTemporarySuffix[] = ".tmp";

// Taken where a step fails, before any clean-up overwrites errno.
void NoteFailure(WriteFailure* failure, const char* step)
{
    const int error = errno;
    if (failure == nullptr)
        return;
    failure->why = Format("%s: %s", str(step), str(error != 0 ? std::strerror(error) : "unknown reason"));
    failure->diskFull = error == ENOSPC || error == EDQUOT;
}

// The bytes under the name, whole and on the disk; what was written of them
// is removed again when that fails.
bool WriteSynced(const str& name, const std::vector<uint8_t>& bytes, WriteFailure* failure)
{
    TFile file;
    errno = 0;
    if (!file.Open(name, kFileWrite)) {
        NoteFailure(failure, "the file cannot be created");
        return false;
    }
    const unsigned size = static_cast<unsigned>(bytes.size());
    const bool written = (size == 0 || file.Write(bytes.data(), size) == size) && file.Flush();
    if (!written)
        NoteFailure(failure, "the file cannot be written");
    file.Close();
    if (!written)
        FileDelete(name);
    return written;
}

bool Replace(const str& temporary, const str& path, WriteFailure* failure)
{
    errno = 0;
    if (FileRename(temporary, path))
        return true;
    NoteFailure(failure, "the file cannot replace the old one");
    return false;
}

} // namespace

bool WriteWholeFile(const str& path, const std::vector<uint8_t>& bytes, WriteFailure* failure)
{
    const str temporary = path + kTemporarySuffix;
    if (!WriteSynced(temporary, bytes, failure))
        return false;
    if (Replace(temporary, path, failure))
        return true;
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

bool WriteSaveFile(const str& path, const std::vector<uint8_t>& bytes, WriteFailure* failure)
{
    std::vector<uint8_t> copy = bytes;
    PutLittleEndian(copy, Checksum(bytes.data(), bytes.size()), 8);
    PutLittleEndian(copy, bytes.size(), 4);
    copy.insert(copy.end(), kGoodCopyMark, kGoodCopyMark + sizeof kGoodCopyMark);
    const str temporary = path + kTemporarySuffix;
    if (!WriteSynced(temporary, bytes, failure))
        return false;
    if (!WriteWholeFile(path + kGoodCopySuffix, copy, failure)) {
        FileDelete(temporary);
        return false;
    }
    // Kept when the rename fails: beside the good copy it tells the next
    // read that the copy is the newer of the two.
    return Replace(temporary, path, failure);
}

SaveFileRead ReadSaveFile(const str& path, std::vector<uint8_t>& bytes)
{
    if (!ReadWholeFile(path, bytes))
        return SaveFileRead::kMissing;
    std::vector<uint8_t> good;
    if (!ReadGoodCopy(path, good) || good == bytes)
        return SaveFileRead::kRead;
    bytes.swap(good);
    // A save that was cut short after its good copy left the same bytes
    // waiting to replace the file; damage leaves nothing of the kind. The
    // save is finished now, so the next read finds the two agreeing.
    const str temporary = path + kTemporarySuffix;
    std::vector<uint8_t> waiting;
    if (!ReadWholeFile(temporary, waiting) || waiting != bytes)
        return SaveFileRead::kFromGoodCopy;
    LogLine(Format("Save file %s: the last save ended before it replaced the file; its good copy, which is "
                   "whole, was taken up",
                   path));
    FileRename(temporary, path);
    return SaveFileRead::kFinished;
}

} // namespace zandor_interactive
