#pragma once

#include "game/hud/i_control.h"

#include "game/core/character.h"
#include "game/core/events.h"

#include "core/platform/vec.h"

#include <list>
#include <memory>
#include <vector>

namespace zandor_interactive {

class InventoryContainer;
class InventoryEntry;
class InventoryEntryDrawer;
class ItemButton;
class VisualItemSet;

// The HUD's inventory bar: a strip of slots showing the entries of the
// current character's container, one drawer per entry, scrolled one entry
// per arrow click. Items change slots when the game-wide animation
// "InventoryItemsShift" enters its key "Invisible", so that they move while
// the slots are faded out. A click on an item fires EntryClicked; what
// happens to the item is the scene logic's business.
class InventoryContainerHudDrawer : public IControl
{
public:
    static constexpr const char* kShiftAnimation = "InventoryItemsShift";
    // Half the side of an item's square hit box.
    static constexpr int kHitHalfSide = 40;

    // The slots, leftmost first; each must hold an item. Follows the
    // session's character changes and attaches to the current episode's
    // character; the shift animation must exist.
    explicit InventoryContainerHudDrawer(const std::vector<VisualItemSet*>& slots);
    ~InventoryContainerHudDrawer() override;

    int GetType() const override { return kInventoryBar; }
    void Draw() override;
    void Update() override;
    bool OnMouseMove(const QL50::TPoint& point) override;
    // No item is under the mouse any more: each drops its tooltip.
    void ClearHover();
    bool OnMouseDown(const QL50::TPoint& point) override;
    QL50::str GetAnimationName() const override { return "AdvHud"; }

    virtual void ScrollRight();
    virtual void ScrollLeft();
    virtual void SetLeftArrow(const std::shared_ptr<ItemButton>& button);
    virtual void SetRightArrow(const std::shared_ptr<ItemButton>& button);

    // The drawer of this very entry, or null.
    InventoryEntryDrawer* FindDrawer(const std::shared_ptr<InventoryEntry>& entry) const;
    // The same for the entry's address (the session's dump knows no more).
    InventoryEntryDrawer* FindDrawer(const InventoryEntry* entry) const;
    // Where the entry's item is; fatal for an entry the bar does not show.
    QL50::TVec2 GetEntryPivot(const std::shared_ptr<InventoryEntry>& entry) const;

    void AttachToCharacter(Character::Type character);
    void DetachFromCharacter(Character::Type character);
    void OnEntryAdded(const std::shared_ptr<InventoryEntry>& entry);
    void OnEntryRemoved(std::shared_ptr<InventoryEntry> entry);
    void OnShiftAnimationKey(const KeyedAnimationEventArg& arg);

    int GetFirstVisibleIndex() const { return m_firstVisible; }
    const std::list<std::unique_ptr<InventoryEntryDrawer>>& GetDrawers() const { return m_drawers; }
    // Character::None while attached to no container.
    int GetAttachedCharacter() const { return m_attached; }

    // Subscribers take const std::shared_ptr<InventoryEntry>&.
    Event EntryClicked;

private:
    void UpdateArrows();
    void Relayout();
    bool Hits(const InventoryEntryDrawer& drawer, const QL50::TPoint& point) const;

    std::shared_ptr<ItemButton> m_leftArrow;
    std::shared_ptr<ItemButton> m_rightArrow;
    std::vector<VisualItemSet*> m_slots;
    int32_t m_firstVisible = 0;
    std::list<std::unique_ptr<InventoryEntryDrawer>> m_drawers;
    // The character whose container the bar listens to: the destructor
    // leaves that one, whatever the current episode says by then.
    int m_attached = Character::None;
};

} // namespace zandor_interactive
