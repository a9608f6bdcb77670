#pragma once

#include "game/core/events.h"

#include "core/platform/color.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>

#include <memory>

namespace zandor_interactive {

class IControl;
class LogicalItem;
class SurfaceContainer;
class VisualItemSet;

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
    // Whether the inventory bar has a drawer for the entry (an
    // InventoryEntry*); false when the HUD has no bar.
    virtual bool HasInventoryDrawer(const void* entry) const
    {
        (void)entry;
        return false;
    }

    // One line of the hidden-object list control.
    class HoListEntry
    {
    public:
        virtual ~HoListEntry() = default;
        virtual void SetStatus(int status) = 0;
        virtual int GetStatus() const = 0;
        virtual void SetColor(const QL50::TColor& colour) = 0;
        virtual unsigned GetCount() const = 0;
        virtual void SetCount(unsigned count) = 0;
        // Lays the entry's text out again after its count changed.
        virtual void UpdateText() = 0;
    };
    // The hidden-object list control.
    class HoList
    {
    public:
        virtual ~HoList() = default;
        // Fatal when the control is full.
        virtual HoListEntry* AddEntry(const QL50::str& name) = 0;
        // Null when no entry has the name.
        virtual HoListEntry* FindEntry(const QL50::str& name) = 0;
        // The list as the HUD control the scene surfaces show; null for a
        // list that is no such control.
        virtual std::shared_ptr<IControl> GetControl() { return nullptr; }
    };
    // Null when the HUD has no list control.
    virtual std::shared_ptr<HoList> GetHoList() { return nullptr; }
    // An empty list control, made the HUD's list in place of the one shown,
    // for a list whose names changed. A HUD with a single list hands that.
    virtual std::shared_ptr<HoList> NewHoList() { return GetHoList(); }

    // The pick animation of the kind (1 coin, 5 journal page, 101 to 108
    // scene jewels) from the set.
    virtual void StartPick(int kind, VisualItemSet* set) { (void)kind, (void)set; }
    // A found object's flight from the set to its list entry.
    virtual void StartItemPick(VisualItemSet* set) { (void)set; }
    // A shard's flight to the shard counter, which is refreshed.
    virtual void StartShardFlight(VisualItemSet* set) { (void)set; }
    virtual void RefreshScore() {}
    // The found fragment the next flight into the inventory shows.
    virtual void SetItemFlyingToInventory(LogicalItem* item) { (void)item; }
    virtual void FlyItemToInventory(LogicalItem* item) { (void)item; }

    // The counters the scene scripts award to.
    virtual void UpdateCoinsCounter() {}
    virtual void UpdateJewelCounter() {}
    virtual void UpdateJbBonusButtons(bool refresh) { (void)refresh; }
    // Centres the tooltip dot on the point and shows the guide.
    virtual void ShowTooltipDot(const QL50::TPoint& point, const QL50::str& guide)
    {
        (void)point;
        (void)guide;
    }
    // The inventory bar hides that many milliseconds after it showed,
    // unless the mouse is over it.
    virtual void SetInventoryHideDelay(uint32_t milliseconds) { (void)milliseconds; }
    // The time counter: while paused it does not count; the reset starts it
    // again from the HUD clock's time now.
    virtual bool IsTimeCounterPaused() const { return false; }
    virtual void SetTimeCounterPaused(bool paused) { (void)paused; }
    virtual void ResetTimeCounter() {}
};

// The HUD of the container's HUD slot. A missing slot is fatal "Can not
// locate surface by type" unless allowMissing, which answers null, as does a
// HUD surface without the scene's parts.
SceneHud* FindSceneHud(const SurfaceContainer& container, bool allowMissing);

} // namespace zandor_interactive
