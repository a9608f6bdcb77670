#pragma once

#include "game/core/events.h"

#include "core/platform/rect.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class VisualItemManager;
class VisualItemSet;

// How one set of a surface reacts to the mouse: the flags of its items' hit
// test, what it reacts to and how many users pushed it.
struct ActivityRecord
{
    uint32_t hitFlags = 0;
    uint32_t activityType = 0;
    uint32_t pushCount = 1;
};

// The sets of a surface that react to the mouse, and the events they fire:
// hover sets get enter, move and leave; click sets get press and release.
// Content lists them under the surface's "activity_stack"; code pushes and
// pops more at run time. Sets hit by one mouse event fire in the order they
// were first pushed.
//
// The stack holds plain pointers: a set must be popped before it is
// destroyed, unless the surface goes first.
class ActivityStack
{
public:
    // Activity types.
    static constexpr uint32_t kHover = 1;
    static constexpr uint32_t kClick = 2;
    // A click set with this hit flag also gets presses where another set
    // covers it.
    static constexpr uint32_t kHitWhenCovered = 2;

    // Each event carries the set (VisualItemSet*).
    Event PressEvent;
    Event ReleaseEvent;
    Event EnterEvent;
    Event MoveEvent;
    Event LeaveEvent;

    // Pushes each listed set ("item", "activityType", "hitTest"); a name the
    // manager lacks is logged and skipped. Nothing for a null table.
    void Load(QL50::TLuaTable* table, VisualItemManager& manager);
    // A new set takes the record; a pushed one gains its bits and one push.
    // A null set is ignored.
    void PushActivity(const ActivityRecord& record, VisualItemSet* set);
    // Undoes one push; the last one forgets the set (and its hover, quietly).
    // False for a set that is not pushed.
    bool PopActivity(VisualItemSet* set);
    // Fires the event for every set of an activity of the mask whose current
    // item is hit at the point; true when any was. Click dispatches skip sets
    // that another set of the manager covers at the point, unless their hit
    // flags say otherwise.
    bool Dispatch(const QL50::TPoint& point, uint32_t mask, const Event& event, VisualItemManager* manager);
    // Move events for the hover sets under the point, then leave events for
    // those the mouse left, then enter events for those it entered. Never
    // marks the move handled.
    void OnMouseMove(bool& handled, const QL50::TPoint& point);
    // Every hovered set leaves, in the order they were entered.
    void ClearHover();
    // Empties the hover without any leave event: a surface that goes
    // inactive is not left, it stops listening.
    void ForgetHover() { m_hovered.clear(); }

    // The record of the set, or null when it is not pushed.
    const ActivityRecord* FindRecord(const VisualItemSet* set) const;
    const std::list<VisualItemSet*>& GetHovered() const { return m_hovered; }

private:
    using Entry = std::pair<VisualItemSet*, ActivityRecord>;

    bool IsHit(const Entry& entry, const QL50::TPoint& point) const;

    std::vector<Entry> m_sets;
    std::list<VisualItemSet*> m_hovered;
};

} // namespace zandor_interactive
