/*
 * Makes guide managers through one replaceable creator and falls back to the do-nothing base class
 * when the creator yields none, so a caller always gets a manager.
 */
#include "game/scene_logic/guide_manager_interface.h"

#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

ServiceSlot<GuideManagerCreator> g_creator;

} // namespace

void SetGuideManagerCreator(GuideManagerCreator creator)
{
    g_creator.Install(std::move(creator));
}

std::unique_ptr<GuideManagerInterface> CreateGuideManager(SurfaceContainer& container)
{
    if (std::unique_ptr<GuideManagerInterface> manager = g_creator.Get()(container))
        return manager;
    return std::make_unique<GuideManagerInterface>();
}

} // namespace zandor_interactive
