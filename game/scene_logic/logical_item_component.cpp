/*
 * Keeps the picture sets of one state record in step with the surfaces that hold them. References
 * read from script tables start without a set; binding resolves them by name, and the showing,
 * moving and tinting methods then skip whatever is still unbound. Input flags travel separately:
 * they are stored at once, but reach the surface's activity stack only after the record has been
 * bound and then activated. Pushes and pops both go through PushOrPop, whose marks on each
 * reference keep them paired. Changes to the lists also raise a shared version number for outside
 * indexes.
 */
#include "game/scene_logic/logical_item_component.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/fatal_error.h"
#include "game/surfaces/activity_stack.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;
using QL50::TColor;
using QL50::TRect;
using QL50::TVec2;

namespace {

// Update steps of the records' fades.
constexpr uint32_t kShowFadeSteps = 18;
constexpr uint32_t kHideFadeSteps = 15;

// A match at position 0 counts too, hence the comparison with zero. The search is case-sensitive,
// so "door_rg_zone" is a region and "DOOR_RG_ZONE" is not.
bool NamesRegion(str asset)
{
    return asset.Find("_rg_") >= 0 || asset.Find("_gg_") >= 0;
}

} // namespace

// A missing asset leaves the name empty, which turns the reference into a placeholder. Only dummy
// entries read "enable", and they are never regions, whatever their name.
SetReference LogicalItemComponent::ReadSetReference(QL50::TLuaTable& entry, bool dummy)
{
    SetReference reference;
    reference.assetName = entry.GetString("asset", str());
    reference.screenName = entry.GetString("screen", str());
    // The number becomes unsigned first and signed afterwards: 2.9 gives 2, while -1 gives
    // 4294967295 and ends as -1 again.
    reference.surfaceNumber = static_cast<int32_t>(TableNumberToUnsigned(entry.GetNumber("surface", 1.0)));
    reference.region = !dummy && NamesRegion(reference.assetName);
    reference.enable = dummy ? entry.GetBool("enable", true) : true;
    return reference;
}

namespace {
// One count serves all records, so a changed value says that some listing changed, not which one.
uint64_t g_setListingsVersion = 0;
}

uint64_t SetListingsVersion()
{
    return g_setListingsVersion;
}

void NoteSetListingsChanged()
{
    ++g_setListingsVersion;
}

void LogicalItemComponent::AddSet(const SetReference& reference)
{
    m_setRefs.push_back(reference);
    NoteSetListingsChanged();
}

// The listings version stays as it is, because a placeholder never gets a set that an index could
// hold.
void LogicalItemComponent::AddEmptySetEntry()
{
    SetReference placeholder;
    placeholder.surfaceNumber = 0;
    m_setRefs.push_back(placeholder);
}

// Appends to the lists already here. Bound sets and surfaces come along, but the input flags and
// the applied state do not. The source must be another record, since growing a vector while
// walking it would invalidate the loop.
void LogicalItemComponent::CopySetsFrom(const LogicalItemComponent& source)
{
    NoteSetListingsChanged();
    for (SetReference reference : source.m_setRefs) {
        // The pushes belong to the source. With its marks kept, this record would skip its own
        // push and later pop one it never made.
        reference.pushed = 0;
        m_setRefs.push_back(reference);
    }
    for (SetReference reference : source.m_dummySetRefs) {
        reference.pushed = 0;
        m_dummySetRefs.push_back(reference);
    }
}

void LogicalItemComponent::BindSurface(const str& screen, bool attach,
                                       const std::shared_ptr<BasicSurface>& surface)
{
    // Detaching from no screen in particular lets go of every surface.
    const bool everyScreen = !attach && screen.IsEmpty();
    // Counted even when no reference matches, which can make an index rebuild needlessly but never
    // lets it miss a change.
    NoteSetListingsChanged();
    for (std::vector<SetReference>* list : {&m_setRefs, &m_dummySetRefs}) {
        for (SetReference& reference : *list) {
            // A placeholder has no screen name and would otherwise pass the next test for every
            // screen.
            if (reference.IsPlaceholder())
                continue;
            // For "room" this takes references naming "room" or no screen, and passes over one
            // naming "hall".
            if (!everyScreen && reference.screenName != screen && reference.screenName.IsNotEmpty())
                continue;
            if (!attach) {
                // The pops need both the set and the surface, so they must come before the two are
                // cleared.
                PushOrPop(reference, kClick, false);
                PushOrPop(reference, kMouseOver, false);
                reference.set = nullptr;
                reference.surface.reset();
                // Dropping one reference makes the whole record need activating again. References
                // that stay bound keep their marks, so that activation does not push them twice.
                m_applied = false;
                continue;
            }
            // Checked inside the loop, so a missing surface is fatal only once some reference
            // matches the screen.
            if (!surface)
                FatalError("have no surface and should enable!");
            auto visual = std::dynamic_pointer_cast<VisualItemSurface>(surface);
            if (!visual || visual->GetItemManager() == nullptr)
                FatalError("have no surface and should enable!");
            if (reference.set != nullptr) {
                // Bound again: what was pushed on the old surface goes first.
                PushOrPop(reference, kClick, false);
                PushOrPop(reference, kMouseOver, false);
            }
            // Nothing of a set bound anew is on the new surface's stack yet.
            reference.pushed = 0;
            reference.set = visual->GetItemManager()->GetSet(reference.assetName, false);
            // Held weakly: a bound record does not keep its surface alive, and PushOrPop has to
            // lock it before each use.
            reference.surface = surface;
        }
    }
}

// Needs a reference that names exactly this screen; one without a screen name binds here but does
// not count. Once the test passes, the flags are pushed for all bound sets of the main list.
void LogicalItemComponent::ActivateForScreen(const str& screen)
{
    if (m_applied || !HasSetsForScreen(screen))
        return;
    // Set even when both flags are off, so that a later flag write pushes straight away.
    m_applied = true;
    if (m_mouseOverRegistered)
        SetMouseActivity(kMouseOver, true);
    if (m_clickRegistered)
        SetMouseActivity(kClick, true);
}

void LogicalItemComponent::SetClickRegistered(bool on)
{
    m_clickRegistered = on;
    if (m_applied)
        SetMouseActivity(kClick, on);
}

void LogicalItemComponent::SetMouseOverRegistered(bool on)
{
    m_mouseOverRegistered = on;
    if (m_applied)
        SetMouseActivity(kMouseOver, on);
}

// Dummy sets are left out: they are shown with the record but get no activity from it.
void LogicalItemComponent::SetMouseActivity(Activity which, bool on)
{
    for (SetReference& reference : m_setRefs)
        PushOrPop(reference, which, on);
}

void LogicalItemComponent::PushOrPop(SetReference& reference, Activity which, bool on)
{
    // Leaves when the mark already agrees with the request. With pushed = 2 (click), another click
    // push stops here, while a mouse-over push tests 2 & 1 = 0 and goes on.
    if (reference.set == nullptr || ((reference.pushed & which) != 0) == on)
        return;
    auto surface = std::dynamic_pointer_cast<VisualItemSurface>(reference.surface.lock());
    ActivityStack* stack = surface ? surface->GetActivityStack() : nullptr;
    if (stack == nullptr) {
        // The surface went, and its stack with what was pushed there: a mark
        // kept would stop the push on the surface built in its place.
        if (!on)
            reference.pushed &= ~uint32_t(which);
        return;
    }
    if (on) {
        ActivityRecord record;
        record.activityType = which == kClick ? ActivityStack::kClick : ActivityStack::kHover;
        record.hitFlags = reference.region ? ActivityStack::kHitWhenCovered : 0;
        record.pushCount = 1;
        stack->PushActivity(record, reference.set);
        // Highlight skips sets that are not selectable, so a set that took a push can also be
        // tinted.
        reference.set->SetSelectable(true);
        reference.pushed |= which;
    } else {
        // The pop names only the set, not the activity, so pops must equal pushes in number; the
        // marks ensure that.
        stack->PopActivity(reference.set);
        reference.pushed &= ~uint32_t(which);
    }
}

// A fading show enables the set first. A fading hide only starts the fade, at whose end the set is
// disabled.
void LogicalItemComponent::ShowSet(VisualItemSet& set, bool immediate, bool show)
{
    if (immediate) {
        set.SetEnabled(show);
    } else if (show) {
        set.SetEnabled(true);
        set.FadeIn(kShowFadeSteps);
    } else {
        set.FadeOut(kHideFadeSteps);
    }
}

namespace {

// A screen that is out of sight does not run its pictures' fades: one begun
// there would only play out once the player is back, who would first see
// the picture as it was (a finished puzzle's gate without its picture).
bool OnScreenOutOfSight(const SetReference& reference)
{
    const std::shared_ptr<BasicSurface> surface = reference.surface.lock();
    return surface && surface->GetVisibleStatus() == ElementVisibility::kHidden;
}

} // namespace

// Sets whose enabled flag already has the wanted value are skipped, so repeating a show does not
// restart its fade.
void LogicalItemComponent::Show(bool immediate, bool show)
{
    for (const SetReference& reference : m_setRefs) {
        if (reference.set == nullptr)
            continue;
        if (reference.region) {
            // Written on every call, because Highlight may have left the region enabled.
            reference.set->SetEnabled(false);
            continue;
        }
        if (reference.set->IsEnabled() != show)
            ShowSet(*reference.set, immediate || OnScreenOutOfSight(reference), show);
    }
    for (const SetReference& reference : m_dummySetRefs) {
        if (reference.set == nullptr || reference.region || !reference.enable)
            continue;
        if (reference.set->IsEnabled() != show)
            ShowSet(*reference.set, immediate, show);
    }
}

// Unlike Show, this also writes dummy sets whose enable is off, and disables them even when show
// is true.
void LogicalItemComponent::ShowNow(bool show)
{
    for (const SetReference& reference : m_setRefs)
        if (reference.set != nullptr)
            reference.set->SetEnabled(show && !reference.region);
    for (const SetReference& reference : m_dummySetRefs)
        if (reference.set != nullptr)
            reference.set->SetEnabled(show && !reference.region && reference.enable);
}

void LogicalItemComponent::MakeSelectable()
{
    for (const SetReference& reference : m_setRefs)
        if (reference.set != nullptr)
            reference.set->SetSelectable(true);
}

// Every set gets the same point, so their spacing is lost; MoveGroupTo keeps it.
void LogicalItemComponent::MoveSetsTo(const TVec2& point)
{
    for (const SetReference& reference : m_setRefs)
        if (reference.set != nullptr)
            reference.set->SetPosition(point);
}

void LogicalItemComponent::MoveGroupTo(const TVec2& point)
{
    // Taken once before the loop, since the average shifts as sets move. With centres at x = 0 and
    // 10 the group centre is 5; moving to 20 adds 15 to each, giving 15 and 25.
    const TVec2 centre = GetGroupCentre();
    const TVec2 delta(point.x - centre.x, point.y - centre.y);
    for (const SetReference& reference : m_setRefs)
        if (reference.set != nullptr)
            reference.set->SetPosition(reference.set->GetCenter() + delta);
}

TVec2 LogicalItemComponent::GetGroupCentre() const
{
    TVec2 sum(0.0f, 0.0f);
    int count = 0;
    for (const SetReference& reference : m_setRefs) {
        if (reference.set == nullptr)
            continue;
        sum += reference.set->GetCenter();
        ++count;
    }
    if (count == 0)
        return TVec2(0.0f, 0.0f);
    sum /= float(count);
    return sum;
}

TRect LogicalItemComponent::GetBounds() const
{
    TRect bounds;
    bool first = true;
    for (const SetReference& reference : m_setRefs) {
        if (reference.set == nullptr)
            continue;
        // The first bound set replaces the default rectangle, which therefore never enters the
        // union.
        bounds = first ? reference.set->GetBounds() : TRect::Union(bounds, reference.set->GetBounds());
        first = false;
    }
    return bounds;
}

bool LogicalItemComponent::ListsSet(const VisualItemSet* set) const
{
    // Without the null test, asking for a null set would match any unbound reference.
    for (const SetReference& reference : m_setRefs)
        if (reference.set != nullptr && reference.set == set)
            return true;
    return false;
}

bool LogicalItemComponent::ListsDummySet(const VisualItemSet* set) const
{
    for (const SetReference& reference : m_dummySetRefs)
        if (reference.set != nullptr && reference.set == set)
            return true;
    return false;
}

// Unbound references count as well, so this can be asked before binding.
bool LogicalItemComponent::HasSetsForScreen(const str& screen) const
{
    for (const SetReference& reference : m_setRefs)
        if (!reference.IsPlaceholder() && reference.screenName == screen)
            return true;
    return false;
}

VisualItemSet* LogicalItemComponent::FindFirstSetEntry(bool preferBound) const
{
    for (const SetReference& reference : m_setRefs) {
        if (reference.IsPlaceholder())
            continue;
        // Without preferBound the search ends at the first non-region even if it is unbound, and
        // answers null instead of trying later references.
        if (preferBound ? reference.set != nullptr : !reference.region)
            return reference.set;
    }
    return nullptr;
}

VisualItemSet* LogicalItemComponent::FirstDummySet() const
{
    for (const SetReference& reference : m_dummySetRefs)
        if (reference.set != nullptr)
            return reference.set;
    return nullptr;
}

void LogicalItemComponent::Highlight(bool highlight, const TColor& tint)
{
    for (const SetReference& reference : m_setRefs) {
        // A region needs MakeSelectable or an earlier push before it can appear here.
        if (reference.set == nullptr || !reference.set->IsSelectable())
            continue;
        // Regions show only while highlighted.
        if (reference.region)
            reference.set->SetEnabled(highlight);
        reference.set->SetTint(highlight ? tint : TColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

} // namespace zandor_interactive
