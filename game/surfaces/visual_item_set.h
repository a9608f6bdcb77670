#pragma once

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace zandor_interactive {

class Image;
class VisualItem;

// A named group of alternative items of one surface (the states, frames or
// variants of one picture or text), one per slot. Exactly one slot is
// current, and only its item is enabled. Surfaces handle their graphics set
// by set: they enable, fade, move, scale, tint and turn them, and attach
// key-framed animations whose values the set applies to its current item
// once a frame.
//
// The set refers to its items; the item manager owns them and deletes them
// through DeleteItems before deleting the set.
class VisualItemSet
{
public:
    explicit VisualItemSet(const QL50::str& name);
    // Copies of every item (empty slots stay empty), without fades.
    VisualItemSet(const VisualItemSet& other);
    VisualItemSet& operator=(const VisualItemSet&) = delete;
    virtual ~VisualItemSet();

    void DeleteItems();
    // The set's name and that of every item.
    void Rename(const QL50::str& name);
    const QL50::str& GetName() const { return m_name; }

    // Into the slot of the item's index (a negative one is slot 0); the item
    // is enabled exactly when that slot is current.
    void AddItem(VisualItem* item);
    // Null past the last slot.
    VisualItem* GetItem(uint32_t slot) const;
    VisualItem* GetCurrentItem() const;
    // Fatal when the current item has no picture.
    Image* GetCurrentImage() const;
    bool ContainsItem(const VisualItem* item) const;
    // An index past the last slot selects the last slot.
    void SetCurrentIndex(uint32_t index);
    void ResetCurrentIndex();
    uint32_t GetCurrentIndex() const { return m_currentIndex; }
    int32_t GetHighestIndex() const { return m_highestIndex; }
    uint32_t GetSlotCount() const { return uint32_t(m_items.size()); }

    bool IsEnabled() const { return m_enabled; }
    // The set's flag and the current item's.
    void SetEnabled(bool enabled);
    void SetSelectable(bool selectable);
    bool IsSelectable() const;
    void SetTransparency(float opacity);
    void SetTint(const QL50::TColor& colour);
    void SetScale(const QL50::TVec2& scale);
    void SetOffset(const QL50::TVec2& offset);
    void SetPosition(const QL50::TVec2& point);
    void Move(const QL50::TVec2& delta);
    // Radians for the pictures; texts turn by the same angle.
    void SetRotation(float radians);
    // Over a number of updates: 1 to 99 as given, anything else 100. Either
    // fade cancels the other; only an enabled set starts one.
    void FadeIn(uint32_t steps);
    void FadeOut(uint32_t steps);
    bool IsFading() const { return m_fadeInLeft != 0 || m_fadeOutLeft != 0; }

    QL50::TVec2 GetCenter() const;
    QL50::TRect GetBounds() const;
    bool HitTest(const QL50::TPoint& point, uint8_t flags) const;
    bool Overlaps(const VisualItemSet* other) const;

    // One frame: the fade steps.
    bool Update();

private:
    void FadeStep();

    int32_t m_highestIndex = 0;
    QL50::str m_name;
    bool m_enabled = true;
    uint32_t m_currentIndex = 0;
    uint32_t m_fadeInLeft = 0;
    uint32_t m_fadeOutLeft = 0;
    uint32_t m_fadeTotal = 0;
    std::vector<VisualItem*> m_items;
};

using VisualItemSetList = std::list<VisualItemSet*>;

void SetSetListEnabled(const VisualItemSetList& sets, bool enabled);
void SetSetListTransparency(const VisualItemSetList& sets, float opacity);

} // namespace zandor_interactive
