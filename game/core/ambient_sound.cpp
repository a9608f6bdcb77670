/*
 * Reads one background sound from a Lua table and decides frame by frame when to play it. The
 * constructor checks the numbers and scales the variants' probabilities to a sum of 1. Update
 * first drops the playings that are over and then, when the time has come, calls Trigger, which
 * draws the wait, the variant and the volume in that order. m_playing ties these together: an
 * empty list makes a loop start again, and StopPlaying empties it.
 */
#include "game/core/ambient_sound.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sound_volume_types.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// The sound manager's generator, so one seed steers every random choice of
// the game's sound.
MersenneTwister& Random()
{
    if (ExtendedSoundManager* manager = GetExtendedSoundManager())
        return manager->GetRandom();
    // Without a manager one generator is kept across calls, so the draws continue a sequence
    // instead of restarting it.
    static MersenneTwister own;
    return own;
}

} // namespace

AmbientSound::AmbientSound(TLuaTable& table)
{
    if (std::unique_ptr<TLuaTable> variants = table.GetTable("variants")) {
        const unsigned count = variants->GetLength();
        for (unsigned i = 1; i <= count; ++i) {
            std::unique_ptr<TLuaTable> entry = variants->GetTableAt(double(i));
            if (!entry)
                FatalError(Format("Empty entry within subtable '%s' found", str("variants")));
            Variant variant;
            variant.probability = GetBoundedTableFloat(*entry, "probability", 1.0f, 0.0f, 100000.0f);
            const str file = entry->GetString("sound_file", str());
            // A variant without a file stays in the list with a null sound, so its share of the
            // draws gives silence.
            if (!file.IsEmpty())
                variant.sound = CreateExtendedSound(file, svtAmbient, true);
            m_variants.push_back(std::move(variant));
        }
    }
    float sum = 0.0f;
    for (const Variant& variant : m_variants)
        sum += variant.probability;
    // Weights 1 and 3 become 0.25 and 0.75; a sum of 0 is left alone because it has no reciprocal.
    if (sum > 0.0f) {
        const float reciprocal = 1.0f / sum;
        for (Variant& variant : m_variants)
            variant.probability *= reciprocal;
    }
    m_name = table.GetString("name", str());
    m_minimalVolume = GetBoundedTableFloat(table, "minimal_volume", 0.2f, 0.0f, 1.0f);
    m_maximalVolume = GetBoundedTableFloat(table, "maximal_volume", 0.7f, 0.0f, 1.0f);
    // The defaults take part in this check: a minimal_volume of 0.8 alone fails against the
    // default maximal_volume of 0.7.
    if (m_minimalVolume > m_maximalVolume)
        FatalError("Ambient sound's minimal_volume must be smaller than or equal to maximal_volume");
    m_enabled = table.GetBool("enabled", true);
    m_looped = table.GetBool("looped", false);
    // A loop keeps both periods at 0 and is never checked for a reversed pair.
    if (!m_looped) {
        m_minimalPeriod = ReadUnsigned(table, "minimal_period", 1000);
        m_maximalPeriod = ReadUnsigned(table, "maximal_period", 2000);
        if (m_minimalPeriod > m_maximalPeriod)
            FatalError("Ambient sound's minimal_period must be smaller than or equal to maximal_period");
    }
}

AmbientSound::~AmbientSound()
{
    StopPlaying();
}

void AmbientSound::StopPlaying()
{
    std::vector<std::shared_ptr<ExtendedSoundInstance>> playing;
    // The member list is empty before the first Stop, so the loop walks a local list that later
    // changes to m_playing can't disturb.
    playing.swap(m_playing);
    for (const std::shared_ptr<ExtendedSoundInstance>& instance : playing)
        instance->Stop();
}

void AmbientSound::Update()
{
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(),
                                   [](const std::shared_ptr<ExtendedSoundInstance>& instance) {
                                       return !instance->IsPlaying();
                                   }),
                    m_playing.end());
    if (m_looped) {
        if (m_playing.empty())
            Trigger();
        return;
    }
    const uint32_t now = GetCurrentGameClock()->GetTime();
    // Both members start at 0, so the first update triggers at once. The unsigned difference stays
    // right across a wrap of the 32-bit time.
    if (now - m_lastTrigger >= m_nextPeriod) {
        m_lastTrigger = now;
        Trigger();
    }
}

void AmbientSound::Trigger()
{
    if (!m_enabled)
        return;
    MersenneTwister& random = Random();
    // Adding 1.0 before the floor lets the maximum itself come up: for 1000 and 2000 a draw of 0.5
    // gives floor(500.5), a wait of 1500 ms, and a draw just under 1 gives 2000.
    m_nextPeriod = m_minimalPeriod +
                   static_cast<uint32_t>(
                       std::floor(random.NextDouble53() * (double(m_maximalPeriod - m_minimalPeriod) + 1.0)));
    const float p = static_cast<float>(RandomUnitFloat(random));
    const Variant* chosen = nullptr;
    float sum = 0.0f;
    for (const Variant& variant : m_variants) {
        // The running sum cuts 0 to 1 into shares: with 0.25 and 0.75, a p of 0.2 takes the first
        // variant and 0.6 the second.
        sum += variant.probability;
        if (p <= sum) {
            chosen = &variant;
            break;
        }
    }
    if (chosen == nullptr || !chosen->sound)
        return;
    const float q = static_cast<float>(RandomUnitFloat(random));
    const float volume = m_minimalVolume + (m_maximalVolume - m_minimalVolume) * q;
    m_playing.push_back(chosen->sound->Play(m_looped, volume, 0, 0, 0));
}

} // namespace zandor_interactive
