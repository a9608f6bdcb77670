// The game's per-frame sound refresh with 200 playing instances whose volumes
// do not change, against a plain loop over 200 engine instances of the sound
// that does the same: works out each output volume and hands the engine only
// those that changed (here none), as any program that keeps its volumes
// would. What the comparison shows is the refresh's own cost per frame (its
// ducking and music steps, its walk of the game's instances), not a saving
// any program makes. Both run on the engine's sound with a mixer as its
// device, taking turns batch by batch in the same run (bench/interleaved.h);
// "ratio" is the refresh's thread CPU time over the plain loop's, the
// rounds' median, "wall_ratio" the same in wall time.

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

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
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

// A batch is 20,000 frames of each side.
constexpr int kFramesPerBatch = 20000;
constexpr int kRounds = 41;
constexpr std::chrono::seconds kTimeLimit{10};

void BM_RefreshSoundsAgainstPlainVolumeLoop(benchmark::State& state)
{
    World world;
    game::CreateExtendedSoundManager();
    game::ExtendedSoundManager& sound = *game::GetExtendedSoundManager();
    std::vector<std::shared_ptr<game::ExtendedSoundInstance>> playing;
    for (int i = 0; i < kInstances; ++i)
        playing.push_back(sound.PlaySoundFromDatabase("hum", 0.5f + 0.002f * i, true, 0, 0));
    sound.RefreshSounds();
    if (sound.GetPlayingCount() != size_t(kInstances)) {
        state.SkipWithError("the instances did not all play");
        return;
    }

    // Baseline: what a plain program keeps for its looping voices, each one's
    // own volume, its kind's volume and the volume it last gave the engine;
    // a frame works out every output volume and hands the engine those that
    // changed, as the refresh does.
    const std::shared_ptr<TSound> hum = TSound::GetSound("bench/hum.ogg?group=0", true);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    std::vector<float> volumes, pushed;
    const float kindVolume = 0.85f;
    for (int i = 0; i < kInstances; ++i) {
        instances.push_back(hum->Play(true, 0.0f));
        volumes.push_back(0.5f + 0.002f * i);
        pushed.push_back(volumes.back() * kindVolume);
        instances.back()->SetVolume(pushed.back());
    }

    bench::CompareInTurns(
        state,
        [&] {
            for (int frame = 0; frame < kFramesPerBatch; ++frame)
                sound.RefreshSounds();
        },
        [&] {
            for (int frame = 0; frame < kFramesPerBatch; ++frame) {
                for (int i = 0; i < kInstances; ++i) {
                    const float output = volumes[i] * kindVolume;
                    if (output != pushed[i]) {
                        pushed[i] = output;
                        instances[i]->SetVolume(output);
                    }
                }
                benchmark::ClobberMemory();
            }
        },
        kFramesPerBatch, kRounds, kTimeLimit);
    if (sound.GetPlayingCount() != size_t(kInstances))
        state.SkipWithError("the instances did not all play");
}
BENCHMARK(BM_RefreshSoundsAgainstPlainVolumeLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
