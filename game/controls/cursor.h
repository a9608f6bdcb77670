#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/script/window.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class Sequencer;
class VisualItemManager;
class VisualItemSet;

// A picture drawn beside the pointer, such as the item the player holds.
struct SecondaryCursor
{
    VisualItemSet* set = nullptr;
    // From the centre of the primary picture to the centre of this one.
    QL50::TVec2 offset;
};

// One look of the pointer: its picture and the secondary pictures it offers.
class CursorClass
{
public:
    // Exact name; null when the class has none of that name.
    SecondaryCursor* FindSecondary(const QL50::str& name) const;

    VisualItemSet* set = nullptr;
    std::map<QL50::str, std::unique_ptr<SecondaryCursor>> secondaries;
    // Subtracted from the mouse to find the picture's centre.
    QL50::TVec2 offset;
};

// The classes the content groups under one family name.
class CursorFamily
{
public:
    // Exact name; null when the family has no class of that name.
    CursorClass* FindClass(const QL50::str& name) const;

    QL50::str name;
    std::map<QL50::str, std::unique_ptr<CursorClass>> classes;
};

// The game's own mouse pointer: one full-screen window, drawn after every
// other window, that paints the current class's picture at the mouse, a
// secondary picture beside it that grows in and shrinks out when it changes,
// and the tooltip. Everything it shows comes from "scripts/cursor.lua"; the
// rest of the game only names classes and secondaries through the statics,
// which act on the one instance and answer "" or false while there is none.
//
// The session's tear-down alone deletes the window. Quitting only takes it
// off the window manager's overlays, so that it stops drawing and taking the
// mouse while it waits for that.
class Cursor : public QL50::TWindow
{
public:
    // Makes the process's cursor and loads its configuration; the session's
    // set-up calls it once. Bad content is fatal.
    static void Create();
    // Deletes the cursor; afterwards the statics answer "" or false.
    static void Destroy();
    static Cursor* GetInstance();
    // Puts the cursor on the window manager's overlays.
    static void AttachToWindowManager();
    // Takes the cursor off the overlays and the hover lists: it no longer
    // draws or hears the mouse. Nothing else happens until Destroy.
    static void RemoveFromOverlays();

    // False, with nothing shown, for a name the current family lacks.
    static bool SetCursorClass(const QL50::str& name);
    // An empty or unknown name clears the secondary picture (shrinking out,
    // or gone from the next frame when immediate).
    static bool SetSecondaryCursor(const QL50::str& name, bool immediate);
    static void SetTooltipText(const QL50::str& text);
    static void SetTooltipVisible(bool visible);
    static bool IsTooltipVisible();
    // Puts the system's arrow back while the player prefers it.
    static void RestoreSystemArrow();
    // The current class's and secondary's names; "" for none.
    // (TWindow::GetClassName names the window class, so the cursor class
    // goes by a name of its own.)
    static QL50::str GetCursorClassName();
    static QL50::str GetSecondaryName();

    ~Cursor() override;

    bool OnAttach() override;
    void Draw() override;
    bool OnMouseMove(const QL50::TPoint& point) override;
    bool OnMouseLeave() override;
    // The per-frame step, run at the start of every draw.
    bool OnTaskAnimate();

    // The mouse as the cursor last saw it, truncated toward zero.
    virtual QL50::TPoint GetPoint() const;
    virtual QL50::TVec2 GetPosition() const;

    bool IsFrozen() const { return m_frozen; }
    bool IsMouseInside() const { return !m_mouseOutside; }
    VisualItemManager& GetItemManager() { return *m_items; }
    VisualItemSet* GetPrimarySet() const { return m_primarySet; }
    const QL50::TVec2& GetHotSpotOffset() const { return m_hotSpotOffset; }
    const std::vector<std::unique_ptr<CursorFamily>>& GetFamilies() const { return m_families; }
    const std::shared_ptr<Sequencer>& GetTransitionTimer() const { return m_transition; }

    // The class animation's end, while a one-shot one holds the cursor.
    void OnClassAnimationFinished(std::shared_ptr<Sequencer> sequencer);

private:
    Cursor();

    void LoadConfiguration();
    void ReadFamilies(QL50::TLuaTable& table);
    void ReadFamily(QL50::TLuaTable& entry);
    bool SetCursorFamily(const QL50::str& name);
    bool ApplyClass(const QL50::str& name);
    bool ApplySecondary(const QL50::str& name, bool immediate);
    void RestartClassAnimation();
    void ReleaseLoopingFreeze();
    // Ends a freeze: the class animation back at its start, the set at its
    // first picture.
    void Thaw();
    void WatchClassAnimation(const std::shared_ptr<Sequencer>& sequencer);
    void StopWatchingClassAnimation();
    void FollowSystemCursorFlag();
    void DrawPictures();

    std::unique_ptr<VisualItemManager> m_items;
    std::set<QL50::str> m_movedSets;
    QL50::TVec2 m_mouse;
    bool m_mouseOutside = true;
    bool m_frozen = false;
    bool m_removed = false;
    // Whether the system's arrow is shown now, as last applied.
    bool m_systemArrowShown = false;
    VisualItemSet* m_tooltipSet = nullptr;
    std::shared_ptr<Sequencer> m_transition;
    // The one-shot class animation whose end the cursor waits for.
    std::shared_ptr<Sequencer> m_watched;
    std::vector<std::unique_ptr<CursorFamily>> m_families;
    CursorFamily* m_family = nullptr;
    CursorClass* m_class = nullptr;
    QL50::str m_className = "default";
    VisualItemSet* m_primarySet = nullptr;
    QL50::TVec2 m_hotSpotOffset;
    VisualItemSet* m_secondarySet = nullptr;
    VisualItemSet* m_previousSecondarySet = nullptr;
    QL50::TVec2 m_secondaryOffset;
    QL50::str m_secondaryName;
};

} // namespace zandor_interactive
