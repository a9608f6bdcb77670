/*
 * Keeps the service through which item code reaches the HUD and the game window. The standing
 * service stores no target: each call starts from the current sequence, goes on to its container's
 * HUD or its scene window, and is dropped when a link on the way is null.
 */
#include "game/scene_logic/scene_hud_calls.h"

#include "game/core/service_slot.h"

#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scene_window.h"

namespace zandor_interactive {

namespace {

SceneWindow* CurrentWindow()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetSceneWindow() : nullptr;
}

// The calls reach the window and HUD that show the sequence, when there are.
class WindowHudCalls : public SceneHudCalls
{
public:
    // SceneHud calls that are not overridden here, such as GetHoList, keep their empty defaults;
    // the real HUD's answers come through FindCurrentSceneHud.
    void StartPick(int kind, VisualItemSet* set) override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->StartPick(kind, set);
    }
    void StartItemPick(VisualItemSet* set) override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->StartItemPick(set);
    }
    void StartShardFlight(VisualItemSet* set) override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->StartShardFlight(set);
    }
    void RefreshScore() override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->RefreshScore();
    }
    void SetItemFlyingToInventory(LogicalItem* item) override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->SetItemFlyingToInventory(item);
    }
    void FlyItemToInventory(LogicalItem* item) override
    {
        if (SceneHud* hud = FindCurrentSceneHud())
            hud->FlyItemToInventory(item);
    }
    void AttachToCursor(const std::shared_ptr<InventoryEntry>& entry, bool flyBack) override
    {
        // This call and the next go to the window and not the HUD, so they work without a HUD too.
        if (SceneWindow* window = CurrentWindow())
            window->SetHeldItem(entry, flyBack);
    }
    void SetCursorAttachmentOffset(const QL50::TVec2& offset) override
    {
        if (SceneWindow* window = CurrentWindow())
            window->SetHeldItemOffset(offset);
    }
};

// WindowHudCalls serves until another service is installed.
ServiceSlot<SceneHudCalls, WindowHudCalls> g_calls;

} // namespace

SceneHud* FindCurrentSceneHud()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    SurfaceContainer* container = sequence != nullptr ? sequence->GetContainer() : nullptr;
    // Passing true makes a missing HUD surface answer null instead of ending in the fatal error.
    return container != nullptr ? FindSceneHud(*container, true) : nullptr;
}

SceneHudCalls& GetSceneHudCalls()
{
    return g_calls.Get();
}

void SetSceneHudCalls(SceneHudCalls* calls)
{
    g_calls.Install(calls);
}

} // namespace zandor_interactive
