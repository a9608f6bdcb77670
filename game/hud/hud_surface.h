#pragma once

#include "game/hud/i_control.h"

#include "game/core/character.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/button_surface_template.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/str.h"

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class HoContainer;
class HudBonusButtons;
class HudCounters;
class HudJournalButtons;
class InventoryContainerHudDrawer;
class InventoryEntry;
class ItemButton;
class LogicalItem;
class Sequencer;
class ZdEffect;

namespace test {
class HudSurfacePeer;
}

// The HUD over every scene, zoom-in, board and puzzle: the inventory bar and
// the hidden-object list, the status line, the hint button, the character
// and mini-game buttons, and its controls: the counters, the board's bonus
// buttons and the journal buttons. Its whole set-up is the named sets of its
// surface script; LoadConfig finds each by name.
class HudSurface : public ButtonSurfaceTemplate<VisualItemSurface>, public HudInterface, public SceneHud
{
public:
    static constexpr const char* kTypeName = "hud_surface";
    static constexpr unsigned kInventoryHideDelayMs = 2000;
    static constexpr unsigned kFlightMs = 1200;
    static constexpr unsigned kHintRechargeMs = 15000;
    static constexpr unsigned kLastHintRechargeMs = 45000;
    static constexpr int kStarHints = 12;
    // The HUD's regions are hit by their rectangles, though they are
    // disabled and not shown.
    static constexpr uint8_t kRegionHitFlags =
        VisualItem::kHitBoundsOnly | VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;

    explicit HudSurface(const QL50::str& root);
    ~HudSurface() override;

    bool IsOfKind(int kind) const override;
    void LoadConfig() override;
    void Update() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    bool ItemAnimationFlag() const override { return false; }
    void OnSetPressed(VisualItemSet* set) override;
    void OnSetMovedOver(VisualItemSet* set) override;
    void OnSetEntered(VisualItemSet* set) override;
    void OnSetLeft(VisualItemSet* set) override;

    // HudInterface.
    void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet* set) override;
    void ResetToBaseState() override;
    void ClearHintTarget() override { ShowStarHints(nullptr); }
    void UpdateScoreCounter() override;
    void SetResetButtonVisible(bool visible) override;
    void SetSkipButtonVisible(bool visible) override;
    void ResetMinigameButtons() override;
    void SetSecondJewelValue(unsigned jewels) override;
    void SetAdventureFlag(bool on) override { hintRechargeRunning = on; }
    void SetSceneInteractionFlag(bool on) override { inventoryAutoShow = on; }
    void SetJewelCounterVisible(bool visible) override;
    void UpdateHudCoinsCounter(bool show, bool convert, bool immediately) override;
    void UpdateHintButton(bool visible) override;
    void SwitchControl(std::shared_ptr<IControl> control) override;
    void HideAdventureHud() override;
    void RefreshJournalPickers() override;
    void HideJournalButtons() override;
    VisualItemManager* GetHudItems() override { return GetItemManager(); }
    ItemButtonContainer* GetHudButtons() override { return &GetButtons(); }

    // SceneHud.
    void ClearEffects() override { ClearHintEffects(); }
    Event* GetInventoryEntryClicked() override;
    bool HasInventoryDrawer(const void* entry) const override;
    std::shared_ptr<HoList> GetHoList() override;
    std::shared_ptr<HoList> NewHoList() override;
    void StartPick(int kind, VisualItemSet* set) override { StartPickAnimation(kind, set); }
    void StartItemPick(VisualItemSet* set) override;
    void StartShardFlight(VisualItemSet* set) override { StartPickAnimation(kPickShard, set); }
    void RefreshScore() override { UpdateScoreCounter(); }
    void SetItemFlyingToInventory(LogicalItem* item) override { pendingFlightItem = item; }
    void FlyItemToInventory(LogicalItem* item) override;
    void UpdateCoinsCounter() override { UpdateHudCoinsCounter(true, false, false); }
    void ShowTooltipDot(const QL50::TPoint& point, const QL50::str& guide) override;
    bool IsTimeCounterPaused() const override;
    void SetTimeCounterPaused(bool paused) override;

    // Status line.
    void ShowStatusMessage(const QL50::str& text, bool keep);
    void ShowPendingStatusMessage(bool keep);
    void SetStatusMessageFontSize(int size);

    // Hints.
    void OnHintClicked(const std::shared_ptr<ItemButton>& button);
    void ShowStarHints(VisualItemSet* target);
    void ClearHintEffects();
    void AddHint();
    void UpdateHintCount();
    void UpdateHintRecharge();

    // Counters, forwarded to their control for the HUD's callers.
    void UpdateJewelCounter() override;
    void OnTimerModeChanged(unsigned mode);
    void ResetTimeCounter() override;
    void ResumeTimeCounter();
    void UpdateTimeCounter(unsigned ms);
    unsigned GetRemainingMs() const;
    void SetRemainingMs(unsigned ms);
    unsigned GetTimerMode() const;

    // Arrivals in the bar.
    void ShowArrival(LogicalItem* item);
    // Opens the bar on a close-up's reward once the close-up is left.
    void ShowArrivalAfterCloseUp();

    // Flights.
    static constexpr int kPickCoin = 1;
    static constexpr int kPickJournalPage = 5;
    static constexpr int kPickShard = 6;
    bool StartPickAnimation(int kind, VisualItemSet* set);
    void SetInventoryShown(bool shown) override;
    void SetInventoryHideDelay(uint32_t ms) override;
    std::shared_ptr<IControl> GetInventoryControl() override;

    // Jewel-board bonuses, forwarded to their control.
    void UpdateJbBonusButtons(bool visible) override;
    void CancelJbBonus(bool refund, bool snapCursor) override;

    // Buttons and states.
    void SetBackButtonVisible(bool visible) override;
    void SetCharacterButtonsVisible(bool visible);
    void OnCharacterChosen(Character::Type character);
    void OnMenuButtonClicked(const std::shared_ptr<ItemButton>& button);
    // False when nothing was shown (the main menu is the main surface).
    bool ShowExitConfirmation(std::function<void()> confirm);
    void GoToMainMenu();
    bool IsAdvHudVisible() const;
    // The character buttons' hover, pressed and disabled looks: each the
    // portrait with its mask over it, drawn into its own cell (of their
    // larger size) of one texture that all nine share, so that the buttons
    // draw from one page; drawn anew into a new page when the textures come
    // back.
    void RefreshCharacterButtons();
    void AddHubRegion(const QL50::str& name, Character::Type character);

    // The controls; each exists from the HUD's making on and is set up by
    // LoadConfig.
    HudCounters& GetCounters() { return *m_counters; }
    HudBonusButtons& GetBonusButtons() { return *m_bonusButtons; }
    HudJournalButtons& GetJournalButtons() { return *m_journalButtons; }

    std::shared_ptr<IControl> GetActiveControl() const { return activeControl; }
    std::shared_ptr<InventoryContainerHudDrawer> GetInventoryDrawer() const { return inventoryDrawer; }
    ItemButtonContainer& GetCharacterButtons() { return characterButtons; }
    VisualItemSet* GetHintTarget() const { return hintTargetSet; }
    const std::list<std::shared_ptr<ZdEffect>>& GetHintEffects() const { return hintEffects; }
    const QL50::str& GetPendingStatusMessage() const { return pendingStatusMessage; }
    // The first item's text of the set, "" when the set has none.
    QL50::str GetSetText(const QL50::str& setName) const;

private:
    friend class test::HudSurfacePeer;
    using ButtonHandler = void (HudSurface::*)(const std::shared_ptr<ItemButton>&);

    // The HUD lies over every screen and is never the active slot: it
    // follows the mouse whenever the walk reaches it.
    bool TakesMouse() const override { return true; }
    // Not being the active slot either, its clock would stand for good: it
    // runs while the HUD is updated and shown, and stands while the game's
    // clocks are paused as a group.
    void RunClockWhileShown();
    void OnVisibleStatusChanged(ElementVisibility::Visibility status) override;
    VisualItemSet* Set(const QL50::str& name) const;
    // Registers the region for hover and press in the activity stack.
    void PushRegion(VisualItemSet* region);
    // The display time of a message of the text, in milliseconds.
    static unsigned StatusMessageDuration(const QL50::str& text);
    // Where an item flies into the bar for the entry: above the entry's
    // place, or nothing when the bar has no drawer for it or shows it off
    // the bar. An entry with nothing collected yet is hidden until the
    // flight's end shows it.
    static std::optional<QL50::TVec2> InventoryFlightTarget(const InventoryContainerHudDrawer* bar,
                                                            const std::shared_ptr<InventoryEntry>& entry);
    std::shared_ptr<IControl> CreateHoContainer();
    std::shared_ptr<ItemButton> Button(const QL50::str& name) const;
    std::shared_ptr<ItemButton> CreateHudButton(const QL50::str& name, ButtonHandler handler);
    // One composed look of a character button: its sources, its cell on the
    // shared page and the item that shows it.
    struct CharacterLook
    {
        VisualItemSet* picture = nullptr;
        VisualItemSet* mask = nullptr;
        QL50::TRect cell;
        QL50::str name;
        VisualItem* item = nullptr;
    };
    void CreateCharacterButtons();
    VisualItemSet* CreateMaskedSet(CharacterLook& look, const std::shared_ptr<QL50::TTexture>& page);
    // A new page with every look drawn into its cell; empty when no texture
    // could be made.
    std::shared_ptr<QL50::TTexture> DrawCharacterLooks();
    void ShowCharacterLook(const CharacterLook& look, const std::shared_ptr<QL50::TTexture>& page);
    void SubscribeAnimations();
    void UnsubscribeAnimations();
    void RegisterLuaFunctions();
    void ReleaseLuaFunctions();

    void OnStatusMessageTimeout(std::shared_ptr<Sequencer> sequencer);
    void OnStatusMessageAnimationEnded(std::shared_ptr<Sequencer> sequencer);
    void OnBadClickEffectEnded(std::shared_ptr<Sequencer> sequencer);
    void OnInventoryHideTimer(std::shared_ptr<Sequencer> sequencer);
    void OnControlHidden(const std::shared_ptr<IControl>& control);
    void OnControlRegionRender();
    void OnInventoryRegionRender();
    void OnProfileSwitched();
    void OnTexturesRestored();
    void OnPauseClicked(const std::shared_ptr<ItemButton>& button);
    void OnResetClicked(const std::shared_ptr<ItemButton>& button);
    void OnSkipClicked(const std::shared_ptr<ItemButton>& button);
    void OnBackClicked(const std::shared_ptr<ItemButton>& button);
    void OnRolandButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Roland); }
    void OnEdithButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Edith); }
    void OnSilasButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Silas); }
    void OnInventoryArrowLeft(const std::shared_ptr<ItemButton>& button);
    void OnInventoryArrowRight(const std::shared_ptr<ItemButton>& button);

    std::unique_ptr<HudCounters> m_counters;
    std::unique_ptr<HudBonusButtons> m_bonusButtons;
    std::unique_ptr<HudJournalButtons> m_journalButtons;
    ItemButtonContainer characterButtons;
    std::vector<CharacterLook> m_characterLooks;
    QL50::TPoint m_characterPageSize;
    VisualItemSet* hintTargetSet = nullptr;
    VisualItemSet* inventoryShowRegion = nullptr;
    VisualItemSet* inventoryHideRegion = nullptr;
    std::shared_ptr<IControl> activeControl;
    std::shared_ptr<IControl> pendingControl;
    std::shared_ptr<InventoryContainerHudDrawer> inventoryDrawer;
    VisualItemSet* hintMask = nullptr;
    VisualItemSet* hintText = nullptr;
    VisualItemSet* coinIcons[3] = {};
    VisualItemSet* goldCoinIcons[3] = {};
    VisualItemSet* hintBackground = nullptr;
    std::map<VisualItemSet*, Character::Type> hubRegions;
    std::shared_ptr<Sequencer> hintRechargeSequencer;
    std::shared_ptr<Sequencer> inventoryHideSequencer;
    LogicalItem* pendingFlightItem = nullptr;
    // A reward that came into the bar while a close-up was open: the bar
    // opens on it again this many frames after the scene behind is back (the
    // scene's own set-up of the HUD closes the bar first).
    int arrivalFramesToShow = 0;
    bool arrivalInCloseUp = false;
    bool hintRechargeRunning = false;
    bool inventoryAutoShow = false;
    std::list<std::shared_ptr<ZdEffect>> hintEffects;
    QL50::str pendingStatusMessage;
    std::shared_ptr<Sequencer> statusMessageTimer;
    // Whether the HUD itself took the last move, press and release, also
    // when a surface above had handled them already.
    bool moveTaken = false;
    bool pressTaken = false;
    bool releaseTaken = false;

    // What the destructor must leave: the sequencers of game-wide animations
    // it listens to, and the Lua bindings in force.
    std::vector<std::weak_ptr<Sequencer>> m_animationSequencers;
    std::vector<int> m_luaBindings;
    bool m_listensToSession = false;
    bool m_listensToProfiles = false;
    bool m_loaded = false;
};

// Registers "hud_surface" and installs the HUD as the window's HUD face.
void InstallHudSurface();

} // namespace zandor_interactive
