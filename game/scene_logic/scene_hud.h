#pragma once

#include "game/core/events.h"

#include <memory>

namespace zandor_interactive {

class SurfaceContainer;

// What the scene logic needs of the HUD surface, which lives in the HUD
// library above. The HUD's surface class derives from this as well; a HUD
// slot holding a surface that does not is a HUD without these parts.
class SceneHud
{
public:
    virtual ~SceneHud() = default;

    // Ends and drops the HUD's running effects (a screen is being left).
    virtual void ClearEffects() {}
    // The inventory bar's event, fired with the shared_ptr<InventoryEntry>
    // the player clicked; null when the HUD has no bar.
    virtual Event* GetInventoryEntryClicked() { return nullptr; }
};

// The HUD of the container's HUD slot. A missing slot is fatal "Can not
// locate surface by type" unless allowMissing, which answers null, as does a
// HUD surface without the scene's parts.
SceneHud* FindSceneHud(const SurfaceContainer& container, bool allowMissing);

} // namespace zandor_interactive
