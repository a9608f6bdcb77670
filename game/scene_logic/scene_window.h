#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace zandor_interactive {

class InventoryEntry;
class SurfaceContainer;

// What the logical sequence needs of the window it runs in. The game window
// implements it; a sequence without one sees no surfaces.
class SceneWindow
{
public:
    virtual ~SceneWindow() = default;

    // The window's surface container, or null.
    virtual SurfaceContainer* GetSceneContainer() = 0;
    // The inventory entry on the cursor; empty when none.
    virtual std::shared_ptr<InventoryEntry> GetHeldItem() const { return nullptr; }
    // An empty entry lets go of the one held, flying it back to the bar
    // when asked.
    virtual void SetHeldItem(std::shared_ptr<InventoryEntry> item, bool flyBack)
    {
        (void)item;
        (void)flyBack;
    }
    // Where the held entry hangs relative to the pointer.
    virtual void SetHeldItemOffset(const QL50::TVec2& offset) { (void)offset; }
    // Where the mouse last moved to in the window.
    virtual QL50::TPoint GetLastMousePosition() const { return QL50::TPoint(); }
    // Fires the guides waiting for the name.
    virtual void TriggerGuidesByName(const QL50::str& name) { (void)name; }
};

} // namespace zandor_interactive
