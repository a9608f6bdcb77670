#pragma once

#include "host/gpu/device.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// The calls of one frame on the drawing device, written down instead of
// drawn: the frame is drawn from them later, or not at all when they are
// exactly the calls of the frame already on show. The record is bytes, so
// two frames compare byte for byte and nothing that differs can pass for
// the same; the textures the calls name are kept alive by the record until
// it is drawn or dropped.
namespace host::gpu {

class FrameRecord
{
public:
    // Starts an empty record; the textures it held are let go.
    void Reset();

    size_t Size() const { return m_bytes.size(); }
    // Same calls and the same contents named, byte for byte.
    bool SameAs(const FrameRecord& other) const { return m_bytes == other.m_bytes; }
    // Takes the other record's bytes, as the frame now on show; its
    // textures are not needed to compare and are not taken.
    void KeepBytesOf(FrameRecord& other) { m_bytes.swap(other.m_bytes); }

    // Values of plain types without padding: every byte is part of the
    // value, so equal values are equal bytes.
    template <typename T> void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        PutBytes(&value, sizeof value);
    }
    void PutBytes(const void* data, size_t bytes);
    // A block of bytes that is read where it lies (vertices, indices): its
    // size, then the bytes at a place aligned for any plain value.
    void PutBlock(const void* data, size_t bytes);
    // A texture the record holds until it is reset; its place among them.
    uint32_t Keep(const std::shared_ptr<Texture>& texture);
    uint32_t Keep(const std::shared_ptr<CubeTexture>& texture);
    const std::shared_ptr<Texture>& Kept(uint32_t index) const { return m_textures[index]; }
    const std::shared_ptr<CubeTexture>& KeptCube(uint32_t index) const { return m_cubes[index]; }

    // Reads the record back in the order it was written.
    class Reader
    {
    public:
        Reader(const FrameRecord& record, size_t from) : m_record(record), m_at(from) {}
        bool AtEnd() const { return m_at >= m_record.m_bytes.size(); }
        template <typename T> T Get()
        {
            T value;
            std::memcpy(&value, Bytes(sizeof value), sizeof value);
            return value;
        }
        template <typename T> void Read(T* value) { std::memcpy(value, Bytes(sizeof *value), sizeof *value); }
        void Skip(size_t bytes) { Bytes(bytes); }
        // A block put with PutBlock, where it lies in the record, and its
        // size.
        const uint8_t* Block(size_t* bytes);

    private:
        const uint8_t* Bytes(size_t bytes);

        const FrameRecord& m_record;
        size_t m_at;
    };
    Reader ReadFrom(size_t offset) const { return Reader(*this, offset); }

private:
    static constexpr size_t kBlockAlign = alignof(std::max_align_t);
    static size_t Aligned(size_t at) { return (at + kBlockAlign - 1) / kBlockAlign * kBlockAlign; }

    // Kept on aligned memory, so that aligned places in the record are
    // aligned in memory too.
    std::vector<uint8_t> m_bytes;
    std::vector<std::shared_ptr<Texture>> m_textures;
    std::vector<std::shared_ptr<CubeTexture>> m_cubes;
};

} // namespace host::gpu
