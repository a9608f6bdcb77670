// Sound with 32 instances playing at once: the mixer's CPU time per second of
// audio, against plainly summing 32 streams that need no conversion; and the
// sound thread's time per 30 ms pass (volumes, refills and the decoding they
// cause), against decoding the same 30 ms of 32 Ogg streams directly. Each
// pair takes turns batch by batch in the same run (bench/interleaved.h);
// "ratio" is the engine's thread CPU time over the baseline's, the rounds'
// median, "wall_ratio" the same in wall time, and each side's time per
// second of audio or per pass is beside them.

#include "core/assets/asset_manager.h"
#include "core/assets/ogg_data_source.h"
#include "core/assets/ogg_writer_for_tests.h"
#include "core/assets/sound.h"
#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager.h"
#include "core/platform/file_index.h"
#include "host/audio/mixer.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QL50;

constexpr int kInstances = 32;
constexpr int kPullFrames = 1024;
constexpr int kPassFrames = host::audio::kOutputRate * 30 / 1000;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{20};

std::vector<int16_t> Noise(size_t count, unsigned seed)
{
    std::vector<int16_t> samples(count);
    for (int16_t& sample : samples) {
        seed = seed * 1103515245 + 12345;
        sample = static_cast<int16_t>((seed >> 16) % 8001 - 4000);
    }
    return samples;
}

// Half the voices at the output's own layout, half mono at 22,050 Hz, each
// at its own volume, against 32 streams already in the output's layout,
// summed and clipped. Each batch is ten seconds of audio on each side.
constexpr int kSecondsPerBatch = 10;

void BM_MixerAgainstPlainSum(benchmark::State& state)
{
    host::audio::Mixer mixer;
    std::vector<std::unique_ptr<host::audio::Buffer>> buffers;
    for (int i = 0; i < kInstances; ++i) {
        const host::audio::Format format =
            i % 2 ? host::audio::Format{1, 22050} : host::audio::Format{2, 44100};
        auto buffer = mixer.CreateBuffer(format, 524288, nullptr);
        const std::vector<int16_t> noise = Noise(524288 / 2, i + 1);
        void* data = nullptr;
        buffer->Lock(0, 524288, &data, nullptr);
        std::memcpy(data, noise.data(), 524288);
        buffer->Unlock(nullptr);
        buffer->SetVolume(-100 * i, nullptr);
        buffer->Play(nullptr);
        buffers.push_back(std::move(buffer));
    }
    std::vector<std::vector<int16_t>> streams;
    for (int i = 0; i < kInstances; ++i) {
        streams.push_back(Noise(host::audio::kOutputRate * 2, i + 1));
    }
    std::vector<int16_t> mixed(kPullFrames * 2);
    std::vector<int32_t> sum(kPullFrames * 2);
    std::vector<int16_t> out(kPullFrames * 2);
    bench::CompareInTurns(
        state,
        [&] {
            for (int second = 0; second < kSecondsPerBatch; ++second)
                for (int done = 0; done < host::audio::kOutputRate; done += kPullFrames) {
                    mixer.Mix(mixed.data(), std::min(kPullFrames, host::audio::kOutputRate - done));
                }
            benchmark::DoNotOptimize(mixed.data());
        },
        [&] {
            for (int second = 0; second < kSecondsPerBatch; ++second)
                for (int done = 0; done < host::audio::kOutputRate; done += kPullFrames) {
                    const int frames = std::min(kPullFrames, host::audio::kOutputRate - done);
                    std::fill(sum.begin(), sum.end(), 0);
                    for (const std::vector<int16_t>& stream : streams) {
                        const int16_t* from = stream.data() + done * 2;
                        for (int i = 0; i < frames * 2; ++i) {
                            sum[i] += from[i];
                        }
                    }
                    for (int i = 0; i < frames * 2; ++i) {
                        out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
                    }
                    benchmark::DoNotOptimize(out.data());
                }
        },
        kSecondsPerBatch, kRounds, kTimeLimit);
}
BENCHMARK(BM_MixerAgainstPlainSum)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten seconds of stereo music, kept as one memory file for the whole run.
const std::string& Music()
{
    static const std::string music = test::EncodeOgg(44100, 2, 441000, [](long frame, int channel) {
        return 0.3f * static_cast<float>(std::sin(frame * (0.031 + channel * 0.007)) +
                                         ((frame * 7919 + channel * 104729) % 2001 - 1000) / 4000.0);
    });
    RegisterMemoryFile("bench/music.ogg", music.data(), static_cast<unsigned>(music.size()));
    return music;
}

// 32 streamed sounds of their own looping on a mixer that is pulled 30 ms
// between passes, only the passes timed, against the decoding a pass stands
// for: 30 ms of each of 32 streams read straight from their decoders. Refills
// come every 1.5 s of audio per instance, so a batch of 50 passes holds one
// refill of each instance, and its decoding.
constexpr int kPassesPerBatch = 50;

void BM_SoundThreadPassAgainstDecoding(benchmark::State& state)
{
    Music();
    RegisterSoundBuilder("ogg", &GetOggDataSourceBuilder());
    TAssetManager assets;
    auto mixer = std::make_unique<host::audio::Mixer>();
    host::audio::Mixer* device = mixer.get();
    TSoundManager manager(std::make_unique<TSoundManagerData>(std::move(mixer)), false);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < kInstances; ++i) {
        const std::shared_ptr<TSound> sound =
            TSound::GetSound(("bench/music.ogg?group=" + std::to_string(i)).c_str(), true);
        instances.push_back(sound->Play(true, 0.0f));
        instances.back()->SetPosition(0.3f * i);
    }
    std::vector<int16_t> mixed(kPassFrames * 2);

    std::vector<std::unique_ptr<TOggDataSource>> sources;
    std::vector<uint32_t> positions(kInstances, 0);
    for (int i = 0; i < kInstances; ++i) {
        sources.push_back(std::make_unique<TOggDataSource>());
        sources.back()->Open("bench/music.ogg", true);
    }
    const uint32_t bytes = kPassFrames * 4;
    std::vector<uint8_t> decoded(bytes);

    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(
            [&](bench::BatchClock& clock) {
                for (int pass = 0; pass < kPassesPerBatch; ++pass) {
                    device->Mix(mixed.data(), kPassFrames);
                    clock.Time([&] { manager.Update(); });
                }
            },
            [&](bench::BatchClock& clock) {
                clock.Time([&] {
                    for (int pass = 0; pass < kPassesPerBatch; ++pass) {
                        for (int i = 0; i < kInstances; ++i) {
                            if (positions[i] + bytes > sources[i]->GetLength()) {
                                positions[i] = 0;
                            }
                            positions[i] += sources[i]->Read(decoded.data(), positions[i], bytes);
                        }
                        benchmark::DoNotOptimize(decoded.data());
                    }
                });
            },
            kRounds, kTimeLimit);
    result.Report(state);
    result.ReportEach(state, kPassesPerBatch);
    assets.ReleaseFinishedLoads();
}
BENCHMARK(BM_SoundThreadPassAgainstDecoding)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
