#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class Image;

// One inventory item, or one item whose pieces are collected one by one, as
// the HUD shows it. Always held by shared pointer: the container, the scene
// logic's item and the bar's drawers share it.
class InventoryEntry : public std::enable_shared_from_this<InventoryEntry>
{
public:
    enum DisplayState : int32_t
    {
        kShown = 0,
        // Shaded while the player carries the item on the cursor.
        kShaded = 1,
        kHidden = 2,
    };

    explicit InventoryEntry(const QL50::str& name);
    virtual ~InventoryEntry();
    InventoryEntry(const InventoryEntry&) = delete;
    InventoryEntry& operator=(const InventoryEntry&) = delete;

    // Fires ChangedEvent when the count differs from the stored one.
    virtual void SetRequiredCount(uint32_t count);
    void SetCollectedCount(uint32_t count);
    // The drawer reads it every frame, so no event.
    void SetDisplayState(int32_t state) { m_displayState = state; }

    QL50::str GetName() const { return m_name; }
    // The localised text of "global@tlp@<name>".
    QL50::str GetTooltipText() const;
    uint32_t GetCollectedCount() const { return m_collected; }
    uint32_t GetRequiredCount() const { return m_required; }
    int32_t GetDisplayState() const { return m_displayState; }
    // The icons the icon table gives the name; null without a table.
    Image* GetStandardIcon() const { return m_standardIcon.get(); }
    // The enlarged picture, which the bar does not draw.
    Image* GetLargeIcon() const { return m_largeIcon.get(); }

    // Fired, without argument, after a counter changed.
    Event ChangedEvent;

private:
    QL50::str m_name;
    uint32_t m_collected = 0;
    uint32_t m_required = 1;
    int32_t m_displayState = kShown;
    std::unique_ptr<Image> m_standardIcon;
    std::unique_ptr<Image> m_largeIcon;
};

} // namespace zandor_interactive
