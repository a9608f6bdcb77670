#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class ZdEffect;

// One entry of a key's seek list: the animation to move and where to, a key
// of it (by key) or a fraction of its duration.
struct SeekAction
{
    QL50::str animationName;
    QL50::str keyName;
    float progress = 0.0f;
    bool byKey = false;
};

// One key of a keyed animation: when it begins, its value, the easing of the
// segment to the next key, and what happens when the animation enters it.
// Copies are deep: every action list is the copy's own.
struct KeyRecord
{
    uint32_t time = 0;
    QL50::TVec3 value;
    // The next key's value minus this one's, its length, and the speed and
    // its change along it over the whole segment. Only an accelerated key
    // (acceleration other than 0) uses them; builders keep
    // initialVelocity + acceleration / 2 equal to the distance.
    QL50::TVec3 direction;
    float distance = 0.0f;
    float initialVelocity = 0.0f;
    float acceleration = 0.0f;

    QL50::str sound;
    std::shared_ptr<ZdEffect> particleEffect;
    std::vector<QL50::str> resumeList;
    std::vector<QL50::str> pauseList;
    std::vector<QL50::str> playList;
    std::vector<QL50::str> useList;
    std::vector<QL50::str> unuseList;
    std::vector<SeekAction> seekList;
    // Lua texts.
    std::vector<QL50::str> runList;
    QL50::str name;
    // Entering the key marks the animation finished.
    bool finish = false;
};

} // namespace zandor_interactive
