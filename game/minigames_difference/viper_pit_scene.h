#pragma once

#include "game/minigames_difference/mechanism_scene.h"

namespace zandor_interactive {

// What the viper pit asks of its scene beyond the mechanism puzzles' needs:
// delayed animation commands and set switches, the particles of the water
// sets and the completion sparkle. The game's own goes through the current
// scene's script helper; without one, nothing happens.
class ViperPitScene : public MechanismScene
{
public:
    // One Lua call, run after the delay on the named surface's motions.
    virtual void QueueDelayedLuaCallOn(const QL50::str& code, int delayMs, const QL50::str& surface);
    virtual void DelayHandleAnimation(const QL50::str& name, const QL50::str& command, int delayMs);
    virtual void DelaySetSetEnabled(const QL50::str& set, const QL50::str& surface, bool enabled,
                                    int delayMs);
    // The particles of a set of the zoom-in slot.
    virtual void StartParticleGeneration(const QL50::str& set);
    virtual void StopParticleGeneration(const QL50::str& set);
    // The particle script at the point on the zoom-in slot for the time.
    virtual void SpawnParticles(const QL50::str& script, float x, float y, int durationMs, int stayMs);
};

} // namespace zandor_interactive
