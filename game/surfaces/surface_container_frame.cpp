// The container's frame step, its drawing and its input routing.
#include "game/surfaces/surface_container.h"

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/transition_base.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/clock.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using SurfacePtr = std::shared_ptr<BasicSurface>;

// How long the top surface may stay unready before it reloads its textures.
constexpr uint32_t kReloadAfterMs = 10000;

uint32_t CurrentClockTime()
{
    return GetCurrentGameClock()->GetTime();
}

// Handlers may append slots or clear the container while a walk runs: each
// step re-checks the list's size and holds the surface it calls.
template <class Call> void FirstToLast(const std::vector<SurfacePair>& active, Call call)
{
    for (size_t i = 0; i < active.size(); ++i) {
        const SurfacePtr surface = active[i].surface;
        call(*surface);
    }
}

template <class Call> void LastToFirst(const std::vector<SurfacePair>& active, Call call)
{
    for (size_t i = active.size(); i-- > 0;) {
        if (i >= active.size())
            continue;
        const SurfacePtr surface = active[i].surface;
        call(*surface);
    }
}

} // namespace

void SurfaceContainer::Update()
{
    PromoteReadySurfaces();
    const size_t count = m_active.size();
    for (size_t i = 0; i < count && i < m_active.size(); ++i) {
        const SurfacePtr surface = m_active[i].surface;
        const auto pending = m_pending.find(m_active[i].type);
        if (pending != m_pending.end() && surface->GetVisibleStatus() == ElementVisibility::kHidden) {
            // Out first: a handler of the completion may queue the slot's
            // next switch, which must survive it.
            const PendingSwitch record = pending->second;
            m_pending.erase(pending);
            CompleteSwitch(record);
        } else {
            surface->UpdateVisibility();
        }
    }
}

bool SurfaceContainer::IsTopSurfaceReady() const
{
    const SurfacePtr top = GetTopSurface();
    return top && top->IsReady();
}

void SurfaceContainer::Render()
{
    // Nothing is active before the window activates its first slot: nothing
    // to draw, nothing to wait for.
    if (m_activation.empty())
        return;
    if (IsTopSurfaceReady()) {
        m_waitingForTop = false;
        FirstToLast(m_active, [](BasicSurface& surface) { surface.Render(RenderType::kAll); });
        return;
    }
    const uint32_t now = CurrentClockTime();
    if (!m_waitingForTop) {
        m_waitingForTop = true;
        m_waitStart = now;
    }
    if (now - m_waitStart > kReloadAfterMs) {
        LogError("GENERAL", "Trying to manually reload textures");
        if (const SurfacePtr top = GetTopSurface())
            top->ReloadTextures();
        m_waitStart = CurrentClockTime();
    }
}

bool SurfaceContainer::OnMouseMove(const TPoint& point)
{
    bool handled = false;
    LastToFirst(m_active, [&](BasicSurface& surface) { surface.DispatchMouseMove(point, handled); });
    return handled;
}

bool SurfaceContainer::OnMouseDown(const TPoint& point)
{
    bool handled = false;
    LastToFirst(m_active, [&](BasicSurface& surface) { surface.DispatchMouseDown(point, handled); });
    return handled;
}

void SurfaceContainer::OnMouseUp(const TPoint& point)
{
    bool handled = false;
    LastToFirst(m_active, [&](BasicSurface& surface) { surface.DispatchMouseUp(point, handled); });
    FireSimple(MouseUpEvent);
}

void SurfaceContainer::OnKeyDown(int key, int modifiers)
{
    bool handled = false;
    FirstToLast(m_active, [&](BasicSurface& surface) { surface.DispatchKeyDown(key, modifiers, handled); });
}

void SurfaceContainer::OnMouseLeave()
{
    FirstToLast(m_active, [](BasicSurface& surface) { surface.DispatchMouseLeave(); });
}

bool SurfaceContainer::OnExtendedMouseEvent(const TPoint& point, TPlatform::ExtendedMouseEvents kind)
{
    FirstToLast(m_active, [&](BasicSurface& surface) { surface.OnExtendedMouseEvent(point, kind); });
    FireParametric2<const TPoint&, TPlatform::ExtendedMouseEvents>(ExtendedMouseEvent, point, kind);
    return true;
}

void SurfaceContainer::EndLeavingTransitions()
{
    // A copy: a surface that hides may change the list.
    std::vector<std::shared_ptr<BasicSurface>> leaving;
    for (const SurfacePair& pair : m_active)
        if (pair.surface && pair.surface->GetVisibleStatus() == ElementVisibility::kDisappearing)
            leaving.push_back(pair.surface);
    for (const std::shared_ptr<BasicSurface>& surface : leaving)
        EndLeavingTransition(surface);
}

void SurfaceContainer::EndLeavingTransition(const std::shared_ptr<BasicSurface>& surface)
{
    if (surface->GetVisibleStatus() != ElementVisibility::kDisappearing)
        return;
    if (TransitionBase* transition = surface->GetDisappearTransition())
        transition->FireFinished();
    else
        surface->OnDisappearFinished();
}

} // namespace zandor_interactive
