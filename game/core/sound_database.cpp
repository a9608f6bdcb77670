/*
 * Holds the sounds that scripts refer to by name and starts one of a name's variants at random.
 * LoadTable walks a Lua table and passes each name with its file list to AddEntry, which creates
 * the sounds; Play and Find look them up later. Sounds are shared pointers, so one can outlive its
 * entry.
 */
#include "game/core/sound_database.h"

#include "game/core/extended_sound.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

void SoundDatabase::LoadTable(TLuaTable& table, int kind)
{
    std::unique_ptr<TLuaObjectWrapper> key;
    // The null key starts the walk, and Next leaves it null again after the last pair.
    for (std::unique_ptr<TLuaObjectWrapper> value = table.Next(key); key != nullptr;
         value = table.Next(key)) {
        key->Push();
        const str name = GetLuaString(key->GetState(), -1);
        lua_pop(key->GetState(), 1);
        // A value that is no table reads as an empty list.
        value->Push();
        TLuaTable files(value->GetState());
        AddEntry(name, files, kind);
    }
}

void SoundDatabase::AddEntry(const str& name, TLuaTable& files, int kind)
{
    // Checked before the map is touched, since the lookup by index below would create the name.
    // Tables loaded into one database share their names, whatever their kind.
    if (Contains(name))
        FatalError(Format("Name '%s' used more than once for single sound database", name));
    std::vector<str> names;
    ReadStringList(files, names);
    // Creates the entry even when the list has no files, so that Play can tell a silent name from
    // an unknown one.
    std::vector<std::shared_ptr<ExtendedSound>>& variants = m_entries[name];
    for (const str& file : names)
        variants.push_back(CreateExtendedSound(file, kind, true));
}

const std::vector<std::shared_ptr<ExtendedSound>>* SoundDatabase::Find(const str& name) const
{
    // The pointer stays good while other names are added, but not once this name is forgotten.
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? &found->second : nullptr;
}

std::shared_ptr<ExtendedSoundInstance> SoundDatabase::Play(const str& name, float volume, bool looped,
                                                           int tag, uint32_t fadeInMs,
                                                           MersenneTwister& random)
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end()) {
        LogWarning("SOUND", Format("Unable to find sound '%s' within the database", name));
        return nullptr;
    }
    const std::vector<std::shared_ptr<ExtendedSound>>& variants = found->second;
    if (variants.empty())
        return nullptr;
    // Scales the draw to an index: with 3 variants, 0.5 gives 1.5 and so variant 1. Should the
    // product reach 3, the check below holds it at 2.
    size_t index = static_cast<size_t>(random.NextDouble53() * double(variants.size()));
    if (index >= variants.size())
        index = variants.size() - 1;
    // The entry may go (a voice-over is forgotten once started); the sound
    // stays with its instance.
    const std::shared_ptr<ExtendedSound> sound = variants[index];
    return sound->Play(looped, volume, tag, fadeInMs, 0);
}

} // namespace zandor_interactive
