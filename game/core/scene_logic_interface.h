#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <memory>
#include <optional>

// What the game's core needs to know of the scene logic, which lives in a
// library above it. The scene-logic library installs the real one; until then
// there is none.
namespace zandor_interactive {

class IControl;
class VisualItemSet;

class SceneLogicInterface
{
public:
    virtual ~SceneLogicInterface() = default;

    // Whether a scene logic exists.
    virtual bool Exists() const { return false; }
    // Whether it is still setting up its current block.
    virtual bool DuringInit() const { return false; }

    // The logical items of the current block, by name. Without a current
    // block there are none and nothing changes.
    virtual bool HasItem(const QL50::str&) const { return false; }
    // The item's state; -1 when there is no such item (logged unless silent).
    virtual int GetItemState(const QL50::str&, bool /*silent*/) const { return -1; }
    // The state as the scene scripts read it ("GetLOState"): 0 when there is
    // no such item, without a log line.
    virtual int GetLOState(const QL50::str& /*name*/) const { return 0; }
    // The item's own state change; notify tells its listeners.
    virtual void ChangeItemState(const QL50::str&, int /*state*/, bool /*notify*/) {}
    // The scene script's state change ("SetLOState").
    virtual void SetItemState(const QL50::str&, int /*state*/) {}
    // The HUD control (the scene's list of items to find) of the current
    // block's active area item, which may hold none; nothing at all without
    // a current block or an active area item.
    virtual std::optional<std::shared_ptr<IControl>> GetActiveAreaHudControl() const { return std::nullopt; }
    // Places the scene's collectible jewels and coins anew.
    virtual void ScatterCollectibles(const QL50::str& /*scene*/) {}

    virtual void EnterArea(const QL50::str& /*scene*/) {}
    // The game window switches to the surface of the name.
    virtual void PrecacheAndSwitchTo(const QL50::str& /*scene*/) {}
    virtual void CloseZoomin() {}
    // The inventory item the current block holds on the cursor: its logical
    // item's name, "" with none; and that item put back into the inventory.
    virtual QL50::str GetHeldItemName() const { return QL50::str(); }
    virtual void ReturnHeldItem() {}
    // Runs the Lua text after the delay on the named surface's motion queue.
    virtual void QueueDelayedLuaCall(const QL50::str& /*code*/, int /*delayMs*/, const QL50::str& /*surface*/,
                                     int /*option*/, const QL50::str& /*queue*/)
    {
    }

    // The logical area that bears a playing surface's name. Areas are looked
    // up afresh on each call: a surface never keeps one.

    // Whether the current block has a logical area item of the name.
    virtual bool HasArea(const QL50::str& /*area*/) const { return false; }
    // Whether the area of the name has nothing left to find ("HoSceneEmpty");
    // false without the area.
    virtual bool IsAreaEmpty(const QL50::str& /*area*/) const { return false; }
    // Runs the area's Lua text under the key ("lua_callback_on_enter",
    // "lua_callback_on_first_render") as the area's own callback. Nothing
    // without the area or with an empty text; an error is logged and play
    // goes on.
    virtual void RunAreaCallback(const QL50::str& /*area*/, const QL50::str& /*key*/) {}
    // Puts the area's governing child item (its child of code 3000, else a
    // child of code 6 that passes its check, else its first child) into
    // state 0. Nothing without the area.
    virtual void ResetAreaGoverningItem(const QL50::str& /*area*/) {}

    // The parallax area of the name: its event that asks for a set
    // (VisualItemSet*) to be brought into view, or null when the item of the
    // name is missing or is not a parallax area.
    virtual Event* GetParalaxAreaSetEvent(const QL50::str& /*area*/) { return nullptr; }
    // A layer of the area's surface wrapped round: the layer's set name.
    virtual void OnParalaxLayerWrapped(const QL50::str& /*area*/, const QL50::str& /*layer*/) {}
    // A press on a moving picture of the area's surface.
    virtual void ClickParalaxArea(const QL50::str& /*area*/, VisualItemSet* /*set*/) {}

    // The screen the player is on, as "LeaveBackFrom" compares it; "" with
    // none.
    virtual QL50::str GetCurrentScene() const { return QL50::str(); }
    // The current block's click parameter, which the next area entered
    // reads; nothing without a current block.
    virtual void SetClickParam(const QL50::str& /*text*/) {}
    // The area of the name goes back to the state its kind starts in;
    // nothing without the area.
    virtual void ResetAreaToKindState(const QL50::str& /*area*/) {}
};

SceneLogicInterface& GetSceneLogicInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetSceneLogicInterface(SceneLogicInterface* logic);

} // namespace zandor_interactive
