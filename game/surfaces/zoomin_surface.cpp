/*
 * Ties a close-up to the border surface lying over it, so that closing the border fires the
 * close-up's CloseEvent. LoadConfig finds the frame and subscribes to its ClosedEvent, and the
 * destructor ends that subscription. The frame is remembered weakly, so neither keeps the other
 * alive through this link.
 */
#include "game/surfaces/zoomin_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/border_surface.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using FrameHandler = ParametricHandler<ZoominSurface, std::shared_ptr<BasicSurface>>;

} // namespace

ZoominSurface::ZoominSurface(const str& root) : GameplaySurface(root)
{
}

ZoominSurface::~ZoominSurface()
{
    // The handler holds a bare pointer to this object, so it must be gone before a surviving frame
    // fires again.
    StopListeningToFrame();
}

bool ZoominSurface::IsOfKind(int kind) const
{
    return kind == kKind || GameplaySurface::IsOfKind(kind);
}

std::shared_ptr<BorderSurface> ZoominSurface::GetFrame() const
{
    const std::shared_ptr<BasicSurface> over = GetOverSurface();
    if (!over || !over->IsOfKind(BorderSurface::kKind))
        return nullptr;
    return std::dynamic_pointer_cast<BorderSurface>(over);
}

void ZoominSurface::LoadConfig()
{
    GameplaySurface::LoadConfig();
    const std::shared_ptr<BorderSurface> frame = GetFrame();
    if (!frame)
        return;
    // Loaded again, the close-up still answers each Close once.
    StopListeningToFrame();
    Subscribe(new FrameHandler(this, &ZoominSurface::OnFrameClosed), frame->ClosedEvent);
    // Remembered separately from the over-surface, so that unsubscribing reaches the frame that
    // was subscribed to even if another has been linked since.
    m_listenedFrame = frame;
    ShowFrameCloseButton();
}

void ZoominSurface::StopListeningToFrame()
{
    // The handler passed here names the same object and method as the subscribed one. A frame
    // already destroyed locks to null and needs nothing.
    if (const std::shared_ptr<BorderSurface> frame = m_listenedFrame.lock())
        Unsubscribe(new FrameHandler(this, &ZoominSurface::OnFrameClosed), frame->ClosedEvent);
    m_listenedFrame.reset();
}

void ZoominSurface::OnFrameClosed(std::shared_ptr<BasicSurface>)
{
    FireCloseEvent();
}

void ZoominSurface::Activate()
{
    GameplaySurface::Activate();
    std::shared_ptr<BasicSurface> main = GetGameWindowInterface().GetMainSurface();
    ShowFrameCloseButton();
    // In other states the block on the main surface is left as it is.
    if (main && main->GetVisibleStatus() == ElementVisibility::kAppearing)
        main->SetInputBlocked(false);
}

void ZoominSurface::FireCloseEvent()
{
    FireSimple(CloseEvent);
}

void ZoominSurface::ShowFrameCloseButton()
{
    if (const std::shared_ptr<BorderSurface> frame = GetFrame())
        frame->SetCloseButtonVisible(true);
}

} // namespace zandor_interactive
