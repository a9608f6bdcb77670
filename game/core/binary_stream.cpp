/*
 * Moves raw bytes between a caller's memory and a store's bytes, all of a request or none.
 */
#include "game/core/binary_stream.h"

#include <cstring>

namespace zandor_interactive {

unsigned BinaryReader::Transfer(void* data, unsigned size)
{
    if (m_failed || size > BytesLeft()) {
        m_failed = true;
        return 0;
    }
    // memcpy requires valid pointers even for zero bytes, and an empty request may bring none.
    if (size != 0)
        std::memcpy(data, m_data + m_position, size);
    m_position += size;
    return size;
}

unsigned BinaryWriter::Transfer(void* data, unsigned size)
{
    if (m_failed || size == 0)
        return 0;
    const size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    std::memcpy(m_bytes.data() + at, data, size);
    return size;
}

} // namespace zandor_interactive
