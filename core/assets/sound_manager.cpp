/*
 * Keeps the set of playing instances and the queue of callback events, both used under one mutex.
 * A thread calls Update once a tick to drop finished instances, pass on volumes and refill
 * buffers, while DispatchEvents delivers callbacks on its caller's thread with the mutex released.
 * Pause and stop calls work on the same set. The mutex has to be recursive, since the volume
 * lookup takes it again under callers that hold it.
 */
#include "core/assets/sound_manager.h"

#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/platform/platform.h"

namespace QL50 {
namespace {

std::atomic<TSoundManager*> g_manager{nullptr};

} // namespace

TSoundManager* GetSoundManager()
{
    return g_manager.load(std::memory_order_acquire);
}

TSoundThread::~TSoundThread()
{
    StopAndWait();
}

void TSoundThread::Run(const std::atomic<bool>& stopFlag)
{
    while (!stopFlag.load(std::memory_order_acquire)) {
        TPlatform::Sleep(TSoundManager::kTickMs);
        m_manager.Update();
    }
}

TSoundManager::TSoundManager() : TSoundManager(std::make_unique<TSoundManagerData>(), true)
{
}

TSoundManager::TSoundManager(std::unique_ptr<TSoundManagerData> device, bool runThread)
{
    g_manager.store(this, std::memory_order_release);
    m_mutex = std::make_unique<TMutex>();
    m_device = device ? std::move(device) : std::make_unique<TSoundManagerData>(nullptr);
    if (runThread) {
        m_thread = std::make_unique<TSoundThread>(*this);
        m_thread->Start(0);
    }
}

TSoundManager::~TSoundManager()
{
    // The thread goes first, and without the mutex held: its Update takes that mutex, so waiting
    // for it under the lock might not end. Once it is gone, it no longer ticks the instances being
    // stopped.
    m_thread.reset();
    StopGroup(-1);
    m_events.clear();
    m_playing.clear();
    m_device.reset();
    // Cleared just if it still points here, so a manager made later stays registered.
    TSoundManager* self = this;
    g_manager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

float TSoundManager::GetVolume(int group) const
{
    const float master = m_masterVolume.load(std::memory_order_relaxed);
    if (group == -1) {
        return master;
    }
    // A group without a volume of its own counts as 1: master 0.5 gives 0.5, and with a group
    // volume of 0.4 it gives 0.2.
    const auto it = m_groupVolumes.find(group);
    return it == m_groupVolumes.end() ? master : master * it->second;
}

float TSoundManager::GetGroupVolumeLocked(int group)
{
    TMutexLock lock(m_mutex.get());
    const float master = m_masterVolume.load(std::memory_order_relaxed);
    const auto it = m_groupVolumes.find(group);
    return it == m_groupVolumes.end() ? master : master * it->second;
}

void TSoundManager::SetMasterVolume(float volume)
{
    m_masterVolume.store(volume, std::memory_order_relaxed);
    ReapplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    {
        TMutexLock lock(m_mutex.get());
        m_groupVolumes[group] = volume;
    }
    ReapplyVolumes();
}

void TSoundManager::ReapplyVolumes()
{
    TMutexLock lock(m_mutex.get());
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        instance->SetGroupFactor(GetGroupVolumeLocked(instance->GetGroup()));
    }
}

void TSoundManager::Register(std::shared_ptr<TSoundInstance> instance)
{
    TMutexLock lock(m_mutex.get());
    m_playing.insert(std::move(instance));
}

void TSoundManager::PauseSound(bool pause, const std::shared_ptr<TSound>& sound)
{
    // A null must not get as far as the comparison: an instance whose sound is gone returns null
    // as well and would match.
    if (!sound) {
        return;
    }
    TMutexLock lock(m_mutex.get());
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        if (instance->GetSound() == sound) {
            instance->SetPaused(pause, 0.0f);
        }
    }
}

void TSoundManager::PauseAll(bool pause)
{
    if (pause == m_allPaused) {
        return;
    }
    m_allPaused = pause;
    TMutexLock lock(m_mutex.get());
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        instance->SetGlobalPaused(pause);
    }
}

void TSoundManager::StopGroup(int group)
{
    TMutexLock lock(m_mutex.get());
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (group == -1 || (*it)->GetGroup() == group) {
            (*it)->Stop(0.0f);
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundManager::UnregisterCallback(TSoundCallBack* callback)
{
    if (!callback) {
        return;
    }
    TMutexLock lock(m_mutex.get());
    for (const std::shared_ptr<TSoundInstance>& instance : m_playing) {
        if (instance->GetCallback() == callback) {
            instance->SetCallback(nullptr);
        }
    }
    for (TSoundEvent& event : m_events) {
        if (event.callback == callback) {
            event.callback = nullptr;
        }
    }
}

void TSoundManager::PostEvent(const TSoundEvent& event)
{
    TMutexLock lock(m_mutex.get());
    m_events.push_back(event);
}

void TSoundManager::DispatchEvents()
{
    // The queue is handled on one call out of two: a handled call sets the count to 0, and the
    // next merely raises it to 1.
    if (m_dispatchCount != 1) {
        ++m_dispatchCount;
        return;
    }
    m_dispatchCount = 0;

    m_mutex->Lock();
    // The count is taken once, so an event put back to wait is not looked at again in this pass;
    // looping until the queue is empty would spin on it.
    size_t count = m_events.size();
    while (count-- > 0 && !m_events.empty()) {
        TSoundEvent event = std::move(m_events.front());
        m_events.pop_front();
        m_mutex->Unlock();

        bool waits = false;
        if (event.instance && event.callback && event.instance->GetSound()) {
            // A duration of 1200 at play time 1170 waits and goes to the back of the queue; from
            // 1200 on it is delivered as finished. Zero is the advance call, made without a wait.
            if (event.duration == 0) {
                event.callback->OnSoundAdvanced(event.instance);
            } else if (event.duration > event.instance->GetPlayTime()) {
                waits = true;
            } else {
                event.callback->OnSoundFinished(event.instance);
            }
        }
        if (!waits) {
            // This drops the event's hold on the instance before the mutex is taken again; if it
            // was the last one, the instance is destroyed outside the lock.
            event = TSoundEvent();
        }
        m_mutex->Lock();
        if (waits) {
            m_events.push_back(std::move(event));
        }
    }
    m_mutex->Unlock();
}

void TSoundManager::Update()
{
    TMutexLock lock(m_mutex.get());
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        const std::shared_ptr<TSoundInstance>& instance = *it;
        if (instance->IsDonePlaying()) {
            it = m_playing.erase(it);
            continue;
        }
        // The volume goes before the refill: a fade-out that ends here stops the buffer, and the
        // refill then has nothing to do. The finished instance leaves the set at the next tick.
        instance->SetGroupFactor(GetGroupVolumeLocked(instance->GetGroup()));
        instance->Update();
        ++it;
    }
}

size_t TSoundManager::GetPlayingCount()
{
    TMutexLock lock(m_mutex.get());
    return m_playing.size();
}

} // namespace QL50
