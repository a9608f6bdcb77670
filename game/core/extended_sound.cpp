/*
 * Opens sound files through the engine sound layer and starts playings of them. The full name,
 * built from file and kind, serves both to find the sound and to compare two sounds. A playing
 * shares ownership of its sound and is registered with the manager if there is one.
 */
#include "game/core/extended_sound.h"

#include "game/core/engine_sound_layer.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

// The engine layer's flag is the reverse of deferred, hence the negation.
ExtendedSound::ExtendedSound(const str& fullName, bool deferred, int kind)
    : m_sound(GetEngineSoundLayer().GetSound(fullName, !deferred)), m_kind(kind), m_name(fullName)
{
    if (!m_sound)
        FatalError(Format("Unable to open sound file '%s'", fullName));
}

ExtendedSound::~ExtendedSound() = default;

std::shared_ptr<ExtendedSoundInstance> ExtendedSound::Play(bool looped, float volume, int tag,
                                                           uint32_t fadeInMs, uint32_t startOffsetMs)
{
    // shared_from_this needs the sound to be held by a shared_ptr already, as CreateExtendedSound
    // arranges.
    auto instance = std::make_shared<ExtendedSoundInstance>(shared_from_this(), looped, volume, tag, fadeInMs,
                                                            startOffsetMs);
    if (ExtendedSoundManager* manager = GetExtendedSoundManager())
        manager->RegisterInstance(instance);
    return instance;
}

std::shared_ptr<ExtendedSound> CreateExtendedSound(const str& fileName, int kind, bool deferred)
{
    // For example, "sounds/tick.ogg" with kind 0 becomes "sounds/tick.ogg?group=0", so one file
    // under two kinds makes two different sounds.
    return std::make_shared<ExtendedSound>(fileName + Format("?group=%i", kind), deferred, kind);
}

bool IsSameSound(const ExtendedSound& sound, const std::shared_ptr<ExtendedSound>& other)
{
    return other && sound.GetName() == other->GetName();
}

bool IsInstanceOfSound(const ExtendedSound& sound, const std::shared_ptr<ExtendedSoundInstance>& instance)
{
    return instance && IsSameSound(sound, instance->GetSound());
}

} // namespace zandor_interactive
