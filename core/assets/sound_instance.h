#pragma once

#include "core/platform/clock.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TSound;
class TSoundInstance;
class TSoundInstanceData;

// How an owner hears that an instance has finished. Callbacks run on the main
// thread with no sound lock held, so they may start, stop or pause sounds.
class TSoundCallBack
{
public:
    // Unregisters from every playing instance and queued event, so nothing
    // calls a callback that is gone.
    virtual ~TSoundCallBack();

    virtual void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) = 0;
    virtual void OnSoundAdvanced(const std::shared_ptr<TSoundInstance>& instance);
    virtual void OnSoundFinished(const std::shared_ptr<TSoundInstance>& instance);
};

// One playing of a sound: the caller's controls, the looped flag, a clock of
// the time it has played (paused while it is paused) and its playback object.
// TSound::Play makes and starts it; the sound manager services it on the
// sound thread until it is done.
//
// With the setting "warnondeadsound" on when it is made, an instance holds
// its sound only weakly, and one of a non-zero group, or a looped one, stops
// itself once its sound is gone.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance>
{
public:
    TSoundInstance(const std::shared_ptr<TSound>& sound, bool looped);
    virtual ~TSoundInstance();

    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Lets the spooler address end events to this instance.
    void AttachOwner();
    // From the start, rising from silence over fadeIn seconds when above 0.
    // The clock counts from 0 even while sound is paused globally.
    void Start(float fadeIn);
    // Ends the instance, fading out over fadeOut seconds when above 0.
    void Stop(float fadeOut);
    // The instance's own factor, clamped to 0..1. The audible volume is own
    // factor × group factor × fade.
    void SetVolume(float volume);
    void SetGroupFactor(float factor);
    // The caller's pause. A stopped instance ends at once when paused.
    void SetPaused(bool pause, float fade);
    // The manager's pause of all sound.
    void SetGlobalPaused(bool pause);
    // Where the next buffer fill reads; the game calls it right after Play.
    void SetPosition(float seconds);

    // The sound thread's tick.
    void Update();
    bool IsDonePlaying();
    bool IsLooped() const { return m_looped; }
    std::shared_ptr<TSound> GetSound() const;
    int GetGroup() const;

    // Null removes the callback. When the data has already run dry, the end
    // event is posted at once; it is delivered all the same only once the
    // clock has passed the sound's length.
    void SetCallback(TSoundCallBack* callback);
    TSoundCallBack* GetCallback();

    // Milliseconds played, by the instance's clock.
    uint32_t GetPlayTime();
    // The duration an end event carries: the sound's length in whole
    // milliseconds, at least 1 so that even an empty sound finishes; 0
    // without a sound.
    uint32_t GetEndEventDuration() const;

private:
    bool m_paused = false;
    bool m_globallyPaused = false;
    bool m_killed = false;
    bool m_looped;
    int m_group;
    std::shared_ptr<TClock> m_clock;
    std::weak_ptr<TSound> m_weakSound;
    str m_soundName;
    std::shared_ptr<TSound> m_sound;
    bool m_ownerLost = false;
    std::unique_ptr<TSoundInstanceData> m_data;
};

} // namespace QL50
