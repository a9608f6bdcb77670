#pragma once

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class KeyedAnimation;
class Sequencer;

// Two-key animations for game code that needs a fade, a move or a turn
// without writing a key-frame table. Their keys run straight; their length
// is their sequencer's, whatever numbers the key times have. None has a
// name, so the animation manager files none of them: the caller files the
// animation with a set under a kind, or updates it and reads its value.

// 0 to 1 on all three channels over the duration, on a new one-shot
// sequencer that runs at once: a fade-in when filed as transparency.
std::shared_ptr<KeyedAnimation> CreateUniformKeyAnimation(uint32_t durationMs);
// From `from` to `to` over the sequencer's run.
std::shared_ptr<KeyedAnimation> CreateMoveKeyAnimation(const QL50::TVec3& from, const QL50::TVec3& to,
                                                       std::shared_ptr<Sequencer> sequencer);
// A turn from 0 to the angle (degrees, on x) about the pivot over the
// sequencer's run; the end time only scales the key times.
std::shared_ptr<KeyedAnimation> CreateTimedKeyAnimation(float angle, uint32_t endTime,
                                                        const QL50::TVec2& pivot,
                                                        std::shared_ptr<Sequencer> sequencer);
// The angle about the pivot, held for the whole run: a piece shown turned.
std::shared_ptr<KeyedAnimation> CreateOneSecondKeyAnimation(float angle, const QL50::TVec2& pivot,
                                                            std::shared_ptr<Sequencer> sequencer);

} // namespace zandor_interactive
