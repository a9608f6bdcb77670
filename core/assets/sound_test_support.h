#pragma once

// Fixtures for the sound tests: Ogg files made with the encoder, a synthetic
// sound format, a sound device whose buffers the test steers by hand, a
// clock the test moves, and the log.

#include "core/assets/asset_manager.h"
#include "core/assets/ogg_data_source.h"
#include "core/assets/ogg_writer_for_tests.h"
#include "core/assets/sound.h"
#include "core/assets/sound_manager.h"
#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"
#include "host/audio/buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QL50::test {

// A data source of a given layout whose bytes are a pattern that is never 0,
// so data and silence can be told apart. It may be made to deliver fewer
// bytes than its length says.
class TPatternSource : public TSoundDataSource
{
public:
    TPatternSource(uint32_t rate, uint32_t channels, uint64_t frames)
        : m_rate(rate), m_channels(channels), m_length(frames * channels * 2)
    {
    }

    static uint8_t ByteAt(uint64_t position) { return static_cast<uint8_t>(position % 251 + 1); }

    uint32_t Read(uint8_t* destination, uint32_t position, uint32_t count) override
    {
        ++reads;
        const uint64_t end = std::min(m_length, deliverable);
        if (position >= end) {
            return 0;
        }
        count = static_cast<uint32_t>(std::min<uint64_t>(count, end - position));
        for (uint32_t i = 0; i < count; ++i) {
            destination[i] = ByteAt(position + i);
        }
        return count;
    }
    uint64_t GetLength() const override { return m_length; }
    uint32_t GetSampleRate() const override { return m_rate; }
    uint32_t GetChannels() const override { return m_channels; }
    double GetDuration() const override { return static_cast<double>(m_length) / (m_rate * m_channels * 2); }

    uint64_t deliverable = UINT64_MAX;
    int reads = 0;

private:
    uint32_t m_rate;
    uint32_t m_channels;
    uint64_t m_length;
};

// Sounds of the synthetic format ".pat": the file holds "rate channels
// frames" and the sound is a pattern source of that layout.
class TPatternBuilder : public TSoundDataSourceBuilder
{
public:
    std::shared_ptr<TSoundDataSource> Build(const str& path, bool) override
    {
        TFile file;
        if (!file.Open(path, kFileRead) && !file.Open(path + ".pat", kFileRead)) {
            return nullptr;
        }
        std::string text(file.GetSize(), '\0');
        text.resize(file.Read(&text[0], static_cast<unsigned>(text.size())));
        unsigned rate = 0;
        unsigned channels = 0;
        unsigned long long frames = 0;
        if (std::sscanf(text.c_str(), "%u %u %llu", &rate, &channels, &frames) != 3) {
            return nullptr;
        }
        return std::make_shared<TPatternSource>(rate, channels, frames);
    }
};

// What a fake buffer was told; shared with the test so it outlives the
// buffer.
struct TFakeBufferState
{
    host::audio::Format format;
    uint32_t size = 0;
    std::vector<uint8_t> data;
    uint32_t play = 0;
    uint32_t write = 0;
    bool playing = false;
    int plays = 0;
    int stops = 0;
    long volume = 0;
    int volumeCalls = 0;
    std::vector<std::pair<uint32_t, uint32_t>> locks;
    bool destroyed = false;

    // Whether the half [offset, offset + size / 2) holds only zeros.
    bool HalfIsSilent(int half) const
    {
        const uint32_t begin = (half - 1) * (size / 2);
        for (uint32_t i = begin; i < begin + size / 2; ++i) {
            if (data[i] != 0) {
                return false;
            }
        }
        return true;
    }
};

// A buffer whose cursors the test sets; it behaves like the real ones in
// what it refuses.
class TFakeBuffer : public host::audio::Buffer
{
public:
    explicit TFakeBuffer(std::shared_ptr<TFakeBufferState> state) : m_state(std::move(state)) {}
    ~TFakeBuffer() override { m_state->destroyed = true; }

    bool Lock(uint32_t offset, uint32_t bytes, void** data, host::audio::Error* error) override
    {
        if (offset + static_cast<uint64_t>(bytes) > m_state->size) {
            error->code = host::audio::kErrorBadRange;
            error->text = "out of range";
            return false;
        }
        m_state->locks.emplace_back(offset, bytes);
        *data = m_state->data.data() + offset;
        return true;
    }
    bool Unlock(host::audio::Error*) override { return true; }
    bool Play(host::audio::Error*) override
    {
        m_state->playing = true;
        ++m_state->plays;
        return true;
    }
    bool Stop(host::audio::Error*) override
    {
        m_state->playing = false;
        ++m_state->stops;
        return true;
    }
    bool GetCurrentPosition(uint32_t* play, uint32_t* write, host::audio::Error*) override
    {
        *play = m_state->play;
        *write = m_state->write;
        return true;
    }
    bool SetVolume(long volume, host::audio::Error* error) override
    {
        ++m_state->volumeCalls;
        if (volume > host::audio::kVolumeFull || volume < host::audio::kVolumeSilent) {
            error->code = host::audio::kErrorBadVolume;
            error->text = "volume out of range";
            return false;
        }
        m_state->volume = volume;
        return true;
    }

private:
    std::shared_ptr<TFakeBufferState> m_state;
};

// Makes fake buffers and keeps what they were told, in the order made.
class TFakeDevice : public host::audio::Device
{
public:
    explicit TFakeDevice(std::shared_ptr<std::vector<std::shared_ptr<TFakeBufferState>>> made)
        : m_made(std::move(made))
    {
    }

    std::unique_ptr<host::audio::Buffer> CreateBuffer(const host::audio::Format& format, uint32_t bytes,
                                                      host::audio::Error*) override
    {
        auto state = std::make_shared<TFakeBufferState>();
        state->format = format;
        state->size = bytes;
        state->data.assign(bytes, 0xEE);
        m_made->push_back(state);
        return std::make_unique<TFakeBuffer>(state);
    }

private:
    std::shared_ptr<std::vector<std::shared_ptr<TFakeBufferState>>> m_made;
};

// Engine time that moves only when the test says so.
inline std::atomic<unsigned>& FakeNow()
{
    static std::atomic<unsigned> now{1000};
    return now;
}

inline unsigned FakeTimer()
{
    return FakeNow().load();
}

// The world of a sound test: an asset manager, the Ogg and pattern builders,
// memory files, the fake clock and the log. Sound managers are made by the
// tests, on the fake device or without any.
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        SetPlatformTimerSource(&FakeTimer);
        RegisterSoundBuilder("ogg", &GetOggDataSourceBuilder());
        static TPatternBuilder patternBuilder;
        RegisterSoundBuilder("pat", &patternBuilder);
        m_assets = std::make_unique<TAssetManager>();
    }

    void TearDown() override
    {
        m_manager.reset();
        m_assets.reset();
        for (const auto& file : m_files) {
            RegisterMemoryFile(str(file.first.c_str()), nullptr, 0);
        }
        SetPlatformTimerSource(nullptr);
        ClearSettings();
    }

    // A file the file layer finds by name.
    void AddFile(const std::string& name, std::string bytes)
    {
        std::string& stored = m_files[name];
        stored = std::move(bytes);
        RegisterMemoryFile(str(name.c_str()), stored.data(), static_cast<unsigned>(stored.size()));
    }

    // A pattern sound file of that layout.
    void AddPattern(const std::string& name, unsigned rate, unsigned channels, unsigned long long frames)
    {
        AddFile(name, std::to_string(rate) + " " + std::to_string(channels) + " " + std::to_string(frames));
    }

    // A manager on the fake device, ticked by the test.
    TSoundManager& MakeManager()
    {
        m_manager = std::make_unique<TSoundManager>(
            std::make_unique<TSoundManagerData>(std::make_unique<TFakeDevice>(m_buffers)), false);
        return *m_manager;
    }

    static void Advance(unsigned ms) { FakeNow() += ms; }

    // One sound-thread tick after the time it takes.
    void Tick(unsigned ms = TSoundManager::kTickMs)
    {
        Advance(ms);
        m_manager->Update();
    }

    // A tick in which every playing fake buffer moves on as a device would:
    // its play cursor by the tick's worth of bytes, its write cursor a pull
    // ahead.
    void TickPlaying(unsigned ms = TSoundManager::kTickMs)
    {
        for (const auto& buffer : *m_buffers) {
            if (!buffer->playing || buffer->destroyed) {
                continue;
            }
            const uint32_t frameBytes = buffer->format.channels * 2;
            const uint32_t step = static_cast<uint32_t>(buffer->format.sampleRate * ms / 1000) * frameBytes;
            buffer->play = (buffer->play + step) % buffer->size;
            buffer->write = (buffer->play + 1024 * frameBytes) % buffer->size;
        }
        Tick(ms);
    }

    TFakeBufferState& Buffer(size_t index) { return *m_buffers->at(index); }

    TLogCapture m_log;
    std::unique_ptr<TAssetManager> m_assets;
    std::unique_ptr<TSoundManager> m_manager;
    std::shared_ptr<std::vector<std::shared_ptr<TFakeBufferState>>> m_buffers =
        std::make_shared<std::vector<std::shared_ptr<TFakeBufferState>>>();
    std::map<std::string, std::string> m_files;
};

} // namespace QL50::test
