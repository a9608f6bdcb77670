#include "host/gpu/frame_record.h"

namespace host::gpu {

void FrameRecord::Reset()
{
    m_bytes.clear();
    m_textures.clear();
    m_cubes.clear();
}

void FrameRecord::PutBytes(const void* data, size_t bytes)
{
    const auto* first = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), first, first + bytes);
}

void FrameRecord::PutBlock(const void* data, size_t bytes)
{
    Put(uint64_t(bytes));
    m_bytes.resize(Aligned(m_bytes.size()), 0);
    PutBytes(data, bytes);
}

uint32_t FrameRecord::Keep(const std::shared_ptr<Texture>& texture)
{
    m_textures.push_back(texture);
    return uint32_t(m_textures.size() - 1);
}

uint32_t FrameRecord::Keep(const std::shared_ptr<CubeTexture>& texture)
{
    m_cubes.push_back(texture);
    return uint32_t(m_cubes.size() - 1);
}

const uint8_t* FrameRecord::Reader::Block(size_t* bytes)
{
    *bytes = size_t(Get<uint64_t>());
    m_at = Aligned(m_at);
    return Bytes(*bytes);
}

const uint8_t* FrameRecord::Reader::Bytes(size_t bytes)
{
    const uint8_t* at = m_record.m_bytes.data() + m_at;
    m_at += bytes;
    return at;
}

} // namespace host::gpu
