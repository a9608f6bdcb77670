/*
 * Keeps the list of sets that react to the mouse and turns a point into events for them. Pushes
 * and pops maintain one entry per set, in order of first push, with merged bits and a count.
 * Dispatch filters that list by activity, hit test and cover; OnMouseMove builds on it, then
 * compares the hover sets with m_hovered to find leaves and enters. Handlers can change the list
 * while they run, so the walks that fire events go over a separate copy.
 */
#include "game/surfaces/activity_stack.h"

#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

void ActivityStack::Load(TLuaTable* table, VisualItemManager& manager)
{
    if (table == nullptr)
        return;
    const unsigned count = table->GetLength();
    for (unsigned i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = table->GetTableAt(double(i));
        if (!entry)
            continue;
        const str name = entry->GetString("item", str());
        ActivityRecord record;
        // The detour through a signed 64-bit integer keeps negative numbers defined: 3.7 becomes
        // 3, and -1 wraps to all 32 bits set.
        record.activityType = uint32_t(int64_t(std::trunc(entry->GetNumber("activityType", 0.0))));
        record.hitFlags = uint32_t(int64_t(std::trunc(entry->GetNumber("hitTest", 0.0))));
        VisualItemSet* set = manager.GetSet(name, true);
        if (set == nullptr) {
            LogWarning("SURFACE", Format("Can not load '%s' into activity stack", name));
            continue;
        }
        PushActivity(record, set);
    }
}

void ActivityStack::PushActivity(const ActivityRecord& record, VisualItemSet* set)
{
    if (set == nullptr)
        return;
    auto found =
        std::find_if(m_sets.begin(), m_sets.end(), [set](const Entry& entry) { return entry.first == set; });
    if (found == m_sets.end()) {
        m_sets.emplace_back(set, record);
        return;
    }
    // Bits only gather: a hover push (1) followed by a click push (2) leaves 3. The record does
    // not note which push brought which bit, so a pop that is not the last cannot take any back.
    found->second.activityType |= record.activityType;
    found->second.hitFlags |= record.hitFlags;
    ++found->second.pushCount;
}

bool ActivityStack::PopActivity(VisualItemSet* set)
{
    auto found =
        std::find_if(m_sets.begin(), m_sets.end(), [set](const Entry& entry) { return entry.first == set; });
    if (set == nullptr || found == m_sets.end())
        return false;
    if (found->second.pushCount > 1) {
        --found->second.pushCount;
        return true;
    }
    m_sets.erase(found);
    // The set may be destroyed next; the hover must not keep its pointer.
    m_hovered.remove(set);
    return true;
}

// The pointer leads into m_sets, so the next push or pop can invalidate it.
const ActivityRecord* ActivityStack::FindRecord(const VisualItemSet* set) const
{
    for (const Entry& entry : m_sets)
        if (entry.first == set)
            return &entry.second;
    return nullptr;
}

bool ActivityStack::IsHit(const Entry& entry, const TPoint& point) const
{
    const VisualItem* item = entry.first->GetCurrentItem();
    return item != nullptr && item->HitTest(point, uint8_t(entry.second.hitFlags));
}

bool ActivityStack::Dispatch(const TPoint& point, uint32_t mask, const Event& event,
                             VisualItemManager* manager)
{
    std::vector<VisualItemSet*> hit;
    for (const Entry& entry : m_sets) {
        if ((entry.second.activityType & mask) == 0 || !IsHit(entry, point))
            continue;
        // kClick is 2, so presses and releases take this cover test, while a hover mask of 1 skips
        // it; a null manager skips it too.
        if (mask > kHover && (entry.second.hitFlags & kHitWhenCovered) == 0 && manager != nullptr) {
            const VisualItemSet* top = manager->GetSetAt(point, uint8_t(entry.second.hitFlags));
            if (top != nullptr && top != entry.first)
                continue;
        }
        hit.push_back(entry.first);
    }
    // Handlers may push and pop; the walk is over before any of them runs.
    for (VisualItemSet* set : hit)
        FireParametric<VisualItemSet*>(event, set);
    return !hit.empty();
}

void ActivityStack::OnMouseMove(bool& handled, const TPoint& point)
{
    const bool moved = Dispatch(point, kHover, MoveEvent, nullptr);
    handled = handled && moved;
    std::vector<VisualItemSet*> entered;
    // A copy: a leave handler may pop sets while the walk goes on.
    const std::vector<Entry> sets = m_sets;
    for (const Entry& entry : sets) {
        if ((entry.second.activityType & kHover) == 0)
            continue;
        VisualItemSet* set = entry.first;
        // A set popped by an earlier leave handler is still in the copy; without this check it
        // could get back into m_hovered.
        if (FindRecord(set) == nullptr)
            continue;
        const bool hovered = std::find(m_hovered.begin(), m_hovered.end(), set) != m_hovered.end();
        if (IsHit(entry, point)) {
            if (!hovered) {
                m_hovered.push_back(set);
                entered.push_back(set);
            }
        } else if (hovered) {
            // Removed before the event, so a leave handler already sees the set as not hovered.
            m_hovered.remove(set);
            FireParametric<VisualItemSet*>(LeaveEvent, set);
        }
    }
    for (VisualItemSet* set : entered)
        FireParametric<VisualItemSet*>(EnterEvent, set);
}

void ActivityStack::ClearHover()
{
    // Leave handlers may touch m_hovered, so the walk owns its list. A moved-from list has no
    // promised content, hence the clear.
    const std::list<VisualItemSet*> hovered = std::move(m_hovered);
    m_hovered.clear();
    for (VisualItemSet* set : hovered)
        FireParametric<VisualItemSet*>(LeaveEvent, set);
}

} // namespace zandor_interactive
