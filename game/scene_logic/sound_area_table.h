#pragma once

#include "core/platform/str.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class ExtendedSoundInstance;

// One looped sound as an area hears it.
struct SoundAreaEntry
{
    QL50::str soundName;
    float volume = 1.0f;
    // Where it is heard the background music stops.
    bool musicLike = false;
};

// How loud the items' looped sounds are in each area of a scene (the scene
// and its zoom-ins), read from a block's "SoundDistances", and the playing
// instances the items registered. Entering an area sets every registered
// instance to the area's volume for its sound, or silences it.
//
// Instances are registered one by one: two items looping the same sound
// each keep their own registration, and both follow the area's volume.
class SoundAreaTable
{
public:
    // Made empty on the first call.
    static SoundAreaTable& Instance();
    // The table when one exists, else null (making none).
    static SoundAreaTable* Find();
    // Gone with everything it holds; the next Instance() makes a new one.
    static void Destroy();

    // Holds a block's "SoundDistances" until the saved state has loaded; a
    // later table replaces an earlier one.
    void SetPendingTable(std::unique_ptr<QL50::TLuaTable> table);
    std::unique_ptr<QL50::TLuaTable> TakePendingTable();

    // Every element through ReadSoundEntry; a non-table element is fatal.
    void ReadSoundDistances(QL50::TLuaTable& table);
    void ReadSoundEntry(QL50::TLuaTable& entry);

    // Registers the playing instance of the sound (once; an empty pointer is
    // never registered).
    void RememberSound(const QL50::str& soundName, std::shared_ptr<ExtendedSoundInstance> instance);
    // Takes the instance's registration away, leaving the sound itself alone.
    void ForgetSound(const std::shared_ptr<ExtendedSoundInstance>& instance);
    // Silences every registered instance, then gives each the area's volume
    // for its sound; the last music-like choice of the area decides the
    // music.
    void EnterSoundArea(const QL50::str& areaName);

    const std::map<QL50::str, std::vector<SoundAreaEntry>>& GetAreas() const { return m_areas; }
    size_t GetRememberedCount() const { return m_remembered.size(); }

private:
    std::map<QL50::str, std::vector<SoundAreaEntry>> m_areas;
    std::unique_ptr<QL50::TLuaTable> m_pending;
    // By sound name, each instance once.
    std::multimap<QL50::str, std::shared_ptr<ExtendedSoundInstance>> m_remembered;
    // The areas without sounds already warned of: a scene is entered again
    // and again, and one line says it all.
    std::set<QL50::str> m_warnedAreas;
};

// A table's volume as a float: a value that is not a finite float reads 0.
float TableVolume(double value);

} // namespace zandor_interactive
