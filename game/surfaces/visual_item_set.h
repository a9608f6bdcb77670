#pragma once

#include "game/core/events.h"

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace zandor_interactive {

class Image;
class KeyedAnimation;
class Sequencer;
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
    using AnimationList = std::list<std::shared_ptr<KeyedAnimation>>;

    explicit VisualItemSet(const QL50::str& name);
    // Copies of every item (empty slots stay empty), without animations,
    // subscribers or fades.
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

    // Files the animation under its kind, after those of the same kind, and
    // tells the subscribers of AnimationAdded.
    void AddAnimation(int kind, std::shared_ptr<KeyedAnimation> animation);
    AnimationList GetAnimations(int kind) const;
    std::shared_ptr<KeyedAnimation> FindAnimation(int kind) const;
    // The first of the kind whose name contains the text; never for "".
    std::shared_ptr<KeyedAnimation> FindAnimationByName(const QL50::str& text, int kind) const;
    std::shared_ptr<Sequencer> GetAnimationSequencer(int kind) const;
    uint32_t CountAnimations(int kind) const;
    // Of every kind.
    size_t GetAnimationCount() const { return m_animations.size(); }
    // Counts every animation ever added, so that an owner that keeps a set's
    // animations to itself can tell that nobody else has added one.
    uint32_t GetAnimationsAdded() const { return m_animationsAdded; }
    // The set no longer applies them; the manager steps them until they end.
    uint32_t RemoveAnimations(int kind);
    // Flags every animation finished; the manager then drops them.
    void StopAllAnimations();
    // Steps every animation of the set, then the set.
    bool ApplyAnimations();
    // One frame: fades, then the animations' values on the current item.
    bool Update();
    QL50::TVec2 GetAnimatedOffset() const;
    float GetAnimatedRotation() const;

    // Fired with a shared_ptr<KeyedAnimation> for every animation added.
    Event AnimationAdded;

private:
    void FadeStep();
    // The first animation of the kind when it is in use, else null.
    KeyedAnimation* FindUsedAnimation(int kind) const;
    bool ApplyFrameAnimation();
    bool ApplyPlacement(VisualItem& item);

    int32_t m_highestIndex = 0;
    QL50::str m_name;
    bool m_enabled = true;
    uint32_t m_currentIndex = 0;
    std::multimap<int, std::shared_ptr<KeyedAnimation>> m_animations;
    uint32_t m_animationsAdded = 0;
    uint32_t m_fadeInLeft = 0;
    uint32_t m_fadeOutLeft = 0;
    uint32_t m_fadeTotal = 0;
    std::vector<VisualItem*> m_items;
};

using VisualItemSetList = std::list<VisualItemSet*>;

void SetSetListEnabled(const VisualItemSetList& sets, bool enabled);
void SetSetListTransparency(const VisualItemSetList& sets, float opacity);

} // namespace zandor_interactive
