// The container's activation stack, its caches, queued switches and the
// reaction to a profile switch.
#include "game/surfaces/surface_container.h"

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/transition_base.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using SurfacePtr = std::shared_ptr<BasicSurface>;

// Keeps the stack of active slots and exchanges the surface in a slot for another. m_activation
// holds slot types with the top at the front, so a switch changes a slot's occupant while the
// stack keeps naming the slot. SwitchToSurface caches the target, notes a PendingSwitch under the
// slot's type and hides the occupant; CompleteSwitch takes the target from the cache, puts it into
// the slot and leaves the old occupant in m_ready. New surfaces start in m_loading, and
// PromoteReadySurfaces moves them over. Events are raised along the way, and their handlers may
// call back into the container.
constexpr const char* kNoSlotForSurface = "We didn't find sutitable ContainerSurfaceType for this surface";

// A switch's point as the one-pixel rectangle the zoom transitions centre on.
void Focus(TransitionBase* transition, int32_t x, int32_t y)
{
    if (transition != nullptr)
        transition->SetFocusRect(TRect(x, y, x + 1, y + 1));
}

} // namespace

// A covered slot stays on the stack: its surface is deactivated but its type remains below, so
// with 1 on top, activating 3 gives 3, 1.
void SurfaceContainer::ActivateSurfaceByType(int32_t type)
{
    if (!m_activation.empty()) {
        const int32_t top = m_activation.front();
        if (top == type)
            return;
        GetSurfaceByType(top, false)->Deactivate();
    }
    // A type without a slot ends in a fatal error here, before it can get onto the stack.
    const SurfacePtr surface = GetSurfaceByType(type, false);
    m_activation.push_front(type);
    surface->Activate();
}

void SurfaceContainer::ActivateSurface(const SurfacePtr& surface)
{
    ActivateSurfaceByType(GetSurfaceType(surface, true));
}

// Popping gives the slot below its activation back; popping the last one closes the window's modal
// instead.
void SurfaceContainer::PopTopSurface()
{
    if (m_activation.empty()) {
        LogWarning("SURFACE", "No active surface to deactivate");
        return;
    }
    const SurfacePtr surface = GetSurfaceByType(m_activation.front(), false);
    // Off the stack before Deactivate, so handlers of the deactivation already see the slot below
    // as the top.
    m_activation.pop_front();
    surface->Deactivate();
    if (m_activation.empty()) {
        CloseWindowModal();
        return;
    }
    const SurfacePtr next = GetSurfaceByType(m_activation.front(), true);
    // next is null when its slot is gone, and the event is raised even so. A live one is announced
    // a second time by its own activation.
    FireParametric<SurfacePtr>(SurfaceActivatedEvent, next);
    if (next)
        next->Activate();
}

void SurfaceContainer::CloseWindowModal()
{
    // The window's own modal window, with whatever was opened over it; a
    // pause or exit question on top must not take its place. The screen at
    // the bottom of the stack is no window's modal.
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr || m_windowName.IsEmpty())
        return;
    for (TWindow* modal : manager->GetModalStack()) {
        if (modal == nullptr || modal == manager->GetRoot())
            break;
        if (modal->FindChild(m_windowName) != nullptr) {
            manager->PopModalUntil(modal->GetIdText());
            // Popping has changed the stack being walked, so the walk ends here.
            return;
        }
    }
}

void SurfaceContainer::DeactivateZoominOnTop()
{
    if (!m_activation.empty() && m_activation.front() == ContainerSlot::kZoomin) {
        PopTopSurface();
        return;
    }
    LogWarning("SURFACE", "Can not deactivate surface by type because it is not on the top of the heap");
}

void SurfaceContainer::CreateCached(const str& name)
{
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr)
        FatalError(Format("There is no surface factory to load %s", name));
    const SurfacePtr surface = factory->LoadSurface(name);
    ListenForLife(surface);
    // Cached before Load, so a lookup made while loading already finds it. Even a surface that is
    // ready at once waits here for the next PromoteReadySurfaces.
    m_loading[surface->GetName()] = surface;
    surface->Load();
}

void SurfaceContainer::CacheSurface(const str& name)
{
    const SurfacePtr found = FindSurface(name);
    if (!found) {
        CreateCached(name);
        return;
    }
    if (m_ready.count(name) != 0)
        return;
    // The surface sits in a slot but in neither cache. It goes through m_loading like a new one,
    // without a second load.
    if (m_loading.count(name) == 0)
        m_loading[found->GetName()] = found;
}

// Afterwards the caches hold the named surfaces, the empty zoom-in and the targets of queued
// switches; whatever else was cached is let go.
void SurfaceContainer::PrecacheSurfaces(std::vector<str> names)
{
    names.push_back(kEmptyZoominSurface);
    // The targets of queued switches stay too: their completion looks them
    // up in the caches.
    std::vector<str> kept = names;
    for (const auto& pending : m_pending)
        kept.push_back(pending.second.name);
    std::vector<SurfacePtr> keepReady;
    std::vector<SurfacePtr> keepLoading;
    for (const str& name : kept) {
        const auto ready = m_ready.find(name);
        if (ready != m_ready.end())
            keepReady.push_back(ready->second);
        const auto loading = m_loading.find(name);
        if (loading != m_loading.end())
            keepLoading.push_back(loading->second);
    }
    // Surfaces nothing else holds die here and report it.
    std::map<str, SurfacePtr> dropped;
    // Swapped out first, so a handler told of a surface's end finds the member map already empty
    // and not halfway through clear().
    dropped.swap(m_ready);
    dropped.clear();
    dropped.swap(m_loading);
    dropped.clear();
    for (const SurfacePtr& surface : keepReady)
        m_ready[surface->GetName()] = surface;
    for (const SurfacePtr& surface : keepLoading)
        m_loading[surface->GetName()] = surface;
    // Walks names and not kept: a queued target was cached when its switch was queued, so it needs
    // no creating here.
    for (const str& name : names) {
        if (m_ready.count(name) != 0 || m_loading.count(name) != 0)
            continue;
        // An occupant is reused instead of loaded twice, under the name as asked for: "SCENE" may
        // lead to the surface "scene".
        if (const SurfacePtr active = GetActiveSurfaceByName(name))
            m_ready[name] = active;
        else
            CreateCached(name);
    }
}

void SurfaceContainer::PromoteReadySurfaces()
{
    if (m_loading.empty())
        return;
    // Collected first, because the loop below erases from m_loading and its event handlers may add
    // to it.
    std::vector<SurfacePtr> ready;
    for (const auto& entry : m_loading)
        if (entry.second->IsReady())
            ready.push_back(entry.second);
    for (const SurfacePtr& surface : ready) {
        const str name = surface->GetName();
        m_loading.erase(name);
        m_ready.emplace(name, surface);
        FireParametric<SurfacePtr>(SurfaceReadyEvent, surface);
    }
}

// Only queues the switch; the occupant keeps its slot while it disappears. There is one record for
// each slot type, so a later call for the same slot replaces the earlier target.
void SurfaceContainer::SwitchToSurface(const str& name, const TPoint& point, bool normalTransitions)
{
    CacheSurface(name);
    const SurfacePtr target = FindCached(name);
    if (!target)
        FatalError(Format("Can not find surface %s", name));
    const int index = FindEntry(target->GetContainerType());
    if (index < 0)
        FatalError(kNoSlotForSurface);
    const int32_t type = m_active[size_t(index)].type;
    PendingSwitch record;
    record.name = name;
    record.x = point.x;
    record.y = point.y;
    record.useAltTransitions = !normalTransitions;
    m_pending[type] = record;

    const SurfacePtr occupant = m_active[size_t(index)].surface;
    occupant->UseAltDisappearTransition(record.useAltTransitions);
    // Focus comes after the choice of transition, since GetDisappearTransition returns the chosen
    // one.
    Focus(occupant->GetDisappearTransition(), record.x, record.y);
    // A deactivated occupant must still play its way out.
    occupant->SetInputBlocked(false);
    occupant->SetVisible(false);
}

void SurfaceContainer::CompleteSwitch(const PendingSwitch& record)
{
    const SurfacePtr incoming = FindCached(record.name);
    if (!incoming)
        FatalError(Format("Can not find surface with name %s in the cache!", record.name));
    const int index = FindEntry(incoming->GetContainerType());
    if (index < 0)
        FatalError(kNoSlotForSurface);
    const int32_t type = m_active[size_t(index)].type;
    const SurfacePtr outgoing = m_active[size_t(index)].surface;

    // What is on top decides. The switched slot itself is deactivated but stays on the stack; a
    // dialogue or zoom-in over it is popped and hidden at once; the main slot is left alone;
    // another slot is just popped.
    if (!m_activation.empty()) {
        const int32_t top = m_activation.front();
        if (top == type) {
            outgoing->Deactivate();
        } else if (top == ContainerSlot::kDialogue || top == ContainerSlot::kZoomin) {
            const SurfacePtr covering = GetSurfaceByType(top, false);
            PopTopSurface();
            covering->SetVisible(false);
            // It lies over the slot being switched: played out, it would
            // stand half faded over the incoming surface.
            EndLeavingTransition(covering);
        } else if (top != ContainerSlot::kMain) {
            PopTopSurface();
        }
    }

    FireParametric<SurfacePtr>(SurfaceSwitchedOutEvent, outgoing);
    outgoing->OnSwitchedOut();
    UnsubscribeFromSurface(outgoing);
    // Kept ready, so switching back needs no load until a precache drops it.
    m_ready[outgoing->GetName()] = outgoing;

    // Handlers above may have cleared the container.
    const int entry = FindEntry(type);
    if (entry < 0)
        return;
    // The position is looked up afresh, as handlers may have moved the entries since index was
    // taken.
    m_active[size_t(entry)].surface = incoming;
    Remember(incoming);
    SubscribeToSurface(incoming);
    FireParametric<SurfacePtr>(SurfaceSwitchedInEvent, incoming);

    incoming->ResetStart();
    incoming->UseAltAppearTransition(record.useAltTransitions);
    Focus(incoming->GetAppearTransition(), record.x, record.y);
    Focus(incoming->GetDisappearTransition(), record.x, record.y);

    // The slot kept its place on top while its occupant changed, and ActivateSurfaceByType would
    // return early for it, so the incoming surface is activated directly.
    if (!m_activation.empty() && m_activation.front() == type)
        incoming->Activate();
    else
        ActivateSurfaceByType(type);

    // With popAfterSwitch the surface fills its slot but is neither shown nor left on the stack.
    if (record.popAfterSwitch) {
        FireParametric<SurfacePtr>(SwitchCompletedEvent, incoming);
        PopTopSurface();
    } else {
        incoming->SetVisible(true);
        FireParametric<SurfacePtr>(SwitchCompletedEvent, incoming);
    }
}

void SurfaceContainer::OnProfileSwitched()
{
    // Only a container with a zoom-in slot for the empty zoom-in takes it,
    // and only when the content has one; the type comes from the
    // description, so nothing is built for a container that cannot hold it.
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr || !factory->HasSurface(kEmptyZoominSurface))
        return;
    const SurfacePtr known = FindSurface(kEmptyZoominSurface);
    const int32_t type = known ? known->GetContainerType() : factory->ReadContainerType(kEmptyZoominSurface);
    if (FindEntry(type) < 0)
        return;
    // Puts the empty zoom-in into a cache, where CompleteSwitch must find it.
    PrecacheSurfaces({});
    PendingSwitch record;
    record.name = kEmptyZoominSurface;
    record.popAfterSwitch = true;
    CompleteSwitch(record);
    // CompleteSwitch has just put the former zoom-in into m_ready; a second pass lets it go.
    PrecacheSurfaces({});
}

} // namespace zandor_interactive
