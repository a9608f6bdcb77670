#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {
class MersenneTwister;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class ExtendedSound;
class ExtendedSoundInstance;

// The game's named sounds: each name with the sounds of its file list, one of
// which a play picks at random.
class SoundDatabase
{
public:
    // Every name of the table with its file list, in the table's order.
    void LoadTable(QL50::TLuaTable& table, int kind);
    // The non-empty file names of the list, as sounds of the kind. A name that
    // is there already is fatal.
    void AddEntry(const QL50::str& name, QL50::TLuaTable& files, int kind);
    bool Contains(const QL50::str& name) const { return m_entries.count(name) != 0; }
    void Forget(const QL50::str& name) { m_entries.erase(name); }

    // A play of a random variant of the name: null with a warning for an
    // unknown name, null without one for a name without files.
    std::shared_ptr<ExtendedSoundInstance> Play(const QL50::str& name, float volume, bool looped, int tag,
                                                uint32_t fadeInMs, QL50::MersenneTwister& random);

    const std::vector<std::shared_ptr<ExtendedSound>>* Find(const QL50::str& name) const;

private:
    std::map<QL50::str, std::vector<std::shared_ptr<ExtendedSound>>> m_entries;
};

} // namespace zandor_interactive
