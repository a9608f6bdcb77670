#pragma once

#include "core/assets/sound_manager_data.h"
#include "core/platform/mutex.h"
#include "core/platform/thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace QL50 {

class TSound;
class TSoundCallBack;
class TSoundInstance;
class TSoundManager;

// A callback call waiting for the main thread. A duration of 0 announces an
// advance; any other is the length in milliseconds of a sound that has
// finished, delivered once the instance has played that long.
struct TSoundEvent
{
    std::shared_ptr<TSoundInstance> instance;
    TSoundCallBack* callback = nullptr;
    uint32_t duration = 0;
};

// Services every playing instance about every 30 ms.
class TSoundThread : public TThread
{
public:
    explicit TSoundThread(TSoundManager& manager) : m_manager(manager) {}
    ~TSoundThread() override;

protected:
    void Run(const std::atomic<bool>& stopFlag) override;

private:
    TSoundManager& m_manager;
};

// The engine's one sound manager: the device, the playing instances, the
// master and group volumes and the queue of callback events.
//
// Lock order: the manager's mutex before any playback object's mutex. The
// mutex is recursive, so the spooler may post events while the sound thread
// holds it.
class TSoundManager
{
public:
    static constexpr unsigned kTickMs = 30;

    // The default output, serviced by the sound thread.
    TSoundManager();
    // The given device (see TSoundManagerData); without the thread, the
    // caller ticks Update itself.
    TSoundManager(std::unique_ptr<TSoundManagerData> device, bool runThread);
    virtual ~TSoundManager();

    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Group -1 is the master volume; a group with a volume of its own gives
    // master × group, any other the master volume. Main thread, no lock.
    float GetVolume(int group) const;
    // As GetVolume under the mutex, except that -1 is a group like any other.
    float GetGroupVolumeLocked(int group);
    // Volumes are not bounded; instances clamp what they receive.
    void SetMasterVolume(float volume);
    void SetGroupVolume(int group, float volume);
    void ReapplyVolumes();

    void Register(std::shared_ptr<TSoundInstance> instance);
    // Pauses or resumes, without fades, the playing instances of the sound.
    void PauseSound(bool pause, const std::shared_ptr<TSound>& sound);
    // Pauses all sound (the window inactive, the device lost) or resumes it;
    // instances started meanwhile take the pause when they start.
    void PauseAll(bool pause);
    bool IsAllPaused() const { return m_allPaused; }
    // Stops at once and drops the instances of the group, or all with -1.
    void StopGroup(int group);

    void UnregisterCallback(TSoundCallBack* callback);
    void PostEvent(const TSoundEvent& event);
    // Main thread, once a frame: every second call delivers the events that
    // were queued when it began.
    void DispatchEvents();

    // The sound thread's tick: drops the finished instances, updates the rest.
    void Update();

    bool IsAvailable() const { return true; }
    TMutex& GetMutex() { return *m_mutex; }
    size_t GetPlayingCount();

private:
    std::deque<TSoundEvent> m_events;
    std::unique_ptr<TSoundManagerData> m_device;
    bool m_allPaused = false;
    std::unique_ptr<TSoundThread> m_thread;
    std::atomic<float> m_masterVolume{1.0f};
    std::map<int, float> m_groupVolumes;
    std::set<std::shared_ptr<TSoundInstance>> m_playing;
    std::unique_ptr<TMutex> m_mutex;
    unsigned m_dispatchCount = 0;
};

// The manager of the run; null before it is made and after it is gone.
TSoundManager* GetSoundManager();

} // namespace QL50
