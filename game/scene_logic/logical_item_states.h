#pragma once

#include <cstdint>

namespace zandor_interactive {

// The one number space of logical items: the same number is a state and the
// code of the kind whose item starts in it.
enum LogicalItemStates : uint32_t
{
    kStateUndefined = 0,
    kStateMisplaced = 1,
    kStatePlaced = 2,
    kStateFound = 3,
    kStateAwaitingItem = 5,
    kStateLocked = 6,
    kStateRepickable = 900,
    kStateHudDone = 1000,
    kStateHudCollecting = 1001,
    kStateInventory = 1002,
    kStateInventoryHeld = 1003,
    kStateInventoryCarried = 1004,
    kStateClickable = 2000,
    kStateClickableLast = 2500,
    kStateTravelling = 2501,
    kStateDummyScene = 2904,
    kStateDummyDone = 2913,
    kStateAccessController = 3000,
    kStateAccessOpen = 3001,
    kStateScene = 3500,
    kStateParalaxScene = 3600,
    kStateMinigame = 4000,
    kStateVirtual = 4001,
    kStateChapter = 4002,
    kStateOr = 4999,
    kStateVirtualDone = 5000,
    kStateGui = 5002,
    kStateGuiDone = 6000,
    kStateHotspot = 6002,
    kStateHotspotLast = 7000,
};

} // namespace zandor_interactive
