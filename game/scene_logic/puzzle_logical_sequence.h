#pragma once

#include "game/core/character.h"
#include "game/core/events.h"
#include "game/core/persistent_var.h"
#include "game/core/storage.h"

#include "core/platform/color.h"
#include "core/platform/platform.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class BasicSurface;
class InventoryEntry;
class LogicalAccessControllerItem;
class LogicalItem;
class ParalaxAreaItem;
class PuzzleLogicalBlock;
class SceneHud;
class SceneWindow;
class ScriptHelper;
class Session;
class SurfaceContainer;
class VisualItemSet;

// The scene-logic controller of the game window: it runs the global scene
// script into blocks, owns the scene Lua functions, and is store 1: the
// current scene and zoom-in, the log of the items' state changes (replayed
// on every load) and the character holding each inventory item. It tells
// other parts of the game about logical items through its events. One
// exists while the game window lives, reached through the current-sequence
// pointer.
class PuzzleLogicalSequence
{
public:
    using StateLog = std::list<std::pair<QL50::str, uint32_t>>;
    // Kept as the saved numbers: a damaged file may hold any, and only 0 to
    // 2 survive the load.
    using ItemCharacters = std::map<QL50::str, uint32_t>;

    static constexpr const char* kGlobalScript = "scripts/global_lo_script.lua";

    PuzzleLogicalSequence();
    virtual ~PuzzleLogicalSequence();

    PuzzleLogicalSequence(const PuzzleLogicalSequence&) = delete;
    PuzzleLogicalSequence& operator=(const PuzzleLogicalSequence&) = delete;

    // Builds a block per element of the global scene script; a script that
    // builds nothing is fatal.
    void LoadGlobalScript();
    // Block 0 current, the scene functions published, store 1 loaded and
    // replayed.
    void Start();
    // The per-frame step.
    void Update();

    // The game window's input and surface events (made by Start, removed by
    // the destructor).
    void SubscribeToGameWindow();
    void UnsubscribeFromGameWindow();
    // A press on a set: routed to the open zoom-in, then the open scene,
    // once the screen is ready; an unhandled one sounds "empty_click2".
    void OnItemSetPressed(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnMouseReleased();
    // Entering reaches the open scene and zoom-in; leaving only the scene,
    // and only while no zoom-in is open.
    void OnItemSetEntered(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnItemSetLeft(std::shared_ptr<BasicSurface> surface, VisualItemSet* set);
    void OnSurfaceLoaded(std::shared_ptr<BasicSurface> surface);
    void OnSurfaceDestroyed(QL50::str name);
    // The switch completed: the scene slot enters the current scene, any
    // other slot becomes the current zoom-in.
    void OnSurfaceShown(std::shared_ptr<BasicSurface> surface);
    // A zoom-in that goes back behind the scene closes it.
    void OnSurfaceDeactivated(std::shared_ptr<BasicSurface> surface);
    void OnExtendedMouseEvent(const QL50::TPoint& point, QL50::TPlatform::ExtendedMouseEvents kind);
    // The entry on the cursor dropped on the scene.
    void OfferDraggedEntry();
    void OnInventoryEntryClicked(const std::shared_ptr<InventoryEntry>& entry);

    // Switches the window to the screen; the transition starts at the
    // cursor, or (fromCursor false) at the gate of the target that leads
    // back to comingFrom. Fatal "Trying to enter nonexisting screen %s" for
    // a target that is no area of the block.
    void SwitchToScreen(const QL50::str& target, bool fromCursor, const QL50::str& comingFrom);
    // The first open gate (in child order) of the scene that leads to an
    // area in state 3500, of the target's name unless that is empty; null
    // when the scene is no such area or has none.
    LogicalAccessControllerItem* FindAccessController(const QL50::str& sceneName,
                                                      const QL50::str& targetName) const;
    // Opens the area over the current scene.
    void EnterArea(LogicalItem* area);
    // The current block's parallax area of the name with its window filled
    // afresh; null when there is no such area.
    ParalaxAreaItem* ResetParalax(const QL50::str& name);
    // Back to the screen the history names.
    void GoBack();
    // The name joins the precached surfaces (once); they are precached again.
    void AddPrecacheSurface(const QL50::str& name);
    void ClearPrecacheSurfaces() { m_precacheSurfaces.clear(); }
    // The inventory item on the cursor goes back to the bar.
    void ReturnHeldItem();
    // The held item goes back, then the open zoom-in closes as the Lua
    // function "CloseZoomin" closes it.
    void CloseZoomin();
    SceneWindow* GetSceneWindow() const { return m_window; }

    // The sequence owns the block from now on.
    PuzzleLogicalBlock* AddBlock(std::unique_ptr<PuzzleLogicalBlock> block);
    // Null while the sequence has no block.
    PuzzleLogicalBlock* GetCurrentBlock() const;
    const std::vector<std::unique_ptr<PuzzleLogicalBlock>>& GetBlocks() const { return m_blocks; }
    // Whether the current block is still setting itself up.
    bool DuringInit() const;
    // Logs the change unless the current block is setting itself up.
    void RecordStateChange(const QL50::str& name, uint32_t state);
    virtual ScriptHelper* GetScriptHelper() const { return m_scriptHelper.get(); }

    // The first character given for the name stays.
    void SetItemCharacter(const QL50::str& name, Character::Type character);
    // Character::None for a name without one.
    Character::Type GetItemCharacter(const QL50::str& name) const;

    void SetSceneWindow(SceneWindow* window) { m_window = window; }
    // The window's surface container, or null.
    SurfaceContainer* GetContainer() const;
    // The area of the surface on screen: the zoom-in's, else the scene's;
    // "" when neither shows.
    QL50::str GetShownAreaName() const;
    // Every findable object of the current block tinted, or plain again.
    void ToggleItemHighlight(const QL50::TColor& tint);
    // Runs the area's callback of the key ("lua_callback_on_enter" or
    // "lua_callback_on_first_render"). A window that opens straight on a
    // screen enters it before the sequence has started: the callback then
    // waits for the end of Start, when its area has its state and the scene
    // functions exist.
    void RunAreaCallback(const QL50::str& area, const QL50::str& key);

    const StateLog& GetStateLog() const { return m_stateLog->Peek(); }
    const QL50::str& GetCurrentScene() const { return m_currentScene->Peek(); }
    const QL50::str& GetCurrentZoomin() const { return m_currentZoomin->Peek(); }
    void SetCurrentScene(const QL50::str& name) { m_currentScene->Get() = name; }
    void SetCurrentZoomin(const QL50::str& name) { m_currentZoomin->Get() = name; }
    const ItemCharacters& GetItemCharacters() const { return m_itemCharacters->Peek(); }
    const std::vector<QL50::str>& GetPrecacheSurfaces() const { return m_precacheSurfaces; }
    Storage& GetStore() { return m_store; }

    bool IsSceneReady() const { return m_sceneReady; }
    void SetSceneReady(bool ready) { m_sceneReady = ready; }
    const uint32_t* GetInterestCounters() const { return m_interestCounters; }

    bool cheating = false;
    bool highlightItems = false;
    QL50::str previousScreen;
    QL50::str screenBeforePrevious;
    LogicalItem* hintItem = nullptr;

    // (LogicalItem*) a notified state change.
    Event itemStateChanged;
    // (LogicalItem* item, LogicalItem* target) an inventory item offered to
    // the wrong target.
    Event wrongPlacement;
    // (LogicalItem*) a click on a hotspot, placement or repickable item.
    Event itemClicked;
    // (QL50::str) the name of a clicked clickable item.
    Event clickableClicked;
    // (LogicalItem*) a gate's state changed.
    Event accessControllerChanged;
    // (LogicalItem*) the area entered.
    Event areaEntered;
    // (LogicalItem*) the scene entered.
    Event sceneEntered;

private:
    void ApplyReplacement(QL50::TLuaTable& replacement);
    // The block set up again, as at the start of a load.
    void Reinitialise(PuzzleLogicalBlock& block);
    void OnStoreLoading();
    void OnStoreLoaded();
    void DropBadCharacters();
    void SetMouseHeld(bool held);
    void OfferInventoryEntry(const std::shared_ptr<InventoryEntry>& entry);

    uint32_t m_currentBlock = 0;
    std::vector<std::unique_ptr<PuzzleLogicalBlock>> m_blocks;
    std::vector<QL50::str> m_precacheSurfaces;
    StorageValue<QL50::str> m_currentScene;
    StorageValue<QL50::str> m_currentZoomin;
    std::unique_ptr<ScriptHelper> m_scriptHelper;
    bool m_sceneReady = false;
    uint32_t m_interestCounters[3] = {150, 50, 150};
    StoreRoot<1, Storage> m_store;
    StorageValue<StateLog> m_stateLog;
    StorageValue<ItemCharacters> m_itemCharacters;
    SceneWindow* m_window = nullptr;
    // The session whose inventory the store's loads empty.
    Session* m_session = nullptr;
    bool m_started = false;
    // (area, key) of the callbacks asked for before Start.
    std::vector<std::pair<QL50::str, QL50::str>> m_deferredAreaCallbacks;
    // Where SubscribeToGameWindow subscribed, for the destructor.
    SurfaceContainer* m_subscribedContainer = nullptr;
    SceneHud* m_subscribedHud = nullptr;
};

// The game window's sequence, or null.
PuzzleLogicalSequence* GetCurrentSequence();
// The caller keeps ownership.
void SetCurrentSequence(PuzzleLogicalSequence* sequence);

} // namespace zandor_interactive
