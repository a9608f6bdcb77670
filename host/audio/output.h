#pragma once

#include "host/audio/buffer.h"
#include "host/audio/mixer.h"

#include <cstdint>
#include <future>
#include <memory>

namespace host::audio {

// The default audio output, opened once at 44,100 Hz, stereo, 16-bit. While
// it is open the device plays the mixer's sum (silence when nothing plays).
// SDL's driver is chosen as usual: SDL_AUDIODRIVER "dummy" or "disk" runs
// without a sound card.
class Output final : public Device
{
public:
    // Null, with the driver's words in the error, when no output can be had.
    static std::unique_ptr<Output> Open(Error* error);

    // What an opening beside the caller gave: the output, or null and why.
    struct Opened
    {
        std::unique_ptr<Output> output;
        Error error;
    };
    // Opens the default output on a thread of its own, which asking a sound
    // server or trying the drivers in turn can keep for a tenth of a second
    // and more; the future holds it once it is open.
    static std::future<Opened> OpenBeside();
    ~Output() override;

    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::unique_ptr<Buffer> CreateBuffer(const Format& format, uint32_t bytes, Error* error) override;

private:
    Output() = default;
    static void Pull(void* mixer, uint8_t* stream, int length);

    Mixer m_mixer;
    uint32_t m_device = 0;
};

} // namespace host::audio
