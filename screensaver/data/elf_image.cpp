/*
 * Works out how many leading bytes of a file its ELF headers account for. The path form opens the
 * file and passes the descriptor on. The descriptor form takes the class and byte order from the
 * header, then walks the program and section header tables. Each range found goes through one
 * bounds check that either raises a running maximum or marks the file as bad. A failed read or an
 * impossible header gives 0.
 */
#include "screensaver/data/elf_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace saver {

namespace {

constexpr uint32_t kNoBits = 8; // a section that takes no room in the file

// Fixed-size little- or big-endian fields of a header read into memory.
struct Fields
{
    const unsigned char* bytes;
    bool bigEndian;

    uint64_t Read(std::size_t offset, std::size_t size) const
    {
        uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // Takes the most significant byte first in both orders: little-endian bytes 34 12 are
            // read from the back, giving 0x12 and then 0x1234.
            const unsigned char byte = bytes[offset + (bigEndian ? i : size - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }
};

bool ReadAt(int descriptor, uint64_t offset, void* buffer, std::size_t size)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (size) {
        const ssize_t got = pread(descriptor, out, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 is the end of the file, a failure here because the full size was asked
        // for.
        if (got <= 0)
            return false;
        out += got;
        offset += uint64_t(got);
        size -= std::size_t(got);
    }
    return true;
}

// Offsets of the fields that differ between the 32- and 64-bit layouts.
struct Layout
{
    std::size_t headerSize, phoff, shoff, phentsize, phnum, shentsize, shnum, word;
    // Within one entry of the tables.
    std::size_t segOffset, segFileSize, secType, secOffset, secSize;
};

// Values follow the order of the members above: the section table's offset is at byte 32 of a
// 32-bit header and at byte 40 of a 64-bit one.
constexpr Layout kElf32 = {52, 28, 32, 42, 44, 46, 48, 4, 4, 16, 4, 16, 20};
constexpr Layout kElf64 = {64, 32, 40, 54, 56, 58, 60, 8, 8, 32, 4, 24, 32};

} // namespace

uint64_t ElfImageEndOfDescriptor(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    const uint64_t fileSize = uint64_t(info.st_size);

    unsigned char header[64] = {};
    // 52 is the smaller header size, so a 32-bit file of 52 to 63 bytes passes; the 64-byte
    // minimum is tested once the class is known.
    if (fileSize < 52 || !ReadAt(descriptor, 0, header, std::min<uint64_t>(fileSize, sizeof header)))
        return 0;
    if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return 0;
    const bool is64 = header[4] == 2;
    if (header[4] != 1 && !is64)
        return 0;
    if (header[5] != 1 && header[5] != 2)
        return 0;
    const Layout& layout = is64 ? kElf64 : kElf32;
    if (fileSize < layout.headerSize)
        return 0;
    const Fields fields{header, header[5] == 2};

    const uint64_t phoff = fields.Read(layout.phoff, layout.word);
    const uint64_t shoff = fields.Read(layout.shoff, layout.word);
    const uint64_t phentsize = fields.Read(layout.phentsize, 2);
    const uint64_t phnum = fields.Read(layout.phnum, 2);
    const uint64_t shentsize = fields.Read(layout.shentsize, 2);
    uint64_t shnum = fields.Read(layout.shnum, 2);

    uint64_t end = layout.headerSize;
    bool ok = true;
    auto reach = [&](uint64_t offset, uint64_t size) {
        // offset + size could wrap around in 64 bits. The subtraction cannot, because offset is
        // known to be at most fileSize by then.
        if (offset > fileSize || size > fileSize - offset)
            ok = false;
        else
            end = std::max(end, offset + size);
    };

    std::vector<unsigned char> entry;
    if (phnum && phoff) {
        // An entry must cover the last field read from it, 20 bytes in the 32-bit layout and 40 in
        // the 64-bit one, or Read would run off the buffer.
        if (phentsize < layout.segFileSize + layout.word)
            return 0;
        reach(phoff, phnum * phentsize);
        entry.resize(phentsize);
        for (uint64_t i = 0; ok && i < phnum; ++i) {
            if (!ReadAt(descriptor, phoff + i * phentsize, entry.data(), entry.size()))
                return 0;
            const Fields segment{entry.data(), fields.bigEndian};
            reach(segment.Read(layout.segOffset, layout.word), segment.Read(layout.segFileSize, layout.word));
        }
    }
    if (shoff) {
        if (shentsize < layout.secSize + layout.word)
            return 0;
        entry.resize(shentsize);
        // With more sections than the header's field holds, the count is in
        // the first section header's size.
        if (shnum == 0) {
            if (!ReadAt(descriptor, shoff, entry.data(), entry.size()))
                return 0;
            shnum = Fields{entry.data(), fields.bigEndian}.Read(layout.secSize, layout.word);
        }
        // Bounds the count before it is multiplied, as it may be a full 64-bit number. shentsize
        // is at least 24 here, so the division is never by zero.
        if (shnum > fileSize / shentsize)
            return 0;
        reach(shoff, shnum * shentsize);
        for (uint64_t i = 0; ok && i < shnum; ++i) {
            if (!ReadAt(descriptor, shoff + i * shentsize, entry.data(), entry.size()))
                return 0;
            const Fields section{entry.data(), fields.bigEndian};
            // Such a section still states a size, which would count bytes the file does not hold.
            if (section.Read(layout.secType, 4) != kNoBits)
                reach(section.Read(layout.secOffset, layout.word), section.Read(layout.secSize, layout.word));
        }
    }
    return ok ? end : 0;
}

uint64_t ElfImageEnd(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    const uint64_t end = ElfImageEndOfDescriptor(descriptor);
    close(descriptor);
    return end;
}

} // namespace saver
