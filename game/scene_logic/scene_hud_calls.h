#pragma once

#include "game/scene_logic/scene_hud.h"

#include "core/platform/vec.h"

#include <memory>

namespace zandor_interactive {

class InventoryEntry;

// What the hidden-object kinds ask of the HUD (its SceneHud calls) and of the
// game window's cursor when an object is found, collected or carried. The
// standing implementation hands the calls to the HUD of the current
// sequence's window and to that window; the kinds' tests record them instead.
class SceneHudCalls : public SceneHud
{
public:
    // The entry hangs on the cursor (null takes it off; flyBack lets an entry
    // still in the inventory fly back to the bar).
    virtual void AttachToCursor(const std::shared_ptr<InventoryEntry>& entry, bool flyBack)
    {
        (void)entry, (void)flyBack;
    }
    virtual void SetCursorAttachmentOffset(const QL50::TVec2& offset) { (void)offset; }
};

// The HUD of the current sequence's window; null without one.
SceneHud* FindCurrentSceneHud();

SceneHudCalls& GetSceneHudCalls();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the implementation that reaches the window back.
void SetSceneHudCalls(SceneHudCalls* calls);

} // namespace zandor_interactive
