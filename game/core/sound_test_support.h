#pragma once

// What the game's sound tests share: the fake engine sound layer, a clock the
// test moves by hand, the clock manager, and a sound manager made from a
// configuration script the test writes.
#include "game/core/clock_manager.h"
#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fake_engine_sound_layer.h"
#include "game/core/game_test_support.h"

#include "core/assets/sound_instance.h"
#include "core/platform/timer.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zandor_interactive::test {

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
        SetEngineSoundLayer(&soundLayer);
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
    // Installed while the fixture runs.
    FakeEngineSoundLayer soundLayer{engine};
};

} // namespace zandor_interactive::test
