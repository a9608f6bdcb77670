#include "game/scene_logic/delayed_lua_calls.h"

#include "game/animation/delay_motion.h"
#include "game/animation/game_motion_manager.h"
#include "game/animation/lua_motion.h"
#include "game/animation/motion_manager.h"
#include "game/animation/motion_queue.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_call.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <memory>

namespace zandor_interactive {

using namespace QL50;

namespace {

} // namespace

str GetDelayedCallSurface(const DelayedCallPlace& place)
{
    if (!place.currentZoomin.IsEmpty() && place.container != nullptr) {
        // Without an active surface nothing is on top, so the scene it is.
        const std::shared_ptr<BasicSurface> top = place.container->GetTopSurface();
        if (top && place.container->GetSurfaceType(top, true) == ContainerSlot::kZoomin)
            return place.currentZoomin;
    }
    return place.currentScene;
}

bool QueueDelayedLuaCall(const DelayedCallPlace& place, const str& code, uint32_t delay, const str& surface,
                         unsigned priority, const str& name)
{
    if (place.initialising || code.IsEmpty() || delay == 0)
        return false;
    // The text is kept with the motion and may come back from a save file,
    // where only one plain call is ever run: refuse anything else now, while
    // the caller can still be told.
    if (!CheckLuaCallText(code, "LUA"))
        return false;

    const str target = surface.IsEmpty() ? GetDelayedCallSurface(place) : surface;
    std::shared_ptr<BasicSurface> found;
    if (place.container != nullptr)
        found = place.container->FindSurface(target);
    auto* visual = dynamic_cast<VisualItemSurface*>(found.get());
    if (found && (!found->IsOfKind(SurfaceKind::kVisualItem) || visual == nullptr))
        return false;
    GameMotionManager* keeper = GetGameMotionManager();
    if (!found && keeper == nullptr) {
        LogWarning("LUA", Format("Lua code \"%s\" is dropped: surface %s is not loaded", code, target));
        return false;
    }

    str callName = name;
    if (callName.IsEmpty()) {
        if (keeper == nullptr) {
            LogWarning("LUA", Format("Lua code \"%s\" is dropped: there is no call counter", code));
            return false;
        }
        callName = Format("%u", ++keeper->GetNameCounter());
    }

    MotionQueue chain;
    chain.push_back(std::make_shared<DelayMotion>(callName + "D", kPlacementManager, priority, delay));
    chain.push_back(std::make_shared<LuaMotion>(callName + "L", kPlacementManager, priority, code));
    if (found)
        visual->GetMotionManager()->AddMotion(chain);
    else
        // Parked under the name the caller gave: a call for the current
        // screen that is not loaded waits under the empty name.
        keeper->AddMotion(surface, chain);
    return true;
}

str FormatParametricCall(const str& function, const str& parameter)
{
    return Format("%s('%s')", function, parameter);
}

str FormatNotifyCall(const str& name)
{
    return Format("Notify('%s');", name);
}

str FormatShowGuideCall(const str& name)
{
    return Format("ShowGuide('%s')", name);
}

str FormatHandleAnimationCall(const str& name, const str& command)
{
    return Format("HandleAnimation('%s','%s')", name, command);
}

str FormatSetStateCall(const str& name, unsigned state)
{
    return Format("SetLOState('%s',%u)", name, state);
}

str FormatShowHudEntryCall(const str& name)
{
    return Format("ShowHudEntry('%s')", name);
}

str FormatSpawnMessageParticlesCall(const str& script, unsigned duration, unsigned stay)
{
    return Format("SpawnParticles(%f,%f,%i,'%s',%i,%i)", 512.0, 307.0, 1, script, int(duration), int(stay));
}

} // namespace zandor_interactive
