#pragma once

#include "game/core/stored_enum_range.h"

namespace zandor_interactive {

// The kinds of game sound. A kind's value is also the index of its volume in
// the sound manager and the engine sound group its sounds play in; 2 and 5
// carry no sound but are stored and applied like the others.
enum SoundVolumeTypes : int32_t
{
    svtActionSounds = 0,
    svtMusic = 1,
    svtReserved2 = 2,
    svtAmbient = 3,
    svtRewardSounds = 4,
    svtReserved5 = 5,
    svtVoiceOver = 6,
};

constexpr int kSoundVolumeTypeCount = 7;

template <> struct StoredEnumRange<SoundVolumeTypes>
{
    static constexpr int32_t first = svtActionSounds, last = svtVoiceOver;
};

// Kinds above this one are counted: while one plays, every other kind ducks.
constexpr int kLastUncountedKind = 5;

// The volume every kind starts at.
constexpr float kDefaultKindVolume = 0.85f;

} // namespace zandor_interactive
