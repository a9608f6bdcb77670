#pragma once

// What the game's sound tests share: an engine sound layer that records what
// it is told, a clock the test moves by hand, the clock manager, and a sound
// manager made from a configuration script the test writes.
#include "game/core/clock_manager.h"
#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_test_support.h"

#include "core/assets/sound_instance.h"
#include "core/platform/timer.h"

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

inline unsigned& SoundTestNow()
{
    static unsigned now = 0;
    return now;
}

inline unsigned SoundTestTimer()
{
    return SoundTestNow();
}

// A configuration with one sound of each table, a voice-over and two
// packages.
constexpr const char* kSmallSoundConfiguration = R"(
return {
  music_lists = {
    { name = "menu", music_periode = 500, music = { "music/menu.ogg" } },
    { name = "pair", music_periode = 1000, music = { "music/a.ogg", "music/b.ogg" } },
  },
  action_sounds = { click = { "sounds/click.ogg" }, empty = {} },
  reward_sounds = { coin = { "sounds/coin.ogg" } },
  voiceovers = { ["lamp"] = { "sounds/voice.ogg" } },
}
)";

class SoundCoreTest : public GameCoreTest
{
protected:
    void SetUp() override
    {
        GameCoreTest::SetUp();
        SoundTestNow() = 1000;
        QL50::SetPlatformTimerSource(&SoundTestTimer);
        CreateClockManager();
        SetEngineSoundLayer(std::make_unique<FakeEngineSoundLayer>(engine));
    }

    void TearDown() override
    {
        DestroyExtendedSoundManager();
        SetEngineSoundLayer(nullptr);
        QL50::SetPlatformTimerSource(nullptr);
        GameCoreTest::TearDown();
    }

    // The manager, made from the configuration script.
    ExtendedSoundManager& MakeManager(const std::string& configuration = kSmallSoundConfiguration)
    {
        AddFile("scripts/common_sounds.lua", configuration);
        CreateExtendedSoundManager();
        return *GetExtendedSoundManager();
    }

    // Platform time moves; so do both clocks unless paused.
    static void Advance(unsigned ms) { SoundTestNow() += ms; }
    // Frames of 16 ms, each ending with the manager's refresh.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Advance(16);
            GetExtendedSoundManager()->Update();
        }
    }

    std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
};

} // namespace zandor_interactive::test
