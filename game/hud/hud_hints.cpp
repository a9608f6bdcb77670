/*
 * Turns a click on the hint button into a search for a target, a charge on the store's hint count
 * and a burst of stars, and refills an empty count over time. The recharge is one sequencer, and
 * its existence means that a hint is pending: UpdateHintButton makes, pauses and resumes it,
 * Update advances it, and UpdateHintRecharge draws its progress and hands out the hint at the end.
 * Load must come first, as the later methods use the text, the mask and the button unchecked.
 */
#include "game/hud/hud_hints.h"

#include "game/hud/hud_board_face.h"
#include "game/hud/hud_helpers.h"

#include "game/animation/effect_list.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/effects/star_hint.h"
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <algorithm>
#include <cstring>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kAccessControllerKind = 3000;

} // namespace

HudHints::HudHints(VisualItemSurface& hud, ItemButtonContainer& buttons) : m_hud(hud), m_buttons(buttons)
{
}

void HudHints::Load()
{
    VisualItemManager& items = *m_hud.GetItemManager();
    hintText = items.GetSet("hud_txt_hint", false);
    hintText->SetEnabled(false);
    hintMask = items.GetSet("hud_ef_hintmask", false);
    hintMask->SetEnabled(false);

    items.AdjustTextPosition("hud_txt_hint", "hud_pr_hint");
    // The name "hint" is the key by which UpdateHintButton finds this button again.
    std::shared_ptr<ItemButton> hint = m_buttons.AddTextButton(
        "hint", true, items, "hud_pr_hint", "hud_pr_hintcl", "hud_pr_hintmo", "hud_pr_hintdisabled", str(),
        str(),
        new ParametricHandler<HudHints, const std::shared_ptr<ItemButton>&>(this, &HudHints::OnHintClicked),
        "hud_txt_hint");
    hint->GetLook(ItemButton::kLookSpare).push_back(items.GetSet("hud_pr_hintbgshade", false));
    // The mask belongs to the button's spare look, but its pointer is kept as well, since the
    // recharge enables and clips it separately.
    hint->GetLook(ItemButton::kLookSpare).push_back(hintMask);
}

void HudHints::Update()
{
    // The sequencer is advanced only here, so while the running flag is off a recharge keeps its
    // progress without gaining any.
    if (hintRechargeRunning && hintRechargeSequencer) {
        hintRechargeSequencer->Update();
        UpdateHintRecharge();
    }
}

void HudHints::OnHintClicked(const std::shared_ptr<ItemButton>&)
{
    GameStateStore* state = GetGameStateStore();
    if (state == nullptr || state->Hints->Peek() < 1)
        return;
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    // A click during a surface's transition is ignored and costs nothing.
    if (main && (main->GetVisibleStatus() == ElementVisibility::kAppearing ||
                 main->GetVisibleStatus() == ElementVisibility::kDisappearing))
        return;
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    auto* area = block != nullptr
                     ? dynamic_cast<LogicalAreaItem*>(block->FindItem(sequence->GetCurrentScene()))
                     : nullptr;
    // Cleared before the search, because the subject decides the price below; one left by an
    // earlier search would set the wrong price.
    if (sequence != nullptr)
        sequence->hintItem = nullptr;
    VisualItemSet* target = area != nullptr ? area->FindHintTarget(false) : nullptr;
    if (target == nullptr) {
        hud::TriggerGuides("NoHintTooltip");
        return;
    }
    // A passage to elsewhere is free; anything in this scene costs one, and
    // so does a hint the search found no subject for.
    bool charge = true;
    // The sequence cannot be null here: a target needs an area, and the area was found through the
    // sequence.
    LogicalItem* subject = sequence->hintItem;
    if (subject != nullptr && subject->IsOfKind(kAccessControllerKind)) {
        auto* gate = dynamic_cast<LogicalAccessControllerItem*>(subject);
        LogicalItem* to = gate != nullptr ? gate->GetTarget() : nullptr;
        // A gate whose target's name contains "zoomin" is charged, so "desk_zoomin" costs a hint
        // and "hall" does not. A gate without a target is free.
        charge = to != nullptr && std::strstr(to->GetName().c_str(), "zoomin") != nullptr;
    }
    ShowStarHints(target);
    if (charge) {
        state->Hints->Get() = std::max(0, state->Hints->Get() - 1);
    }
    UpdateHintCount();
    hud::Play("hint_used");
    if (state->Hints->Peek() < 1) {
        // Made before UpdateHintButton, which creates the shorter 15-second recharge only when
        // there is none. The last hint used thus takes 45 seconds to come back.
        hintRechargeSequencer = CreateBasicSequencer(kLastHintRechargeMs, true, false);
        UpdateHintButton(true);
    }
}

void HudHints::ShowStarHints(VisualItemSet* target)
{
    // Set even when null, so GetHintTarget does not keep reporting an earlier target.
    hintTargetSet = target;
    if (target == nullptr)
        return;
    // Earlier stars are only forgotten, not finished; ClearHintEffects is the call that ends them.
    hintEffects.clear();
    const TVec2 centre = target->GetCenter();
    // The stars leave from the hint button wherever the HUD puts it.
    VisualItemSet* button = m_hud.GetItemManager()->GetSet("hud_pr_hint", true);
    const TVec2 origin = button != nullptr ? button->GetCenter() : StarHint::kRestPoint;
    for (int i = 1; i <= kStarHints; ++i) {
        auto star = std::make_shared<StarHint>(str(), uint32_t(i), 40.0f, TVec2(centre.x - 20, centre.y - 20),
                                               origin);
        // Each star is held twice: the HUD's effect list plays it, and this list lets
        // ClearHintEffects finish it early.
        hintEffects.push_back(star);
        m_hud.GetEffectList()->AddEffectFront(star);
    }
}

void HudHints::ClearHintEffects()
{
    for (const std::shared_ptr<ZdEffect>& effect : hintEffects)
        effect->Finish();
    hintEffects.clear();
}

void HudHints::AddHint()
{
    // A negative count is lifted to 0 rather than raised by one: -5 becomes 0. Only the text is
    // refreshed afterwards; enabling the button takes a call to UpdateHintButton.
    if (GameStateStore* state = GetGameStateStore())
        state->Hints->Get() = std::max(0, state->Hints->Get() + 1);
    UpdateHintCount();
}

void HudHints::UpdateHintCount()
{
    GameStateStore* state = GetGameStateStore();
    hud::SetText(hintText,
                 GetLocalizedText("hud_dlc_hint", Format("%d", state != nullptr ? state->Hints->Peek() : 0)));
}

void HudHints::UpdateHintButton(bool visible)
{
    // The act hub, the board and the puzzles without hints never show the
    // button; hiding it there still hides its count and its recharge mask,
    // or a puzzle would show a hint button that looks disabled.
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    // This return changes nothing, so a button already on screen stays until a call with false.
    // The viper pit and mechanical puzzles are let through even when they are also mini games.
    if (visible && main &&
        (main->IsOfKind(SurfaceKind::kActHub) || GetHudBoardFace().IsBoard(main) ||
         (main->IsOfKind(SurfaceKind::kMiniGame) && !main->IsOfKind(SurfaceKind::kViperPit) &&
          !main->IsOfKind(SurfaceKind::kMechanicalPuzzle))))
        return;
    UpdateHintCount();
    std::shared_ptr<ItemButton> hint = m_buttons.GetButton("hint", true);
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
            // An existing recharge goes on from where it was paused, whatever its length; a new
            // 15-second one starts only when none is pending.
            if (!hintRechargeSequencer)
                hintRechargeSequencer = CreateBasicSequencer(kHintRechargeMs, true, false);
            else
                hintRechargeSequencer->Resume();
        }
    } else {
        hint->SetVisibility(false);
        hintText->FadeOut(20);
        // Paused rather than dropped, so leaving and re-entering a scene does not start the wait
        // again.
        if (hintRechargeSequencer)
            hintRechargeSequencer->Pause();
        hintMask->SetEnabled(false);
    }
}

void HudHints::UpdateHintRecharge()
{
    // A sequencer stopped short of its end only hides the mask. One stopped at its end must pass,
    // or its hint would not be given below.
    if (!hintRechargeSequencer || (hintRechargeSequencer->IsStopped() && !hintRechargeSequencer->IsAtEnd())) {
        hintMask->SetEnabled(false);
        return;
    }
    hintMask->SetEnabled(true);
    if (VisualItem* item = hintMask->GetItem(0)) {
        if (Image* image = item->GetImage()) {
            const TRect r = image->GetScreenRect();
            const double progress = hintRechargeSequencer->GetProgress();
            // The mask is cut to the elapsed share of its width, growing from the left: with edges
            // at 100 and 200 and a progress of 0.25, it is drawn up to 125.
            item->SetClippingRectangle(
                TRect(r.left, r.top, r.left + int((r.right - r.left) * progress), r.bottom));
            item->EnableClipping(true);
        }
    }
    if (hintRechargeSequencer->IsAtEnd()) {
        // The hint is added first, so that UpdateHintButton finds a count above 0 and enables the
        // button. The finished sequencer is dropped before that call too; if the count is still 0,
        // a new recharge starts instead of the old one being resumed.
        AddHint();
        hintRechargeSequencer.reset();
        UpdateHintButton(true);
        PlaySoundFromDatabase("hint_charged", 1.0f, false, 100, 0);
    }
}

void HudHints::DropRecharge()
{
    // The progress is lost and the count is unchanged. If there are still no hints, the next
    // UpdateHintButton(true) on a surface that shows the button starts a full 15 seconds.
    hintRechargeSequencer.reset();
    hintMask->SetEnabled(false);
}

} // namespace zandor_interactive
