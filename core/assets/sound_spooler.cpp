/*
 * Feeds a playing instance with PCM bytes from its data source. Fill reads on from m_bytePosition
 * and either goes back to the start for a loop or removes the queue entry through EndFront, which
 * posts the end event to the sound manager. Finish takes the same way out without reading.
 */
#include "core/assets/sound_spooler.h"

#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QL50 {

// A null source leaves the queue empty, so the first Fill gives silence and answers false.
TSoundSpooler::TSoundSpooler(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound)
{
    if (source) {
        m_queue.push_back({std::move(sound), std::move(source)});
    }
}

bool TSoundSpooler::Fill(uint32_t length, uint8_t* destination, uint32_t& written, bool loop)
{
    std::memset(destination, 0, length);
    written = 0;
    bool exhausted = m_queue.empty();
    while (length > 0 && !exhausted) {
        // This copy keeps the source alive until the end of the round, even after EndFront has
        // removed its entry.
        const std::shared_ptr<TSoundDataSource> source = m_queue.front().source;
        const uint32_t start = m_bytePosition;
        const uint64_t total = source->GetLength();
        uint32_t n = length;
        // The sum is made in 64 bits so that it cannot wrap. Reaching the end exactly counts as
        // exhausted too, so the end is noticed in the fill that reads the last byte.
        if (start + static_cast<uint64_t>(n) >= total) {
            n = start >= total ? 0 : static_cast<uint32_t>(total - start);
            exhausted = true;
        }
        if (n > 0) {
            const uint32_t got = source->Read(destination + written, start, n);
            // A short read is taken as the end of the data, whatever length the source claims.
            if (got < n) {
                n = got;
                exhausted = true;
            }
        }
        m_bytePosition += n;
        written += n;
        length -= n;
        if (!exhausted) {
            continue;
        }
        // Reading again from a start that gives nothing would never end.
        if (loop && !(start == 0 && n == 0)) {
            exhausted = false;
            m_bytePosition = 0;
        } else {
            EndFront();
            m_bytePosition = 0;
            exhausted = m_queue.empty();
        }
    }
    return !exhausted;
}

void TSoundSpooler::Finish()
{
    while (!m_queue.empty()) {
        EndFront();
    }
    m_bytePosition = 0;
}

void TSoundSpooler::EndFront()
{
    // The entry may hold the last reference to the sound: it goes only once
    // the event has been posted.
    const Entry ended = std::move(m_queue.front());
    m_queue.pop_front();
    if (!m_callback) {
        return;
    }
    std::shared_ptr<TSoundInstance> owner = m_owner.lock();
    TSoundManager* manager = GetSoundManager();
    // The event holds a strong reference to the instance; without a living owner or a manager none
    // is posted.
    if (owner && manager) {
        manager->PostEvent({owner, m_callback, owner->GetEndEventDuration()});
    }
}

float TSoundSpooler::GetTotalDuration() const
{
    double total = 0.0;
    for (const Entry& entry : m_queue) {
        total += entry.source->GetDuration();
    }
    return static_cast<float>(total);
}

// At 44100 Hz in stereo, 1.5 seconds are 66150 frames of 4 bytes, so byte 264600. Rounding down to
// whole frames keeps the channels from being swapped.
void TSoundSpooler::SetBytePosition(float seconds)
{
    if (m_queue.empty()) {
        return;
    }
    const TSoundDataSource& source = *m_queue.front().source;
    const double frameBytes = source.GetChannels() * 2.0;
    // Past the end every position reads nothing, so the end itself will do.
    const double end = static_cast<double>(std::min<uint64_t>(source.GetLength(), UINT32_MAX));
    const double frames = std::floor(std::max(0.0, static_cast<double>(seconds)) * source.GetSampleRate());
    // The limit is applied before the conversion, since a double too large for uint32_t has no
    // defined result.
    m_bytePosition = static_cast<uint32_t>(std::min(frames * frameBytes, end));
}

uint32_t TSoundSpooler::GetSampleRate() const
{
    return m_queue.empty() ? 0 : m_queue.front().source->GetSampleRate();
}

uint32_t TSoundSpooler::GetChannels() const
{
    return m_queue.empty() ? 0 : m_queue.front().source->GetChannels();
}

} // namespace QL50
