/*
 * Swaps one control for another in two steps. SwitchControl puts the next one in pendingControl,
 * subscribes to the active control's Hidden event and hides it; OnControlHidden then makes the
 * pending one active. Until that event, drawing, updates and presses still go to the old control.
 * Switching to null leaves the slot empty once the old control has gone.
 */
#include "game/hud/hud_control_slot.h"

#include "game/hud/ho_container.h"

#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using HiddenHandler = ParametricHandler<HudControlSlot, const std::shared_ptr<IControl>&>;

} // namespace

HudControlSlot::HudControlSlot(VisualItemSurface& hud) : m_hud(hud)
{
}

HudControlSlot::~HudControlSlot()
{
    StopListening();
}

void HudControlSlot::StopListening()
{
    // No pointer to the subscribed handler is kept, so one is built anew from the same object and
    // method to take it off.
    if (activeControl)
        Unsubscribe(new HiddenHandler(this, &HudControlSlot::OnControlHidden), activeControl->Hidden);
}

void HudControlSlot::SwitchControl(std::shared_ptr<IControl> control)
{
    if (control == activeControl) {
        pendingControl.reset();
        if (activeControl) {
            // If the subscription stayed, the end of the cancelled hide would run OnControlHidden
            // with nothing pending and empty the slot.
            StopListening();
            activeControl->Show();
        }
        return;
    }
    pendingControl = control;
    if (activeControl) {
        // A second switch during the same hide must not subscribe twice: going from A to B and
        // then to C replaces B in pendingControl and leaves one subscription. Subscribing comes
        // before Hide in case the event is raised at once.
        StopListening();
        Subscribe(new HiddenHandler(this, &HudControlSlot::OnControlHidden), activeControl->Hidden);
        activeControl->Hide();
    } else {
        OnControlHidden(nullptr);
    }
}

void HudControlSlot::OnControlHidden(const std::shared_ptr<IControl>&)
{
    // Must come before activeControl changes, since it unsubscribes from the control held there.
    StopListening();
    activeControl = pendingControl;
    pendingControl.reset();
    // The inventory bar becomes active without being shown from here.
    if (activeControl && activeControl->GetType() != IControl::kInventoryBar)
        activeControl->Show();
}

std::shared_ptr<IControl> HudControlSlot::CreateHoContainer()
{
    return std::make_shared<HoContainer>(m_hud.GetItemManager()->GetSet("hud_rg_hocontainer", false), [this] {
        return m_hud.GetItemManager()->GetSet("hud_pr_tooltipdot", true);
    });
}

std::shared_ptr<SceneHud::HoList> HudControlSlot::GetHoList()
{
    // The active control comes first, so a list that is still hiding is returned even when another
    // one waits.
    for (const std::shared_ptr<IControl>& control : {activeControl, pendingControl})
        if (control && control->GetType() == IControl::kHoList)
            return std::dynamic_pointer_cast<HoContainer>(control);
    // A scene that asks for its list before it handed the HUD one gets a
    // fresh list shown in the list's place.
    return NewHoList();
}

std::shared_ptr<SceneHud::HoList> HudControlSlot::NewHoList()
{
    // The list shown may still be hiding; asking for the shown list would
    // then hand back its old lines.
    std::shared_ptr<IControl> list = CreateHoContainer();
    SwitchControl(list);
    return std::dynamic_pointer_cast<HoContainer>(list);
}

void HudControlSlot::Draw()
{
    if (activeControl)
        activeControl->Draw();
}

void HudControlSlot::Update(const std::shared_ptr<IControl>& updatedElsewhere)
{
    if (activeControl && activeControl != updatedElsewhere)
        activeControl->Update();
}

bool HudControlSlot::OnMouseDown(const TPoint& point)
{
    return activeControl && activeControl->OnMouseDown(point);
}

} // namespace zandor_interactive
