/*
 * Turns the pointer's movement into a place on a path of points, and the release into a state.
 * Click starts a drag and keeps the offset between pointer and item; Tick moves the item while the
 * button is held, then hands the pointer to Drop, which picks a step and calls SetState. A step
 * state set by a script takes the same way from there. Both kinds of movement end in PlaceAt,
 * which tests the wanted place against the other travelling items of the owner area.
 */
#include "game/scene_logic/logical_travelling_item.h"

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/script_helper.h"

#include "game/controls/cursor.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"

#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using QL50::TRect;
using QL50::TVec2;

namespace {

bool IsStepState(uint32_t state)
{
    return state >= kStateTravelling && state <= LogicalTravellingItem::kLastStepState;
}

// Without a sequence or a script helper the button counts as up, so a running drag ends at the
// next Tick.
bool MouseHeld()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    return helper != nullptr && helper->mouseHeld;
}

float Distance(const TVec2& a, const TVec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

void LogicalTravellingItem::LoadDefinition(QL50::TLuaTable& definition)
{
    LogicalSceneItem::LoadDefinition(definition);
    m_horizontal = definition.GetBool("horizontal_movement", false);
    m_vertical = definition.GetBool("vertical_movement", false);
    std::unique_ptr<QL50::TLuaTable> path = definition.GetTable("path");
    if (!path)
        FatalError("The path table is required for this kind of an logical item");
    ReadPath(*path);
    if (m_pathSteps.size() < 2)
        FatalError("Too short movement path");
    // The steps' pictures switch at once.
    SetSmoothChanges(false);
}

void LogicalTravellingItem::ReadPath(QL50::TLuaTable& path)
{
    // Lua lists count from 1. A coordinate left out reads as 0, and equal neighbours pass, so a
    // level path can repeat its y; an x of 100 followed by 50 is fatal.
    const unsigned length = path.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> entry = path.GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        const TVec2 point(float(entry->GetNumber("x", 0.0)), float(entry->GetNumber("y", 0.0)));
        if (!m_pathSteps.empty() && (m_pathSteps.back().x > point.x || m_pathSteps.back().y > point.y))
            FatalError("The keys in path do not form increasing sequence");
        m_pathSteps.push_back(point);
    }
}

void LogicalTravellingItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    StartInKindState(kStateTravelling, true);
}

bool LogicalTravellingItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    const bool step = IsStepState(m_state);
    // A quiet change leaves the input flags where they are, and a drop back on the same step has
    // no other record to move them to.
    if (step && notify && m_previousState != m_state)
        MoveInputFlags(m_state, true);
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    // State 2503 gives index 2, the third point. This runs for an unchanged state too: an item
    // released near the step it came from has to be pulled back onto it. A locked item stays in
    // place.
    if (step)
        MoveToStep(m_state - kStateTravelling);
    RefreshVisuals(false);
    RunStateCallback(m_state);
    return true;
}

bool LogicalTravellingItem::Click(VisualItemSet* set, bool forwarded)
{
    if (!LogicalSceneItem::Click(set, forwarded))
        return false;
    if (m_state == kStateTravelling)
        PlayItemSound(m_name, "_Travelling", false);
    // Without the game's cursor there is no pointer to follow.
    if (Cursor::GetInstance() == nullptr)
        return true;
    m_dragging = true;
    const TVec2 pointer = GetCursorPosition();
    const TVec2 position = GetPosition();
    // Tick takes this offset off again, so the item does not jump to the pointer. Grabbed at 10
    // while standing at 0, it is sent to 150 when the pointer is at 160.
    m_grabOffset = TVec2(pointer.x - position.x, pointer.y - position.y);
    PlaySoundFromDatabase("take_metallic", 1.0f, false, 0, 100);
    return true;
}

void LogicalTravellingItem::Tick()
{
    if (!m_dragging)
        return;
    const TVec2 pointer = GetCursorPosition();
    if (MouseHeld()) {
        MoveAlongPath(TVec2(pointer.x - m_grabOffset.x, pointer.y - m_grabOffset.y));
        return;
    }
    // Cleared before Drop, whose state change runs callbacks and notifies relatives; they already
    // see the drag as over.
    m_dragging = false;
    m_grabOffset = TVec2(0.0f, 0.0f);
    PlaySoundFromDatabase("place_matellic_small", 1.0f, false, 0, 100);
    // The step is chosen by the pointer itself, without the grab offset.
    Drop(pointer);
}

TVec2 LogicalTravellingItem::GetPosition() const
{
    const LogicalItemComponent* record = FindState(m_state);
    return record != nullptr ? record->GetGroupCentre() : TVec2(0.0f, 0.0f);
}

void LogicalTravellingItem::MoveAlongPath(const TVec2& point)
{
    const TVec2& first = m_pathSteps.front();
    const TVec2& last = m_pathSteps.back();
    // At or beyond an end the item takes both coordinates of that end point, so the loop below
    // only deals with places between the ends.
    if ((m_horizontal && first.x >= point.x) || (m_vertical && first.y >= point.y)) {
        PlaceAt(first);
        return;
    }
    if ((m_horizontal && point.x >= last.x) || (m_vertical && point.y >= last.y)) {
        PlaceAt(last);
        return;
    }
    for (const TVec2& ahead : m_pathSteps) {
        // On the points (0, 0), (100, 0) and (200, 50) an x of 120 gives (120, 50): the other
        // coordinate is taken over whole, not blended.
        if ((m_horizontal && ahead.x > point.x) || (m_vertical && ahead.y > point.y)) {
            if (m_horizontal)
                PlaceAt(TVec2(point.x, ahead.y));
            else
                PlaceAt(TVec2(ahead.x, point.y));
            return;
        }
    }
}

void LogicalTravellingItem::Drop(const TVec2& point)
{
    size_t index = 0;
    bool stopped = false;
    for (; index < m_pathSteps.size(); ++index) {
        const TVec2& q = m_pathSteps[index];
        // Stops at the first point at or past the pointer. With points at 0, 100 and 200, a
        // release at 140 stops at index 2; 200 is 60 away and 100 only 40, so the index goes back
        // to 1, state 2502.
        if ((m_horizontal && q.x >= point.x) || (m_vertical && q.y >= point.y)) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        index = m_pathSteps.size() - 1;
    else if (index > 0) {
        const TVec2& q = m_pathSteps[index];
        const TVec2& r = m_pathSteps[index - 1];
        // Equal distances keep the later point.
        if (m_horizontal) {
            if (q.x - point.x > point.x - r.x)
                --index;
        } else if (m_vertical && q.y - point.y > point.y - r.y) {
            --index;
        }
    }
    SetState(int(kStateTravelling + index), true);
}

void LogicalTravellingItem::MoveToStep(size_t index)
{
    // Step states run to 2600 whatever the path. Three points allow only the indexes 0 to 2, so
    // 2504 ends here.
    if (index >= m_pathSteps.size()) {
        FatalError("Too few path steps");
        return;
    }
    MoveAlongPath(m_pathSteps[index]);
}

void LogicalTravellingItem::PlaceAt(TVec2 point)
{
    LogicalItemComponent* record = FindState(m_state);
    if (record == nullptr)
        return;
    // Going from 0 to a blocked 70 with contact at 60, the middles are 35, 52.5 and 61.25. The
    // free ones become the new start, the blocked one the new target; each round halves the gap,
    // so the loop ends.
    if (!CanMoveTo(point)) {
        // Halves the way until the blocked point lies within 0.1 of a free
        // one.
        TVec2 free = GetPosition();
        while (Distance(free, point) >= 0.1f) {
            const TVec2 middle((free.x + point.x) / 2.0f, (free.y + point.y) / 2.0f);
            if (CanMoveTo(middle))
                free = middle;
            else
                point = middle;
        }
    }
    record->MoveGroupTo(point);
}

TRect LogicalTravellingItem::CurrentBounds() const
{
    const LogicalItemComponent* record = FindState(m_state);
    return record != nullptr ? record->GetBounds() : TRect();
}

bool LogicalTravellingItem::CanMoveTo(const TVec2& point) const
{
    // Without an area every place counts as blocked, and PlaceAt then closes in on the current
    // position.
    if (m_ownerArea == nullptr)
        return false;
    const TVec2 position = GetPosition();
    // The shift is cut to whole units towards zero: from 0 to 59.9 the rectangle moves by 59.
    const int32_t dx = int32_t(std::trunc(point.x - position.x));
    const int32_t dy = int32_t(std::trunc(point.y - position.y));
    TRect bounds = CurrentBounds();
    bounds = TRect(bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy);
    return IsFreeRect(bounds);
}

bool LogicalTravellingItem::IsFreeRect(const TRect& rect) const
{
    for (const LogicalItem* child : m_ownerArea->GetChildren()) {
        // The item would overlap its own rectangle on a short move, so it is left out; children of
        // other kinds do not block.
        if (child == this || !child->IsOfKind(kStateTravelling))
            continue;
        const LogicalItemComponent* record = child->FindState(child->GetState());
        if (record == nullptr)
            continue;
        // Touching edges count as overlapping.
        const TRect other = record->GetBounds();
        if (other.left <= rect.right && other.top <= rect.bottom && rect.left <= other.right &&
            rect.top <= other.bottom)
            return false;
    }
    return true;
}

} // namespace zandor_interactive
