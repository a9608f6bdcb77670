/*
 * Copies a sound source's bytes into one buffer at construction and serves later reads from that
 * buffer, cut at its end.
 */
#include "core/assets/memory_data_source.h"

#include <cstring>

namespace QL50 {

TMemDataSource::TMemDataSource(const std::shared_ptr<TSoundDataSource>& source)
    : m_data(static_cast<uint32_t>(source->GetLength()), 0), m_channels(source->GetChannels()),
      m_sampleRate(source->GetSampleRate()), m_duration(source->GetDuration())
{
    if (!m_data.empty()) {
        source->Read(m_data.data(), 0, static_cast<uint32_t>(m_data.size()));
    }
}

uint32_t TMemDataSource::Read(uint8_t* destination, uint32_t position, uint32_t count)
{
    const uint64_t size = m_data.size();
    if (position >= size) {
        return 0;
    }
    // The sum is formed in 64 bits, so a position near the 32-bit limit cannot wrap and slip past
    // the check.
    if (position + static_cast<uint64_t>(count) > size) {
        count = static_cast<uint32_t>(size - position);
    }
    std::memcpy(destination, m_data.data() + position, count);
    return count;
}

} // namespace QL50
