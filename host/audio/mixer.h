#pragma once

#include "host/audio/buffer.h"

#include <cstdint>
#include <memory>

namespace host::audio {

// The buffers of one output and their mixing into the output's format. Mix
// runs on the audio device's thread; every other call may come from any
// thread. Buffers may outlive their mixer: they then play into nothing.
class Mixer final : public Device
{
public:
    Mixer();
    ~Mixer() override;

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::unique_ptr<Buffer> CreateBuffer(const Format& format, uint32_t bytes, Error* error) override;

    // Writes frames of interleaved 16-bit stereo at kOutputRate: every
    // playing buffer, converted to that rate and channel count, at its
    // volume, summed and clipped. Each buffer's cursors advance by what the
    // frames took from it.
    void Mix(int16_t* out, int frames);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace host::audio
