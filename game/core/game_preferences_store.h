#pragma once

#include "game/core/persistent_var.h"
#include "game/core/sound_volume_types.h"
#include "game/core/storage.h"

#include <cstdint>
#include <map>

namespace zandor_interactive {

// The settings a player chooses outside the story, kept per profile in store
// 9: the volume of each sound kind, the mute switch, the system cursor, and
// the premium menu's state. Every load applies the sound settings to the
// game's sound manager and the engine's sound at once, and the cursor choice
// to the game's flag; restarting the story leaves this store alone.
class GamePreferencesStore
{
public:
    // Binds the variables and loads the current profile's file.
    GamePreferencesStore();
    virtual ~GamePreferencesStore();

    GamePreferencesStore(const GamePreferencesStore&) = delete;
    GamePreferencesStore& operator=(const GamePreferencesStore&) = delete;

    void UnlockPremiumMenu();
    bool IsPremiumMenuUnlocked();
    // Stores the kind's volume and applies it to both sound layers when it
    // differs from the one in effect.
    void SetSoundVolume(SoundVolumeTypes kind, float volume);
    // Stores and applies the switch; the engine's master volume becomes 0 or
    // exactly 1.
    void SetSoundsMuted(bool muted);

    // The variables, for the code that owns their meaning. Every access
    // through Get marks the store for its next save.
    PersistentVar<bool>& PremiumMenuUnlocked() { return *m_premiumMenuUnlocked.Var(); }
    PersistentVar<bool>& ReturnToPremiumMenu() { return *m_returnToPremiumMenu.Var(); }
    // The tab (1 to 3) the premium content dialog shows first, and the first
    // row of that tab's list.
    PersistentVar<uint32_t>& PremiumContentTab() { return *m_premiumContentTab.Var(); }
    PersistentVar<uint32_t>& PremiumContentScroll() { return *m_premiumContentScroll.Var(); }
    PersistentVar<bool>& SoundsMuted() { return *m_soundsMuted.Var(); }
    // Written together with the game's flag (SetUsesSystemCursor).
    PersistentVar<bool>& UseSystemCursor() { return *m_useSystemCursor.Var(); }
    PersistentVar<std::map<SoundVolumeTypes, float>>& SoundVolumes() { return *m_soundVolumes.Var(); }

    Storage& GetStore() { return m_store; }

private:
    void OnStoreDefaults();
    void OnStoreLoaded();
    void ApplyKindVolume(int kind, float volume);
    void ApplyMute(bool muted);

    StoreRoot<9, Storage> m_store;
    StorageValueDefault<bool, false> m_premiumMenuUnlocked;
    StorageValueDefault<bool, false> m_returnToPremiumMenu;
    StorageValueDefault<uint32_t, 1> m_premiumContentTab;
    StorageValueDefault<uint32_t, 0> m_premiumContentScroll;
    StorageValueDefault<bool, false> m_soundsMuted;
    StorageValueDefault<bool, false> m_useSystemCursor;
    StorageValue<std::map<SoundVolumeTypes, float>> m_soundVolumes;
};

// The store while the session holds one, else null.
GamePreferencesStore* GetGamePreferencesStore();
void CreateGamePreferencesStore();
void DestroyGamePreferencesStore();

} // namespace zandor_interactive
