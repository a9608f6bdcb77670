#pragma once

#include "game/core/events.h"
#include "game/surfaces/surface_types.h"

#include "core/platform/platform.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class BasicSurface;
class HudInterface;
class VisualItemSet;

// The slots of a container: a surface's container type. Content may use any
// number but kNone; these have a role of their own.
namespace ContainerSlot {
enum : int32_t
{
    kNone = 0,
    kMain = 1,   // scene, board, puzzle, menu, pause screen
    kHud = 2,    // the HUD
    kZoomin = 3, // the zoom-in close-up
    kDialogue = 10,
    kBalloon = 11, // the guide balloon
    kDebugOverlay = 12,
};
} // namespace ContainerSlot

// The content's empty zoom-in: kept by every precache and put into the
// zoom-in slot when the player profile changes.
constexpr const char* kEmptyZoominSurface = "ui_empty_zoomin";

// One slot of the container's active list. A switch changes the surface in
// place; pairs are never assigned, so the list is only appended to and
// emptied whole.
struct SurfacePair
{
    SurfacePair(int32_t slot, std::shared_ptr<BasicSurface> occupant)
        : type(slot), surface(std::move(occupant))
    {
    }
    SurfacePair(const SurfacePair&) = default;
    SurfacePair& operator=(const SurfacePair&) = delete;

    int32_t type;
    std::shared_ptr<BasicSurface> surface;
};

// A queued switch of one slot.
struct PendingSwitch
{
    QL50::str name; // the surface to switch to
    int32_t x = 0;  // the screen point the switch starts from
    int32_t y = 0;
    bool useAltTransitions = false;
    bool popAfterSwitch = false;
};

// The surfaces of one game window. Each window of the BasicWindow family holds
// one by value and hands it everything: its surface list when it
// initialises, each frame step, each draw and each input event.
//
// The container holds at most one live surface per slot (container type), in
// the order they were added: that is the drawing order (the last added on
// top); pointer input goes the other way. An activation stack of slots says
// which one the player works with (the front is the top); closing it gives
// the activity back to the slot below, and when the last one closes the modal
// window that holds the container's window closes with every modal above it.
// A slot's surface is exchanged by a queued switch that lets the occupant
// disappear first and completes on a later frame step. Two caches, keyed by
// exact surface name, keep surfaces loaded ahead of time: loading (content
// not ready yet) and ready (ready, or switched out).
//
// The surfaces' events are republished as the container's own, so listeners
// can follow every surface of one window at once. The container holds its
// surfaces by shared pointer only; a surface dies with its last holder.
//
// Main thread only. Handlers run inside these operations and may call back
// into the container; they see it as it is at that moment. Bad calls and bad
// content end the game through the fatal path with the texts below.
class SurfaceContainer
{
public:
    // Listens to the session's game-window-closed event (which clears every
    // container) and the profile manager's after-switch event, when they
    // exist.
    SurfaceContainer();
    // Stops listening to whichever of the two still exists, then clears. The
    // surfaces that outlive the container stop reporting to it.
    ~SurfaceContainer();
    SurfaceContainer(const SurfaceContainer&) = delete;
    SurfaceContainer& operator=(const SurfaceContainer&) = delete;

    // The events, each owned by the container. Arguments, in firing order:
    //   S = std::shared_ptr<BasicSurface>, V = VisualItemSet*.
    Event ItemHook0Event;          // S, V: a press on a set of an active visual-item surface
    Event ItemHook1Event;          // S, V: a release on a set
    Event ItemHook2Event;          // S, V: the pointer enters a set
    Event ItemHook3Event;          // S, V: the pointer moves over a set
    Event SurfaceActivatedEvent;   // S: an active surface was activated (also fired by PopTopSurface)
    Event SurfaceDeactivatedEvent; // S: an active surface was deactivated
    Event SwitchCompletedEvent;    // S: a queued switch completed, with the new occupant
    Event SurfaceReadyEvent;       // S: a cached surface became ready
    Event SurfaceLoadedEvent;      // S: a surface created for this container loaded
    Event SurfaceDestroyedEvent;   // str: the name of a surface created for this container that died
    Event ItemHook4Event;          // S, V: the pointer leaves a set
    Event MouseUpEvent;            // none: after every mouse release the container dispatched
    Event ExtendedMouseEvent;      // const TPoint&, TPlatform::ExtendedMouseEvents
    Event SurfaceVisibilityEvent;  // S, ElementVisibility::Visibility: an active surface's visibility
    Event VisibilityStatusEvent;   // none: a surface created for this container changed visibility
    Event SurfaceSwitchedOutEvent; // S: a surface left its slot in a completed switch
    Event SurfaceSwitchedInEvent;  // S: a surface took a slot in a completed switch

    // The name of the window that holds the container; the window sets it
    // once it has its own. Closing the last slot closes the topmost modal
    // window that is or contains a window of that name (with every modal
    // above it); with no name, or no such modal, it closes nothing.
    void SetWindowName(const QL50::str& name) { m_windowName = name; }
    const QL50::str& GetWindowName() const { return m_windowName; }

    // Filling and emptying.

    // Builds the surfaces of a window's "surface_list" table through the
    // session's surface factory, in list order: each is subscribed to,
    // added, loaded under its own clock, and once all are in, each starts
    // afresh on its next update. A non-empty substitute replaces the listed
    // surface of its slot and turns developer mode on. Answers the slot to
    // activate first ("ActiveSurface"); the window activates it. Fatal
    // without a factory.
    int LoadSurfaceList(QL50::TLuaTable& list, const QL50::str& substitute);
    // Appends the surface in its slot and listens to it. Fatal: "Surface with
    // given type allready exists in container" (slot taken), "Surface is
    // allready enqued in surface container" (this surface is active here).
    // Does not touch the activation stack.
    void AddSurface(std::shared_ptr<BasicSurface> surface);
    // Empties the stack, the caches, the queued switches and the active list;
    // the active surfaces lose their closed, activated and deactivated
    // listeners. Nothing is deactivated or hidden.
    void Clear();
    // Ends the hover of every active visual-item surface.
    void ClearHover();

    // Lookups; none loads anything.

    // The active surface of the slot; with none, empty when allowMissing,
    // else fatal "Can not locate surface by type".
    std::shared_ptr<BasicSurface> GetSurfaceByType(int32_t type, bool allowMissing) const;
    // The first active surface of the name, ignoring letter case.
    std::shared_ptr<BasicSurface> GetActiveSurfaceByName(const QL50::str& name) const;
    // The active surface of the name (any case), else the ready cache's, else
    // the loading cache's (exact case); empty when none.
    std::shared_ptr<BasicSurface> FindSurface(const QL50::str& name) const;
    // The slot this very surface is active in; with none, 0 when
    // allowMissing, else fatal "Can not locate surface by pointer".
    int32_t GetSurfaceType(const std::shared_ptr<BasicSurface>& surface, bool allowMissing) const;
    // The surface of the slot on top of the activation stack; empty when the
    // stack is empty.
    std::shared_ptr<BasicSurface> GetTopSurface() const;
    const std::vector<SurfacePair>& GetActiveSurfaces() const { return m_active; }
    // Front first: the front is the active slot.
    const std::deque<int32_t>& GetActivationStack() const { return m_activation; }
    const std::map<QL50::str, std::shared_ptr<BasicSurface>>& GetLoadingCache() const { return m_loading; }
    const std::map<QL50::str, std::shared_ptr<BasicSurface>>& GetReadyCache() const { return m_ready; }
    const std::map<int32_t, PendingSwitch>& GetPendingSwitches() const { return m_pending; }

    // Activation.

    // Makes the slot the active one: the previous top is deactivated (it
    // stays visible), the slot is pushed and its surface activated. The slot
    // already on top changes nothing. A slot without a surface is fatal
    // "Can not locate surface by type".
    void ActivateSurfaceByType(int32_t type);
    // The slot the surface is active in.
    void ActivateSurface(const std::shared_ptr<BasicSurface>& surface);
    // Deactivates the top slot and activates the one below (firing
    // SurfaceActivatedEvent for it first). When the stack runs empty, the
    // modal window holding this container's window closes, with every modal
    // above it. An empty stack logs a warning and changes nothing.
    void PopTopSurface();
    // PopTopSurface when the zoom-in slot is on top, else a warning.
    void DeactivateZoominOnTop();

    // Caches.

    // Makes sure a cache holds a surface of the name, creating it through the
    // factory when nobody has it (it then loads at once).
    void CacheSurface(const QL50::str& name);
    // Rebuilds both caches to hold exactly the named surfaces, the empty
    // zoom-in and the targets of the queued switches, creating those missing
    // ones that are not active; the rest leave the caches.
    void PrecacheSurfaces(std::vector<QL50::str> names);
    // Moves the loading surfaces that became ready to the ready cache, firing
    // SurfaceReadyEvent for each.
    void PromoteReadySurfaces();

    // Switching.

    // Queues the switch of the named surface's slot to it (replacing a switch
    // queued for that slot) and starts the occupant disappearing, with the
    // alternative transitions when normalTransitions is false; zoom
    // transitions centre on the point. Completes in the first Update that
    // finds the occupant hidden. Fatal: "Can not find surface %s", "We didn't
    // find sutitable ContainerSurfaceType for this surface".
    void SwitchToSurface(const QL50::str& name, const QL50::TPoint& point, bool normalTransitions);
    // Puts the record's surface into its slot now. Fatal: "Can not find
    // surface with name %s in the cache!", "We didn't find sutitable
    // ContainerSurfaceType for this surface".
    void CompleteSwitch(const PendingSwitch& record);
    // After a profile switch: the zoom-in slot receives the empty zoom-in,
    // left inactive and off the stack, and the caches keep only it. A
    // container without the empty zoom-in's slot, or content without that
    // surface, leaves its slots and caches alone.
    void OnProfileSwitched();

    // The frame.

    // Promotes ready cached surfaces, then for each active slot either
    // completes its queued switch (the occupant being hidden) or steps it.
    void Update();
    // Draws every active surface, first to last, when the top surface is
    // ready; otherwise nothing, and after every 10 s of the current clock
    // spent waiting the top surface reloads its textures. With an empty
    // activation stack nothing is drawn and nothing waits.
    void Render();
    bool IsTopSurfaceReady() const;
    // Ends at once the leaving transition of every active surface that is
    // disappearing. A window whose timers stand under another modal window
    // calls it: such a transition would stand half done behind that window.
    void EndLeavingTransitions();

    // Input. Pointer events go last to first, everything else first to
    // last; every surface is offered each event with one shared handled flag.

    // The handled flag.
    bool OnMouseMove(const QL50::TPoint& point);
    bool OnMouseDown(const QL50::TPoint& point);
    // Then fires MouseUpEvent, taken or not.
    void OnMouseUp(const QL50::TPoint& point);
    void OnKeyDown(int key, int modifiers);
    void OnMouseLeave();
    // Every surface, wherever the point lies; then fires ExtendedMouseEvent.
    // Always true.
    bool OnExtendedMouseEvent(const QL50::TPoint& point, QL50::TPlatform::ExtendedMouseEvents kind);

private:
    using ItemHook = void (SurfaceContainer::*)(std::shared_ptr<BasicSurface>, VisualItemSet*);
    // The handler of item hook 0 to 4.
    static ItemHook ItemHookOf(int hook);

    // What the container hears of its surfaces.
    void OnSurfaceLoaded(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceDestroyed(QL50::str name);
    void OnVisibilityStatus(ElementVisibility::Visibility status);
    void OnSurfaceClosed(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceActivated(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceDeactivated(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceVisibility(std::shared_ptr<BasicSurface> surface, ElementVisibility::Visibility status);
    void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnItemHook1(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnItemHook2(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnItemHook3(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnItemHook4(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnGameWindowClosed();

    // The loaded, destroyed and visibility-status handlers, which stay on a
    // surface for its whole life.
    void ListenForLife(const std::shared_ptr<BasicSurface>& surface);
    // Every surface the container subscribed to is remembered, so that the
    // container can leave those that outlive it.
    void Remember(const std::shared_ptr<BasicSurface>& surface);
    // Ends the surface's leaving transition at once, when it is leaving.
    static void EndLeavingTransition(const std::shared_ptr<BasicSurface>& surface);
    void Detach(BasicSurface& surface);
    // The handlers of an active slot, and their removal when it leaves.
    void SubscribeToSurface(const std::shared_ptr<BasicSurface>& surface);
    void UnsubscribeFromSurface(const std::shared_ptr<BasicSurface>& surface);
    // A surface made for a cache: listened to, filed as loading, loaded.
    void CreateCached(const QL50::str& name);
    // The index of the slot's entry in the active list, or -1.
    int FindEntry(int32_t type) const;
    // Closes the modal window that holds the container's window.
    void CloseWindowModal();
    // The surface under the name in the ready cache, else the loading one.
    std::shared_ptr<BasicSurface> FindCached(const QL50::str& name) const;

    std::vector<SurfacePair> m_active;
    std::deque<int32_t> m_activation;
    std::map<QL50::str, std::shared_ptr<BasicSurface>> m_loading;
    std::map<QL50::str, std::shared_ptr<BasicSurface>> m_ready;
    std::map<int32_t, PendingSwitch> m_pending;
    bool m_waitingForTop = false;
    uint32_t m_waitStart = 0;
    QL50::str m_windowName;
    std::vector<std::weak_ptr<BasicSurface>> m_known;
};

// The HUD of the container's HUD slot; empty ("none") when the slot's surface
// is not a HUD, or, with allowMissing, when the slot is empty (else fatal
// "Can not locate surface by type").
std::shared_ptr<HudInterface> GetHudSurface(const SurfaceContainer& container, bool allowMissing);

// The container's dialogue surface is found by GetDialogueSurface
// (dialogue_surface.h).

} // namespace zandor_interactive
