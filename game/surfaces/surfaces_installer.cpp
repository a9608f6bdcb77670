/*
 * Connects the surface classes to the places that create them through callbacks: text graphics,
 * persistent item managers, surfaces by type name, and the surface factory of a session.
 * InstallGameSurfaces does all of it and begins with InstallGameSurfaceReaders, which can also be
 * called alone when no surface types are needed. Each of the two has its own static flag, so
 * calling them again, or in either order, installs nothing twice. No surface is made here;
 * creation waits until a callback is used.
 */
#include "game/surfaces/surfaces_installer.h"

#include "game/surfaces/act_hub_surface.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/flash_surface.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/ho_pick_surface.h"
#include "game/surfaces/image_overlay_surface.h"
#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/scene_surfaces.h"
#include "game/surfaces/small_surfaces.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"
#include "game/surfaces/zd_text_graphic.h"
#include "game/surfaces/zoomin_surface.h"

#include "game/core/persistent_assets.h"
#include "game/core/session_hooks.h"
#include "game/core/table_readers.h"

namespace zandor_interactive {

using namespace QL50;

void InstallGameSurfaceReaders()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The return type is spelled out because the lambda returns a ZdTextGraphic pointer, and the
    // deduced type would be that class's unique_ptr instead of the base's. The style is not a
    // constructor argument and is set before the graphic is handed over.
    SetTextGraphicCreator([](const str& text, int width, int height, int flags, const str& font, int size,
                             const TColor& colour, int style) -> std::unique_ptr<TTextGraphic> {
        auto graphic = std::make_unique<ZdTextGraphic>(text, width, height, flags, font, size, colour);
        graphic->SetStyle(style);
        return graphic;
    });
    // The shared item managers of the persistent assets are ordinary item
    // tables whose pictures lie in the entry's directory.
    SetPersistentItemManagerCreator([](TLuaTable* items, const str& directory) {
        // A null item table still gives a manager, just one into which no items were loaded, so
        // this creator never returns null.
        auto manager = std::make_shared<VisualItemManager>();
        if (items != nullptr)
            manager->LoadItems(*items, directory, -1, false);
        return manager;
    });
}

// Ties each type name to a function that makes a new surface of its class from the root string.
// There is no guard against a second call here; the flag in InstallGameSurfaces keeps it to one. A
// new surface class needs its own entry here to be creatable by name.
void RegisterGameSurfaceTypes()
{
    RegisterSurfaceType("basic_surface",
                        [](const str& root) { return std::make_shared<BasicSurface>(root); });
    RegisterSurfaceType("visual_item_surface",
                        [](const str& root) { return std::make_shared<VisualItemSurface>(root); });
    RegisterSurfaceType("image_overlay_surface",
                        [](const str& root) { return std::make_shared<ImageOverlaySurface>(root); });
    RegisterSurfaceType("ho_pick_surface",
                        [](const str& root) { return std::make_shared<HoPickSurface>(root); });
    RegisterSurfaceType("border_surface",
                        [](const str& root) { return std::make_shared<BorderSurface>(root); });
    RegisterSurfaceType("dialogue_surface",
                        [](const str& root) { return std::make_shared<DialogueSurface>(root); });
    // The name comes from the class's own constant, so it cannot drift from other uses of that
    // constant.
    RegisterSurfaceType(FlashSurface::kTypeName,
                        [](const str& root) { return std::make_shared<FlashSurface>(root); });
    RegisterSurfaceType("gameplay_surface",
                        [](const str& root) { return std::make_shared<GameplaySurface>(root); });
    RegisterSurfaceType("paralax_surface",
                        [](const str& root) { return std::make_shared<ParalaxSurface>(root); });
    RegisterSurfaceType("zoomin_surface",
                        [](const str& root) { return std::make_shared<ZoominSurface>(root); });
    // From here on some names and class names differ in wording, as with ho_gameplay_surface and
    // HiddenObjectGameplaySurface. The string is the key, so renaming a class leaves it as it is.
    RegisterSurfaceType("adventure_gameplay_surface",
                        [](const str& root) { return std::make_shared<AdventureGameplaySurface>(root); });
    RegisterSurfaceType("ho_gameplay_surface",
                        [](const str& root) { return std::make_shared<HiddenObjectGameplaySurface>(root); });
    RegisterSurfaceType("act_hub_surface",
                        [](const str& root) { return std::make_shared<ActHubSurface>(root); });
    RegisterSurfaceType("zoomin_adv_gameplay_surface",
                        [](const str& root) { return std::make_shared<ZoominAdvGameplaySurface>(root); });
    RegisterSurfaceType("empty_zoomin_surface",
                        [](const str& root) { return std::make_shared<EmptyZoominSurface>(root); });
    RegisterSurfaceType("survey_surface",
                        [](const str& root) { return std::make_shared<SurveySurface>(root); });
}

void InstallGameSurfaces()
{
    // Called ahead of this function's own check, because the readers keep a separate flag: if they
    // were installed earlier, this does nothing and the types below are still registered.
    InstallGameSurfaceReaders();
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterGameSurfaceTypes();
    // Hands over the addresses of a matching pair, one function that creates the factory and one
    // that destroys it. Neither is called here.
    RegisterSessionHook(kStepSurfaceFactory,
                        {"surface factory", &CreateSurfaceFactory, &DestroySurfaceFactory});
}

} // namespace zandor_interactive
