#pragma once

#include "core/assets/sound_data_source.h"

#include <cstdint>
#include <memory>

struct OggVorbis_File;

namespace QL50 {

// An Ogg Vorbis sound decoded while it plays, either from its file (streamed)
// or from a compressed copy of the file in memory. Reads happen on the sound
// thread only; a read at a position other than where the decoder stands
// seeks.
class TOggDataSource : public TSoundDataSource
{
public:
    TOggDataSource();
    ~TOggDataSource() override;

    TOggDataSource(const TOggDataSource&) = delete;
    TOggDataSource& operator=(const TOggDataSource&) = delete;

    uint32_t Read(uint8_t* destination, uint32_t position, uint32_t count) override;
    uint64_t GetLength() const override { return m_totalBytes; }
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint32_t GetChannels() const override { return m_channels; }
    double GetDuration() const override { return m_duration; }

    // Opens the file of that name, or of the name with ".ogg" added. False
    // when neither opens (nothing logged) or the data is not an Ogg Vorbis
    // stream (logged).
    virtual bool Open(const str& name, bool streamed);

private:
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    double m_duration = 0.0;
    uint64_t m_totalBytes = 0;
    std::unique_ptr<OggVorbis_File> m_decoder;
    // Where the decoder stands, when known.
    uint32_t m_position = 0;
    bool m_positionKnown = false;
    str m_name;
    bool m_damageLogged = false;
};

// Makes Ogg sources and decides how each sound is held: streamed sounds
// decode from their file; the others are decoded whole when they last under
// 2 s (or when "keepogguncompressed" is on), else kept compressed in memory.
class TOggDataSourceBuilder : public TSoundDataSourceBuilder
{
public:
    std::shared_ptr<TSoundDataSource> Build(const str& path, bool streamed) override;
};

// The engine's one Ogg builder, registered for "ogg" at start-up.
TOggDataSourceBuilder& GetOggDataSourceBuilder();

} // namespace QL50
