#pragma once

#include "core/assets/sound_data_source.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace QL50 {

class TSound;
class TSoundCallBack;
class TSoundInstance;

// Delivers one playing instance's PCM from its sound's data source: from a
// byte position, round again for looped sounds, and with an end event for
// the instance's callback when the data runs dry. Its queue entry keeps the
// sound alive until the sound's data has left the spooler.
//
// Used under the playback object's mutex; the end event is posted to the
// sound manager, whose mutex the caller already holds or may take.
class TSoundSpooler
{
public:
    TSoundSpooler(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound);

    // Writes up to length bytes into the destination (clearing all of them
    // first) and sets written to the bytes of data among them. Answers
    // whether data remains. A looped source that gives nothing from its start ends like
    // an unlooped one instead of being read again without end.
    bool Fill(uint32_t length, uint8_t* destination, uint32_t& written, bool loop);

    // Drops what is left of the data as if it had been read out, with the
    // end event (for an instance that has no output to read it).
    void Finish();

    // True once the data has left the spooler.
    bool IsEmpty() const { return m_queue.empty(); }
    // The summed durations of the queued sources; 0 once the data is out.
    float GetTotalDuration() const;
    // Where the next fill reads, in whole sample frames.
    void SetBytePosition(float seconds);

    void SetCallback(TSoundCallBack* callback) { m_callback = callback; }
    TSoundCallBack* GetCallback() const { return m_callback; }
    void SetOwner(std::weak_ptr<TSoundInstance> owner) { m_owner = std::move(owner); }
    std::shared_ptr<TSoundInstance> LockOwner() const { return m_owner.lock(); }

    // Of the front source; 0 when the queue is empty.
    uint32_t GetSampleRate() const;
    uint32_t GetChannels() const;

private:
    struct Entry
    {
        std::shared_ptr<TSound> sound;
        std::shared_ptr<TSoundDataSource> source;
    };

    // Removes the front entry and tells the owner's callback.
    void EndFront();

    std::deque<Entry> m_queue;
    uint32_t m_bytePosition = 0;
    TSoundCallBack* m_callback = nullptr;
    std::weak_ptr<TSoundInstance> m_owner;
};

} // namespace QL50
