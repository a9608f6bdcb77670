#include "core/assets/sound_instance_data.h"

#include "core/assets/sound_manager_data.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

#include <cstring>
#include <vector>

namespace QL50 {
namespace {

constexpr uint32_t kHalf = TSoundInstanceData::kBufferSize / 2;
constexpr long kSilent = host::audio::kVolumeSilent;
constexpr const char* kSourceFile = "soundinstancedata";

// Every fill decodes here before it is copied into its buffer, so that the
// buffer is locked (and the mixing held up) only for the copy.
uint8_t* Scratch()
{
    thread_local std::vector<uint8_t> scratch(kHalf);
    return scratch.data();
}

// 0..1; anything that is not a number above 0 is 0.
float ClampUnit(float value)
{
    return value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
}

// 0..1 onto -50 dB..0 dB, and 0 onto silence.
long Attenuation(float volume)
{
    return volume == 0.0f ? kSilent : static_cast<long>(-5000.0f * (1.0f - volume));
}

} // namespace

TSoundFade::TSoundFade(float duration, float from, float to, bool stopAtEnd, bool pauseAtEnd)
    : m_clock(TClock::Create()), m_duration(duration), m_from(from), m_to(to), m_stopAtEnd(stopAtEnd),
      m_pauseAtEnd(pauseAtEnd)
{
    m_clock->Resume();
}

bool TSoundFade::GetValue(float& value)
{
    const float seconds = m_clock->GetTime() / 1000.0f;
    if (seconds > m_duration) {
        value = m_to;
        return false;
    }
    value = m_from + (m_to - m_from) * seconds / m_duration;
    return true;
}

TSoundInstanceData::TSoundInstanceData(std::shared_ptr<TClock> clock,
                                       std::shared_ptr<TSoundDataSource> source,
                                       std::shared_ptr<TSound> sound, bool looped)
    : m_spooler(std::move(source), std::move(sound)), m_looped(looped), m_clock(std::move(clock))
{
    host::audio::Device* output = TSoundManagerData::GetOutput();
    if (!output) {
        if (TSoundManagerData::FirstSilentInstance())
            LogLine(Format("Warning: No DirectSound handle found. No sound device on system?"));
        return;
    }
    const host::audio::Format format{static_cast<int>(m_spooler.GetChannels()),
                                     static_cast<int>(m_spooler.GetSampleRate())};
    host::audio::Error error;
    m_buffer = output->CreateBuffer(format, kBufferSize, &error);
    if (!m_buffer) {
        Report(error, 128);
        return;
    }
    m_restart = true;
}

TSoundInstanceData::~TSoundInstanceData()
{
    TMutexLock lock(&m_mutex);
    Stop(0.0f);
    m_buffer.reset();
}

void TSoundInstanceData::Report(const host::audio::Error& error, int line)
{
    LogDeviceError(str(error.text.c_str()), error.code, kSourceFile, line);
}

void TSoundInstanceData::Play(bool restart, float fadeIn)
{
    TMutexLock lock(&m_mutex);
    m_fade.reset();
    if (fadeIn > 0.0f) {
        m_fade = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
    }
    ApplyVolume(m_groupFactor);
    if (restart) {
        host::audio::Error error;
        if (m_buffer && !m_buffer->Stop(&error)) {
            Report(error, 252);
        }
        SetPosition(0.0f);
    }
    if (m_buffer && !m_playing) {
        m_restart = true;
        m_playing = true;
    }
}

void TSoundInstanceData::Stop(float fadeOut)
{
    TMutexLock lock(&m_mutex);
    m_fade.reset();
    if (m_buffer && m_playing) {
        if (fadeOut > 0.0f) {
            m_fade = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
        } else {
            host::audio::Error error;
            if (!m_buffer->Stop(&error)) {
                Report(error, 434);
            }
            m_playing = false;
            m_done = true;
        }
    } else {
        m_done = true;
    }
    m_restart = true;
}

void TSoundInstanceData::Pause(bool pause, float fade)
{
    TMutexLock lock(&m_mutex);
    m_fade.reset();
    host::audio::Error error;
    if (pause) {
        if (fade > 0.0f) {
            m_fade = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
        } else if (m_buffer && m_playing) {
            if (!m_buffer->Stop(&error)) {
                Report(error, 545);
            }
            m_playing = false;
        }
        return;
    }
    // A finished sound stays finished: its buffer holds only its last
    // halves, which would otherwise loop for as long as the instance lives.
    if (m_buffer && !m_done) {
        if (!m_buffer->Play(&error)) {
            Report(error, 552);
        }
        m_playing = true;
    }
}

void TSoundInstanceData::ApplyVolume(float groupFactor)
{
    TMutexLock lock(&m_mutex);
    m_groupFactor = groupFactor;
    float fadeValue = 1.0f;
    if (m_fade && !m_fade->GetValue(fadeValue)) {
        const std::unique_ptr<TSoundFade> ended = std::move(m_fade);
        if (ended->StopsAtEnd()) {
            Stop(0.0f);
        } else if (ended->PausesAtEnd()) {
            Pause(true, 0.0f);
        }
    }
    // Master and group volumes have no upper bound; the buffer refuses
    // anything louder than full.
    const float volume = ClampUnit(groupFactor * fadeValue * m_ownVolume);
    host::audio::Error error;
    if (m_buffer && !m_buffer->SetVolume(Attenuation(volume), &error)) {
        Report(error, 487);
    }
}

void TSoundInstanceData::SetVolume(float volume)
{
    TMutexLock lock(&m_mutex);
    m_ownVolume = ClampUnit(volume);
    ApplyVolume(m_groupFactor);
}

void TSoundInstanceData::SetPosition(float seconds)
{
    TMutexLock lock(&m_mutex);
    m_spooler.SetBytePosition(seconds);
    m_dataEnded = m_spooler.GetTotalDuration() <= seconds;
    m_startSeconds = seconds;
}

bool TSoundInstanceData::IsDone()
{
    TMutexLock lock(&m_mutex);
    return m_done;
}

bool TSoundInstanceData::IsDataEnded()
{
    TMutexLock lock(&m_mutex);
    return m_dataEnded;
}

// Without output nothing plays the data out, so the clock stands in for the
// play cursor: game flows that wait for the end of a sound go on as they
// would with a device.
void TSoundInstanceData::EndWithoutOutput()
{
    if (m_done || m_looped) {
        return;
    }
    const float played = m_clock->GetTime() / 1000.0f + m_startSeconds;
    if (played < m_spooler.GetTotalDuration()) {
        return;
    }
    m_dataEnded = true;
    m_done = true;
    m_spooler.Finish();
}

bool TSoundInstanceData::Update()
{
    TMutexLock lock(&m_mutex);
    if (!m_buffer) {
        EndWithoutOutput();
        return false;
    }
    if (!m_playing) {
        return false;
    }
    host::audio::Error error;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!m_buffer->GetCurrentPosition(&play, &write, &error)) {
        Report(error, 307);
    }

    uint32_t target;
    if (m_restart) {
        target = 1;
    } else if (play < kHalf) {
        target = 2;
    } else if (write > kHalf) {
        target = 1;
    } else {
        // The write cursor has wrapped into the first half while the play
        // cursor is still in the second: both halves are still needed.
        return true;
    }

    if (target == m_lastFilledHalf) {
        if (m_restart) {
            m_restart = false;
            if (!m_buffer->Play(&error)) {
                Report(error, 348);
            }
        }
        return true;
    }

    if (m_dataEnded && m_endedHalf != 0 && target != m_endedHalf) {
        // The play cursor has reached the silent half after the last data.
        m_done = true;
        if (!m_buffer->Stop(&error)) {
            Report(error, 360);
        }
        m_playing = false;
        return false;
    }

    m_lastFilledHalf = target;
    uint32_t written = 0;
    uint8_t* scratch = Scratch();
    m_dataEnded = !m_spooler.Fill(kHalf, scratch, written, m_looped);
    if (written == 0) {
        m_endedHalf = target;
    }
    void* data = nullptr;
    if (!m_buffer->Lock((target - 1) * kHalf, kHalf, &data, &error)) {
        Report(error, 389);
        return false;
    }
    // The fill cleared the whole half, so the rest after the data is silent.
    std::memcpy(data, scratch, kHalf);
    if (!m_buffer->Unlock(&error)) {
        Report(error, 402);
    }
    if (m_restart) {
        m_restart = false;
        if (!m_buffer->Play(&error)) {
            Report(error, 410);
        }
    }
    return true;
}

} // namespace QL50
