// The HUD at play: the answers to the window and the scene logic, which its
// parts give; the base and adventure states; the mouse and the frame.
#include "game/hud/hud_surface.h"

#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_character_buttons.h"
#include "game/hud/hud_coins.h"
#include "game/hud/hud_command_buttons.h"
#include "game/hud/hud_control_slot.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_helpers.h"
#include "game/hud/hud_hints.h"
#include "game/hud/hud_inventory_bar.h"
#include "game/hud/hud_journal_buttons.h"
#include "game/hud/hud_pick_flights.h"
#include "game/hud/hud_status_line.h"
#include "game/hud/inventory_container_hud_drawer.h"

#include "game/core/clock_manager.h"
#include "game/core/episode.h"
#include "game/core/game_flow_manager.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/clock.h"

namespace zandor_interactive {

using namespace QL50;

// What the board, the window and the pause screen ask of the HUD itself.

void HudSurface::SetInventoryShown(bool shown)
{
    m_inventoryBar->SetInventoryShown(shown);
}

// The pointer can be empty. GetInventoryEntryClicked and HasInventoryDrawer below test it before
// use, and a new caller must do the same.
std::shared_ptr<InventoryContainerHudDrawer> HudSurface::GetInventoryDrawer() const
{
    return m_inventoryBar->GetDrawer();
}

std::shared_ptr<IControl> HudSurface::GetActiveControl() const
{
    return m_controls->GetActiveControl();
}

ItemButtonContainer& HudSurface::GetCharacterButtons()
{
    return m_characterButtons->GetButtons();
}

bool HudSurface::ShowExitConfirmation(std::function<void()> confirm)
{
    // The callback is handed on by move. When the answer is false nothing was put on the screen,
    // so the caller has to act by itself instead of waiting for a confirm.
    return m_commandButtons->ShowExitConfirmation(std::move(confirm));
}

bool HudSurface::IsAdvHudVisible() const
{
    // This is a static question to the class, so it does not go through m_inventoryBar and says
    // nothing about one bar object in particular.
    return HudInventoryBar::IsOut();
}

void HudSurface::OnTimerModeChanged(unsigned mode)
{
    m_counters->OnTimerModeChanged(mode);
}

void HudSurface::ResumeTimeCounter()
{
    m_counters->Resume();
}

void HudSurface::UpdateTimeCounter(unsigned ms)
{
    m_counters->UpdateTime(ms);
}

unsigned HudSurface::GetRemainingMs() const
{
    return m_counters->GetRemainingMs();
}

void HudSurface::SetRemainingMs(unsigned ms)
{
    m_counters->SetRemainingMs(ms);
}

unsigned HudSurface::GetTimerMode() const
{
    return m_counters->GetTimerMode();
}

// HudInterface.

void HudSurface::OnItemHook0(std::shared_ptr<BasicSurface>, VisualItemSet* set)
{
    // A press on what the hint pointed at ends the hint's aim.
    if (set != nullptr && set == m_hints->GetHintTarget())
        m_hints->ShowStarHints(nullptr);
}

void HudSurface::ClearHintTarget()
{
    // A null target drops the aim. Stars that are already flying are left to finish; ClearEffects
    // is the call that goes for the effects.
    m_hints->ShowStarHints(nullptr);
}

void HudSurface::UpdateScoreCounter()
{
    m_counters->UpdateScore();
}

void HudSurface::SetResetButtonVisible(bool visible)
{
    m_commandButtons->SetResetButtonVisible(visible);
}

void HudSurface::SetSkipButtonVisible(bool visible)
{
    m_commandButtons->SetSkipButtonVisible(visible);
}

void HudSurface::SetBackButtonVisible(bool visible)
{
    m_commandButtons->SetBackButtonVisible(visible);
}

void HudSurface::CancelJbBonus(bool refund, bool snapCursor)
{
    m_bonusButtons->Cancel(refund, snapCursor);
}

void HudSurface::ResetMinigameButtons()
{
    m_commandButtons->ResetMinigameButtons();
}

void HudSurface::SetSecondJewelValue(unsigned jewels)
{
    m_counters->SetSecondJewelValue(jewels);
}

void HudSurface::SetAdventureFlag(bool on)
{
    // The flag reaches nothing but the hint recharge. The bar's readiness to come out is the
    // separate SetSceneInteractionFlag, so a screen that wants both has to set both.
    m_hints->SetRechargeRunning(on);
}

void HudSurface::SetSceneInteractionFlag(bool on)
{
    // With the flag on, the mouse entering the show region brings the bar out; with it off the
    // region is still entered but the bar stays in.
    m_inventoryBar->SetAutoShow(on);
}

void HudSurface::SetJewelCounterVisible(bool visible)
{
    m_counters->SetJewelsVisible(visible);
}

void HudSurface::UpdateHudCoinsCounter(bool show, bool convert, bool immediately)
{
    m_coins->UpdateHudCoinsCounter(show, convert, immediately);
}

void HudSurface::UpdateHintButton(bool visible)
{
    m_hints->UpdateHintButton(visible);
}

void HudSurface::SwitchControl(std::shared_ptr<IControl> control)
{
    // A null control means that none is wanted. The change need not be done on return: a control
    // that is showing hides first, and the new one waits as pending meanwhile.
    m_controls->SwitchControl(std::move(control));
}

void HudSurface::SetStatusMessageFontSize(int size)
{
    m_statusLine->SetStatusMessageFontSize(size);
}

void HudSurface::ShowStatusMessage(const str& text, bool keep)
{
    m_statusLine->ShowStatusMessage(text, keep);
}

void HudSurface::ClearStatusMessage()
{
    m_statusLine->Clear();
}

void HudSurface::RefreshJournalPickers()
{
    m_journalButtons->UpdatePickers();
}

void HudSurface::HideJournalButtons()
{
    m_journalButtons->Hide();
}

void HudSurface::SetInventoryHideDelay(uint32_t ms)
{
    m_inventoryBar->SetInventoryHideDelay(ms);
}

// Gives the same object as GetInventoryDrawer, seen as an IControl, so that a caller can pass the
// bar to SwitchControl without knowing its class.
std::shared_ptr<IControl> HudSurface::GetInventoryControl()
{
    return m_inventoryBar->GetDrawer();
}

// SceneHud.

void HudSurface::ClearEffects()
{
    m_hints->ClearHintEffects();
}

Event* HudSurface::GetInventoryEntryClicked()
{
    const std::shared_ptr<InventoryContainerHudDrawer>& bar = m_inventoryBar->GetDrawer();
    // The event is a member of the drawer, so the returned address is good only while that drawer
    // lives. Without a drawer the answer is null and there is nothing to subscribe to.
    return bar ? &bar->EntryClicked : nullptr;
}

bool HudSurface::HasInventoryDrawer(const void* entry) const
{
    const std::shared_ptr<InventoryContainerHudDrawer>& bar = m_inventoryBar->GetDrawer();
    // The entry arrives as an untyped address and is cast back unchecked, so the caller must pass
    // the address of an InventoryEntry. A missing bar counts as having no drawer for it.
    return bar && bar->FindDrawer(static_cast<const InventoryEntry*>(entry)) != nullptr;
}

std::shared_ptr<SceneHud::HoList> HudSurface::GetHoList()
{
    return m_controls->GetHoList();
}

std::shared_ptr<SceneHud::HoList> HudSurface::NewHoList()
{
    return m_controls->NewHoList();
}

void HudSurface::StartPick(int kind, VisualItemSet* set)
{
    m_pickFlights->StartPickAnimation(kind, set);
}

void HudSurface::StartItemPick(VisualItemSet* set)
{
    m_pickFlights->StartItemPick(set);
}

void HudSurface::StartShardFlight(VisualItemSet* set)
{
    // A shard takes the same path as StartPick, with its kind fixed here so that the scene logic
    // need not know the constant.
    m_pickFlights->StartPickAnimation(HudPickFlights::kPickShard, set);
}

void HudSurface::RefreshScore()
{
    m_counters->UpdateScore();
}

void HudSurface::SetItemFlyingToInventory(LogicalItem* item)
{
    m_pickFlights->SetItemFlyingToInventory(item);
}

void HudSurface::FlyItemToInventory(LogicalItem* item)
{
    m_pickFlights->FlyItemToInventory(item);
}

void HudSurface::UpdateCoinsCounter()
{
    // The arguments are show, convert and immediately: the counter is shown, without converting
    // and without haste. ResetToBaseState uses the opposite pair, hidden and at once.
    m_coins->UpdateHudCoinsCounter(true, false, false);
}

void HudSurface::UpdateJewelCounter()
{
    m_counters->UpdateJewels();
}

void HudSurface::UpdateJbBonusButtons(bool visible)
{
    m_bonusButtons->Update(visible);
}

void HudSurface::ShowTooltipDot(const TPoint& point, const str& guide)
{
    // Without its dot the guide still shows.
    if (VisualItemSet* dot = GetItemManager()->GetSet("hud_pr_tooltipdot", true))
        dot->SetPosition(TVec2(float(point.x), float(point.y)));
    // The guide needs both a running sequence and its script helper. If either is absent the guide
    // is skipped without notice, although the dot has been moved by then.
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->ShowGuide(guide);
}

bool HudSurface::IsTimeCounterPaused() const
{
    // Paused and stopped are one state in the counters. A countdown that has run out is stopped
    // too, so this is also true after a time-up and not just after SetTimeCounterPaused.
    return m_counters->IsStopped();
}

void HudSurface::SetTimeCounterPaused(bool paused)
{
    m_counters->SetStopped(paused);
}

void HudSurface::ResetTimeCounter()
{
    m_counters->ResetTime();
}

// States.

void HudSurface::ResetToBaseState()
{
    // The reset first puts away what single screens switched on and then shows what the base state
    // has. The order matters where both halves touch the same part, as with the counters.
    m_commandButtons->ResetToBaseState();
    m_characterButtons->ResetToBaseState();
    // This must come before UpdateShards and ShowLocation below; run after them, it could put away
    // again what they have just shown.
    m_counters->HideAll();
    m_hints->UpdateHintButton(false);
    m_coins->HideAll();
    m_coins->UpdateHudCoinsCounter(false, false, true);
    m_hints->SetRechargeRunning(false);
    // Auto-show goes off along with the bar. A screen that wants the bar to answer the mouse has
    // to set the flag again after the reset.
    m_inventoryBar->SetAutoShow(false);
    m_inventoryBar->SetInventoryShown(false);
    m_bonusButtons->Update(false);
    m_characterButtons->SetCharacterButtonsVisible(true);
    m_journalButtons->SetVisible(true);
    hud::ShowHalf("InventoryVisible", true);
    m_controls->SwitchControl(nullptr);
    m_counters->UpdateShards();
    // The episode is asked for only when there is a flow manager and a current character;
    // otherwise the act is 0.
    GameFlowManager* flow = GetGameFlowManager();
    const int act = flow != nullptr && GetCurrentEpisodeCharacter() != Character::None
                        ? flow->GetCurrentEpisode().GetAct()
                        : 0;
    // Only acts 1 to 3 show a title here: act 2 shows GetActTitle(2), while 0, the value for no
    // episode, skips the call.
    if (act >= 1 && act <= 3)
        m_counters->ShowLocation(GetActTitle(act));
    for (const char* name :
         {"HudStatePremiumGridDifference", "HudStatePremiumTangram", "HudStatePremiumJewelboard"})
        hud::ShowHalf(name, false);
}

void HudSurface::HideAdventureHud()
{
    // Unlike ResetToBaseState this touches just these four things. The counters, the hint button
    // and the active control stay as they are. The reset shows the character buttons, the journal
    // buttons and the InventoryVisible half again.
    m_commandButtons->SetSkipButtonVisible(false);
    m_characterButtons->SetCharacterButtonsVisible(false);
    m_journalButtons->SetVisible(false);
    hud::ShowHalf("InventoryVisible", false);
}

// Input and update.

void HudSurface::OnSetPressed(VisualItemSet* set)
{
    // OnMouseDown clears this flag before the walk and reads it at its end, so a press on a HUD
    // set counts as taken whatever the button template makes of it.
    pressTaken = true;
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetPressed(set);
}

void HudSurface::OnSetMovedOver(VisualItemSet* set)
{
    // The flag is only a note. OnMouseMove does not add it to handled, unlike the press, so a move
    // over a plain region still reaches the surface below.
    moveTaken = true;
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetMovedOver(set);
}

void HudSurface::OnSetEntered(VisualItemSet* set)
{
    // The bar hears of the region here, through the activity stack's enter event and not through
    // the mouse point. Resting inside the region therefore brings no second call.
    m_inventoryBar->OnRegionEntered(set);
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetEntered(set);
}

void HudSurface::OnSetLeft(VisualItemSet* set)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetLeft(set);
}

void HudSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    moveTaken = false;
    // A surface above has already taken the move. The HUD notes that and leaves before its parts
    // hear of it, so none of them sees this point.
    if (handled) {
        moveTaken = true;
        return;
    }
    // The parts are asked in order of precedence and the first to take the move ends the chain:
    // the bar, the bonus buttons, then the HUD's own sets and buttons.
    handled = m_inventoryBar->OnMouseMove(point);
    if (!handled)
        handled = m_bonusButtons->OnMouseMove(point);
    if (!handled)
        ButtonSurfaceTemplate<VisualItemSurface>::OnMouseMove(point, handled);
    // The result is not used: the character buttons follow the mouse, but the move stays free for
    // the surface below.
    if (!handled)
        m_characterButtons->GetButtons().OnMouseMove(point);
}

void HudSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    pressTaken = false;
    if (handled) {
        pressTaken = true;
        return;
    }
    // The bar goes first and the active control second, so an item lying over a HUD button gets
    // the press before the button does.
    handled = m_inventoryBar->OnMouseDown(point);
    if (!handled)
        handled = m_controls->OnMouseDown(point);
    if (!handled)
        ButtonSurfaceTemplate<VisualItemSurface>::OnMouseDown(point, handled);
    if (!handled) {
        if (m_characterButtons->GetButtons().OnMouseDown(point))
            handled = true;
        if (!handled)
            handled = m_bonusButtons->OnMouseDown(point);
    }
    // A region may be pressed without anyone setting handled. OnSetPressed has then set
    // pressTaken, and this line turns it into a taken press: false || true gives true.
    handled = handled || pressTaken;
}

void HudSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    releaseTaken = false;
    if (handled) {
        releaseTaken = true;
        return;
    }
    ButtonSurfaceTemplate<VisualItemSurface>::OnMouseUp(point, handled);
    // The journal buttons are asked even if the template has already taken the release, and they
    // need no point. The character buttons below get it only when it is still free.
    if (m_journalButtons->OnMouseUp()) {
        handled = true;
        return;
    }
    if (!handled && m_characterButtons->GetButtons().OnMouseUp(point))
        handled = true;
}

void HudSurface::RunClockWhileShown()
{
    const std::shared_ptr<TClock>& clock = GetClock();
    // The clock of an active or pervasive surface is left alone here; this function stands in for
    // the HUD, which is neither when it lies over a screen.
    if (!clock || IsActive() || IsPervasive())
        return;
    // The countdown reads this clock: a pause window or a lost focus stops
    // the game's clocks, and the board's time must stop with them.
    const ClockManager* clocks = GetClockManager();
    // The manager's state is polled on each update, not received as an event, so a pause reaches
    // this clock with the HUD's next frame.
    if (clocks != nullptr && clocks->FindClock(GetClockId())->IsPausedByManager())
        clock->Pause();
    else
        clock->Resume();
}

void HudSurface::OnVisibleStatusChanged(ElementVisibility::Visibility status)
{
    // There is no matching resume for the shown status: the first Update after it calls
    // RunClockWhileShown, which starts the clock unless the game is paused.
    ButtonSurfaceTemplate<VisualItemSurface>::OnVisibleStatusChanged(status);
    // A hidden HUD is not updated; its clock must not run on meanwhile.
    if (status == ElementVisibility::kHidden && GetClock() && !IsActive() && !IsPervasive())
        GetClock()->Pause();
}

void HudSurface::Update()
{
    ButtonSurfaceTemplate<VisualItemSurface>::Update();
    // The clock is paused or resumed before m_counters->Update below, because the countdown reads
    // it.
    RunClockWhileShown();
    m_inventoryBar->Update();
    m_statusLine->Update();
    m_hints->Update();
    m_controls->Update(m_inventoryBar->GetDrawer());
    m_counters->Update();
    m_inventoryBar->ShowArrivalAfterCloseUp();
}

} // namespace zandor_interactive
