#pragma once

#include "core/assets/asset.h"
#include "core/assets/sound_data_source.h"
#include "core/platform/str.h"

#include <memory>

namespace QL50 {

class TAssetManager;
class TSoundInstance;

// A sound asset: one audio file found by name, the volume group of its
// instances, and whether it is streamed from its file or held in memory.
// Sounds are shared through the asset manager's cache under their whole name,
// options included: "music/theme?group=1,inmemory" and "music/theme" are two
// sounds of one file.
//
// Name options, searched case-sensitively after the first "?":
//   "group=N"   the volume group (the C library's atoi of what follows)
//   "inmemory"  hold the sound in memory instead of streaming it
class TSound : public TAsset
{
public:
    // The resolved file, the group and the storage; not loaded yet.
    TSound(const str& path, int group, bool inMemory);
    ~TSound() override;

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

    // Makes the data source; logs and fails when no builder can use the file.
    bool Load() override;

    // The cached sound of that name, or a new one: empty for an empty name
    // or one that names no file. A new sound loads now or in the background;
    // a cached one is given as it is.
    static std::shared_ptr<TSound> GetSound(const str& name, bool loadNow);

    // Starts a new instance (loading the sound first when it must); empty
    // when the sound cannot load. A fade-in above 0 rises from silence over
    // that many seconds.
    std::shared_ptr<TSoundInstance> Play(bool looped, float fadeIn);
    // Pauses or resumes every playing instance of this sound, without fades.
    void Pause(bool pause);
    // Seconds; loads the sound when it has not loaded; 0 when it cannot.
    float GetDuration();

    std::shared_ptr<TSoundDataSource> GetDataSource() const { return m_source; }
    int GetGroup() const { return m_group; }
    // The file's path, not the cache key.
    const str& GetName() const { return m_name; }
    bool IsInMemory() const { return m_inMemory; }

private:
    int m_group;
    str m_name;
    bool m_inMemory;
    std::shared_ptr<TSoundDataSource> m_source;
    // The name the sound is cached under, so that its entry goes with it.
    str m_cacheName;
};

// The builders by file extension (without the dot, case-sensitive), tried in
// the order of their extensions. Filled at start-up; read without a lock
// afterwards. The registry does not own the builders.
void RegisterSoundBuilder(const str& extension, TSoundDataSourceBuilder* builder);

// The name itself when that file exists, else the name with the first
// registered extension whose file exists; empty when none does.
str FindSoundFile(const str& name);

// The source of the file at the path: its extension's builder when it has a
// registered one; otherwise the builder of the first registered extension
// whose file exists beside it (the builder adds the extension itself).
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const str& path, bool streamed);

// Lets the asset manager make sounds for sound file names.
void InstallSoundFactory(TAssetManager& manager);

} // namespace QL50
