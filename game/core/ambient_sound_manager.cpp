/*
 * Owns a set of background sounds and passes them the platform's per-frame step unless it is
 * paused. Construction enters the manager in the platform's task list and in the session's pause
 * and resume events, and destruction takes it out of both. One flag, m_paused, serves activation
 * and the game's pause alike, so the pause handler saves its value for the resume handler.
 */
#include "game/core/ambient_sound_manager.h"

#include "game/core/ambient_sound.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/session.h"

#include "core/platform/platform.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

AmbientSoundManager::AmbientSoundManager()
{
    if (TPlatform* platform = TPlatform::Instance())
        platform->AdoptTask(this);
    if (Session* session = GetSession()) {
        Subscribe(new SimpleHandler<AmbientSoundManager>(this, &AmbientSoundManager::OnGamePaused),
                  session->PauseEvent);
        Subscribe(new SimpleHandler<AmbientSoundManager>(this, &AmbientSoundManager::OnGameResumed),
                  session->ResumeEvent);
    }
}

AmbientSoundManager::~AmbientSoundManager()
{
    if (TPlatform* platform = TPlatform::Instance())
        platform->RemoveTask(this);
    // Destroying the sounds stops their playings; the task has left the list by now.
    m_sounds.clear();
    if (Session* session = GetSession()) {
        // The constructor kept no pointers to its handlers, so new ones with the same object and
        // method tell which to take out.
        Unsubscribe(new SimpleHandler<AmbientSoundManager>(this, &AmbientSoundManager::OnGamePaused),
                    session->PauseEvent);
        Unsubscribe(new SimpleHandler<AmbientSoundManager>(this, &AmbientSoundManager::OnGameResumed),
                    session->ResumeEvent);
    }
}

bool AmbientSoundManager::Update()
{
    if (!m_paused) {
        for (const std::unique_ptr<AmbientSound>& sound : m_sounds)
            sound->Update();
    }
    return true;
}

void AmbientSoundManager::LoadFromTable(TLuaTable& table)
{
    const unsigned count = table.GetLength();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table.GetTableAt(double(i));
        if (!entry)
            FatalError("Empty entry within table found");
        // Entries are appended in table order to whatever sounds are already held.
        AddSound(*entry);
    }
}

void AmbientSoundManager::AddSound(TLuaTable& table)
{
    m_sounds.push_back(std::make_unique<AmbientSound>(table));
}

void AmbientSoundManager::SetEnabled(bool enable)
{
    m_paused = !enable;
    for (const std::unique_ptr<AmbientSound>& sound : m_sounds) {
        // Activation also turns on a sound whose table said enabled = false; one already in the
        // wanted state is skipped.
        if (sound->IsEnabled() == enable)
            continue;
        sound->SetEnabledFlag(enable);
        if (!enable)
            sound->StopPlaying();
    }
}

void AmbientSoundManager::OnGamePaused()
{
    m_pausedBeforeGamePause = m_paused;
    m_paused = true;
}

void AmbientSoundManager::OnGameResumed()
{
    // A manager that was inactive when the game paused stays paused; only the pause's own hold is
    // lifted.
    if (!m_pausedBeforeGamePause)
        m_paused = false;
}

} // namespace zandor_interactive
