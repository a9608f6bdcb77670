#include "game/surfaces/zoomin_surface.h"

#include "game/surfaces/dialogs_interface.h"

namespace zandor_interactive {

using namespace QL50;

ZoominSurface::ZoominSurface(const str& root) : GameplaySurface(root) {}

ZoominSurface::~ZoominSurface() = default;

bool ZoominSurface::IsOfKind(int kind) const
{
    return kind == kKind || GameplaySurface::IsOfKind(kind);
}

void ZoominSurface::LoadConfig()
{
    GameplaySurface::LoadConfig();
}

void ZoominSurface::Activate()
{
    GameplaySurface::Activate();
    std::shared_ptr<BasicSurface> main = GetDialogsInterface().GetMainSurface();
    ShowFrameCloseButton();
    if (main && main->GetVisibleStatus() == ElementVisibility::kAppearing)
        main->SetInputBlocked(false);
}

void ZoominSurface::FireCloseEvent()
{
    FireSimple(CloseEvent);
}

void ZoominSurface::ShowFrameCloseButton()
{
}

} // namespace zandor_interactive
