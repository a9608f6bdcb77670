#pragma once

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// Counts every change to which visual-item sets the records of logical items
// list (sets added, bound or let go, records or children added), so an index
// of them can tell when it has gone stale.
uint64_t SetListingsVersion();
void NoteSetListingsChanged();

class BasicSurface;
class LogicalItem;
class VisualItemSet;

// One visual-item set that a state record shows, as a definition names it.
struct SetReference
{
    QL50::str assetName;
    // The surface that holds the set; empty binds to any surface given.
    QL50::str screenName;
    // Null until the record is bound to its surface.
    VisualItemSet* set = nullptr;
    int32_t surfaceNumber = 1;
    // An invisible hit region ("_rg_" or "_gg_" in the name).
    bool region = false;
    // Dummy sets only: a set that is not to be enabled is left alone.
    bool enable = true;
    // The surface the set was bound on, whose activity stack takes its
    // pushes, and the activities (LogicalItemComponent::Activity bits) pushed
    // there for this reference.
    std::weak_ptr<BasicSurface> surface;
    uint32_t pushed = 0;

    // The entry that records made for fixed states hold: it names no set,
    // so it is never bound and never counts as a set of a screen.
    bool IsPlaceholder() const { return assetName.IsEmpty(); }
};

// What a logical item looks like and how it reacts in one state: the sets
// that show it, the cursor, tooltip, hint icon and looped sound, and whether
// the state takes clicks and mouse-over. The record never owns its sets;
// they belong to their surface's item manager.
//
// The two input flags are kept here; while the record is applied (bound and
// activated for a shown screen) each change of a flag pushes or pops one
// activity of every bound set on the activity stack of the surface it was
// bound on. Each reference remembers what it pushed, so writing a flag to
// the value it has, or activating twice, never pushes or pops again, and
// unbinding takes back what was pushed.
class LogicalItemComponent
{
public:
    enum Activity
    {
        kMouseOver = 1,
        kClick = 2,
    };

    explicit LogicalItemComponent(LogicalItem* owner) : m_owner(owner) {}
    virtual ~LogicalItemComponent() = default;

    // Reads one "sets" or "dummy_sets" element; a non-table element is fatal.
    static SetReference ReadSetReference(QL50::TLuaTable& entry, bool dummy);

    // One placeholder entry in the set list.
    void AddEmptySetEntry();
    void CopySetsFrom(const LogicalItemComponent& source);
    void AddSet(const SetReference& reference);
    void AddDummySet(const SetReference& reference) { m_dummySetRefs.push_back(reference); }

    // Resolves (attach) or drops (detach) the sets of the references on that
    // screen or on any screen. Detaching from the empty screen drops every
    // reference. Attaching without a surface is fatal.
    void BindSurface(const QL50::str& screen, bool attach, const std::shared_ptr<BasicSurface>& surface);
    // Makes the record live for the screen when it has sets there, pushing
    // the activities of the flags it holds.
    void ActivateForScreen(const QL50::str& screen);
    // Writes the flag; while applied, a change pushes or pops the activity.
    void SetClickRegistered(bool on);
    void SetMouseOverRegistered(bool on);
    bool IsClickRegistered() const { return m_clickRegistered; }
    bool IsMouseOverRegistered() const { return m_mouseOverRegistered; }
    bool IsApplied() const { return m_applied; }

    // Shows or hides the sets, fading unless immediate. Region sets never
    // show.
    void Show(bool immediate, bool show);
    // Writes the enabled flags whatever they are now, without fading.
    void ShowNow(bool show);
    void MakeSelectable();
    void MoveSetsTo(const QL50::TVec2& point);
    void MoveGroupTo(const QL50::TVec2& point);
    // The average centre of the bound sets; (0, 0) without any.
    QL50::TVec2 GetGroupCentre() const;
    // The union of the bound sets' bounds; empty without any.
    QL50::TRect GetBounds() const;
    bool ListsSet(const VisualItemSet* set) const;
    bool ListsDummySet(const VisualItemSet* set) const;
    bool HasSetsForScreen(const QL50::str& screen) const;
    // The set of the first reference that is bound (preferBound) or that is
    // no region; null when there is none, or when that reference is unbound.
    VisualItemSet* FindFirstSetEntry(bool preferBound) const;
    VisualItemSet* FirstDummySet() const;
    // Tints the selectable sets (showing their regions); without highlight
    // the sets take their plain colour and the regions hide again.
    void Highlight(bool highlight, const QL50::TColor& tint);

    const std::vector<SetReference>& GetSetRefs() const { return m_setRefs; }
    const std::vector<SetReference>& GetDummySetRefs() const { return m_dummySetRefs; }
    LogicalItem* GetOwner() const { return m_owner; }

    void SetMouseOverCursor(const QL50::str& name) { m_mouseOverCursor = name; }
    const QL50::str& GetMouseOverCursor() const { return m_mouseOverCursor; }

    QL50::str loopedSound;
    float soundVolume = 0.0f;
    QL50::str tooltip;
    QL50::str hintIcon;
    QL50::str primaryMouseOver;

private:
    // One push (on) or pop (off) of the activity for every bound set that
    // has not (on) or has (off) pushed it.
    void SetMouseActivity(Activity which, bool on);
    static void PushOrPop(SetReference& reference, Activity which, bool on);
    static void ShowSet(VisualItemSet& set, bool immediate, bool show);

    std::vector<SetReference> m_setRefs;
    std::vector<SetReference> m_dummySetRefs;
    LogicalItem* m_owner;
    bool m_clickRegistered = false;
    bool m_mouseOverRegistered = false;
    bool m_applied = false;
    QL50::str m_mouseOverCursor;
};

} // namespace zandor_interactive
