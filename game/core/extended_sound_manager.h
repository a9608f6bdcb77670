#pragma once

#include "game/core/sound_database.h"
#include "game/core/sound_volume_types.h"

#include "core/platform/clock.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/str.h"
#include "core/platform/task.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class ExtendedSound;
class ExtendedSoundInstance;

// A named list of music tracks and the silence between two of them.
struct MusicPackage
{
    std::vector<std::shared_ptr<ExtendedSound>> tracks;
    uint32_t pause = 0;
};

// The game's one sound service. It reads "scripts/common_sounds.lua" once
// (the sound database, the music packages), plays named sounds and
// voice-overs, holds the kinds' volumes and the mute switch the player's
// preferences set, ducks every other kind while a voice-over plays, runs the
// music, and once a frame pushes the output volume of every playing instance
// and drops the ones that have ended. It stands still between the session's
// pause and resume.
class ExtendedSoundManager : public QL50::TTask
{
public:
    // Runs the configuration script in the window manager's script; a script
    // that fails, hands back no table or lacks "music_lists" or
    // "action_sounds" is fatal, naming what is missing.
    ExtendedSoundManager();
    ~ExtendedSoundManager() override;

    ExtendedSoundManager(const ExtendedSoundManager&) = delete;
    ExtendedSoundManager& operator=(const ExtendedSoundManager&) = delete;

    // The engine's task list runs tasks in its update and its draw pass; the
    // sound runs once a frame.
    bool IsReady(int pass) override { return pass == 0; }
    bool Run() override { return Update(); }
    // RefreshSounds unless suspended.
    bool Update();

    // The ducking step, the music step and the volume pass.
    void RefreshSounds();
    void StopSounds();
    void Suspend() { m_suspended = true; }
    void Resume() { m_suspended = false; }
    bool IsSuspended() const { return m_suspended; }

    std::shared_ptr<ExtendedSoundInstance> PlaySoundFromDatabase(const QL50::str& name, float volume,
                                                                 bool looped, int tag, int fadeInMs);
    // Loads the voice-over from the configuration script, plays it and forgets
    // it again; null when the script has none of that name.
    std::shared_ptr<ExtendedSoundInstance> PlayVoiceover(const QL50::str& name);
    bool HasSound(const QL50::str& name) const { return m_database.Contains(name); }
    void ForgetSound(const QL50::str& name) { m_database.Forget(name); }
    void RegisterInstance(std::shared_ptr<ExtendedSoundInstance> instance);

    // The music.
    void SetMusicPackage(const QL50::str& name);
    QL50::str GetCurrentMusicPackage() const { return m_currentPackage; }
    void SetMusicSuspended(bool suspend);
    void StopMusic();
    std::shared_ptr<ExtendedSoundInstance> GetMusicInstance() const { return m_musicInstance; }

    // The state that the preferences store and the instances read and write.
    float GetKindVolume(int kind) const;
    void SetKindVolume(int kind, float volume);
    // What a kind plays at: the voice-overs' volume alone, every other kind's
    // times the ducking factor.
    float GetOutputKindVolume(int kind) const;
    bool IsMuted() const { return m_muted; }
    void SetSoundsMuted(bool muted) { m_muted = muted; }
    float GetDuck() const { return m_duck; }
    uint32_t GetVoiceCount() const { return m_voiceCount; }
    void LowerVoiceCount();

    QL50::MersenneTwister& GetRandom() { return m_random; }
    size_t GetPlayingCount() const { return m_playing.size(); }

private:
    void LoadConfiguration(QL50::TLuaTable& configuration);
    std::unique_ptr<QL50::TLuaTable> RunConfigurationScript();
    void PlayFromScript(QL50::str name, bool looped, float volume, int tag, int fadeInMs);

    void UpdateDucking();
    void UpdateMusic();
    void VolumePass();
    void LoadMusicLists(QL50::TLuaTable& lists);
    void LoadMusicPackage(QL50::TLuaTable& entry);
    std::shared_ptr<ExtendedSound> ChooseNextTrack();
    void SwitchMusicList(const std::vector<std::shared_ptr<ExtendedSound>>& tracks);
    uint32_t MusicClockNow() const;

    // The music.
    std::shared_ptr<ExtendedSoundInstance> m_musicInstance;
    std::shared_ptr<ExtendedSound> m_currentMusicSound;
    std::vector<std::shared_ptr<ExtendedSound>> m_currentList;
    uint32_t m_musicPause = 0;
    uint32_t m_lastTrackEnd = 0;

    SoundDatabase m_database;
    QL50::MersenneTwister m_random;
    std::vector<std::shared_ptr<ExtendedSoundInstance>> m_playing;
    float m_kindVolume[kSoundVolumeTypeCount];
    bool m_muted = false;
    float m_duck = 1.0f;
    uint32_t m_voiceCount = 0;
    uint32_t m_lastDuckTime = 0;
    std::map<QL50::str, MusicPackage> m_packages;
    QL50::str m_currentPackage;
    bool m_suspended = false;
    // Ducking and music run in music time whatever clock a caller has pushed.
    std::shared_ptr<QL50::TClock> m_musicClock;
};

// The manager while the session holds one, else null.
ExtendedSoundManager* GetExtendedSoundManager();
// Makes the manager with the music clock current, and deletes it.
void CreateExtendedSoundManager();
void DestroyExtendedSoundManager();

// The manager's plays, answering null while there is no manager.
std::shared_ptr<ExtendedSoundInstance> PlaySoundFromDatabase(const QL50::str& name, float volume, bool looped,
                                                             int tag, int fadeInMs);
std::shared_ptr<ExtendedSoundInstance> PlayVoiceover(const QL50::str& name);

} // namespace zandor_interactive
