#pragma once

#include "game/hud/i_control.h"

#include "game/core/character.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zandor_interactive {

class HudBonusButtons;
class HudCharacterButtons;
class HudCoins;
class HudCommandButtons;
class HudControlSlot;
class HudCounters;
class HudHints;
class HudInventoryBar;
class HudJournalButtons;
class HudPickFlights;
class HudStatusLine;
class InventoryContainerHudDrawer;

namespace test {
class HudSurfacePeer;
}

// The HUD over every scene, zoom-in, board and puzzle. The surface holds its
// parts (the inventory bar, the lower control, the status line, the hint
// button and its coins, the pick flights, the counters, the command,
// character, bonus and journal buttons), builds them from the named sets of
// its surface script, routes the mouse and the frame to them, and answers the
// window and the scene logic, who reach it through their interfaces.
class HudSurface : public ButtonSurfaceTemplate<VisualItemSurface>, public HudInterface, public SceneHud
{
public:
    static constexpr const char* kTypeName = "hud_surface";

    explicit HudSurface(const QL50::str& root);
    ~HudSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    void Update() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;

    // The parts; each exists from the HUD's making on and is set up by
    // LoadConfig.
    HudCounters& GetCounters() { return *m_counters; }
    HudBonusButtons& GetBonusButtons() { return *m_bonusButtons; }
    HudJournalButtons& GetJournalButtons() { return *m_journalButtons; }
    HudStatusLine& GetStatusLine() { return *m_statusLine; }
    HudHints& GetHints() { return *m_hints; }

    // What the board, the window and the pause screen ask of the HUD itself.
    void SetInventoryShown(bool shown) override;
    std::shared_ptr<InventoryContainerHudDrawer> GetInventoryDrawer() const;
    std::shared_ptr<IControl> GetActiveControl() const;
    ItemButtonContainer& GetCharacterButtons();
    // False when nothing was shown (the main menu is the main surface).
    bool ShowExitConfirmation(std::function<void()> confirm);
    // Whether the inventory bar is out.
    bool IsAdvHudVisible() const;
    // The first item's text of the set, "" when the set has none.
    QL50::str GetSetText(const QL50::str& setName) const;

    // The time counter, forwarded to the counters.
    void OnTimerModeChanged(unsigned mode);
    void ResumeTimeCounter();
    void UpdateTimeCounter(unsigned ms);
    unsigned GetRemainingMs() const;
    void SetRemainingMs(unsigned ms);
    unsigned GetTimerMode() const;

private:
    friend class test::HudSurfacePeer;

    // HudInterface: what the window, the playing surfaces and the guides ask
    // of the HUD.
    void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet* set) override;
    void ResetToBaseState() override;
    void ClearHintTarget() override;
    void UpdateScoreCounter() override;
    void SetResetButtonVisible(bool visible) override;
    void SetSkipButtonVisible(bool visible) override;
    void SetBackButtonVisible(bool visible) override;
    void CancelJbBonus(bool refund, bool snapCursor) override;
    void ResetMinigameButtons() override;
    void SetSecondJewelValue(unsigned jewels) override;
    void SetAdventureFlag(bool on) override;
    void SetSceneInteractionFlag(bool on) override;
    void SetJewelCounterVisible(bool visible) override;
    void UpdateHudCoinsCounter(bool show, bool convert, bool immediately) override;
    void UpdateHintButton(bool visible) override;
    void SwitchControl(std::shared_ptr<IControl> control) override;
    void HideAdventureHud() override;
    void SetStatusMessageFontSize(int size) override;
    void ShowStatusMessage(const QL50::str& text, bool keep) override;
    void ClearStatusMessage() override;
    void RefreshJournalPickers() override;
    void HideJournalButtons() override;
    void SetInventoryHideDelay(uint32_t ms) override;
    std::shared_ptr<IControl> GetInventoryControl() override;
    VisualItemManager* GetHudItems() override { return GetItemManager(); }
    ItemButtonContainer* GetHudButtons() override { return &GetButtons(); }

    // SceneHud: what the scene logic asks of the HUD.
    void ClearEffects() override;
    Event* GetInventoryEntryClicked() override;
    bool HasInventoryDrawer(const void* entry) const override;
    std::shared_ptr<HoList> GetHoList() override;
    std::shared_ptr<HoList> NewHoList() override;
    void StartPick(int kind, VisualItemSet* set) override;
    void StartItemPick(VisualItemSet* set) override;
    void StartShardFlight(VisualItemSet* set) override;
    void RefreshScore() override;
    void SetItemFlyingToInventory(LogicalItem* item) override;
    void FlyItemToInventory(LogicalItem* item) override;
    void UpdateCoinsCounter() override;
    void UpdateJewelCounter() override;
    void UpdateJbBonusButtons(bool visible) override;
    void ShowTooltipDot(const QL50::TPoint& point, const QL50::str& guide) override;
    bool IsTimeCounterPaused() const override;
    void SetTimeCounterPaused(bool paused) override;
    void ResetTimeCounter() override;

    // The activity stack's events of the HUD's sets.
    bool ItemAnimationFlag() const override { return false; }
    void OnSetPressed(VisualItemSet* set) override;
    void OnSetMovedOver(VisualItemSet* set) override;
    void OnSetEntered(VisualItemSet* set) override;
    void OnSetLeft(VisualItemSet* set) override;
    // The HUD lies over every screen and is never the active slot: it
    // follows the mouse whenever the walk reaches it.
    bool TakesMouse() const override { return true; }
    // Not being the active slot either, its clock would stand for good: it
    // runs while the HUD is updated and shown, and stands while the game's
    // clocks are paused as a group.
    void RunClockWhileShown();
    void OnVisibleStatusChanged(ElementVisibility::Visibility status) override;

    // Registers the region for hover and press in the activity stack.
    void PushRegion(VisualItemSet* region);
    void AddHubRegion(const QL50::str& name, Character::Type character);
    void SubscribeAnimations();
    void RegisterLuaFunctions();
    void ReleaseLuaFunctions();
    void OnControlRegionRender();
    void OnInventoryRegionRender();
    void OnProfileSwitched();
    void OnTexturesRestored();

    std::unique_ptr<HudCounters> m_counters;
    std::unique_ptr<HudBonusButtons> m_bonusButtons;
    std::unique_ptr<HudJournalButtons> m_journalButtons;
    std::unique_ptr<HudStatusLine> m_statusLine;
    std::unique_ptr<HudHints> m_hints;
    std::unique_ptr<HudCoins> m_coins;
    std::unique_ptr<HudInventoryBar> m_inventoryBar;
    std::unique_ptr<HudPickFlights> m_pickFlights;
    std::unique_ptr<HudControlSlot> m_controls;
    std::unique_ptr<HudCharacterButtons> m_characterButtons;
    std::unique_ptr<HudCommandButtons> m_commandButtons;
    std::map<VisualItemSet*, Character::Type> hubRegions;
    // Whether the HUD itself took the last move, press and release, also
    // when a surface above had handled them already.
    bool moveTaken = false;
    bool pressTaken = false;
    bool releaseTaken = false;

    // What the destructor must leave: the Lua bindings in force and the
    // events of the session and the profiles.
    std::vector<int> m_luaBindings;
    bool m_listensToSession = false;
    bool m_listensToProfiles = false;
    bool m_listensToStorage = false;
    bool m_loaded = false;
};

// Registers "hud_surface" and installs the HUD as the window's HUD face.
void InstallHudSurface();

} // namespace zandor_interactive
