#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QL50 {

// A sound's decoded audio, read by byte position: 16-bit signed little-endian
// samples interleaved by channel; a sample frame is channels × 2 bytes. One
// source is shared by every playing instance of its sound; each read names
// its own position.
class TSoundDataSource
{
public:
    virtual ~TSoundDataSource() = default;

    // Copies up to count bytes from the position on; fewer at the end of the
    // data (or where the data is damaged), none at or past the end.
    virtual uint32_t Read(uint8_t* destination, uint32_t position, uint32_t count) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint32_t GetChannels() const = 0;
    virtual double GetDuration() const = 0;
};

// Makes the data sources of one file format.
class TSoundDataSourceBuilder
{
public:
    // Empty when the file cannot be used. Streamed sources decode from the
    // file while they play; the others may hold the sound in memory.
    virtual std::shared_ptr<TSoundDataSource> Build(const str& path, bool streamed) = 0;
    virtual ~TSoundDataSourceBuilder() = default;
};

} // namespace QL50
