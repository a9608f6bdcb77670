// The container's data, its lookups, filling and emptying, and what it hears
// of its surfaces. Activation, switches and caches are in
// surface_container_switching.cpp, the frame and input in
// surface_container_frame.cpp.
#include "game/surfaces/surface_container.h"

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/core/fatal_error.h"
#include "game/core/profile_manager.h"
#include "game/core/session.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

using SurfacePtr = std::shared_ptr<BasicSurface>;
using SurfaceHandler = void (SurfaceContainer::*)(SurfacePtr);
using ItemHandler = Parametric2Handler<SurfaceContainer, SurfacePtr, VisualItemSet*>;
using HudHandler = Parametric2Handler<HudInterface, SurfacePtr, VisualItemSet*>;

// A visual-item surface's five set events, in hook order.
Event* ItemEvents(VisualItemSurface& surface, int hook)
{
    // The index must stay within 0 to 4, and the order here must match the table in ItemHookOf.
    // Hook 2, for example, pairs SetEnteredEvent with OnItemHook2, which fires ItemHook2Event.
    Event* events[] = {&surface.SetPressedEvent, &surface.SetReleasedEvent, &surface.SetEnteredEvent,
                       &surface.SetMovedOverEvent, &surface.SetLeftEvent};
    return events[hook];
}

std::shared_ptr<VisualItemSurface> AsVisualItemSurface(const SurfacePtr& surface)
{
    // An empty pointer or a surface of another kind gives an empty result, so callers can pass any
    // slot's occupant and simply test the answer.
    if (!surface || !surface->IsOfKind(SurfaceKind::kVisualItem))
        return nullptr;
    return std::dynamic_pointer_cast<VisualItemSurface>(surface);
}

} // namespace

// Both subscriptions are undone in the destructor with freshly built handlers, so a handler is
// matched by its object and method, not by its address. The two places must name the same pairs.
SurfaceContainer::SurfaceContainer()
{
    if (Session* session = GetSession())
        Subscribe(new SimpleHandler<SurfaceContainer>(this, &SurfaceContainer::OnGameWindowClosed),
                  session->GameWindowClosedEvent);
    if (ProfileManager* profiles = GetProfileManager())
        Subscribe(new SimpleHandler<SurfaceContainer>(this, &SurfaceContainer::OnProfileSwitched),
                  profiles->AfterUserSwitch);
}

SurfaceContainer::~SurfaceContainer()
{
    // A window may outlive the session during shutdown; only what is still
    // there is touched.
    if (Session* session = GetSession())
        Unsubscribe(new SimpleHandler<SurfaceContainer>(this, &SurfaceContainer::OnGameWindowClosed),
                    session->GameWindowClosedEvent);
    if (ProfileManager* profiles = GetProfileManager())
        Unsubscribe(new SimpleHandler<SurfaceContainer>(this, &SurfaceContainer::OnProfileSwitched),
                    profiles->AfterUserSwitch);
    // Clearing comes before the detaching below: surfaces that die here can still report through
    // the container's events, and afterwards the weak pointers lock only for surfaces that
    // somebody else holds.
    Clear();
    // Surfaces held elsewhere live on; their later events must not reach a
    // container that is gone.
    for (const std::weak_ptr<BasicSurface>& known : m_known)
        if (const SurfacePtr surface = known.lock())
            Detach(*surface);
    m_known.clear();
}

int SurfaceContainer::LoadSurfaceList(TLuaTable& list, const str& substitute)
{
    SurfaceFactory* factory = GetSurfaceFactory();
    if (factory == nullptr)
        FatalError("There is no surface factory to load a surface list");
    // Kept apart from the active list, because handlers that run during a load may change that
    // list. It also keeps every listed surface alive until the second pass.
    std::vector<SurfacePtr> listed;
    // The order matters for each surface. The life handlers go on before Load so that its loaded
    // event is heard, and the surface has its slot by then, so a handler can already look it up.
    const int active = factory->LoadSurfaceList(list, substitute, [&](const SurfacePtr& surface) {
        ListenForLife(surface);
        AddSurface(surface);
        surface->Load();
        listed.push_back(surface);
    });
    // A second pass, so that the time spent loading the later surfaces does not count against the
    // start of the earlier ones.
    for (const SurfacePtr& surface : listed)
        surface->ResetStart();
    return active;
}

void SurfaceContainer::AddSurface(SurfacePtr surface)
{
    const int32_t type = surface->GetContainerType();
    // A missing surface is the good case here, hence allowMissing. This check is what keeps slots
    // unique, which FindEntry relies on when it stops at the first match.
    if (GetSurfaceByType(type, true))
        FatalError("Surface with given type allready exists in container");
    // The check above goes by slot number, this one by pointer: it catches a surface that already
    // sits in the list under a different number.
    if (GetSurfaceType(surface, true) != 0)
        FatalError("Surface is allready enqued in surface container");
    m_active.emplace_back(type, surface);
    // A surface from LoadSurfaceList was already remembered by ListenForLife; Remember drops the
    // earlier entry, so it is still listed once.
    Remember(surface);
    SubscribeToSurface(surface);
}

void SurfaceContainer::Clear()
{
    // The stack goes first: GetTopSurface is fatal when the stack names a slot without a surface,
    // but answers empty for an empty stack. A handler that asks during the clearing gets the
    // latter.
    m_activation.clear();
    // Surfaces die here when nothing else holds them; what they fire on the
    // way out must find the container consistent.
    std::map<str, SurfacePtr> loading;
    std::map<str, SurfacePtr> ready;
    // Swapping empties the members before any surface is released, so a lookup made from a dying
    // surface's event finds empty caches, not a map in the middle of being cleared.
    loading.swap(m_loading);
    ready.swap(m_ready);
    m_pending.clear();
    loading.clear();
    ready.clear();
    std::vector<SurfacePair> active;
    active.swap(m_active);
    // Last added first, the reverse of the drawing order. The loop only takes listeners off; the
    // local list still holds every surface while it runs.
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        it->surface->ClearEvents();
        // The HUD's handler must not outlive the HUD in the container's
        // event.
        if (const std::shared_ptr<HudInterface> hud = AsHud(it->surface))
            Unsubscribe(new HudHandler(hud.get(), &HudInterface::OnItemHook0), ItemHook0Event);
    }
    // The container's last hold on the active surfaces ends here, once all of them have been
    // through the loop. Those with no other holder die now.
    active.clear();
}

void SurfaceContainer::ClearHover()
{
    // The size is read again at each step and the local pointer holds the surface during the call,
    // so a handler that changes the list does not break the walk.
    for (size_t i = 0; i < m_active.size(); ++i)
        if (const std::shared_ptr<VisualItemSurface> surface = AsVisualItemSurface(m_active[i].surface))
            if (ActivityStack* stack = surface->GetActivityStack())
                stack->ClearHover();
}

SurfacePtr SurfaceContainer::GetSurfaceByType(int32_t type, bool allowMissing) const
{
    const int index = FindEntry(type);
    if (index >= 0)
        return m_active[size_t(index)].surface;
    if (!allowMissing)
        FatalError("Can not locate surface by type");
    return nullptr;
}

SurfacePtr SurfaceContainer::GetActiveSurfaceByName(const str& name) const
{
    // Names are not checked for uniqueness when surfaces are added, so with two of the same name
    // the one added earlier wins.
    for (const SurfacePair& pair : m_active)
        if (pair.surface->GetName().Compare(name, str::kIgnoreCase) == 0)
            return pair.surface;
    return nullptr;
}

SurfacePtr SurfaceContainer::FindSurface(const str& name) const
{
    // An active surface hides a cached one of the same name. The letter case matters only for the
    // caches: with "board" active, "Board" finds it, but a cached "board" is not found under
    // "Board".
    if (SurfacePtr active = GetActiveSurfaceByName(name))
        return active;
    return FindCached(name);
}

SurfacePtr SurfaceContainer::FindCached(const str& name) const
{
    const auto ready = m_ready.find(name);
    if (ready != m_ready.end())
        return ready->second;
    const auto loading = m_loading.find(name);
    if (loading != m_loading.end())
        return loading->second;
    return nullptr;
}

int32_t SurfaceContainer::GetSurfaceType(const SurfacePtr& surface, bool allowMissing) const
{
    // An empty pointer matches nothing and so takes the same path as a surface that is not active.
    for (const SurfacePair& pair : m_active)
        if (surface && pair.surface == surface)
            return pair.type;
    if (!allowMissing)
        FatalError("Can not locate surface by pointer");
    // Zero can serve as "not here" because content may not use kNone as a slot.
    return ContainerSlot::kNone;
}

SurfacePtr SurfaceContainer::GetTopSurface() const
{
    if (m_activation.empty())
        return nullptr;
    // Every slot on the stack is expected to have an entry in the active list, so a missing one is
    // fatal, not an empty answer.
    return GetSurfaceByType(m_activation.front(), false);
}

int SurfaceContainer::FindEntry(int32_t type) const
{
    for (size_t i = 0; i < m_active.size(); ++i)
        if (m_active[i].type == type)
            return int(i);
    return -1;
}

void SurfaceContainer::ListenForLife(const SurfacePtr& surface)
{
    Subscribe(new ParametricHandler<SurfaceContainer, SurfacePtr>(this, &SurfaceContainer::OnSurfaceLoaded),
              surface->LoadedEvent);
    Subscribe(new ParametricHandler<SurfaceContainer, str>(this, &SurfaceContainer::OnSurfaceDestroyed),
              surface->DestroyedEvent);
    // This event carries the status but not the surface, which is why OnVisibilityStatus can only
    // announce that something changed. SurfaceVisibilityEvent, heard for active slots, names the
    // surface too.
    Subscribe(new ParametricHandler<SurfaceContainer, ElementVisibility::Visibility>(
                  this, &SurfaceContainer::OnVisibilityStatus),
              surface->VisibilityEvent);
    Remember(surface);
}

void SurfaceContainer::Remember(const SurfacePtr& surface)
{
    // Dead entries are swept on each call, so the list does not grow with every surface ever seen.
    // An older entry for this same surface goes too, which keeps each one listed once.
    m_known.erase(std::remove_if(m_known.begin(), m_known.end(),
                                 [&](const std::weak_ptr<BasicSurface>& known) {
                                     return known.expired() || known.lock() == surface;
                                 }),
                  m_known.end());
    m_known.push_back(surface);
}

void SurfaceContainer::Detach(BasicSurface& surface)
{
    const auto drop = [&](SurfaceHandler handler, Event& event) {
        Unsubscribe(new ParametricHandler<SurfaceContainer, SurfacePtr>(this, handler), event);
    };
    // All handlers are asked for, whatever the surface's state: one that was only cached has just
    // the life handlers, and one that left its slot has already lost the others.
    drop(&SurfaceContainer::OnSurfaceLoaded, surface.LoadedEvent);
    drop(&SurfaceContainer::OnSurfaceClosed, surface.ClosedEvent);
    drop(&SurfaceContainer::OnSurfaceActivated, surface.ActivatedEvent);
    drop(&SurfaceContainer::OnSurfaceDeactivated, surface.DeactivatedEvent);
    Unsubscribe(new ParametricHandler<SurfaceContainer, str>(this, &SurfaceContainer::OnSurfaceDestroyed),
                surface.DestroyedEvent);
    Unsubscribe(new ParametricHandler<SurfaceContainer, ElementVisibility::Visibility>(
                    this, &SurfaceContainer::OnVisibilityStatus),
                surface.VisibilityEvent);
    Unsubscribe(new Parametric2Handler<SurfaceContainer, SurfacePtr, ElementVisibility::Visibility>(
                    this, &SurfaceContainer::OnSurfaceVisibility),
                surface.SurfaceVisibilityEvent);
    // Only a reference is at hand here, so the cast is made directly and not through
    // AsVisualItemSurface, which needs a shared pointer.
    if (auto* items = dynamic_cast<VisualItemSurface*>(&surface))
        for (int hook = 0; hook < 5; ++hook)
            Unsubscribe(new ItemHandler(this, ItemHookOf(hook)), *ItemEvents(*items, hook));
}

void SurfaceContainer::SubscribeToSurface(const SurfacePtr& surface)
{
    Subscribe(new ParametricHandler<SurfaceContainer, SurfacePtr>(this, &SurfaceContainer::OnSurfaceClosed),
              surface->ClosedEvent);
    Subscribe(
        new ParametricHandler<SurfaceContainer, SurfacePtr>(this, &SurfaceContainer::OnSurfaceActivated),
        surface->ActivatedEvent);
    Subscribe(
        new ParametricHandler<SurfaceContainer, SurfacePtr>(this, &SurfaceContainer::OnSurfaceDeactivated),
        surface->DeactivatedEvent);
    Subscribe(new Parametric2Handler<SurfaceContainer, SurfacePtr, ElementVisibility::Visibility>(
                  this, &SurfaceContainer::OnSurfaceVisibility),
              surface->SurfaceVisibilityEvent);
    if (const std::shared_ptr<VisualItemSurface> items = AsVisualItemSurface(surface)) {
        for (int hook = 0; hook < 5; ++hook)
            Subscribe(new ItemHandler(this, ItemHookOf(hook)), *ItemEvents(*items, hook));
    }
    // This link runs the other way: the HUD listens to the container. A press on a set goes from
    // SetPressedEvent through OnItemHook0 to ItemHook0Event and on to the HUD. The handler holds a
    // plain pointer, so it must be removed before the HUD dies, as Clear and
    // UnsubscribeFromSurface do.
    if (const std::shared_ptr<HudInterface> hud = AsHud(surface))
        Subscribe(new HudHandler(hud.get(), &HudInterface::OnItemHook0), ItemHook0Event);
}

void SurfaceContainer::UnsubscribeFromSurface(const SurfacePtr& surface)
{
    // Every listener goes, not only the container: a surface that comes back
    // into a slot starts with the container alone.
    surface->ClosedEvent.clear();
    surface->ActivatedEvent.clear();
    surface->DeactivatedEvent.clear();
    // LoadedEvent, DestroyedEvent and VisibilityEvent are left alone: their handlers come from
    // ListenForLife and must keep working while the surface is out of its slot.
    surface->SurfaceVisibilityEvent.clear();
    if (const std::shared_ptr<VisualItemSurface> items = AsVisualItemSurface(surface))
        for (int hook = 0; hook < 5; ++hook)
            ItemEvents(*items, hook)->clear();
    // ItemHook0Event belongs to the container and has other listeners, so only the HUD's own
    // handler is taken out, not the whole list.
    if (const std::shared_ptr<HudInterface> hud = AsHud(surface))
        Unsubscribe(new HudHandler(hud.get(), &HudInterface::OnItemHook0), ItemHook0Event);
}

SurfaceContainer::ItemHook SurfaceContainer::ItemHookOf(int hook)
{
    // Subscribing and unsubscribing both take their handlers from this table, so a removal names
    // the same method as the subscription did.
    static const ItemHook hooks[] = {&SurfaceContainer::OnItemHook0, &SurfaceContainer::OnItemHook1,
                                     &SurfaceContainer::OnItemHook2, &SurfaceContainer::OnItemHook3,
                                     &SurfaceContainer::OnItemHook4};
    return hooks[hook];
}

void SurfaceContainer::OnSurfaceLoaded(SurfacePtr surface)
{
    FireParametric<SurfacePtr>(SurfaceLoadedEvent, surface);
}

void SurfaceContainer::OnSurfaceDestroyed(str name)
{
    FireParametric<str>(SurfaceDestroyedEvent, name);
}

void SurfaceContainer::OnVisibilityStatus(ElementVisibility::Visibility)
{
    FireSimple(VisibilityStatusEvent);
}

void SurfaceContainer::OnSurfaceClosed(SurfacePtr)
{
    // The surface that closed is not consulted: what is popped is the slot on top of the
    // activation stack.
    PopTopSurface();
}

void SurfaceContainer::OnSurfaceActivated(SurfacePtr surface)
{
    FireParametric<SurfacePtr>(SurfaceActivatedEvent, surface);
}

void SurfaceContainer::OnSurfaceDeactivated(SurfacePtr surface)
{
    FireParametric<SurfacePtr>(SurfaceDeactivatedEvent, surface);
}

void SurfaceContainer::OnSurfaceVisibility(SurfacePtr surface, ElementVisibility::Visibility status)
{
    FireParametric2<SurfacePtr, ElementVisibility::Visibility>(SurfaceVisibilityEvent, surface, status);
}

void SurfaceContainer::OnItemHook0(SurfacePtr surface, VisualItemSet* set)
{
    FireParametric2<SurfacePtr, VisualItemSet*>(ItemHook0Event, surface, set);
}

void SurfaceContainer::OnItemHook1(SurfacePtr surface, VisualItemSet* set)
{
    FireParametric2<SurfacePtr, VisualItemSet*>(ItemHook1Event, surface, set);
}

void SurfaceContainer::OnItemHook2(SurfacePtr surface, VisualItemSet* set)
{
    FireParametric2<SurfacePtr, VisualItemSet*>(ItemHook2Event, surface, set);
}

void SurfaceContainer::OnItemHook3(SurfacePtr surface, VisualItemSet* set)
{
    FireParametric2<SurfacePtr, VisualItemSet*>(ItemHook3Event, surface, set);
}

void SurfaceContainer::OnItemHook4(SurfacePtr surface, VisualItemSet* set)
{
    FireParametric2<SurfacePtr, VisualItemSet*>(ItemHook4Event, surface, set);
}

void SurfaceContainer::OnGameWindowClosed()
{
    // Only the contents go. The container stays subscribed to the session and the profile manager
    // and can be filled again.
    Clear();
}

std::shared_ptr<HudInterface> GetHudSurface(const SurfaceContainer& container, bool allowMissing)
{
    // The lookup decides what an empty slot means, and AsHud then turns an occupant of another
    // kind into an empty result.
    return AsHud(container.GetSurfaceByType(ContainerSlot::kHud, allowMissing));
}

} // namespace zandor_interactive
