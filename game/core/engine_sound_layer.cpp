/*
 * Adapts the engine's sound classes to the small interfaces the game's sound code uses. GetSound
 * wraps an engine sound, playing that wrapper gives a wrapped instance, and calls on it are
 * forwarded to the engine. A service slot holds the layer in use, with EngineLayer as the standing
 * one, so tests can install a substitute.
 */
#include "game/core/engine_sound_layer.h"

#include "game/core/service_slot.h"

#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

class Playback : public EnginePlayback
{
public:
    explicit Playback(std::shared_ptr<TSoundInstance> instance) : m_instance(std::move(instance)) {}

    void SetVolume(float volume) override { m_instance->SetVolume(volume); }
    void SetPosition(float seconds) override { m_instance->SetPosition(seconds); }
    void Stop() override { m_instance->Stop(0.0f); }
    void SetCallback(TSoundCallBack* callback) override { m_instance->SetCallback(callback); }

private:
    // Shared ownership keeps the engine's instance alive at least as long as this wrapper.
    std::shared_ptr<TSoundInstance> m_instance;
};

class Sound : public EngineSound
{
public:
    explicit Sound(std::shared_ptr<TSound> sound) : m_sound(std::move(sound)) {}

    float GetDuration() override { return m_sound->GetDuration(); }
    std::shared_ptr<EnginePlayback> Play(bool looped) override
    {
        std::shared_ptr<TSoundInstance> instance = m_sound->Play(looped, 0.0f);
        // A null instance stays null and is not wrapped, so the caller can test the result; a
        // wrapper around null would fail on its first call.
        return instance ? std::make_shared<Playback>(std::move(instance)) : nullptr;
    }

private:
    std::shared_ptr<TSound> m_sound;
};

class EngineLayer : public EngineSoundLayer
{
public:
    std::shared_ptr<EngineSound> GetSound(const str& name, bool loadNow) override
    {
        std::shared_ptr<TSound> sound = TSound::GetSound(name, loadNow);
        return sound ? std::make_shared<Sound>(std::move(sound)) : nullptr;
    }
    void SetGroupVolume(int group, float volume) override
    {
        // With no sound manager the volume is dropped, not kept for later, so it has to be set
        // again once one exists.
        if (TSoundManager* manager = GetSoundManager())
            manager->SetGroupVolume(group, volume);
    }
    void SetMasterVolume(float volume) override
    {
        if (TSoundManager* manager = GetSoundManager())
            manager->SetMasterVolume(volume);
    }
};

ServiceSlot<EngineSoundLayer, EngineLayer> g_layer;

} // namespace

EngineSoundLayer& GetEngineSoundLayer()
{
    return g_layer.Get();
}

void SetEngineSoundLayer(EngineSoundLayer* layer)
{
    g_layer.Install(layer);
}

} // namespace zandor_interactive
