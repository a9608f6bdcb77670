#pragma once

#include "core/assets/sound_data_source.h"

#include <vector>

namespace QL50 {

// A whole sound decoded into memory.
class TMemDataSource : public TSoundDataSource
{
public:
    // Decodes the whole of the source now. Whatever it fails to deliver stays
    // silent.
    explicit TMemDataSource(const std::shared_ptr<TSoundDataSource>& source);

    uint32_t Read(uint8_t* destination, uint32_t position, uint32_t count) override;
    uint64_t GetLength() const override { return m_data.size(); }
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint32_t GetChannels() const override { return m_channels; }
    double GetDuration() const override { return m_duration; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_channels;
    uint32_t m_sampleRate;
    double m_duration;
};

} // namespace QL50
