#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace QL50 {
class TTextGraphic;
}

namespace zandor_interactive {

class Image;
class InventoryEntry;
class Sequencer;
class VisualItem;
class ZdTextGraphic;

// One entry on the inventory bar: its icon placed, scaled, turned and faded
// like the slot item it occupies, a piece counter over a small background
// in the slot's lower right corner when it has more than one piece, and a tooltip that fades in once the
// pointer has rested on it for a while and fades out when it leaves.
class InventoryEntryDrawer
{
public:
    static constexpr uint32_t kHoverDelayMs = 600;
    static constexpr uint32_t kTooltipFadeMs = 200;

    explicit InventoryEntryDrawer(const std::shared_ptr<InventoryEntry>& entry);
    ~InventoryEntryDrawer();
    InventoryEntryDrawer(const InventoryEntryDrawer&) = delete;
    InventoryEntryDrawer& operator=(const InventoryEntryDrawer&) = delete;

    std::shared_ptr<InventoryEntry> GetEntry() const { return m_entry; }

    // Called by the bar's layout; null when the entry lies outside the
    // visible slots.
    void SetSlot(VisualItem* slotItem);
    bool HasSlotItem() const { return m_slotItem != nullptr; }
    VisualItem* GetSlotItem() const { return m_slotItem; }

    // Fatal before the bar has laid the drawer out. Scrolled out of view,
    // the pivot is a fixed point below the bar.
    QL50::TVec2 GetPivot() const;
    float GetTransparency() const;
    QL50::TVec2 GetScale() const;
    float GetRotation() const;

    void SetHovered(bool hovered);
    void Update();
    void Draw();
    // The entry's counters changed.
    void UpdateCounter();
    void OnHoverDelayEnded(std::shared_ptr<Sequencer> delay);

    ZdTextGraphic* GetTooltip() const { return m_tooltip.get(); }
    ZdTextGraphic* GetCounterText() const { return m_counter.get(); }
    const std::shared_ptr<Sequencer>& GetHoverDelay() const { return m_hoverDelay; }
    const std::shared_ptr<Sequencer>& GetTooltipFade() const { return m_tooltipFade; }
    // The tooltip's opacity at the slot's transparency; 0 when it is not
    // drawn.
    float GetTooltipAlpha(float transparency) const;

private:
    void RequirePlacement(const char* accessor) const;
    // Whether the tooltip is drawn, and at what opacity.
    bool TooltipAlpha(float transparency, float& alpha) const;
    void DropHoverDelay();

    std::shared_ptr<InventoryEntry> m_entry;
    bool m_placed = false;
    VisualItem* m_slotItem = nullptr;
    std::unique_ptr<ZdTextGraphic> m_tooltip;
    std::unique_ptr<ZdTextGraphic> m_counter;
    Image* m_counterBackground = nullptr;
    std::shared_ptr<Sequencer> m_hoverDelay;
    std::shared_ptr<Sequencer> m_tooltipFade;
};

// The opacity of the set's item: its picture's, else its text's, else 0.
float ItemOpacity(const VisualItem* item);

} // namespace zandor_interactive
