#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class EngineSound;
class ExtendedSoundInstance;

// One sound file of the game with its kind. The kind picks the volume that
// governs it, whether voice-overs duck it, and its engine sound group: the
// full name is the file name with "?group=<kind>", which the engine reads as
// the group. Two sounds are the same when their full names are.
class ExtendedSound : public std::enable_shared_from_this<ExtendedSound>
{
public:
    // Fatal when the engine finds no file for the full name.
    ExtendedSound(const QL50::str& fullName, bool deferred, int kind);
    virtual ~ExtendedSound();

    ExtendedSound(const ExtendedSound&) = delete;
    ExtendedSound& operator=(const ExtendedSound&) = delete;

    QL50::str GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    EngineSound& GetEngineSound() const { return *m_sound; }

    // A new playing, handed to the sound manager's list as well. Never null:
    // one that could not start comes back ended.
    std::shared_ptr<ExtendedSoundInstance> Play(bool looped, float volume, int tag, uint32_t fadeInMs,
                                                uint32_t startOffsetMs);

private:
    std::shared_ptr<EngineSound> m_sound;
    int m_kind;
    QL50::str m_name;
};

// The sound of the file and kind; every caller defers the loading to the
// engine's background loader.
std::shared_ptr<ExtendedSound> CreateExtendedSound(const QL50::str& fileName, int kind, bool deferred);

bool IsSameSound(const ExtendedSound& sound, const std::shared_ptr<ExtendedSound>& other);
bool IsInstanceOfSound(const ExtendedSound& sound, const std::shared_ptr<ExtendedSoundInstance>& instance);

} // namespace zandor_interactive
