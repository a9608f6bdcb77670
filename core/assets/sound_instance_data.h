#pragma once

#include "core/assets/sound_spooler.h"
#include "core/platform/clock.h"
#include "core/platform/mutex.h"
#include "host/audio/buffer.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TSound;

// A linear volume ramp on a clock of its own, started when it is made.
class TSoundFade
{
public:
    TSoundFade(float duration, float from, float to, bool stopAtEnd, bool pauseAtEnd);

    // The value now; false (with the end value) once the duration has passed.
    bool GetValue(float& value);
    bool StopsAtEnd() const { return m_stopAtEnd; }
    bool PausesAtEnd() const { return m_pauseAtEnd; }

private:
    std::shared_ptr<TClock> m_clock;
    float m_duration;
    float m_from;
    float m_to;
    bool m_stopAtEnd;
    bool m_pauseAtEnd;
};

// The playback object of one sound instance: a sound buffer of 512 KiB fed
// by the instance's spooler in two halves, with the instance's volume, fades,
// pause and stop. Every operation holds its own recursive mutex; the sound
// thread takes it while holding the manager's mutex, and no thread takes
// the two the other way round.
//
// Without an output (no device, or the buffer could not be made) every
// operation is accepted and changes only the flags, and the instance ends
// when its clock has run through the sound.
class TSoundInstanceData
{
public:
    static constexpr uint32_t kBufferSize = 524288;

    TSoundInstanceData(std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                       std::shared_ptr<TSound> sound, bool looped);
    ~TSoundInstanceData();

    TSoundInstanceData(const TSoundInstanceData&) = delete;
    TSoundInstanceData& operator=(const TSoundInstanceData&) = delete;

    // With restart, from the start: the buffer starts on the next refill.
    void Play(bool restart, float fadeIn);
    // With a fade-out above 0 the sound falls silent over that time before
    // it stops; otherwise it is done at once.
    void Stop(float fadeOut);
    void Pause(bool pause, float fade);

    // The group factor from the manager; applies any fade and sets the
    // buffer's volume.
    void ApplyVolume(float groupFactor);
    // The instance's own factor, clamped to 0..1.
    void SetVolume(float volume);

    // Where the next refill reads.
    void SetPosition(float seconds);
    // The sound thread's tick: keeps the half the play cursor is not in
    // filled, and stops the buffer once the last data has been heard.
    bool Update();

    bool IsDone();
    bool IsDataEnded();
    TMutex& GetMutex() { return m_mutex; }
    // Under the mutex.
    TSoundSpooler& GetSpooler() { return m_spooler; }

private:
    void Report(const host::audio::Error& error, int line);
    void EndWithoutOutput();

    TSoundSpooler m_spooler;
    float m_groupFactor = 1.0f;
    float m_ownVolume = 1.0f;
    std::unique_ptr<TSoundFade> m_fade;
    uint32_t m_lastFilledHalf = 2;
    uint32_t m_endedHalf = 0;
    std::unique_ptr<host::audio::Buffer> m_buffer;
    bool m_restart = false;
    bool m_playing = false;
    bool m_done = false;
    bool m_looped;
    bool m_dataEnded = false;
    // Where the data was asked to start; an instance without output counts
    // its clock from there.
    float m_startSeconds = 0.0f;
    TMutex m_mutex;
    std::shared_ptr<TClock> m_clock;
};

} // namespace QL50
