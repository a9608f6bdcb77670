// The game's per-frame sound refresh with 200 playing instances whose volumes
// do not change, against the work it saves: pushing those 200 volumes to the
// engine's instances in a loop. Both run on the engine's sound with a mixer as
// its device, in the same run.

#include "game/core/clock_manager.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/lua_functions.h"

#include "core/assets/asset_manager.h"
#include "core/assets/ogg_data_source.h"
#include "core/assets/ogg_writer_for_tests.h"
#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"
#include "core/platform/file_index.h"
#include "core/script/script.h"
#include "host/audio/mixer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QL50;
namespace game = zandor_interactive;

constexpr int kInstances = 200;

const char* const kConfiguration = R"(
return { music_lists = {}, action_sounds = { hum = { "bench/hum.ogg" } } }
)";

// The engine's sound, a script for the game's globals, the clocks and the
// sound configuration, for one benchmark's life.
class World
{
public:
    World()
        : m_tone(test::EncodeTone(22050, 1, 2.0, 220.0)),
          m_manager(std::make_unique<TSoundManagerData>(std::make_unique<host::audio::Mixer>()), false)
    {
        RegisterMemoryFile("bench/hum.ogg", m_tone.data(), static_cast<unsigned>(m_tone.size()));
        RegisterMemoryFile("scripts/common_sounds.lua", kConfiguration,
                           unsigned(std::strlen(kConfiguration)));
        RegisterSoundBuilder("ogg", &GetOggDataSourceBuilder());
        game::SetGameScriptForTests(&m_script);
        game::CreateClockManager();
    }
    ~World()
    {
        game::DestroyExtendedSoundManager();
        game::DestroyClockManager();
        game::SetGameScriptForTests(nullptr);
        m_assets.ReleaseFinishedLoads();
        RegisterMemoryFile("scripts/common_sounds.lua", nullptr, 0);
        RegisterMemoryFile("bench/hum.ogg", nullptr, 0);
    }

private:
    std::string m_tone;
    TAssetManager m_assets;
    TSoundManager m_manager;
    TScript m_script;
};

void BM_RefreshSoundsUnchangedVolumes(benchmark::State& state)
{
    World world;
    game::CreateExtendedSoundManager();
    game::ExtendedSoundManager& sound = *game::GetExtendedSoundManager();
    std::vector<std::shared_ptr<game::ExtendedSoundInstance>> playing;
    for (int i = 0; i < kInstances; ++i)
        playing.push_back(sound.PlaySoundFromDatabase("hum", 0.5f + 0.002f * i, true, 0, 0));
    sound.RefreshSounds();
    for (auto _ : state)
        sound.RefreshSounds();
    if (sound.GetPlayingCount() != size_t(kInstances))
        state.SkipWithError("the instances did not all play");
}
BENCHMARK(BM_RefreshSoundsUnchangedVolumes)->Unit(benchmark::kMicrosecond);

// Baseline: the same volumes handed to 200 engine instances of the sound.
void BM_PushVolumesToEngineInstances(benchmark::State& state)
{
    World world;
    const std::shared_ptr<TSound> hum = TSound::GetSound("bench/hum.ogg?group=0", true);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    std::vector<float> volumes;
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(hum->Play(true, 0.0f));
        volumes.push_back((0.5f + 0.002f * i) * 0.85f);
    }
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i)
            instances[i]->SetVolume(volumes[i]);
    }
}
BENCHMARK(BM_PushVolumesToEngineInstances)->Unit(benchmark::kMicrosecond);

} // namespace
