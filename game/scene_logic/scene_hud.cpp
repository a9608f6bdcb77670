/*
 * Looks up the HUD slot's surface and casts it to SceneHud.
 */
#include "game/scene_logic/scene_hud.h"

#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"

namespace zandor_interactive {

SceneHud* FindSceneHud(const SurfaceContainer& container, bool allowMissing)
{
    const std::shared_ptr<BasicSurface> surface =
        container.GetSurfaceByType(ContainerSlot::kHud, allowMissing);
    // A null surface casts to null. The result owns nothing, as the shared_ptr ends here.
    return dynamic_cast<SceneHud*>(surface.get());
}

} // namespace zandor_interactive
