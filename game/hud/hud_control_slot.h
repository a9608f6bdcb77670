#pragma once

#include "game/hud/i_control.h"

#include "game/scene_logic/scene_hud.h"

#include <memory>

namespace zandor_interactive {

class VisualItemSurface;

// The HUD's lower control: the one control (a scene's hidden-object list, or
// the inventory bar) drawn in the region "hud_rg_hocontainer". A switch
// hides the active control first; the next one waits for its hidden event
// and shows then. Switching back to the active one while it hides cancels
// the wait.
class HudControlSlot
{
public:
    explicit HudControlSlot(VisualItemSurface& hud);
    // Stops listening to the control that is hiding.
    ~HudControlSlot();

    void SwitchControl(std::shared_ptr<IControl> control);
    // A new hidden-object list over the region.
    std::shared_ptr<IControl> CreateHoContainer();
    // The list shown or waiting; a fresh list takes the place when there is
    // none.
    std::shared_ptr<SceneHud::HoList> GetHoList();
    // A fresh list in the place of the one shown.
    std::shared_ptr<SceneHud::HoList> NewHoList();

    void Draw();
    // The active control's step, unless it is the one given, which is
    // updated elsewhere.
    void Update(const std::shared_ptr<IControl>& updatedElsewhere);
    // True when the active control took the press.
    bool OnMouseDown(const QL50::TPoint& point);

    const std::shared_ptr<IControl>& GetActiveControl() const { return activeControl; }
    const std::shared_ptr<IControl>& GetPendingControl() const { return pendingControl; }

private:
    void OnControlHidden(const std::shared_ptr<IControl>& control);
    void StopListening();

    VisualItemSurface& m_hud;
    std::shared_ptr<IControl> activeControl;
    std::shared_ptr<IControl> pendingControl;
};

} // namespace zandor_interactive
