/*
 * Fills a start and an end key and passes them with a sequencer to a shared builder: the plain one
 * for fades and moves, the pivot one for turns. The keys are locals, so a builder must take what
 * it needs from them before it returns.
 */
#include "game/animation/ready_made_animations.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/core/sequencer.h"

#include "core/platform/str.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

struct TwoKeys
{
    KeyRecord keys[2];

    TwoKeys(uint32_t firstTime, const TVec3& first, uint32_t secondTime, const TVec3& second)
    {
        keys[0].time = firstTime;
        keys[0].value = first;
        keys[1].time = secondTime;
        keys[1].value = second;
    }
};

} // namespace

std::shared_ptr<KeyedAnimation> CreateUniformKeyAnimation(uint32_t durationMs)
{
    const TwoKeys two(0, TVec3(0.0f, 0.0f, 0.0f), durationMs, TVec3(1.0f, 1.0f, 1.0f));
    return CreateKeyedAnimation(two.keys, 2, str(), CreateBasicSequencer(durationMs, true, false));
}

std::shared_ptr<KeyedAnimation> CreateMoveKeyAnimation(const TVec3& from, const TVec3& to,
                                                       std::shared_ptr<Sequencer> sequencer)
{
    // The span of 10 sets how finely the move steps: a move from 0 to 100 goes in tens, however
    // long the sequencer runs.
    const TwoKeys two(0, from, 10, to);
    return CreateKeyedAnimation(two.keys, 2, str(), std::move(sequencer));
}

std::shared_ptr<KeyedAnimation> CreateTimedKeyAnimation(float angle, uint32_t endTime, const TVec2& pivot,
                                                        std::shared_ptr<Sequencer> sequencer)
{
    const TwoKeys two(0, TVec3(0.0f, 0.0f, 0.0f), endTime, TVec3(angle, 0.0f, 0.0f));
    return CreatePivotKeyedAnimation(two.keys, 2, angle, str(), pivot, std::move(sequencer));
}

std::shared_ptr<KeyedAnimation> CreateOneSecondKeyAnimation(float angle, const TVec2& pivot,
                                                            std::shared_ptr<Sequencer> sequencer)
{
    // Both keys hold the same angle, so the value does not change whatever time the sequencer
    // gives.
    const TwoKeys two(0, TVec3(angle, 0.0f, 0.0f), 1000, TVec3(angle, 0.0f, 0.0f));
    return CreatePivotKeyedAnimation(two.keys, 2, angle, str(), pivot, std::move(sequencer));
}

} // namespace zandor_interactive
