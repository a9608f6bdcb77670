/*
 * Finds the HUD interface of a surface: the kind is asked first, and only then is the pointer
 * cast.
 */
#include "game/surfaces/hud_interface.h"

#include "game/surfaces/basic_surface.h"

namespace zandor_interactive {

std::shared_ptr<HudInterface> AsHud(const std::shared_ptr<BasicSurface>& surface)
{
    if (!surface || !surface->IsOfKind(HudInterface::kHudSurfaceKind))
        return nullptr;
    return std::dynamic_pointer_cast<HudInterface>(surface);
}

} // namespace zandor_interactive
