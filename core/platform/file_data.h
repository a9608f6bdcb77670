#pragma once

#include "core/platform/file_location.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace QL50 {

// Open modes of the file layer.
enum TFileMode
{
    kFileRead = 0,
    kFileWrite = 1, // create or truncate
    kFileAppend = 2,
    kFileUpdate = 3, // read and write an existing file
};

// Seek origins of the file layer. They are the engine's own numbering, not
// the C library's SEEK_SET, SEEK_CUR and SEEK_END: an adapter that hands a
// library's seek to the file layer translates with SeekOriginFromC.
enum TSeekOrigin
{
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

// The engine origin for a C library origin; -1 for a value that is none.
int SeekOriginFromC(int whence);

// The data behind an open file handle. Positions and sizes are byte counts
// below 2^32. A position never goes below 0 nor beyond the size: seeks are
// clamped to the data.
class TFileData
{
public:
    virtual ~TFileData() = default;

    virtual bool Open(const TFileLocation& location, int mode) = 0;
    // Releases the data; further reads give nothing.
    virtual void Close() = 0;
    // Steps back one byte (at position 0 nothing happens).
    virtual void Unget() = 0;
    virtual void Seek(long offset, int origin) = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual bool IsEOF() = 0;
    // Hands what was written to the system, and for a file on disk waits
    // until the disk holds it; false when that failed, as when the disk is
    // full.
    virtual bool Flush() { return true; }
    // The whole content; only an in-memory buffer has one.
    virtual void* GetBuffer() { return nullptr; }
};

// A file of the file system, read and written through a C stream.
class TDiskFileData : public TFileData
{
public:
    ~TDiskFileData() override { Close(); }

    bool Open(const TFileLocation& location, int mode) override;
    void Close() override;
    // Puts back the last byte read, once.
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t GetSize() override;
    uint32_t Tell() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool IsEOF() override;
    bool Flush() override;

private:
    FILE* m_stream = nullptr;
    int m_lastByte = -1;
};

// Reading over bytes held in memory: a pack entry, a registered block or a
// growable buffer. A read that asks for more than is left sets the
// end-of-file flag; a seek within the data clears it.
class TMemoryRangeData : public TFileData
{
public:
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t GetSize() override { return m_size; }
    uint32_t Tell() override { return m_position; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    bool IsEOF() override { return m_endOfFile; }

protected:
    void SetRange(const uint8_t* data, uint32_t size);

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    bool m_endOfFile = true;
};

// A block of memory registered under a name: read only, and at its end as
// soon as the position reaches the size.
class TMemoryFile : public TMemoryRangeData
{
public:
    bool Open(const TFileLocation& location, int mode) override;
    bool IsEOF() override { return m_position == m_size; }
};

// "buffer:": an in-memory file that grows as it is written and can be read
// back.
class TStringFileData : public TMemoryRangeData
{
public:
    bool Open(const TFileLocation& location, int mode) override;
    void Close() override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    void* GetBuffer() override { return m_buffer.get(); }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_capacity = 0;
};

} // namespace QL50
