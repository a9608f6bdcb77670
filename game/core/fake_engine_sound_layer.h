#pragma once

// An engine sound layer for tests that records what it is told: the sounds
// asked for, every playing with its volumes, position and stops, the group
// volumes and the master volume. The test says which files are missing or do
// not decode and ends playings as the engine would report it.
#include "game/core/engine_sound_layer.h"

#include "core/assets/sound_instance.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive::test {

// One playing as the fake engine saw it.
struct FakePlaybackState
{
    std::string sound;
    bool looped = false;
    std::vector<float> volumes;
    float position = 0.0f;
    int stops = 0;
    QL50::TSoundCallBack* callback = nullptr;

    float Volume() const { return volumes.empty() ? -1.0f : volumes.back(); }
    bool Stopped() const { return stops > 0; }
    // The engine's report of the end, as it comes on the main thread.
    void End()
    {
        if (callback != nullptr)
            callback->OnSoundEvent(nullptr, true);
    }
};

class FakePlayback : public EnginePlayback
{
public:
    explicit FakePlayback(std::shared_ptr<FakePlaybackState> state) : m_state(std::move(state)) {}
    void SetVolume(float volume) override { m_state->volumes.push_back(volume); }
    void SetPosition(float seconds) override { m_state->position = seconds; }
    void Stop() override { ++m_state->stops; }
    void SetCallback(QL50::TSoundCallBack* callback) override { m_state->callback = callback; }

private:
    std::shared_ptr<FakePlaybackState> m_state;
};

// What the fake engine knows and was told, shared with the test.
struct FakeEngineState
{
    // Lengths in seconds by full name; a sound not listed lasts 10 s.
    std::map<std::string, float> durations;
    // Names whose file the engine does not find, and files that do not decode.
    std::set<std::string> missing;
    std::set<std::string> undecodable;

    std::vector<std::string> requested;
    std::vector<std::shared_ptr<FakePlaybackState>> playbacks;
    std::map<int, float> groupVolumes;
    std::vector<float> masterVolumes;

    // The playings of the sound, in the order they started.
    std::vector<std::shared_ptr<FakePlaybackState>> PlaybacksOf(const std::string& sound) const
    {
        std::vector<std::shared_ptr<FakePlaybackState>> found;
        for (const auto& playback : playbacks)
            if (playback->sound == sound)
                found.push_back(playback);
        return found;
    }
};

class FakeSound : public EngineSound
{
public:
    FakeSound(std::shared_ptr<FakeEngineState> engine, std::string name)
        : m_engine(std::move(engine)), m_name(std::move(name))
    {
    }
    float GetDuration() override
    {
        if (m_engine->undecodable.count(m_name) != 0)
            return 0.0f;
        const auto found = m_engine->durations.find(m_name);
        return found != m_engine->durations.end() ? found->second : 10.0f;
    }
    std::shared_ptr<EnginePlayback> Play(bool looped) override
    {
        if (m_engine->undecodable.count(m_name) != 0)
            return nullptr;
        auto state = std::make_shared<FakePlaybackState>();
        state->sound = m_name;
        state->looped = looped;
        m_engine->playbacks.push_back(state);
        return std::make_shared<FakePlayback>(state);
    }

private:
    std::shared_ptr<FakeEngineState> m_engine;
    std::string m_name;
};

class FakeEngineSoundLayer : public EngineSoundLayer
{
public:
    explicit FakeEngineSoundLayer(std::shared_ptr<FakeEngineState> engine) : m_engine(std::move(engine)) {}
    std::shared_ptr<EngineSound> GetSound(const QL50::str& name, bool) override
    {
        m_engine->requested.push_back(name.c_str());
        if (m_engine->missing.count(name.c_str()) != 0)
            return nullptr;
        return std::make_shared<FakeSound>(m_engine, name.c_str());
    }
    void SetGroupVolume(int group, float volume) override { m_engine->groupVolumes[group] = volume; }
    void SetMasterVolume(float volume) override { m_engine->masterVolumes.push_back(volume); }

private:
    std::shared_ptr<FakeEngineState> m_engine;
};

} // namespace zandor_interactive::test
