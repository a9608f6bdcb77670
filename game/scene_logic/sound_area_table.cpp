/*
 * Turns script tables into per-area lists of sounds and applies their volumes to playing
 * instances. ReadSoundDistances passes each element to ReadSoundEntry, which files the sound under
 * each area it names, while RememberSound and ForgetSound keep the instances by sound name.
 * EnterSoundArea joins the two sides through that name. Volumes are set only at that moment, so
 * both the lists and the registrations must be in place before an area is entered. The pending
 * table is merely stored and handed over here, not read.
 */
#include "game/scene_logic/sound_area_table.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using QL50::str;

namespace {

// Holding a pointer rather than the table itself lets Find report null before the first Instance()
// and after Destroy().
std::unique_ptr<SoundAreaTable>& TheTable()
{
    static std::unique_ptr<SoundAreaTable> table;
    return table;
}

void SuspendMusic(bool suspend)
{
    if (ExtendedSoundManager* sounds = GetExtendedSoundManager())
        sounds->SetMusicSuspended(suspend);
}

void SetInstanceVolume(ExtendedSoundInstance& instance, float volume)
{
    instance.volume = volume;
    instance.Update();
}

} // namespace

float TableVolume(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

SoundAreaTable& SoundAreaTable::Instance()
{
    if (!TheTable())
        TheTable() = std::make_unique<SoundAreaTable>();
    return *TheTable();
}

SoundAreaTable* SoundAreaTable::Find()
{
    return TheTable().get();
}

void SoundAreaTable::Destroy()
{
    TheTable().reset();
}

void SoundAreaTable::SetPendingTable(std::unique_ptr<QL50::TLuaTable> table)
{
    m_pending = std::move(table);
}

std::unique_ptr<QL50::TLuaTable> SoundAreaTable::TakePendingTable()
{
    return std::move(m_pending);
}

void SoundAreaTable::ReadSoundDistances(QL50::TLuaTable& table)
{
    const unsigned length = table.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> entry = table.GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        ReadSoundEntry(*entry);
    }
}

void SoundAreaTable::ReadSoundEntry(QL50::TLuaTable& entry)
{
    SoundAreaEntry sound;
    sound.soundName = entry.GetString("sound_name", str());
    sound.musicLike = entry.GetBool("music_like", false);
    std::unique_ptr<QL50::TLuaTable> areas = entry.GetTable("areas");
    if (!areas)
        return;
    const unsigned length = areas->GetLength();
    for (unsigned j = 1; j <= length; ++j) {
        std::unique_ptr<QL50::TLuaTable> area = areas->GetTableAt(j);
        if (!area)
            FatalError(QL50::Format("something is wrong in the sound tables at key %s", sound.soundName));
        const str areaName = area->GetString("area_name", str());
        if (areaName.IsEmpty())
            FatalError(QL50::Format("something is wrong in the sound tables at key %s", sound.soundName));
        // The music-like flag belongs to the sound and is copied into each of its areas; only the
        // volume is the area's own. Appending keeps the reading order, which EnterSoundArea
        // depends on for the music.
        SoundAreaEntry inArea = sound;
        inArea.volume = TableVolume(area->GetNumber("sound_volume", 1.0));
        m_areas[areaName].push_back(inArea);
    }
}

void SoundAreaTable::RememberSound(const str& soundName, std::shared_ptr<ExtendedSoundInstance> instance)
{
    if (!instance)
        return;
    // An instance registered under another name is moved: its old pair goes here and the new one
    // is added below. The loop must stop after the erase, which invalidates the iterator.
    for (auto it = m_remembered.begin(); it != m_remembered.end(); ++it) {
        if (it->second == instance) {
            if (it->first == soundName)
                return;
            m_remembered.erase(it);
            break;
        }
    }
    m_remembered.emplace(soundName, std::move(instance));
}

void SoundAreaTable::ForgetSound(const std::shared_ptr<ExtendedSoundInstance>& instance)
{
    for (auto it = m_remembered.begin(); it != m_remembered.end(); ++it) {
        if (it->second == instance) {
            m_remembered.erase(it);
            return;
        }
    }
    LogWarning("LO", "Remembered sound not found in the DB.");
}

void SoundAreaTable::EnterSoundArea(const str& areaName)
{
    for (auto& [name, instance] : m_remembered)
        if (instance->volume != 0.0f)
            SetInstanceVolume(*instance, 0.0f);
    SuspendMusic(false);
    auto area = m_areas.find(areaName);
    if (area == m_areas.end()) {
        if (m_warnedAreas.insert(areaName).second)
            LogWarning("SOUND",
                       Format("Trying to enter a nonexistend sound area or area with undefined sounds "
                              "(%s), dropping all the volumes.",
                              areaName));
        return;
    }
    // Entries without a registered instance are skipped and have no say in the music. With a plain
    // sound followed by a music-like one, both registered, the music ends suspended; in the
    // opposite order it ends playing.
    for (const SoundAreaEntry& entry : area->second) {
        auto [first, last] = m_remembered.equal_range(entry.soundName);
        if (first == last)
            continue;
        for (auto it = first; it != last; ++it)
            if (it->second->volume != entry.volume)
                SetInstanceVolume(*it->second, entry.volume);
        SuspendMusic(entry.musicLike);
    }
}

} // namespace zandor_interactive
