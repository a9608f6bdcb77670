/*
 * Mixes 16-bit mono or stereo ring buffers into one clipped stereo stream. CreateBuffer hands out
 * a Voice, which enters itself in the shared State and leaves it when destroyed; Mix walks that
 * list and lets each playing Voice add its samples to a 32-bit sum. The State's one mutex covers
 * the list, the cursors and the samples, and a Voice holds it from Lock to Unlock, so mixing waits
 * until the caller has finished writing.
 */
#include "host/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace host::audio {
namespace {

// Full volume as a 16.16 fixed-point gain. No gain may exceed it: Copy multiplies in 32 bits, and
// -32768 * 65536 is exactly the lowest int32_t.
constexpr int kGainOne = 1 << 16;
constexpr int kMaxRate = 384000;

bool Fail(Error* error, unsigned code, const char* text)
{
    if (error) {
        error->code = code;
        error->text = text;
    }
    return false;
}

class Voice;

} // namespace

// Guards the voices and everything they share with the mixing thread.
struct Mixer::State
{
    std::mutex mutex;
    // Not owned: each Voice adds itself in its constructor and takes itself out in its destructor.
    std::vector<Voice*> voices;
    std::vector<int32_t> sum;
};

namespace {

class Voice final : public Buffer
{
public:
    // The initialisers build on each other, m_frames on m_frameBytes and m_samples on m_frames, so
    // the members' declaration order has to stay. From 22,050 Hz to 44,100 Hz m_step comes to
    // 0x80000000, half a frame.
    Voice(std::shared_ptr<Mixer::State> state, const Format& format, uint32_t bytes)
        : m_state(std::move(state)), m_channels(format.channels),
          m_frameBytes(static_cast<uint32_t>(format.channels) * 2), m_frames(bytes / m_frameBytes),
          m_samples(static_cast<size_t>(m_frames) * format.channels, 0),
          m_step((static_cast<uint64_t>(format.sampleRate) << 32) / kOutputRate)
    {
        // Last, so that the mixing thread meets only a fully built Voice.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->voices.push_back(this);
    }

    ~Voice() override
    {
        // A Voice destroyed while locked still holds the mutex, and taking it again below would
        // deadlock.
        if (m_locked) {
            m_state->mutex.unlock();
        }
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto& voices = m_state->voices;
        voices.erase(std::remove(voices.begin(), voices.end(), this), voices.end());
    }

    // A second Lock is refused before the mutex is touched, so it fails instead of hanging. On
    // success this thread holds the mutex until Unlock and must not call anything else that takes
    // it, on this or another buffer of the mixer.
    bool Lock(uint32_t offset, uint32_t bytes, void** data, Error* error) override
    {
        const uint64_t size = static_cast<uint64_t>(m_frames) * m_frameBytes;
        // Summed in 64 bits, so a large offset cannot wrap round and pass.
        if (m_locked || bytes == 0 || offset + static_cast<uint64_t>(bytes) > size) {
            return Fail(error, kErrorBadRange, "the range is outside the buffer or the buffer is locked");
        }
        m_state->mutex.lock();
        m_locked = true;
        *data = reinterpret_cast<uint8_t*>(m_samples.data()) + offset;
        return true;
    }

    bool Unlock(Error* error) override
    {
        if (!m_locked) {
            return Fail(error, kErrorNotLocked, "the buffer is not locked");
        }
        m_locked = false;
        m_state->mutex.unlock();
        return true;
    }

    bool Play(Error*) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_playing) {
            m_playing = true;
            m_playByte = m_writeByte = m_frame * m_frameBytes;
        }
        return true;
    }

    bool Stop(Error*) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_playing = false;
        m_playByte = m_writeByte = m_frame * m_frameBytes;
        return true;
    }

    bool GetCurrentPosition(uint32_t* play, uint32_t* write, Error*) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (play) {
            *play = m_playByte;
        }
        if (write) {
            *write = m_writeByte;
        }
        return true;
    }

    bool SetVolume(long hundredthsOfDb, Error* error) override
    {
        if (hundredthsOfDb < kVolumeSilent || hundredthsOfDb > kVolumeFull) {
            return Fail(error, kErrorBadVolume, "the volume is outside -10000..0");
        }
        // 20 dB is a factor of ten, hence the 2000: a volume of -2000 gives 0.1 * 65536, rounded
        // to 6554. The lowest volume is cut to true silence.
        const int gain =
            hundredthsOfDb == kVolumeSilent
                ? 0
                : static_cast<int>(std::lround(std::pow(10.0, hundredthsOfDb / 2000.0) * kGainOne));
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_gain = gain;
        return true;
    }

    // Under the state's mutex.
    bool IsPlaying() const { return m_playing; }

    // Under the state's mutex: adds frames of output into sum and moves the
    // cursors on by what they took.
    void MixInto(int32_t* sum, int frames)
    {
        // The play cursor marks where this pull starts and the write cursor where it ends, modulo
        // the ring.
        m_playByte = m_frame * m_frameBytes;
        if (m_step == kSameRate) {
            m_channels == 2 ? Copy<2>(sum, frames) : Copy<1>(sum, frames);
        } else {
            m_channels == 2 ? Resample<2>(sum, frames) : Resample<1>(sum, frames);
        }
        m_writeByte = m_frame * m_frameBytes;
    }

private:
    static constexpr uint64_t kSameRate = uint64_t(1) << 32;

    // At the output's rate: sample for sample, in runs up to the ring's end.
    template <int Channels> void Copy(int32_t* sum, int frames)
    {
        const int32_t gain = m_gain;
        while (frames > 0) {
            // From frame 60 of 100, a pull of 50 runs 40 frames to the end and then 10 from the
            // start.
            const int run =
                static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(frames), m_frames - m_frame));
            const int16_t* from = m_samples.data() + static_cast<size_t>(m_frame) * Channels;
            for (int i = 0; i < run; ++i) {
                const int32_t left = (from[i * Channels] * gain) >> 16;
                sum[2 * i] += left;
                sum[2 * i + 1] += Channels == 2 ? (from[i * Channels + 1] * gain) >> 16 : left;
            }
            sum += 2 * run;
            frames -= run;
            m_frame = (m_frame + run) % m_frames;
        }
    }

    // At any other rate: linear interpolation between neighbouring frames.
    template <int Channels> void Resample(int32_t* sum, int frames)
    {
        const uint32_t stepFrames = static_cast<uint32_t>(m_step >> 32);
        const uint32_t stepFraction = static_cast<uint32_t>(m_step);
        const int16_t* samples = m_samples.data();
        const int64_t gain = m_gain;
        uint32_t frame = m_frame;
        uint32_t fraction = m_fraction;
        for (int i = 0; i < frames; ++i) {
            const uint32_t next = frame + 1 == m_frames ? 0 : frame + 1;
            // The top 16 bits of the fraction serve as weight: halfway between 100 and 200 it is
            // 32768, giving 100 + (100 * 32768 >> 16) = 150.
            const int64_t weight = fraction >> 16;
            const int64_t l0 = samples[Channels * frame];
            const int64_t left = l0 + (((samples[Channels * next] - l0) * weight) >> 16);
            sum[2 * i] += static_cast<int32_t>((left * gain) >> 16);
            if (Channels == 2) {
                const int64_t r0 = samples[2 * frame + 1];
                const int64_t right = r0 + (((samples[2 * next + 1] - r0) * weight) >> 16);
                sum[2 * i + 1] += static_cast<int32_t>((right * gain) >> 16);
            } else {
                sum[2 * i + 1] += static_cast<int32_t>((left * gain) >> 16);
            }

            // The carry out of the 32-bit fraction is the extra whole frame: two half steps make
            // one.
            const uint64_t advanced = static_cast<uint64_t>(fraction) + stepFraction;
            fraction = static_cast<uint32_t>(advanced);
            frame += stepFrames + static_cast<uint32_t>(advanced >> 32);
            // A loop, since a step at a high source rate can pass a very short ring more than
            // once.
            while (frame >= m_frames) {
                frame -= m_frames;
            }
        }
        m_frame = frame;
        m_fraction = fraction;
    }

    std::shared_ptr<Mixer::State> m_state;
    const int m_channels;
    const uint32_t m_frameBytes;
    const uint32_t m_frames;
    std::vector<int16_t> m_samples;
    // Source frames per output frame, 32.32 fixed point.
    const uint64_t m_step;

    // Guarded by the state's mutex.
    uint32_t m_frame = 0;
    // Position between m_frame and the next frame, kept across pulls so that they join without a
    // jump.
    uint32_t m_fraction = 0;
    uint32_t m_playByte = 0;
    uint32_t m_writeByte = 0;
    bool m_playing = false;
    int m_gain = kGainOne;

    // Only the locking thread reads it.
    bool m_locked = false;
};

} // namespace

Mixer::Mixer() : m_state(std::make_shared<State>())
{
}

Mixer::~Mixer() = default;

std::unique_ptr<Buffer> Mixer::CreateBuffer(const Format& format, uint32_t bytes, Error* error)
{
    const uint32_t frameBytes = static_cast<uint32_t>(format.channels) * 2;
    // The channel count is tested first: with 0 channels frameBytes is 0 and the remainder would
    // divide by zero. Refusing empty buffers also keeps m_frames above 0 for the modulo in Copy.
    if (format.channels < 1 || format.channels > 2 || format.sampleRate < 1 || format.sampleRate > kMaxRate ||
        bytes == 0 || bytes % frameBytes != 0) {
        Fail(error, kErrorBadFormat, "the mixer plays 16-bit mono or stereo buffers of whole frames");
        return nullptr;
    }
    return std::make_unique<Voice>(m_state, format, bytes);
}

void Mixer::Mix(int16_t* out, int frames)
{
    if (frames <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<int32_t>& sum = m_state->sum;
    sum.assign(static_cast<size_t>(frames) * kOutputChannels, 0);
    for (Voice* voice : m_state->voices) {
        if (voice->IsPlaying()) {
            voice->MixInto(sum.data(), frames);
        }
    }
    // Clipped only after the voices are summed, so that loud ones can still cancel out: 30000 +
    // 30000 - 20000 gives 32767, not 12767.
    for (size_t i = 0; i < sum.size(); ++i) {
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
    }
}

} // namespace host::audio
