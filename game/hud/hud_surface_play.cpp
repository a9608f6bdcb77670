// The HUD at play: status line, hints, coins, flights, buttons, states,
// mouse and the per-frame step; what the controls answer for is forwarded.
#include "game/hud/hud_surface.h"

#include "game/hud/hud_board_face.h"
#include "game/hud/hud_bonus_buttons.h"
#include "game/hud/hud_counters.h"
#include "game/hud/hud_helpers.h"
#include "game/hud/hud_journal_buttons.h"
#include "game/hud/inventory_container_hud_drawer.h"
#include "game/hud/inventory_entry_drawer.h"
#include "game/hud/journal_manager.h"

#include "game/animation/animation_manager.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/controls/cursor.h"
#include "game/core/clock_manager.h"
#include "game/core/episode.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/core/table_readers.h"
#include "game/effects/item_picks.h"
#include "game/effects/star_hint.h"
#include "game/inventory/inventory_entry.h"
#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"

#include <cstdlib>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kAccessControllerKind = 3000;
// Frames of the scene, back from a close-up, before the bar opens on the
// close-up's reward.
constexpr int kArrivalShownFrames = 10;

using hud::Animations;
using hud::HalfShown;
using hud::MainSurface;
using hud::Play;
using hud::SetText;
using hud::ShowHalf;
using hud::TriggerGuides;

// The number of characters of the UTF-8 text.
unsigned CountCharacters(const str& text)
{
    unsigned count = 0;
    for (const char* c = text.c_str(); *c != '\0'; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The status line's hidden half is under way.
bool StatusLineHiding()
{
    AnimationManager* animations = Animations();
    std::shared_ptr<KeyedAnimation> line =
        animations != nullptr ? animations->GetAnimation("StatusMessageAnimation", true) : nullptr;
    return line && !line->GetSequencer()->IsStopped() && line->GetSequencer()->GetProgress() >= 0.5;
}

// Lua to run later on the HUD's own motions.
void QueueHudCall(const str& code, unsigned delay, unsigned priority)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->QueueDelayedLuaCall(code, delay, "hud", priority, str());
}

} // namespace

// Status line.

unsigned HudSurface::StatusMessageDuration(const str& text)
{
    return std::max(130u * CountCharacters(text), 2000u);
}

void HudSurface::ShowStatusMessage(const str& text, bool keep)
{
    pendingStatusMessage = text;
    if (HalfShown("StatusMessageAnimation")) {
        // The text waits for the hidden half's end and then has a timer.
        ShowHalf("StatusMessageAnimation", false);
        return;
    }
    // A line still hiding is not shown either: the newest text waits for
    // the end of that half, as one sent a moment earlier does.
    if (StatusLineHiding())
        return;
    ShowPendingStatusMessage(keep);
}

void HudSurface::ShowPendingStatusMessage(bool keep)
{
    if (pendingStatusMessage.IsEmpty())
        return;
    SetText(Set("hud_txt_status_message"), pendingStatusMessage);
    statusMessageTimer.reset();
    if (!keep) {
        statusMessageTimer = CreateBasicSequencer(StatusMessageDuration(pendingStatusMessage), true, false);
        Subscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                      this, &HudSurface::OnStatusMessageTimeout),
                  statusMessageTimer->Finished);
    }
    pendingStatusMessage = str();
    ShowHalf("StatusMessageAnimation", true);
}

void HudSurface::OnStatusMessageTimeout(std::shared_ptr<Sequencer>)
{
    ShowHalf("StatusMessageAnimation", false);
}

void HudSurface::OnStatusMessageAnimationEnded(std::shared_ptr<Sequencer>)
{
    // The sequencer also ends its run at the shown half's pause only when it
    // is at its end: a pending text waits for the hidden half.
    ShowPendingStatusMessage(false);
}

void HudSurface::SetStatusMessageFontSize(int size)
{
    VisualItemSet* set = Set("hud_txt_status_message");
    if (set->GetItem(0) != nullptr && set->GetItem(0)->GetTextGraphic() != nullptr)
        set->GetItem(0)->GetTextGraphic()->SetFontSize(size);
}

// Hints.

void HudSurface::OnHintClicked(const std::shared_ptr<ItemButton>&)
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr || state->Hints->Peek() < 1)
        return;
    std::shared_ptr<BasicSurface> main = MainSurface();
    if (main && (main->GetVisibleStatus() == ElementVisibility::kAppearing ||
                 main->GetVisibleStatus() == ElementVisibility::kDisappearing))
        return;
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    auto* area = block != nullptr
                     ? dynamic_cast<LogicalAreaItem*>(block->FindItem(sequence->GetCurrentScene()))
                     : nullptr;
    if (sequence != nullptr)
        sequence->hintItem = nullptr;
    VisualItemSet* target = area != nullptr ? area->FindHintTarget(false) : nullptr;
    if (target == nullptr) {
        TriggerGuides("NoHintTooltip");
        return;
    }
    // A passage to elsewhere is free; anything in this scene costs one, and
    // so does a hint the search found no subject for.
    bool charge = true;
    LogicalItem* subject = sequence->hintItem;
    if (subject != nullptr && subject->IsOfKind(kAccessControllerKind)) {
        auto* gate = dynamic_cast<LogicalAccessControllerItem*>(subject);
        LogicalItem* to = gate != nullptr ? gate->GetTarget() : nullptr;
        charge = to != nullptr && std::strstr(to->GetName().c_str(), "zoomin") != nullptr;
    }
    ShowStarHints(target);
    if (charge) {
        state->Hints->Get() = std::max(0, state->Hints->Get() - 1);
    }
    UpdateHintCount();
    Play("hint_used");
    if (state->Hints->Peek() < 1) {
        hintRechargeSequencer = CreateBasicSequencer(kLastHintRechargeMs, true, false);
        UpdateHintButton(true);
    }
}

void HudSurface::ShowStarHints(VisualItemSet* target)
{
    hintTargetSet = target;
    if (target == nullptr)
        return;
    hintEffects.clear();
    const TVec2 centre = target->GetCenter();
    // The stars leave from the hint button wherever the HUD puts it.
    VisualItemSet* button = GetItemManager()->GetSet("hud_pr_hint", true);
    const TVec2 origin = button != nullptr ? button->GetCenter() : StarHint::kRestPoint;
    for (int i = 1; i <= kStarHints; ++i) {
        auto star = std::make_shared<StarHint>(str(), uint32_t(i), 40.0f, TVec2(centre.x - 20, centre.y - 20),
                                               origin);
        hintEffects.push_back(star);
        GetEffectList()->AddEffectFront(star);
    }
}

void HudSurface::ClearHintEffects()
{
    for (const std::shared_ptr<ZdEffect>& effect : hintEffects)
        effect->Finish();
    hintEffects.clear();
}

void HudSurface::AddHint()
{
    if (GameStateStore* state = GetGameStateStore())
        state->Hints->Get() = std::max(0, state->Hints->Get() + 1);
    UpdateHintCount();
}

void HudSurface::UpdateHintCount()
{
    GameStateStore* state = GetGameStateStore();
    SetText(hintText,
            GetLocalizedText("hud_dlc_hint", Format("%d", state != nullptr ? state->Hints->Peek() : 0)));
}

void HudSurface::UpdateHintButton(bool visible)
{
    // The act hub, the board and the puzzles without hints never show the
    // button; hiding it there still hides its count and its recharge mask,
    // or a puzzle would show a hint button that looks disabled.
    std::shared_ptr<BasicSurface> main = MainSurface();
    if (visible && main &&
        (main->IsOfKind(SurfaceKind::kActHub) || GetHudBoardFace().IsBoard(main) ||
         (main->IsOfKind(SurfaceKind::kMiniGame) && !main->IsOfKind(SurfaceKind::kViperPit) &&
          !main->IsOfKind(SurfaceKind::kMechanicalPuzzle))))
        return;
    UpdateHintCount();
    std::shared_ptr<ItemButton> hint = Button("hint");
    GameStateStore* state = GetGameStateStore();
    const int hints = state != nullptr ? state->Hints->Peek() : 0;
    if (visible) {
        hint->SetVisibility(true);
        hintText->FadeIn(50);
        if (hints > 0) {
            hint->SetEnabled(true);
            hintText->SetEnabled(true);
            hintMask->SetEnabled(false);
        } else {
            hint->SetEnabled(false);
            hintText->SetEnabled(false);
            hintMask->SetEnabled(true);
            if (!hintRechargeSequencer)
                hintRechargeSequencer = CreateBasicSequencer(kHintRechargeMs, true, false);
            else
                hintRechargeSequencer->Resume();
        }
    } else {
        hint->SetVisibility(false);
        hintText->FadeOut(20);
        if (hintRechargeSequencer)
            hintRechargeSequencer->Pause();
        hintMask->SetEnabled(false);
    }
}

void HudSurface::UpdateHintRecharge()
{
    if (!hintRechargeSequencer || (hintRechargeSequencer->IsStopped() && !hintRechargeSequencer->IsAtEnd())) {
        hintMask->SetEnabled(false);
        return;
    }
    hintMask->SetEnabled(true);
    if (VisualItem* item = hintMask->GetItem(0)) {
        if (Image* image = item->GetImage()) {
            const TRect r = image->GetScreenRect();
            const double progress = hintRechargeSequencer->GetProgress();
            item->SetClippingRectangle(
                TRect(r.left, r.top, r.left + int((r.right - r.left) * progress), r.bottom));
        }
    }
    if (hintRechargeSequencer->IsAtEnd()) {
        AddHint();
        hintRechargeSequencer.reset();
        UpdateHintButton(true);
        PlaySoundFromDatabase("hint_charged", 1.0f, false, 100, 0);
    }
}

// Counters.

void HudSurface::UpdateScoreCounter()
{
    m_counters->UpdateScore();
}

void HudSurface::UpdateJewelCounter()
{
    m_counters->UpdateJewels();
}

void HudSurface::SetSecondJewelValue(unsigned jewels)
{
    m_counters->SetSecondJewelValue(jewels);
}

void HudSurface::SetJewelCounterVisible(bool visible)
{
    m_counters->SetJewelsVisible(visible);
}

void HudSurface::OnTimerModeChanged(unsigned mode)
{
    m_counters->OnTimerModeChanged(mode);
}

void HudSurface::ResetTimeCounter()
{
    m_counters->ResetTime();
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

bool HudSurface::IsTimeCounterPaused() const
{
    return m_counters->IsStopped();
}

void HudSurface::SetTimeCounterPaused(bool paused)
{
    m_counters->SetStopped(paused);
}

void HudSurface::UpdateHudCoinsCounter(bool show, bool convert, bool immediately)
{
    GameStateStore* state = GetGameStateStore();
    if (convert) {
        hintRechargeSequencer.reset();
        hintMask->SetEnabled(false);
        TriggerGuides("HintIncremented");
        PuzzleLogicalSequence* sequence = GetCurrentSequence();
        if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
            sequence->GetScriptHelper()->SetLOState("island_museum_coin", 5000);
        if (state != nullptr)
            state->Hints->Get() = std::max(0, state->Hints->Get() + 1);
        if (AnimationManager* animations = Animations())
            animations->SeekAnimation("HintGained", 0.0f);
        const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
        for (VisualItemSet* coin : goldCoinIcons)
            coin->SetEnabled(false);
        const unsigned left = coins % 3;
        if (left >= 1)
            goldCoinIcons[0]->SetEnabled(true);
        if (left == 2)
            goldCoinIcons[1]->SetEnabled(true);
        if (state != nullptr)
            state->Coins->Get() = left;
        Play("coins_converted");
        UpdateHintButton(true);
        UpdateHintRecharge();
        UpdateHintCount();
        return;
    }
    auto show1 = [immediately](VisualItemSet* set) {
        set->SetEnabled(true);
        if (!immediately)
            set->FadeIn(60);
    };
    if (show) {
        if (!hintBackground->IsEnabled()) {
            hintBackground->SetEnabled(true);
            hintBackground->FadeIn(60);
        }
        const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
        if (coins == 1) {
            show1(goldCoinIcons[0]);
        } else if (coins == 2) {
            show1(goldCoinIcons[1]);
            if (!goldCoinIcons[0]->IsEnabled())
                show1(goldCoinIcons[0]);
        } else if (coins == 3) {
            show1(goldCoinIcons[2]);
            if (AnimationManager* animations = Animations())
                animations->RestartAnimation("HintGained");
        }
        return;
    }
    for (VisualItemSet* coin : goldCoinIcons) {
        if (immediately)
            coin->SetEnabled(false);
        else
            coin->FadeOut(20);
    }
    hintBackground->FadeOut(20);
}

void HudSurface::OnBadClickEffectEnded(std::shared_ptr<Sequencer>)
{
    std::shared_ptr<BasicSurface> main = MainSurface();
    if (main && main->IsOfKind(SurfaceKind::kHiddenObjectGameplay))
        m_counters->OnTimerModeChanged(kTimerPlain);
}

// Flights.

bool HudSurface::StartPickAnimation(int kind, VisualItemSet* set)
{
    if (set == nullptr)
        return true;
    GameStateStore* state = GetGameStateStore();
    TVec2 target(-1, -1);
    unsigned ms = 250;
    str call;
    unsigned delay = 0;
    if (kind == kPickCoin) {
        const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
        target = (coins == 1 ? coinIcons[1] : coins == 2 ? coinIcons[0] : coinIcons[2])->GetCenter();
        ms = kFlightMs;
        if (set->GetItem(0) != nullptr && goldCoinIcons[2]->GetItem(0) != nullptr &&
            goldCoinIcons[2]->GetItem(0)->GetImage() != nullptr)
            set->GetItem(0)->SetImage(Image::Clone(goldCoinIcons[2]->GetItem(0)->GetImage()).release());
        call = "CoinAdded()";
        delay = 2450;
    } else if (kind == kPickJournalPage) {
        // Without its target set a page does not fly.
        VisualItemSet* page = GetItemManager()->GetSet("hud_pr_journalanim", true);
        if (page == nullptr)
            return true;
        target = page->GetCenter();
        ms = kFlightMs;
    } else if (kind == kPickShard) {
        target = m_counters->GetShardText()->GetCenter();
        ms = kFlightMs;
        m_counters->UpdateShards();
    } else if (kind >= 101 && kind <= 108) {
        target = m_counters->GetJewelText()->GetCenter();
        ms = kFlightMs;
        if (set->GetItem(0) != nullptr)
            set->GetItem(0)->SetImage(
                new Image(Format("images/basejewel/images/basejewel_pr_%i.png", kind - 100), str()));
        call = "JewelAdded()";
        delay = 1750;
    }
    if (!call.IsEmpty()) {
        QueueHudCall(call, delay, kDelayedCallPriority);
    }
    auto pick = std::make_shared<SimplePick>(*set, ms, ms, str(), true, int(target.x), int(target.y));
    pick->SetTag(set->GetName());
    GetEffectList()->AddEffectFront(pick);
    return true;
}

void HudSurface::StartItemPick(VisualItemSet* set)
{
    if (set == nullptr)
        return;
    auto pick = std::make_shared<LogicalItemPick>(*set, str());
    pick->SetTag(set->GetName());
    GetEffectList()->AddEffectFront(pick);
}

void HudSurface::FlyItemToInventory(LogicalItem* item)
{
    if (pendingFlightItem == nullptr) {
        ShowArrival(item);
        return;
    }
    if (item == nullptr) {
        pendingFlightItem = nullptr;
        return;
    }
    const LogicalItemComponent* record = pendingFlightItem->FindState(1);
    VisualItemSet* set = record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
    if (set == nullptr)
        return;
    auto* hudItem = dynamic_cast<LogicalHudItem*>(item);
    const std::optional<TVec2> target =
        InventoryFlightTarget(inventoryDrawer.get(), hudItem != nullptr ? hudItem->GetEntry() : nullptr);
    if (!target) {
        pendingFlightItem = nullptr;
        return;
    }
    auto pick = std::make_shared<SimplePick>(*set, 1000, 1000, str(), false, int(target->x), int(target->y));
    pick->SetTag(pendingFlightItem->GetName());
    GetEffectList()->AddEffectFront(pick);
    inventoryDrawer->Show();
    inventoryHideSequencer->Restart();
    QueueHudCall(FormatShowHudEntryCall(item->GetName()), 2000, 0);
    pendingFlightItem = nullptr;
}

void HudSurface::ShowArrival(LogicalItem* item)
{
    // An item that comes into the inventory by itself (a puzzle's reward)
    // has no picked piece to fly; the bar opens on it instead, so that the
    // player sees it arrive. What a load puts back stays where it is.
    auto* hudItem = dynamic_cast<LogicalHudItem*>(item);
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (hudItem == nullptr || !hudItem->GetEntry() || !inventoryDrawer || sequence == nullptr ||
        sequence->DuringInit())
        return;
    if (inventoryDrawer->FindDrawer(hudItem->GetEntry()) == nullptr)
        return;
    SetInventoryShown(true);
    // Leaving the close-up resets the HUD for the scene, which closes the
    // bar: the player would not see the reward until the next scene entry.
    if (!sequence->GetCurrentZoomin().IsEmpty()) {
        arrivalInCloseUp = true;
        arrivalFramesToShow = kArrivalShownFrames;
    }
}

void HudSurface::ShowArrivalAfterCloseUp()
{
    if (!arrivalInCloseUp)
        return;
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence == nullptr || !sequence->GetCurrentZoomin().IsEmpty() || !sequence->IsSceneReady() ||
        sequence->DuringInit())
        return;
    // A few frames on, the scene's own set-up of the HUD is done.
    if (--arrivalFramesToShow > 0)
        return;
    arrivalInCloseUp = false;
    if (!IsAdvHudVisible() && inventoryDrawer)
        SetInventoryShown(true);
}

std::optional<TVec2> HudSurface::InventoryFlightTarget(const InventoryContainerHudDrawer* bar,
                                                       const std::shared_ptr<InventoryEntry>& entry)
{
    // Only an entry the bar draws has a place to fly to; asking the bar for
    // the place of another would end the game.
    if (bar == nullptr || !entry || bar->FindDrawer(entry) == nullptr)
        return std::nullopt;
    const TVec2 pivot = bar->GetEntryPivot(entry);
    if (pivot.x < 0)
        return std::nullopt;
    if (entry->GetCollectedCount() == 0)
        entry->SetDisplayState(InventoryEntry::kHidden);
    return TVec2(pivot.x, pivot.y - 170);
}

void HudSurface::SetInventoryShown(bool shown)
{
    if (!inventoryDrawer)
        return;
    if (shown) {
        inventoryDrawer->Show();
        inventoryHideSequencer->Restart();
    } else {
        inventoryDrawer->Hide();
        Play("inv_out");
    }
}

std::shared_ptr<IControl> HudSurface::GetInventoryControl()
{
    return inventoryDrawer;
}

void HudSurface::SetInventoryHideDelay(uint32_t ms)
{
    inventoryHideSequencer = CreateBasicSequencer(ms, true, true);
    Subscribe(new ParametricHandler<HudSurface, std::shared_ptr<Sequencer>>(
                  this, &HudSurface::OnInventoryHideTimer),
              inventoryHideSequencer->Finished);
}

void HudSurface::OnInventoryHideTimer(std::shared_ptr<Sequencer>)
{
    // The window's last mouse position is the cursor's.
    const TPoint mouse =
        Cursor::GetInstance() != nullptr ? Cursor::GetInstance()->GetPoint() : TPoint(-1, -1);
    if (inventoryHideRegion != nullptr && inventoryHideRegion->HitTest(mouse, 6)) {
        inventoryHideSequencer->Restart();
        return;
    }
    SetInventoryShown(false);
}

// Jewel-board bonuses.

void HudSurface::UpdateJbBonusButtons(bool visible)
{
    m_bonusButtons->Update(visible);
}

void HudSurface::CancelJbBonus(bool refund, bool snapCursor)
{
    m_bonusButtons->Cancel(refund, snapCursor);
}

// Journal.

void HudSurface::RefreshJournalPickers()
{
    m_journalButtons->UpdatePickers();
}

void HudSurface::HideJournalButtons()
{
    m_journalButtons->Hide();
}

// Buttons.

void HudSurface::OnPauseClicked(const std::shared_ptr<ItemButton>&)
{
    CancelJbBonus(true, true);
    OpenPauseWindow(true);
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->CloseZoomin();
    if (Session* session = GetSession())
        FireSimple(session->PauseEvent);
    Play("button_click1");
}

void HudSurface::OnResetClicked(const std::shared_ptr<ItemButton>&)
{
    std::shared_ptr<BasicSurface> top = MainSurface();
    auto* game = dynamic_cast<MiniGameSurface*>(top.get());
    if (game == nullptr || !top->IsOfKind(SurfaceKind::kMiniGame)) {
        LogError("SURFACE", Format("The reset button has no mini-game to restart on %s",
                                   top ? top->GetName().c_str() : "no surface"));
        return;
    }
    game->Restart();
}

void HudSurface::OnSkipClicked(const std::shared_ptr<ItemButton>&)
{
    if (HalfShown("AdvHud"))
        return;
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->CloseZoomin();
    PlaySoundFromDatabase("requester_appear", 1.0f, false, 100, 0);
    CallScriptFunction("really_skip", "scripts/really_skip_minigame.lua", str(), str());
}

void HudSurface::OnBackClicked(const std::shared_ptr<ItemButton>&)
{
    ResetMinigameButtons();
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->GoBack();
}

void HudSurface::OnInventoryArrowLeft(const std::shared_ptr<ItemButton>&)
{
    if (inventoryDrawer)
        inventoryDrawer->ScrollLeft();
}

void HudSurface::OnInventoryArrowRight(const std::shared_ptr<ItemButton>&)
{
    if (inventoryDrawer)
        inventoryDrawer->ScrollRight();
}

void HudSurface::ResetMinigameButtons()
{
    for (const char* name : {"skip", "reset", "back"})
        Button(name)->SetEnabled(false);
}

void HudSurface::SetSkipButtonVisible(bool visible)
{
    Button("skip")->SetVisibility(visible);
}

void HudSurface::SetResetButtonVisible(bool visible)
{
    Button("reset")->SetVisibility(visible);
}

void HudSurface::SetBackButtonVisible(bool visible)
{
    Button("back")->SetVisibility(visible);
}

void HudSurface::SetCharacterButtonsVisible(bool visible)
{
    for (const std::shared_ptr<ItemButton>& button : characterButtons.GetButtons())
        button->SetVisibility(visible);
    Set("hud_pr_charactersbg")->SetEnabled(visible);
}

void HudSurface::OnCharacterChosen(Character::Type character)
{
    if (character == Character::Roland && IsAdvHudVisible())
        return;
    TriggerGuides("HudCharacterHide");
    if (GameFlowManager* flow = GetGameFlowManager())
        flow->GetCurrentEpisode().SwitchToFirstScene();
}

void HudSurface::OnMenuButtonClicked(const std::shared_ptr<ItemButton>&)
{
    if (!ShowExitConfirmation([this] { GoToMainMenu(); }))
        GoToMainMenu();
}

bool HudSurface::ShowExitConfirmation(std::function<void()> confirm)
{
    std::shared_ptr<BasicSurface> main = MainSurface();
    if (!main || main->IsOfKind(SurfaceKind::kMainMenu))
        return false;
    if (GetHudBoardFace().IsBoard(main)) {
        GetHudBoardFace().ShowExitPrompt(main, std::move(confirm));
        return true;
    }
    return GetGameWindowInterface().ShowExitQuestion(std::move(confirm));
}

void HudSurface::GoToMainMenu()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->SwitchToScreen("ui_menu", false, str());
}

void HudSurface::ShowTooltipDot(const TPoint& point, const str& guide)
{
    // Without its dot the guide still shows.
    if (VisualItemSet* dot = GetItemManager()->GetSet("hud_pr_tooltipdot", true))
        dot->SetPosition(TVec2(float(point.x), float(point.y)));
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->ShowGuide(guide);
}

bool HudSurface::IsAdvHudVisible() const
{
    return HalfShown("AdvHud");
}

// States.

void HudSurface::ResetToBaseState()
{
    for (const char* name : {"skip", "reset", "back"})
        Button(name)->SetEnabled(true);
    for (const char* name : {"hint", "skip", "reset", "menu", "back"})
        Button(name)->SetVisibility(false);
    characterButtons.locked = true;
    const int character = GetCurrentEpisodeCharacter();
    for (const auto& [name, who] : {std::pair<const char*, int>{"roland", 0}, {"edith", 1}, {"silas", 2}})
        characterButtons.GetButton(name, true)->SetEnabled(character == who);
    m_counters->HideAll();
    UpdateHintButton(false);
    for (VisualItemSet* coin : coinIcons)
        coin->SetEnabled(false);
    hintBackground->SetEnabled(false);
    UpdateHudCoinsCounter(false, false, true);
    hintRechargeRunning = false;
    inventoryAutoShow = false;
    SetInventoryShown(false);
    UpdateJbBonusButtons(false);
    SetCharacterButtonsVisible(true);
    m_journalButtons->SetVisible(true);
    ShowHalf("InventoryVisible", true);
    SwitchControl(nullptr);
    m_counters->UpdateShards();
    GameFlowManager* flow = GetGameFlowManager();
    const int act = flow != nullptr && GetCurrentEpisodeCharacter() != Character::None
                        ? flow->GetCurrentEpisode().GetAct()
                        : 0;
    if (act >= 1 && act <= 3)
        m_counters->ShowLocation(GetActTitle(act));
    for (const char* name :
         {"HudStatePremiumGridDifference", "HudStatePremiumTangram", "HudStatePremiumJewelboard"})
        ShowHalf(name, false);
}

void HudSurface::HideAdventureHud()
{
    SetSkipButtonVisible(false);
    SetCharacterButtonsVisible(false);
    m_journalButtons->SetVisible(false);
    ShowHalf("InventoryVisible", false);
}

void HudSurface::SwitchControl(std::shared_ptr<IControl> control)
{
    if (control == activeControl) {
        pendingControl.reset();
        if (activeControl) {
            Unsubscribe(new ParametricHandler<HudSurface, const std::shared_ptr<IControl>&>(
                            this, &HudSurface::OnControlHidden),
                        activeControl->Hidden);
            activeControl->Show();
        }
        return;
    }
    pendingControl = control;
    if (activeControl) {
        Unsubscribe(new ParametricHandler<HudSurface, const std::shared_ptr<IControl>&>(
                        this, &HudSurface::OnControlHidden),
                    activeControl->Hidden);
        Subscribe(new ParametricHandler<HudSurface, const std::shared_ptr<IControl>&>(
                      this, &HudSurface::OnControlHidden),
                  activeControl->Hidden);
        activeControl->Hide();
    } else {
        OnControlHidden(nullptr);
    }
}

void HudSurface::OnControlHidden(const std::shared_ptr<IControl>&)
{
    if (activeControl) {
        Unsubscribe(new ParametricHandler<HudSurface, const std::shared_ptr<IControl>&>(
                        this, &HudSurface::OnControlHidden),
                    activeControl->Hidden);
    }
    activeControl = pendingControl;
    pendingControl.reset();
    if (activeControl && activeControl->GetType() != IControl::kInventoryBar)
        activeControl->Show();
}

// Input and update.

void HudSurface::OnSetPressed(VisualItemSet* set)
{
    pressTaken = true;
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetPressed(set);
}

void HudSurface::OnSetMovedOver(VisualItemSet* set)
{
    moveTaken = true;
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetMovedOver(set);
}

void HudSurface::OnSetEntered(VisualItemSet* set)
{
    if (inventoryAutoShow && set == inventoryShowRegion && inventoryDrawer) {
        inventoryDrawer->Show();
        inventoryHideSequencer->Restart();
    }
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetEntered(set);
}

void HudSurface::OnSetLeft(VisualItemSet* set)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnSetLeft(set);
}

void HudSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    moveTaken = false;
    if (handled) {
        moveTaken = true;
        return;
    }
    // The slots of a bar that is not out are not there for the mouse: the
    // move goes on to the show region that brings the bar out.
    if (inventoryDrawer && IsAdvHudVisible())
        handled = inventoryDrawer->OnMouseMove(point);
    else if (inventoryDrawer)
        inventoryDrawer->ClearHover();
    if (!handled)
        handled = m_bonusButtons->OnMouseMove(point);
    if (!handled)
        ButtonSurfaceTemplate<VisualItemSurface>::OnMouseMove(point, handled);
    if (!handled)
        characterButtons.OnMouseMove(point);
}

void HudSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    pressTaken = false;
    if (handled) {
        pressTaken = true;
        return;
    }
    if (IsAdvHudVisible() && inventoryDrawer)
        handled = inventoryDrawer->OnMouseDown(point);
    if (!handled && activeControl)
        handled = activeControl->OnMouseDown(point);
    if (!handled)
        ButtonSurfaceTemplate<VisualItemSurface>::OnMouseDown(point, handled);
    if (!handled) {
        if (characterButtons.OnMouseDown(point))
            handled = true;
        if (!handled)
            handled = m_bonusButtons->OnMouseDown(point);
    }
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
    if (m_journalButtons->OnMouseUp()) {
        handled = true;
        return;
    }
    if (!handled && characterButtons.OnMouseUp(point))
        handled = true;
}

void HudSurface::RunClockWhileShown()
{
    const std::shared_ptr<TClock>& clock = GetClock();
    if (!clock || IsActive() || IsPervasive())
        return;
    // The countdown reads this clock: a pause window or a lost focus stops
    // the game's clocks, and the board's time must stop with them.
    const ClockManager* clocks = GetClockManager();
    if (clocks != nullptr && clocks->FindClock(GetClockId())->IsPausedByManager())
        clock->Pause();
    else
        clock->Resume();
}

void HudSurface::OnVisibleStatusChanged(ElementVisibility::Visibility status)
{
    ButtonSurfaceTemplate<VisualItemSurface>::OnVisibleStatusChanged(status);
    // A hidden HUD is not updated; its clock must not run on meanwhile.
    if (status == ElementVisibility::kHidden && GetClock() && !IsActive() && !IsPervasive())
        GetClock()->Pause();
}

void HudSurface::Update()
{
    ButtonSurfaceTemplate<VisualItemSurface>::Update();
    RunClockWhileShown();
    inventoryHideSequencer->Update();
    if (statusMessageTimer)
        statusMessageTimer->Update();
    if (hintRechargeRunning && hintRechargeSequencer) {
        hintRechargeSequencer->Update();
        UpdateHintRecharge();
    }
    if (inventoryDrawer)
        inventoryDrawer->Update();
    if (activeControl && activeControl != inventoryDrawer)
        activeControl->Update();
    m_counters->Update();
    ShowArrivalAfterCloseUp();
}

} // namespace zandor_interactive
