#pragma once

#include "game/core/scene_logic_interface.h"

namespace zandor_interactive {

// The game core's view of the scene logic: the current sequence, whatever
// game window made it. Without one every operation answers its null value.
class SequenceSceneLogic : public SceneLogicInterface
{
public:
    bool Exists() const override;
    bool DuringInit() const override;
    bool HasItem(const QL50::str& name) const override;
    int GetItemState(const QL50::str& name, bool silent) const override;
    int GetLOState(const QL50::str& name) const override;
    void ChangeItemState(const QL50::str& name, int state, bool notify) override;
    void SetItemState(const QL50::str& name, int state) override;
    // The scene's area deals its jewels and coins anew; nothing for a name
    // that is no area of the current block.
    void ScatterCollectibles(const QL50::str& scene) override;
    // The list control of the current block's open scene, empty while it
    // holds none.
    std::optional<std::shared_ptr<IControl>> GetActiveAreaHudControl() const override;
    bool HasArea(const QL50::str& area) const override;
    bool IsAreaEmpty(const QL50::str& area) const override;
    // Through the current sequence's scene functions; nothing without one.
    // Entering opens a zoom-in area (3501) over the scene and switches to
    // any other; a name that is no item of the current block is fatal.
    void EnterArea(const QL50::str& scene) override;
    void PrecacheAndSwitchTo(const QL50::str& scene) override;
    // "lua_callback_on_enter" and "lua_callback_on_first_render"; other keys
    // name no callback.
    void RunAreaCallback(const QL50::str& area, const QL50::str& key) override;
    // The gate the area is entered by goes back to state 0.
    void ResetAreaGoverningItem(const QL50::str& area) override;
    // The parallax area's shown-set event, its window filled afresh.
    Event* GetParalaxAreaSetEvent(const QL50::str& area) override;
    void OnParalaxLayerWrapped(const QL50::str& area, const QL50::str& layer) override;
    void ClickParalaxArea(const QL50::str& area, VisualItemSet* set) override;
    // Through the sequence's script helper; nothing without a sequence.
    void QueueDelayedLuaCall(const QL50::str& code, int delayMs, const QL50::str& surface, int option,
                             const QL50::str& queue) override;
    QL50::str GetCurrentScene() const override;
    QL50::str GetHeldItemName() const override;
    void ReturnHeldItem() override;
    void SetClickParam(const QL50::str& text) override;
    void ResetAreaToKindState(const QL50::str& area) override;
};

} // namespace zandor_interactive
