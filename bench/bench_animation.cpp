// The frame of a busy scene's animations: 10,000 keyed animations of five
// keys (straight and eased, one-shot and looping) on a clock that moves 16 ms
// a frame, each updated once a frame for 600 frames, against a plain loop
// that computes the same values from flat arrays in the same run. The
// counters give both times per frame, their ratio and the heap allocations
// per frame of the animations, which should be none.
#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/clock_manager.h"
#include "game/core/sequencer.h"

#include "core/platform/timer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Counts for the whole process, so readers take the difference of two loads. Relaxed order is
// enough, since no other data depends on the count.
std::atomic<uint64_t> g_allocations{0};

} // namespace

// The counting replacements of the global allocation functions: malloc and
// free underneath, which GCC cannot pair up once the calls are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a size of 0 with null, which would look like a failure here, so at least
    // one byte is asked for.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Passing through the single-object form counts an array allocation exactly once.
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    operator delete(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace {

using namespace QL50;
using namespace zandor_interactive;

constexpr int kAnimations = 10000;
constexpr int kKeys = 5;
// At 16 ms a frame this covers 9,600 ms. The longest animation lasts 2,500 ms, so every one-shot
// ends and every loop wraps within one run.
constexpr int kFrames = 600;
constexpr unsigned kFrameMs = 16;

// Simulated milliseconds, moved only by the frame loop. It isn't reset between iterations; Restart
// takes its present value as the new start.
unsigned g_now = 1000;

unsigned BenchTimer()
{
    return g_now;
}

// The same animations twice: as keyed animations, and as flat arrays that a
// plain loop runs through.
struct Scene
{
    std::vector<std::shared_ptr<KeyedAnimation>> animations;

    // Animation i owns entry i here and in value's groups of three. Its key k sits at i * 5 + k,
    // and component c of that key at three times that plus c: key 3 of animation 2 is entry 13,
    // with components 39 to 41.
    std::vector<uint32_t> duration, time, last;
    std::vector<uint8_t> oneShot, stopped;
    std::vector<uint32_t> keyTime;
    std::vector<float> keyValue, unit, velocity, acceleration;
    std::vector<float> value;

    Scene()
    {
        duration.resize(kAnimations);
        time.resize(kAnimations);
        last.resize(kAnimations);
        oneShot.resize(kAnimations);
        stopped.resize(kAnimations);
        keyTime.resize(size_t(kAnimations) * kKeys);
        for (auto* channel : {&keyValue, &unit})
            channel->resize(size_t(kAnimations) * kKeys * 3);
        for (auto* field : {&velocity, &acceleration})
            field->resize(size_t(kAnimations) * kKeys);
        value.resize(size_t(kAnimations) * 3);
        for (int i = 0; i < kAnimations; ++i)
            Add(i);
    }

    // Expects the arrays at full size and i in rising order, because the animation is appended
    // while the arrays are written by index. Animation 5 lasts 1000 + 5 * 250 = 2250 ms, runs once
    // (5 % 4 is 1) and is eased (odd).
    void Add(int i)
    {
        const uint32_t length = 1000 + uint32_t(i % 7) * 250;
        const bool once = i % 4 < 2;
        const bool eased = i % 2 == 1;
        KeyRecord keys[kKeys];
        for (int k = 0; k < kKeys; ++k) {
            // The first key lies at 0 and the last at the full length, which the baseline's key
            // search relies on. A length of 1250 gives 0, 312, 625, 937 and 1250.
            keys[k].time = length * uint32_t(k) / (kKeys - 1);
            keys[k].value = TVec3(float((i * 7 + k * 13) % 100), float((i + k * 29) % 50), float(k));
        }
        // Shapes the four segments between the keys, with the sign alternating. This has to come
        // before the keys are handed over and copied below, or the two sides would differ.
        if (eased)
            for (int k = 0; k + 1 < kKeys; ++k)
                ShapeKeySegment(keys[k], keys[k + 1], kCurveAccelerationPercent, k % 2 == 0 ? 1.0f : -1.0f);
        animations.push_back(
            CreateKeyedAnimation(keys, kKeys, "", CreateBasicSequencer(length, once, false)));

        duration[size_t(i)] = length;
        oneShot[size_t(i)] = once;
        for (int k = 0; k < kKeys; ++k) {
            const size_t at = size_t(i) * kKeys + size_t(k);
            keyTime[at] = keys[k].time;
            const float* v = &keys[k].value.x;
            const float* d = &keys[k].direction.x;
            const float length = keys[k].distance;
            for (int c = 0; c < 3; ++c) {
                keyValue[at * 3 + size_t(c)] = v[c];
                // Dividing once here spares the frame loop the work, and a distance of 0 gives a
                // zero vector instead of a division by zero.
                unit[at * 3 + size_t(c)] = length == 0.0f ? 0.0f : d[c] / length;
            }
            velocity[at] = keys[k].initialVelocity;
            acceleration[at] = keys[k].acceleration;
        }
    }

    // Both start over from 0 at the current time.
    void Restart()
    {
        for (const auto& animation : animations) {
            animation->GetSequencer()->Restart();
            animation->Update(false);
        }
        std::fill(time.begin(), time.end(), 0u);
        // With the present time as the last one seen, the first frame advances by 16 ms and not by
        // the time since an earlier run.
        std::fill(last.begin(), last.end(), g_now);
        std::fill(stopped.begin(), stopped.end(), uint8_t(0));
    }

    void UpdateAnimations()
    {
        for (const auto& animation : animations)
            animation->Update(false);
    }

    // Moves each animation's own time on, finds the key at or before it and computes the value
    // from that key's segment. Stopped one-shots keep their time but still have their value
    // computed.
    void UpdateBaseline()
    {
        const uint32_t now = g_now;
        for (size_t i = 0; i < size_t(kAnimations); ++i) {
            const uint32_t length = duration[i];
            if (!stopped[i]) {
                // A clock behind the last reading counts as no time, where unsigned subtraction
                // would wrap to a huge step. One step is capped at 30 ms.
                const uint32_t elapsed = now < last[i] ? 0 : std::min(now - last[i], 30u);
                last[i] = now;
                time[i] += elapsed;
                if (!oneShot[i]) {
                    if (time[i] >= length)
                        time[i] %= length;
                } else if (time[i] >= length) {
                    time[i] = length;
                    stopped[i] = 1;
                }
            }
            // Going through a fraction and back can truncate to a millisecond less than time[i],
            // so using time[i] directly could change values that SameValues compares exactly.
            const double progress = time[i] >= length ? 1.0 : double(time[i]) / double(length);
            const uint32_t t = uint32_t(progress * double(length));
            const size_t first = i * kKeys;
            // Searches back from the last key and ends at the latest on the first, whose time is
            // 0. With keys at 0, 250, 500, 750 and 1000, t = 600 stops at k = 2, and f becomes 100
            // / 250 = 0.4.
            size_t k = kKeys - 1;
            while (keyTime[first + k] > t)
                --k;
            const size_t at = first + k;
            float* out = &value[i * 3];
            // The last key has no segment after it; reading at + 1 would take the next animation's
            // first key or run past the arrays.
            if (k == kKeys - 1) {
                for (int c = 0; c < 3; ++c)
                    out[c] = keyValue[at * 3 + size_t(c)];
                continue;
            }
            const uint32_t span = keyTime[at + 1] - keyTime[at];
            const float f = span == 0 ? 0.0f : float(t - keyTime[at]) / float(span);
            // Zero acceleration selects the straight line between the two keys.
            if (acceleration[at] == 0.0f) {
                for (int c = 0; c < 3; ++c) {
                    const float from = keyValue[at * 3 + size_t(c)];
                    out[c] = from + (keyValue[(at + 1) * 3 + size_t(c)] - from) * f;
                }
                continue;
            }
            // Distance covered at fraction f, as velocity * f + acceleration * f * f / 2. Velocity
            // 2, acceleration 4 and f = 0.5 give (1 + 2) * 0.5 = 1.5.
            const float along = (acceleration[at] * f * 0.5f + velocity[at]) * f;
            for (int c = 0; c < 3; ++c)
                out[c] = keyValue[at * 3 + size_t(c)] + along * unit[at * 3 + size_t(c)];
        }
    }

    // Compares without a tolerance, so even a reordered float operation in the baseline may make
    // it fail.
    bool SameValues() const
    {
        for (size_t i = 0; i < size_t(kAnimations); ++i) {
            const TVec3& v = animations[i]->GetValue();
            if (v.x != value[i * 3] || v.y != value[i * 3 + 1] || v.z != value[i * 3 + 2])
                return false;
        }
        return true;
    }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_KeyedAnimationsAgainstFlatArrays(benchmark::State& state)
{
    SetPlatformTimerSource(&BenchTimer);
    CreateClockManager();
    double animationSeconds = 0.0;
    double baselineSeconds = 0.0;
    uint64_t allocations = 0;
    int64_t frames = 0;
    bool same = true;
    {
        // The inner block destroys the scene and its animations before the clock manager goes.
        Scene scene;
        for (auto _ : state) {
            const double before = animationSeconds + baselineSeconds;
            scene.Restart();
            for (int frame = 0; frame < kFrames; ++frame) {
                g_now += kFrameMs;
                // Only allocations between the two loads count, which leaves out Restart, the
                // baseline and the comparison.
                const uint64_t before = g_allocations.load(std::memory_order_relaxed);
                auto start = std::chrono::steady_clock::now();
                scene.UpdateAnimations();
                animationSeconds += Seconds(start);
                allocations += g_allocations.load(std::memory_order_relaxed) - before;
                start = std::chrono::steady_clock::now();
                scene.UpdateBaseline();
                baselineSeconds += Seconds(start);
                // Compares after frames 100, 200 and so on to 600, outside both timed stretches.
                // One mismatch keeps same false for good.
                if (frame % 100 == 99)
                    same = same && scene.SameValues();
            }
            frames += kFrames;
            // Reports the two updates' time for this iteration alone, by taking the earlier totals
            // off the running sums.
            state.SetIterationTime(animationSeconds + baselineSeconds - before);
        }
    }
    DestroyClockManager();
    SetPlatformTimerSource(nullptr);
    if (!same)
        state.SkipWithError("the animations and the flat arrays disagree");
    // Turns total seconds into microseconds per frame: 1.8 s over 1,800 frames is 1,000. The floor
    // of 1 avoids dividing by zero when no frame ran.
    const double perFrame = 1e6 / double(std::max<int64_t>(frames, 1));
    state.counters["animation_us_per_frame"] = animationSeconds * perFrame;
    state.counters["baseline_us_per_frame"] = baselineSeconds * perFrame;
    state.counters["ratio"] = baselineSeconds > 0.0 ? animationSeconds / baselineSeconds : 0.0;
    state.counters["allocations_per_frame"] = double(allocations) / double(std::max<int64_t>(frames, 1));
}
// Manual time makes the library use the values given to SetIterationTime. Three iterations make
// 1,800 frames.
BENCHMARK(BM_KeyedAnimationsAgainstFlatArrays)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
