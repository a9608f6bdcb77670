/*
 * Holds the data behind an open file handle in three forms: a C stream for a file on disk, a
 * read-only view of a registered memory block, and a buffer that grows as it is written. Their
 * seeks go through SeekTarget, which keeps positions within 0..size. The in-memory forms share the
 * pointer, size, position and end-of-file flag of TMemoryRangeData; the growing buffer owns its
 * bytes and must repoint that shared pointer when it reallocates. Each Open first closes what was
 * open, so an object can be opened again.
 */
#include "core/platform/file_data.h"

#include "host/os/path_info.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

namespace {

// The target of a seek, clamped to 0..size.
uint32_t SeekTarget(int64_t position, int64_t size, long offset, int origin, bool* withinData)
{
    // An origin that is none of the three, such as the -1 of SeekOriginFromC, leaves the position
    // where it is.
    int64_t target = position;
    if (origin == kSeekCurrent)
        target = position + offset;
    else if (origin == kSeekStart)
        target = offset;
    else if (origin == kSeekEnd)
        target = size + offset;
    *withinData = target <= size;
    // Computed in 64 bits and clamped before narrowing: with size 10 and position 4, -6 from the
    // current position gives -2 and becomes 0, while 5 from the end gives 15, becomes 10 and
    // reports withinData as false.
    return static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
}

} // namespace

int SeekOriginFromC(int whence)
{
    switch (whence) {
    case SEEK_SET:
        return kSeekStart;
    case SEEK_CUR:
        return kSeekCurrent;
    case SEEK_END:
        return kSeekEnd;
    default:
        return -1;
    }
}

bool TDiskFileData::Open(const TFileLocation& location, int mode)
{
    Close();
    if (location.kind != TFileLocation::kDisk || location.path.empty())
        return false;
    // Indexed by TFileMode; a mode outside the enum opens for reading.
    const char* modes[] = {"rb", "wb", "ab", "rb+"};
    m_stream =
        std::fopen(location.path.c_str(), mode >= kFileRead && mode <= kFileUpdate ? modes[mode] : "rb");
    return m_stream != nullptr;
}

void TDiskFileData::Close()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    m_stream = nullptr;
    m_lastByte = -1;
}

void TDiskFileData::Unget()
{
    if (m_stream != nullptr && m_lastByte >= 0)
        std::ungetc(m_lastByte, m_stream);
    // Forgotten after one use, as C guarantees room for only one pushed-back byte.
    m_lastByte = -1;
}

void TDiskFileData::Seek(long offset, int origin)
{
    if (m_stream == nullptr)
        return;
    bool withinData;
    const uint32_t target = SeekTarget(Tell(), GetSize(), offset, origin, &withinData);
    std::fseek(m_stream, static_cast<long>(target), SEEK_SET);
    m_lastByte = -1;
}

uint32_t TDiskFileData::GetSize()
{
    if (m_stream == nullptr)
        return 0;
    // Measured by moving the stream to its end, so the position has to be saved and restored.
    const long position = std::ftell(m_stream);
    std::fseek(m_stream, 0, SEEK_END);
    const long size = std::ftell(m_stream);
    std::fseek(m_stream, position, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

uint32_t TDiskFileData::Tell()
{
    const long position = m_stream == nullptr ? 0 : std::ftell(m_stream);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

uint32_t TDiskFileData::Read(void* buffer, uint32_t count)
{
    if (m_stream == nullptr || count == 0)
        return 0;
    const size_t read = std::fread(buffer, 1, count, m_stream);
    if (read > 0)
        m_lastByte = static_cast<const uint8_t*>(buffer)[read - 1];
    return static_cast<uint32_t>(read);
}

uint32_t TDiskFileData::Write(const void* buffer, uint32_t count)
{
    if (m_stream == nullptr || count == 0)
        return 0;
    return static_cast<uint32_t>(std::fwrite(buffer, 1, count, m_stream));
}

bool TDiskFileData::IsEOF()
{
    return m_stream == nullptr || std::feof(m_stream) != 0;
}

bool TDiskFileData::Flush()
{
    // Synced, not only flushed: a file renamed into place over an older one
    // must be on the disk first, or a power cut can leave the name on an
    // empty file.
    return m_stream != nullptr && std::ferror(m_stream) == 0 && host::os::SyncStream(m_stream);
}

void TMemoryRangeData::SetRange(const uint8_t* data, uint32_t size)
{
    m_data = data;
    m_size = size;
    m_position = 0;
    m_endOfFile = false;
}

void TMemoryRangeData::Close()
{
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_endOfFile = true;
}

void TMemoryRangeData::Unget()
{
    Seek(-1, kSeekCurrent);
    m_endOfFile = false;
}

void TMemoryRangeData::Seek(long offset, int origin)
{
    bool withinData;
    m_position = SeekTarget(m_position, m_size, offset, origin, &withinData);
    if (withinData)
        m_endOfFile = false;
}

uint32_t TMemoryRangeData::Read(void* buffer, uint32_t count)
{
    // Cannot wrap: seeks, reads and writes all keep the position at or below the size.
    const uint32_t available = m_size - m_position;
    // Reading exactly what is left does not set the flag: with 4 bytes left, a read of 4 leaves it
    // clear and the next read of 1 sets it.
    if (count > available)
        m_endOfFile = true;
    const uint32_t copied = std::min(count, available);
    if (copied > 0)
        std::memcpy(buffer, m_data + m_position, copied);
    m_position += copied;
    return copied;
}

bool TMemoryFile::Open(const TFileLocation& location, int mode)
{
    Close();
    if (location.kind != TFileLocation::kMemory || location.address == nullptr || mode != kFileRead)
        return false;
    SetRange(static_cast<const uint8_t*>(location.address), location.size);
    return true;
}

bool TStringFileData::Open(const TFileLocation&, int)
{
    Close();
    m_endOfFile = false;
    return true;
}

void TStringFileData::Close()
{
    TMemoryRangeData::Close();
    m_buffer.reset();
    m_capacity = 0;
}

uint32_t TStringFileData::Write(const void* buffer, uint32_t count)
{
    // Summed in 64 bits, so that a write ending past the 32-bit range is refused whole instead of
    // wrapping.
    const uint64_t end = uint64_t(m_position) + count;
    if (count == 0 || end > UINT32_MAX)
        return 0;
    if (end > m_capacity) {
        // Doubles the capacity, or takes twice the capacity plus count when that is too little: an
        // empty buffer given 10 bytes gets 20, and 15 more (end 25) grow it to 40.
        uint64_t capacity = uint64_t(m_capacity) * 2;
        if (capacity < end)
            capacity = (uint64_t(m_capacity) + count) * 2;
        capacity = std::min<uint64_t>(capacity, UINT32_MAX);
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        if (m_size > 0)
            std::memcpy(grown.get(), m_buffer.get(), m_size);
        m_buffer = std::move(grown);
        m_capacity = static_cast<uint32_t>(capacity);
        m_data = m_buffer.get();
    }
    std::memcpy(m_buffer.get() + m_position, buffer, count);
    m_position = static_cast<uint32_t>(end);
    m_size = std::max(m_size, m_position);
    return count;
}

} // namespace QL50
