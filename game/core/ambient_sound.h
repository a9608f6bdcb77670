#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class ExtendedSound;
class ExtendedSoundInstance;

// One background sound of a surface: a loop that runs while the surface is
// active, or a sound that comes back after a random wait with a random file
// (its variants, by probability) at a random volume.
class AmbientSound
{
public:
    // From the sound's table; out-of-range numbers and reversed pairs are
    // fatal.
    explicit AmbientSound(QL50::TLuaTable& table);
    virtual ~AmbientSound();

    AmbientSound(const AmbientSound&) = delete;
    AmbientSound& operator=(const AmbientSound&) = delete;

    // The per-frame step while the manager runs.
    void Update();
    // Stops every playing this sound started.
    void StopPlaying();

    const QL50::str& GetName() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabledFlag(bool enabled) { m_enabled = enabled; }
    bool IsLooped() const { return m_looped; }
    size_t GetPlayingCount() const { return m_playing.size(); }

private:
    struct Variant
    {
        float probability;
        std::shared_ptr<ExtendedSound> sound;
    };

    void Trigger();

    QL50::str m_name;
    bool m_enabled = true;
    std::vector<Variant> m_variants;
    float m_minimalVolume = 0.0f;
    float m_maximalVolume = 0.0f;
    bool m_looped = false;
    uint32_t m_minimalPeriod = 0;
    uint32_t m_maximalPeriod = 0;
    uint32_t m_lastTrigger = 0;
    std::vector<std::shared_ptr<ExtendedSoundInstance>> m_playing;
    uint32_t m_nextPeriod = 0;
};

} // namespace zandor_interactive
