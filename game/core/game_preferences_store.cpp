/*
 * Holds the player's settings in a store and carries them over to the sound manager, the engine's
 * sound layer and the system cursor. The constructor ties handlers and variables to the store and
 * then loads it. For defaults the settings in effect are copied into the store; after a load the
 * stored values are put into effect. The setters for volume and mute do both at once, storing the
 * value and applying it.
 */
#include "game/core/game_preferences_store.h"

#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/script_utilities.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

GamePreferencesStore* g_preferences = nullptr;

const char* const kUnlockPremiumMenu = "UnlockPremiumMenu";
const char* const kIsPremiumMenuUnlocked = "IsPremiumMenuUnlocked";

// A volume from a file, which may be damaged or edited: within 0 to 1, and
// the starting level for what is no number at all.
float SaneVolume(float volume)
{
    // Not-a-number fails both comparisons below and would pass through unchanged, so it is caught
    // first. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(volume))
        return kDefaultKindVolume;
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

} // namespace

GamePreferencesStore::GamePreferencesStore()
{
    RegisterLuaFunction(kUnlockPremiumMenu, this, &GamePreferencesStore::UnlockPremiumMenu);
    RegisterLuaFunction(kIsPremiumMenuUnlocked, this, &GamePreferencesStore::IsPremiumMenuUnlocked);
    // Subscribed before the Reload below, so that the events of the first load reach these
    // handlers too.
    Subscribe(new SimpleHandler<GamePreferencesStore>(this, &GamePreferencesStore::OnStoreDefaults),
              m_store.DefaultsAssigned);
    Subscribe(new SimpleHandler<GamePreferencesStore>(this, &GamePreferencesStore::OnStoreLoaded),
              m_store.AfterLoad);
    m_store.Bind(m_premiumMenuUnlocked.GetVariable());
    m_store.Bind(m_returnToPremiumMenu.GetVariable());
    m_store.Bind(m_premiumContentTab.GetVariable());
    m_store.Bind(m_premiumContentScroll.GetVariable());
    m_store.Bind(m_soundsMuted.GetVariable());
    m_store.Bind(m_useSystemCursor.GetVariable());
    m_store.Bind(m_soundVolumes.GetVariable());
    // Comes last: the variables must be bound for the load to fill them.
    m_store.Reload();
}

GamePreferencesStore::~GamePreferencesStore()
{
    UnregisterLuaFunction(kUnlockPremiumMenu);
    UnregisterLuaFunction(kIsPremiumMenuUnlocked);
    Unsubscribe(new SimpleHandler<GamePreferencesStore>(this, &GamePreferencesStore::OnStoreDefaults),
                m_store.DefaultsAssigned);
    Unsubscribe(new SimpleHandler<GamePreferencesStore>(this, &GamePreferencesStore::OnStoreLoaded),
                m_store.AfterLoad);
}

void GamePreferencesStore::UnlockPremiumMenu()
{
    PremiumMenuUnlocked().Get() = true;
}

bool GamePreferencesStore::IsPremiumMenuUnlocked()
{
    return PremiumMenuUnlocked().Get();
}

void GamePreferencesStore::SetSoundVolume(SoundVolumeTypes kind, float volume)
{
    volume = SaneVolume(volume);
    // The corrected value is what gets stored, so 1.5 is kept and applied as 1.
    SoundVolumes().Get()[kind] = volume;
    ApplyKindVolume(kind, volume);
}

void GamePreferencesStore::SetSoundsMuted(bool muted)
{
    SoundsMuted().Get() = muted;
    ApplyMute(muted);
}

void GamePreferencesStore::ApplyKindVolume(int kind, float volume)
{
    ExtendedSoundManager* sound = GetExtendedSoundManager();
    // An unchanged volume ends here, so the sounds are not refreshed and the engine's group volume
    // is not set again.
    if (sound == nullptr || volume == sound->GetKindVolume(kind))
        return;
    sound->SetKindVolume(kind, volume);
    sound->RefreshSounds();
    GetEngineSoundLayer().SetGroupVolume(kind, volume);
}

void GamePreferencesStore::ApplyMute(bool muted)
{
    if (ExtendedSoundManager* sound = GetExtendedSoundManager()) {
        sound->SetSoundsMuted(muted);
        sound->RefreshSounds();
    }
    // Reached without a sound manager as well, unlike the group volume above.
    GetEngineSoundLayer().SetMasterVolume(muted ? 0.0f : 1.0f);
}

void GamePreferencesStore::OnStoreDefaults()
{
    // A profile without a file takes the settings in effect: the start-up's
    // on the first run, the previous profile's on a switch.
    const ExtendedSoundManager* sound = GetExtendedSoundManager();
    std::map<SoundVolumeTypes, float>& volumes = SoundVolumes().Get();
    for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind) {
        float volume = kDefaultKindVolume;
        // Voice-overs are taken as they are, other kinds times the current duck: 0.8 with a duck
        // of 0.5 is stored as 0.4.
        if (sound != nullptr)
            volume = kind == svtVoiceOver ? sound->GetKindVolume(kind)
                                          : sound->GetKindVolume(kind) * sound->GetDuck();
        volumes[SoundVolumeTypes(kind)] = volume;
    }
    UseSystemCursor().Get() = UsesSystemCursor();
    // Without a sound manager the default is not muted.
    SoundsMuted().Get() = sound != nullptr && sound->IsMuted();
}

void GamePreferencesStore::OnStoreLoaded()
{
    std::map<SoundVolumeTypes, float>& volumes = SoundVolumes().Get();
    for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind) {
        // A kind the file lacks is silent until the player moves its slider.
        float& stored = volumes[SoundVolumeTypes(kind)];
        // Written through the reference, so the store holds the corrected value too. A kind
        // missing from the map was added with 0 just above.
        stored = SaneVolume(stored);
        ApplyKindVolume(kind, stored);
    }
    ApplyMute(SoundsMuted().Get());
    SetUsesSystemCursor(UseSystemCursor().Get());
}

GamePreferencesStore* GetGamePreferencesStore()
{
    return g_preferences;
}

void CreateGamePreferencesStore()
{
    // The old store must go first, because its destructor unregisters the same Lua names the new
    // one registers.
    DestroyGamePreferencesStore();
    g_preferences = new GamePreferencesStore();
}

void DestroyGamePreferencesStore()
{
    delete g_preferences;
    g_preferences = nullptr;
}

} // namespace zandor_interactive
