/*
 * Holds the alternative items of one named set and passes changes on to them. Appearance and
 * placement setters go to the items of all slots, so a later change of slot shows the same look,
 * while enabling, hit tests and fade steps concern only the item at m_currentIndex. Slots may be
 * empty, so loops and lookups have to expect null. A fade is a countdown started by FadeIn or
 * FadeOut and taken one step further by FadeStep, which the set's Update calls once a frame.
 */
#include "game/surfaces/visual_item_set.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"

#include "game/core/fatal_error.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// 0 and anything from 100 up become 100, while 1 to 99 pass unchanged. The result is never 0,
// which FadeStep relies on when it divides by m_fadeTotal.
uint32_t NormaliseFadeSteps(uint32_t steps)
{
    return steps >= 1 && steps <= 99 ? steps : 100;
}

} // namespace

VisualItemSet::VisualItemSet(const str& name) : m_name(name)
{
}

VisualItemSet::VisualItemSet(const VisualItemSet& other)
    : m_highestIndex(other.m_highestIndex), m_name(other.m_name), m_enabled(other.m_enabled),
      m_currentIndex(other.m_currentIndex)
{
    m_items.reserve(other.m_items.size());
    // Null slots are copied as null so that positions stay the same and the copied current and
    // highest index still point at the matching items.
    for (VisualItem* item : other.m_items)
        m_items.push_back(item != nullptr ? new VisualItem(*item) : nullptr);
}

VisualItemSet::~VisualItemSet() = default;

// The deleted pointers stay in m_items, so the set must not be used afterwards, only destroyed.
void VisualItemSet::DeleteItems()
{
    for (VisualItem* item : m_items)
        delete item;
}

void VisualItemSet::Rename(const str& name)
{
    m_name = name;
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetName(name);
}

void VisualItemSet::AddItem(VisualItem* item)
{
    if (item == nullptr)
        return;
    const int32_t index = item->GetIndex() < 0 ? 0 : item->GetIndex();
    // Grows the vector just far enough and leaves the gap null: index 3 in an empty set makes four
    // slots, with 0 to 2 empty.
    if (uint32_t(index) >= m_items.size())
        m_items.resize(size_t(index) + 1, nullptr);
    // An item already in this slot is replaced but not deleted; it remains the business of its
    // owner.
    m_items[size_t(index)] = item;
    item->SetEnabled(uint32_t(index) == m_currentIndex);
    if (index > m_highestIndex)
        m_highestIndex = index;
}

VisualItem* VisualItemSet::GetItem(uint32_t slot) const
{
    return slot < m_items.size() ? m_items[slot] : nullptr;
}

VisualItem* VisualItemSet::GetCurrentItem() const
{
    return GetItem(m_currentIndex);
}

Image* VisualItemSet::GetCurrentImage() const
{
    VisualItem* item = GetCurrentItem();
    if (item == nullptr || item->GetImage() == nullptr)
        FatalError("Unable to find image for item set");
    return item->GetImage();
}

bool VisualItemSet::ContainsItem(const VisualItem* item) const
{
    if (item == nullptr)
        return false;
    for (const VisualItem* held : m_items)
        if (held == item)
            return true;
    return false;
}

void VisualItemSet::SetCurrentIndex(uint32_t index)
{
    // A set without slots keeps the index as given, so an item added to that slot later becomes
    // the current one.
    if (!m_items.empty() && index >= m_items.size())
        index = uint32_t(m_items.size() - 1);
    // The old item must be switched off before m_currentIndex changes, because GetCurrentItem
    // looks it up through that index. When the index stays the same, the item is switched back on
    // below if the set is enabled.
    if (VisualItem* old = GetCurrentItem())
        old->SetEnabled(false);
    m_currentIndex = index;
    if (VisualItem* current = GetCurrentItem())
        current->SetEnabled(m_enabled);
}

void VisualItemSet::ResetCurrentIndex()
{
    if (m_currentIndex == 0)
        return;
    SetCurrentIndex(0);
    // Lays the animated values on the item that has just become current instead of leaving it bare
    // until the next frame. A frame animation in use may choose another slot at once.
    Update();
}

void VisualItemSet::SetEnabled(bool enabled)
{
    // The flag is kept even when the current slot is empty, and SetCurrentIndex applies it to the
    // next item chosen.
    m_enabled = enabled;
    if (VisualItem* current = GetCurrentItem())
        current->SetEnabled(enabled);
}

void VisualItemSet::SetSelectable(bool selectable)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetSelectable(selectable);
}

bool VisualItemSet::IsSelectable() const
{
    for (const VisualItem* item : m_items)
        if (item != nullptr && item->IsSelectable())
            return true;
    return false;
}

void VisualItemSet::SetTransparency(float opacity)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetTransparency(opacity);
}

void VisualItemSet::SetTint(const TColor& colour)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetTint(colour);
}

void VisualItemSet::SetScale(const TVec2& scale)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetScale(scale);
}

void VisualItemSet::SetOffset(const TVec2& offset)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetOffset(offset);
}

void VisualItemSet::SetPosition(const TVec2& point)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->SetPosition(point);
}

void VisualItemSet::Move(const TVec2& delta)
{
    for (VisualItem* item : m_items)
        if (item != nullptr)
            item->Move(delta);
}

void VisualItemSet::SetRotation(float radians)
{
    for (VisualItem* item : m_items) {
        if (item == nullptr)
            continue;
        item->SetRotation(radians);
        item->RotateText(radians);
    }
}

void VisualItemSet::FadeIn(uint32_t steps)
{
    const uint32_t n = NormaliseFadeSteps(steps);
    m_fadeOutLeft = 0;
    m_fadeTotal = n;
    if (!m_enabled)
        return;
    m_fadeInLeft = n;
    // Takes the first step at once, so the item does not show at its old opacity for a frame. With
    // 4 steps it stands at 0.25 after this call and reaches 1 after three more updates.
    Update();
}

void VisualItemSet::FadeOut(uint32_t steps)
{
    const uint32_t n = NormaliseFadeSteps(steps);
    m_fadeInLeft = 0;
    m_fadeTotal = n;
    // No step is taken here; the first comes with the next Update. With 4 steps the opacity runs
    // 0.75, 0.5, 0.25, 0.
    if (m_enabled)
        m_fadeOutLeft = n;
}

void VisualItemSet::FadeStep()
{
    VisualItem* current = GetCurrentItem();
    if (m_fadeInLeft != 0) {
        --m_fadeInLeft;
        if (current != nullptr)
            current->SetTransparency(1.0f - float(m_fadeInLeft) / float(m_fadeTotal));
        // During the fade only the current item was changed; the other slots get the final opacity
        // here so that they match when chosen later.
        if (m_fadeInLeft == 0)
            SetTransparency(1.0f);
    }
    if (m_fadeOutLeft != 0) {
        --m_fadeOutLeft;
        if (current != nullptr)
            current->SetTransparency(float(m_fadeOutLeft) / float(m_fadeTotal));
        if (m_fadeOutLeft == 0) {
            // The set ends up disabled and all its items fully transparent, so enabling it again
            // is not enough to show it: the opacity has to be raised too, for example by FadeIn.
            SetEnabled(false);
            SetTransparency(0.0f);
        }
    }
}

TVec2 VisualItemSet::GetCenter() const
{
    TVec2 c(0.0f, 0.0f);
    for (const VisualItem* item : m_items) {
        if (item == nullptr)
            continue;
        const TVec2 next = item->GetCenter();
        // The centres are folded in one after another, so later items weigh more: 100, 200 and 400
        // give 150 and then 275. A set without items yields (0, 0).
        if (c.x == 0.0f && c.y == 0.0f)
            c = next;
        else
            c = TVec2((c.x + next.x) / 2, (c.y + next.y) / 2);
    }
    return c;
}

TRect VisualItemSet::GetBounds() const
{
    TRect r(0, 0, 0, 0);
    for (const VisualItem* item : m_items) {
        if (item == nullptr)
            continue;
        const TRect b = item->GetBounds();
        // An empty rectangle is replaced rather than united, so the starting one at the origin
        // does not stretch the result. Items of all slots count, not just the current one.
        r = r.IsEmpty() ? b : TRect::Union(r, b);
        const TRect t = item->GetTextBounds();
        if (r.IsEmpty())
            r = t;
        else if (!t.IsEmpty())
            r = TRect::Union(r, t);
    }
    return r;
}

bool VisualItemSet::HitTest(const TPoint& point, uint8_t flags) const
{
    const VisualItem* current = GetCurrentItem();
    return current != nullptr && current->HitTest(point, flags);
}

bool VisualItemSet::Overlaps(const VisualItemSet* other) const
{
    const VisualItem* mine = GetCurrentItem();
    // Both sets must be enabled and have an item in their current slot; otherwise the answer is
    // false.
    if (mine == nullptr || other == nullptr || !m_enabled || !other->m_enabled)
        return false;
    const VisualItem* theirs = other->GetCurrentItem();
    return theirs != nullptr && theirs->Overlaps(mine);
}

void SetSetListEnabled(const VisualItemSetList& sets, bool enabled)
{
    for (VisualItemSet* set : sets)
        set->SetEnabled(enabled);
}

void SetSetListTransparency(const VisualItemSetList& sets, float opacity)
{
    for (VisualItemSet* set : sets)
        set->SetTransparency(opacity);
}

} // namespace zandor_interactive
