/*
 * Turns a sound name into a shared TSound, and a TSound into playing instances. GetSound separates
 * the options from the name, tries the asset manager's cache, finds the file and loads the sound
 * now or queues it; loading picks a builder by extension to make the data source. Play creates an
 * instance over that source, starts it and hands it to the sound manager. File lookup and source
 * creation share one registry of builders, so these must be registered before a name without its
 * extension can be found.
 */
#include "core/assets/sound.h"

#include "core/assets/asset_manager.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace QL50 {
namespace {

std::map<str, TSoundDataSourceBuilder*>& Builders()
{
    // Created on the first call, so the map is ready even for a builder registered during static
    // initialisation. Its sorted keys set the order in which extensions are tried.
    static std::map<str, TSoundDataSourceBuilder*> builders;
    return builders;
}

} // namespace

TSound::TSound(const str& path, int group, bool inMemory) : m_group(group), m_name(path), m_inMemory(inMemory)
{
}

TSound::~TSound()
{
    // The name is set only for a sound that GetSound registered; one made without a manager has no
    // entry to remove.
    if (m_cacheName.IsNotEmpty()) {
        if (TAssetManager* manager = GetAssetManager()) {
            manager->UnregisterAsset(m_cacheName);
        }
    }
}

TClassId TSound::GetClassId()
{
    // The function's own address serves as the class's id, so no table of ids has to be kept.
    return reinterpret_cast<TClassId>(&TSound::GetClassId);
}

const char* TSound::GetClassName() const
{
    return "TSound";
}

bool TSound::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TSound::Load()
{
    m_source = CreateSoundDataSource(m_name, !m_inMemory);
    if (!m_source) {
        LogLine(Format("TSound Loader: No valid sound file found: %s", m_name));
        return false;
    }
    return true;
}

std::shared_ptr<TSound> TSound::GetSound(const str& name, bool loadNow)
{
    if (name.IsEmpty()) {
        return nullptr;
    }
    const char* text = name.c_str();
    // For "music/theme?group=1,inmemory" the base becomes "music/theme", the group 1 and inMemory
    // true. Without a "?" the group is 0 and the sound is streamed.
    const char* options = std::strchr(text, '?');
    str base = name;
    int group = 0;
    bool inMemory = false;
    if (options) {
        base = str(text, static_cast<unsigned>(options - text));
        if (const char* groupOption = std::strstr(options, "group=")) {
            // atoi stops at the first character that is no digit, such as the comma before the
            // next option, and gives 0 when no number follows.
            group = std::atoi(groupOption + std::strlen("group="));
        }
        inMemory = std::strstr(options, "inmemory") != nullptr;
    }

    TAssetManager* manager = GetAssetManager();
    if (manager) {
        // Another kind cached under the same name (a texture's alias without
        // its extension, say) is no sound: a sound of its own is made then.
        const std::shared_ptr<TAsset> cached = manager->FindAsset(name);
        if (cached && cached->IsKindOf(GetClassId())) {
            return std::static_pointer_cast<TSound>(cached);
        }
    }

    const str path = FindSoundFile(base);
    if (path.IsEmpty()) {
        return nullptr;
    }
    auto sound = std::make_shared<TSound>(path, group, inMemory);
    if (manager) {
        // The whole name, not the resolved path, is the key: options make a different sound, and
        // the destructor needs the same key to remove the entry.
        sound->m_cacheName = name;
        manager->RegisterAsset(name, sound, false);
    }
    if (!loadNow) {
        // The caller may get the sound before it has loaded; Play and GetDuration load it
        // themselves if it is still not loaded by then.
        sound->QueueLoad(false);
    } else if (sound->GetLoadState() == kNotLoaded) {
        sound->LoadNow();
    }
    return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool looped, float fadeIn)
{
    if (GetLoadState() == kNotLoaded) {
        LoadNow();
    }
    if (GetLoadState() != kLoaded) {
        return nullptr;
    }
    // shared_from_this needs a sound already owned by a shared_ptr, as GetSound makes it.
    auto instance =
        std::make_shared<TSoundInstance>(std::static_pointer_cast<TSound>(shared_from_this()), looped);
    // The instance cannot do this in its constructor, where no shared_ptr owns it yet. It comes
    // before Start so that the spooler knows its instance from the first data on.
    instance->AttachOwner();
    TSoundManager* manager = GetSoundManager();
    // Set before Start, so that the sound does not begin at the wrong loudness.
    instance->SetGroupFactor(manager ? manager->GetGroupVolumeLocked(m_group) : 1.0f);
    instance->Start(fadeIn);
    if (manager) {
        // Registered last, so the manager receives an instance that is already set up and started.
        manager->Register(instance);
    }
    return instance;
}

void TSound::Pause(bool pause)
{
    if (TSoundManager* manager = GetSoundManager()) {
        manager->PauseSound(pause, std::static_pointer_cast<TSound>(shared_from_this()));
    }
}

float TSound::GetDuration()
{
    if (GetLoadState() == kNotLoaded) {
        LoadNow();
    }
    if (GetLoadState() != kLoaded || !m_source) {
        return 0.0f;
    }
    return static_cast<float>(m_source->GetDuration());
}

void RegisterSoundBuilder(const str& extension, TSoundDataSourceBuilder* builder)
{
    Builders()[extension] = builder;
}

str FindSoundFile(const str& name)
{
    if (FileExists(name)) {
        return name;
    }
    for (const auto& entry : Builders()) {
        // With "ogg" and "wav" registered, "sounds/tone" is tried as "sounds/tone.ogg" and then
        // "sounds/tone.wav".
        const str candidate = name + "." + entry.first;
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return str();
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const str& path, bool streamed)
{
    const std::map<str, TSoundDataSourceBuilder*>& builders = Builders();
    // The last dot may belong to a folder: "a.b/tone" yields "b/tone", which matches no ordinary
    // extension, and the search below takes over.
    if (const char* dot = std::strrchr(path.c_str(), '.')) {
        const auto it = builders.find(str(dot + 1));
        if (it != builders.end()) {
            return it->second->Build(path, streamed);
        }
    }
    for (const auto& entry : builders) {
        if (FileExists(path + "." + entry.first)) {
            return entry.second->Build(path, streamed);
        }
    }
    return nullptr;
}

void InstallSoundFactory(TAssetManager& manager)
{
    manager.SetFactory(TAssetKind::kSound, [](const str& ownName) -> std::shared_ptr<TAsset> {
        return TSound::GetSound(ownName, false);
    });
}

} // namespace QL50
