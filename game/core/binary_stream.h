#pragma once

#include <cstdint>
#include <vector>

// The two-way stream through which every persistent value is read and
// written: a value's transfer asks the stream which way it goes, so one piece
// of code serves both. A store file carries no header, counts or checksum of
// its own, so the reader has to guard against short and damaged files itself:
// once a transfer asks for more bytes than are left the stream fails, stays
// failed, and every later transfer moves nothing.
namespace zandor_interactive {

class BinaryStream
{
public:
    virtual ~BinaryStream() = default;

    virtual bool IsWriting() const = 0;
    // Moves all `size` bytes or none; the number moved.
    virtual unsigned Transfer(void* data, unsigned size) = 0;
    // What a reader has not yet read; a writer takes any amount.
    virtual uint64_t BytesLeft() const = 0;

    bool HasFailed() const { return m_failed; }
    // For transfers that find what they read unusable (a text without its
    // NUL, a count that cannot fit in what is left).
    void Fail() { m_failed = true; }

protected:
    bool m_failed = false;
};

// Reads from bytes held in memory (a whole store file), which it does not own.
class BinaryReader : public BinaryStream
{
public:
    BinaryReader(const void* data, uint64_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool IsWriting() const override { return false; }
    unsigned Transfer(void* data, unsigned size) override;
    uint64_t BytesLeft() const override { return m_size - m_position; }

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Appends to a byte buffer, which the caller then writes as one file.
class BinaryWriter : public BinaryStream
{
public:
    explicit BinaryWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool IsWriting() const override { return true; }
    unsigned Transfer(void* data, unsigned size) override;
    uint64_t BytesLeft() const override { return UINT64_MAX; }

private:
    std::vector<uint8_t>& m_bytes;
};

} // namespace zandor_interactive
