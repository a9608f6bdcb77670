#include "game/scene_logic/scene_hud_calls.h"

namespace zandor_interactive {

namespace {

std::unique_ptr<SceneHudCalls>& Slot()
{
    static std::unique_ptr<SceneHudCalls> calls = std::make_unique<SceneHudCalls>();
    return calls;
}

} // namespace

SceneHudCalls& GetSceneHudCalls()
{
    return *Slot();
}

void SetSceneHudCalls(std::unique_ptr<SceneHudCalls> calls)
{
    Slot() = calls ? std::move(calls) : std::make_unique<SceneHudCalls>();
}

} // namespace zandor_interactive
