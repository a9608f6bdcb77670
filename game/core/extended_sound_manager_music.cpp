// The music side of the sound manager: packages of tracks read from the
// configuration script, one package in effect at a time, its tracks played one
// after another in random order with the package's pause between them, and a
// cross-fade when the package changes.
#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr uint32_t kCrossFadeMs = 2000;
// A list whose every track is the one that just played would draw for ever;
// after this many draws the last one is taken.
constexpr int kMaxTrackDraws = 16;

} // namespace

void ExtendedSoundManager::LoadMusicLists(TLuaTable& lists)
{
    const unsigned count = lists.GetLength();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = lists.GetTableAt(double(i));
        if (!entry)
            FatalError("Empty entry within table found");
        LoadMusicPackage(*entry);
    }
}

void ExtendedSoundManager::LoadMusicPackage(TLuaTable& entry)
{
    const str name = entry.GetString("name", str());
    const double pause = std::trunc(entry.GetNumber("music_periode", 0.0));
    std::unique_ptr<TLuaTable> music = entry.GetTable("music");
    if (!music)
        FatalError(Format("Music package '%s' has no list 'music' of tracks", name));
    // The pause is brought into range before the cast, which is undefined for a double that does
    // not fit: -5 gives 0 and 5e9 gives 0xFFFFFFFF.
    MusicPackage package;
    package.pause = pause > 0.0 ? (pause < 4294967295.0 ? static_cast<uint32_t>(pause) : 0xFFFFFFFFu) : 0;
    std::vector<str> files;
    ReadStringList(*music, files);
    for (const str& file : files)
        package.tracks.push_back(CreateExtendedSound(file, svtMusic, true));
    // The first package of a name stays.
    m_packages.emplace(name, std::move(package));
}

void ExtendedSoundManager::SetMusicPackage(const str& name)
{
    const auto found = m_packages.find(name);
    if (found == m_packages.end()) {
        LogWarning("SOUND", Format("Music package %s not found. thus not playing", name));
        return;
    }
    m_musicPause = found->second.pause;
    SwitchMusicList(found->second.tracks);
    m_currentPackage = name;
}

// With no track held this only swaps the list and leaves the start to UpdateMusic; with one, it
// cross-fades at once unless the choice falls on the sound already playing. An empty list fades
// the old track out but keeps its instance in m_musicInstance, so that UpdateMusic can note when
// it ends.
void ExtendedSoundManager::SwitchMusicList(const std::vector<std::shared_ptr<ExtendedSound>>& tracks)
{
    m_currentList = tracks;
    if (!m_musicInstance)
        return;
    const std::shared_ptr<ExtendedSound> next = ChooseNextTrack();
    if (next && IsInstanceOfSound(*next, m_musicInstance))
        return;
    m_musicInstance->FadeOut(kCrossFadeMs);
    if (!next)
        return;
    m_musicInstance = next->Play(false, 1.0f, 0, kCrossFadeMs, 0);
    m_currentMusicSound = next;
}

// Works from m_currentMusicSound, which outlives its track, so a repeat is avoided across pauses
// and package changes too. Of two tracks it takes the one that did not play last, or the first if
// neither did.
std::shared_ptr<ExtendedSound> ExtendedSoundManager::ChooseNextTrack()
{
    const size_t count = m_currentList.size();
    if (count == 0)
        return nullptr;
    if (count == 1)
        return m_currentList[0];
    if (count == 2)
        return m_currentMusicSound && IsSameSound(*m_currentMusicSound, m_currentList[0]) ? m_currentList[1]
                                                                                          : m_currentList[0];
    size_t index = 0;
    for (int draw = 0; draw < kMaxTrackDraws; ++draw) {
        // With three tracks a draw of 0.5 gives 1.5 and so index 1; the min keeps the index at 2
        // should the product ever reach 3.
        index = std::min(count - 1, static_cast<size_t>(m_random.NextDouble53() * double(count)));
        if (!m_currentMusicSound || !IsSameSound(*m_currentMusicSound, m_currentList[index]))
            break;
    }
    return m_currentList[index];
}

// The pause runs from the frame that first sees the track ended or, before any track has played,
// from music time 0. A pause of 0 starts the next track in that same call.
void ExtendedSoundManager::UpdateMusic()
{
    const uint32_t now = MusicClockNow();
    if (m_musicInstance) {
        if (m_musicInstance->IsPlaying())
            return;
        m_lastTrackEnd = now;
        m_musicInstance.reset();
    }
    if (now - m_lastTrackEnd < m_musicPause)
        return;
    const std::shared_ptr<ExtendedSound> next = ChooseNextTrack();
    if (!next)
        return;
    m_musicInstance = next->Play(false, 1.0f, 0, 0, 0);
    m_currentMusicSound = next;
}

// Suspending empties the list but keeps the package name, which is how restoring finds the tracks
// again. A list that still has tracks is left alone.
void ExtendedSoundManager::SetMusicSuspended(bool suspend)
{
    if (suspend) {
        SwitchMusicList({});
    } else if (m_currentList.empty()) {
        SetMusicPackage(m_currentPackage);
    }
}

// Lets go of the instance at once while the list stays in effect, so UpdateMusic starts another
// track by itself when the pause after this moment is over.
void ExtendedSoundManager::StopMusic()
{
    if (m_musicInstance) {
        m_musicInstance->FadeOut(1);
        m_musicInstance.reset();
    }
    m_lastTrackEnd = MusicClockNow();
}

} // namespace zandor_interactive
