/*
 * Puts the caller's controls of one playing sound in front of TSoundInstanceData, which does the
 * playback, and keeps a clock of the time played. The caller's pause and the manager's are
 * separate flags, and stopping overrides both for good. The sound thread shares the clock and the
 * spooler, so they are used here under the playback object's mutex. An owner's callback sits in
 * the spooler, and end events carry the sound's length so that they are not delivered early.
 */
#include "core/assets/sound_instance.h"

#include "core/assets/sound.h"
#include "core/assets/sound_instance_data.h"
#include "core/assets/sound_manager.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <algorithm>

namespace QL50 {

TSoundCallBack::~TSoundCallBack()
{
    if (TSoundManager* manager = GetSoundManager()) {
        manager->UnregisterCallback(this);
    }
}

// By default both notifications lead to OnSoundEvent and differ only in the flag. An override
// replaces that, so OnSoundEvent then hears of it only if the override calls it.
void TSoundCallBack::OnSoundAdvanced(const std::shared_ptr<TSoundInstance>& instance)
{
    OnSoundEvent(instance, false);
}

void TSoundCallBack::OnSoundFinished(const std::shared_ptr<TSoundInstance>& instance)
{
    OnSoundEvent(instance, true);
}

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool looped)
    : m_looped(looped), m_group(sound->GetGroup()), m_clock(TClock::Create()), m_sound(sound)
{
    if (GetSettingBool("warnondeadsound")) {
        m_weakSound = sound;
        // The name is copied because the log line in IsDonePlaying is written when the sound no
        // longer exists; m_group is copied for the same reason.
        m_soundName = sound->GetName();
        m_sound.reset();
    }
    m_data = std::make_unique<TSoundInstanceData>(m_clock, sound->GetDataSource(), sound, looped);
}

// Defined here because the header only declares TSoundInstanceData, and unique_ptr needs the
// complete type to delete it.
TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::AttachOwner()
{
    TMutexLock lock(&m_data->GetMutex());
    // A weak reference, so the spooler, which this instance owns through m_data, does not keep the
    // instance alive in a cycle.
    m_data->GetSpooler().SetOwner(weak_from_this());
}

void TSoundInstance::Start(float fadeIn)
{
    const TSoundManager* manager = GetSoundManager();
    // Picks up a global pause already in force, so a new sound stays silent during it. Otherwise
    // the flag does not change and the call returns at once.
    SetGlobalPaused(manager && manager->IsAllPaused());
    if (!m_globallyPaused) {
        m_data->Play(true, fadeIn);
    }
    m_paused = false;
    // The sound thread reads the clock under the playback object's mutex.
    TMutexLock lock(&m_data->GetMutex());
    m_clock->Reset();
    m_clock->Resume();
}

void TSoundInstance::Stop(float fadeOut)
{
    // Never cleared again: from here on a resume is ignored, while the fade-out may still be
    // sounding.
    m_killed = true;
    m_data->Stop(fadeOut);
}

void TSoundInstance::SetVolume(float volume)
{
    m_data->SetVolume(volume);
}

void TSoundInstance::SetGroupFactor(float factor)
{
    m_data->ApplyVolume(factor);
}

void TSoundInstance::SetPaused(bool pause, float fade)
{
    // A pause during the fade-out ends the sound at once instead of holding it half faded.
    if (m_killed) {
        if (pause) {
            Stop(0.0f);
        }
        return;
    }
    if (pause == m_paused) {
        return;
    }
    m_paused = pause;
    // Only the flag changes during a global pause. SetGlobalPaused reads it when that pause ends
    // and resumes playback only if the caller has not paused.
    if (m_globallyPaused) {
        return;
    }
    m_data->Pause(pause, fade);
    TMutexLock lock(&m_data->GetMutex());
    if (pause) {
        m_clock->Pause();
    } else {
        m_clock->Resume();
    }
}

void TSoundInstance::SetGlobalPaused(bool pause)
{
    if (m_killed) {
        if (pause) {
            Stop(0.0f);
        }
        return;
    }
    if (pause == m_globallyPaused) {
        return;
    }
    m_globallyPaused = pause;
    if (!m_paused) {
        m_data->Pause(pause, 0.0f);
    }
    TMutexLock lock(&m_data->GetMutex());
    if (pause) {
        m_clock->Pause();
    } else {
        m_clock->Resume();
    }
}

void TSoundInstance::SetPosition(float seconds)
{
    m_data->SetPosition(seconds);
}

void TSoundInstance::Update()
{
    m_data->Update();
}

bool TSoundInstance::IsDonePlaying()
{
    const bool heldWeakly = !m_sound;
    // Applies only to an instance that holds its sound weakly. A one-shot sound in group 0 is left
    // to play to its end even when its sound is gone.
    if (heldWeakly && (GetGroup() != 0 || m_looped) && GetSettingBool("warnondeadsound") &&
        m_weakSound.expired()) {
        // The flag keeps repeated polls from logging and stopping again; each of them still
        // reports the instance as done.
        if (!m_ownerLost) {
            m_ownerLost = true;
            LogLine(Format("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                           static_cast<const void*>(this), m_soundName));
            m_data->Stop(0.0f);
        }
        return true;
    }
    return m_data->IsDone();
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const
{
    return m_sound ? m_sound : m_weakSound.lock();
}

int TSoundInstance::GetGroup() const
{
    const std::shared_ptr<TSound> sound = GetSound();
    return sound ? sound->GetGroup() : m_group;
}

void TSoundInstance::SetCallback(TSoundCallBack* callback)
{
    TSoundManager* manager = GetSoundManager();
    // The manager's mutex is taken before the playback object's. Code that needs both must keep
    // this order, or two threads could each wait for the other.
    TMutexLock managerLock(manager ? &manager->GetMutex() : nullptr);
    TMutexLock dataLock(&m_data->GetMutex());
    // Empty when no shared_ptr owns the instance; no event is posted then, as it could not name
    // its instance.
    std::shared_ptr<TSoundInstance> self = weak_from_this().lock();
    // Only once the spooler has run dry: a start position past the end also
    // marks the data ended, and the fill that finds nothing posts then.
    if (m_data->GetSpooler().IsEmpty() && manager && self) {
        manager->PostEvent({self, callback, GetEndEventDuration()});
    }
    m_data->GetSpooler().SetCallback(callback);
}

TSoundCallBack* TSoundInstance::GetCallback()
{
    TMutexLock lock(&m_data->GetMutex());
    return m_data->GetSpooler().GetCallback();
}

uint32_t TSoundInstance::GetPlayTime()
{
    TMutexLock lock(&m_data->GetMutex());
    return m_clock->GetTime();
}

uint32_t TSoundInstance::GetEndEventDuration() const
{
    const std::shared_ptr<TSound> sound = GetSound();
    if (!sound) {
        return 0;
    }
    // A sound of 2.5 seconds gives 2500. One of 0.0004 seconds is cut to 0 and raised to 1.
    return std::max<uint32_t>(1, static_cast<uint32_t>(sound->GetDuration() * 1000.0f));
}

} // namespace QL50
