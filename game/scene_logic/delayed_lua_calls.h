#pragma once

#include "core/platform/str.h"

#include <cstdint>

namespace zandor_interactive {

class SurfaceContainer;

// Where a delayed call goes when its caller names no surface, and whether
// calls are taken at all: the logical sequence's view of its screens.
struct DelayedCallPlace
{
    // The current block is still setting itself up: calls are dropped.
    bool initialising = false;
    QL50::str currentScene;
    QL50::str currentZoomin;
    // The game window's container; none: every call is parked by name.
    SurfaceContainer* container = nullptr;
};

constexpr unsigned kDelayedCallPriority = 4;

// Queues code to run after delay milliseconds on the motion manager of the
// surface the call belongs to: the one named, else the open zoom-in when it
// is on top, else the current scene. A surface that is not loaded gets the
// call when it next is; the GameMotionManager keeps it until then, and with
// it in the player's save. The code must be one call of the form the game's
// Lua call parser accepts (it may come back from a save); other text is
// refused with a warning. Nothing is queued during the block's set-up, for
// empty code, a delay of 0 or a surface that holds no visual items. Without
// a name the call is named by the next value of the persistent call counter.
// True when the call was queued.
bool QueueDelayedLuaCall(const DelayedCallPlace& place, const QL50::str& code, uint32_t delay,
                         const QL50::str& surface, unsigned priority = kDelayedCallPriority,
                         const QL50::str& name = QL50::str());

// The surface name a call without one belongs to.
QL50::str GetDelayedCallSurface(const DelayedCallPlace& place);

// The texts of the calls the game queues for itself.
QL50::str FormatParametricCall(const QL50::str& function, const QL50::str& parameter);
QL50::str FormatNotifyCall(const QL50::str& name);
QL50::str FormatShowGuideCall(const QL50::str& name);
QL50::str FormatHandleAnimationCall(const QL50::str& name, const QL50::str& command);
QL50::str FormatSetStateCall(const QL50::str& name, unsigned state);
QL50::str FormatShowHudEntryCall(const QL50::str& name);
// The particle script spawned once at the screen's message point (512, 307).
QL50::str FormatSpawnMessageParticlesCall(const QL50::str& script, unsigned duration, unsigned stay);

} // namespace zandor_interactive
