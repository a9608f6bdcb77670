#include "game/scene_logic/guide_manager_interface.h"

namespace zandor_interactive {

namespace {

GuideManagerCreator& Creator()
{
    static GuideManagerCreator creator;
    return creator;
}

} // namespace

void SetGuideManagerCreator(GuideManagerCreator creator)
{
    Creator() = std::move(creator);
}

std::unique_ptr<GuideManagerInterface> CreateGuideManager(SurfaceContainer& container)
{
    if (Creator())
        if (std::unique_ptr<GuideManagerInterface> manager = Creator()(container))
            return manager;
    return std::make_unique<GuideManagerInterface>();
}

} // namespace zandor_interactive
