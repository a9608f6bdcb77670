#pragma once

#include "core/platform/rect.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class InventoryContainerHudDrawer;
class InventoryEntry;
class ItemButton;
class ItemButtonContainer;
class LogicalItem;
class Sequencer;
class VisualItemSet;
class VisualItemSurface;

// The inventory bar on the HUD: its drawer over the slot regions, its two
// arrows, the region whose hover brings it out where a scene allows it, and
// the delay after which it goes in again unless the mouse rests over it. A
// reward that arrives by itself opens the bar, also after a close-up. The
// arrows are the HUD's, in its button container.
class HudInventoryBar
{
public:
    static constexpr unsigned kInventoryHideDelayMs = 2000;

    HudInventoryBar(VisualItemSurface& hud, ItemButtonContainer& buttons);

    // Makes the drawer and the arrows and finds the regions, once the HUD's
    // items are loaded.
    void Load();
    // The hide delay's and the drawer's steps.
    void Update();
    void Draw();

    // Shown, the hide delay starts again.
    void SetInventoryShown(bool shown);
    void SetInventoryHideDelay(uint32_t ms);
    // Whether hovering the show region brings the bar out.
    void SetAutoShow(bool on) { inventoryAutoShow = on; }
    // The mouse entered a region of the HUD.
    void OnRegionEntered(VisualItemSet* set);
    // Over the bar when it is out; true when the bar took the event.
    bool OnMouseMove(const QL50::TPoint& point);
    bool OnMouseDown(const QL50::TPoint& point);
    // Whether the bar is out.
    static bool IsOut();

    // An item that comes into the inventory by itself opens the bar on it.
    void ShowArrival(LogicalItem* item);
    // Opens the bar on a close-up's reward once the close-up is left.
    void ShowArrivalAfterCloseUp();

    const std::shared_ptr<InventoryContainerHudDrawer>& GetDrawer() const { return inventoryDrawer; }
    VisualItemSet* GetShowRegion() const { return inventoryShowRegion; }
    VisualItemSet* GetHideRegion() const { return inventoryHideRegion; }

private:
    void OnInventoryHideTimer(std::shared_ptr<Sequencer> sequencer);
    void OnInventoryArrowLeft(const std::shared_ptr<ItemButton>& button);
    void OnInventoryArrowRight(const std::shared_ptr<ItemButton>& button);

    VisualItemSurface& m_hud;
    ItemButtonContainer& m_buttons;
    std::shared_ptr<InventoryContainerHudDrawer> inventoryDrawer;
    VisualItemSet* inventoryShowRegion = nullptr;
    VisualItemSet* inventoryHideRegion = nullptr;
    std::shared_ptr<Sequencer> inventoryHideSequencer;
    bool inventoryAutoShow = false;
    // A reward that came into the bar while a close-up was open: the bar
    // opens on it again this many frames after the scene behind is back (the
    // scene's own set-up of the HUD closes the bar first).
    int arrivalFramesToShow = 0;
    bool arrivalInCloseUp = false;
};

} // namespace zandor_interactive
