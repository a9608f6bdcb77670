/*
 * Keeps the coin slots in step with the coin count in the game state store. UpdateHudCoinsCounter
 * reads the count and fades the gold coins in or out, or hands over to ConvertToHint, which adds a
 * hint, leaves the remaining coins in the store and has HudHints refresh itself. The plain slots
 * are not enabled here and serve for their positions. Load must run first, as the other methods
 * use the sets it finds.
 */
#include "game/hud/hud_coins.h"

#include "game/hud/hud_helpers.h"
#include "game/hud/hud_hints.h"

#include "game/animation/animation_manager.h"
#include "game/core/game_state_store.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

HudCoins::HudCoins(VisualItemSurface& hud, HudHints& hints) : m_hud(hud), m_hints(hints)
{
}

void HudCoins::Load()
{
    VisualItemManager& items = *m_hud.GetItemManager();
    for (int i = 0; i < 3; ++i) {
        coinIcons[i] = items.GetSet(Format("hud_pr_coins%d", i + 1), false);
        goldCoinIcons[i] = items.GetSet(Format("hud_pr_gcoin%d", i + 1), false);
    }
    hintBackground = items.GetSet("hud_pr_hintbg", false);
    for (int i = 0; i < 3; ++i) {
        goldCoinIcons[i]->SetEnabled(false);
        coinIcons[i]->SetEnabled(false);
    }
    hintBackground->SetEnabled(false);
}

void HudCoins::HideAll()
{
    for (VisualItemSet* coin : coinIcons)
        coin->SetEnabled(false);
    hintBackground->SetEnabled(false);
}

// The caller decides when the set is full; the count is not checked here. A missing store,
// sequence or animation manager skips its own step and the rest still runs.
void HudCoins::ConvertToHint()
{
    GameStateStore* state = GetGameStateStore();
    m_hints.DropRecharge();
    hud::TriggerGuides("HintIncremented");
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->SetLOState("island_museum_coin", 5000);
    if (state != nullptr)
        state->Hints->Get() = std::max(0, state->Hints->Get() + 1);
    if (AnimationManager* animations = hud::Animations())
        animations->SeekAnimation("HintGained", 0.0f);
    const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
    for (VisualItemSet* coin : goldCoinIcons)
        coin->SetEnabled(false);
    // Coins beyond full sets carry over: 3 leaves 0 and no gold coin, 5 leaves 2 and the first two
    // gold coins.
    const unsigned left = coins % 3;
    if (left >= 1)
        goldCoinIcons[0]->SetEnabled(true);
    if (left == 2)
        goldCoinIcons[1]->SetEnabled(true);
    if (state != nullptr)
        state->Coins->Get() = left;
    hud::Play("coins_converted");
    // These come after the store has the new counts, so that whatever they read there is current.
    m_hints.UpdateHintButton(true);
    m_hints.UpdateHintRecharge();
    m_hints.UpdateHintCount();
}

void HudCoins::UpdateHudCoinsCounter(bool show, bool convert, bool immediately)
{
    if (convert) {
        ConvertToHint();
        return;
    }
    auto show1 = [immediately](VisualItemSet* set) {
        set->SetEnabled(true);
        if (!immediately)
            set->FadeIn(60);
    };
    if (show) {
        // Tested first so that a repeated call does not start the fade again.
        if (!hintBackground->IsEnabled()) {
            hintBackground->SetEnabled(true);
            hintBackground->FadeIn(60);
        }
        GameStateStore* state = GetGameStateStore();
        const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
        if (coins == 1) {
            show1(goldCoinIcons[0]);
        } else if (coins == 2) {
            // At 2 the first coin may be on already and must not fade in a second time; it is
            // shown here when the count is 2 and it is still off.
            show1(goldCoinIcons[1]);
            if (!goldCoinIcons[0]->IsEnabled())
                show1(goldCoinIcons[0]);
        } else if (coins == 3) {
            show1(goldCoinIcons[2]);
            if (AnimationManager* animations = hud::Animations())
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
    // The immediate mode applies to the coins alone; the background fades out in either case.
    hintBackground->FadeOut(20);
}

TVec2 HudCoins::GetFlightTarget() const
{
    GameStateStore* state = GetGameStateStore();
    const unsigned coins = state != nullptr ? state->Coins->Peek() : 0;
    return (coins == 1 ? coinIcons[1] : coins == 2 ? coinIcons[0] : coinIcons[2])->GetCenter();
}

// The image is cloned so that the given set and the third slot do not share one. If either side
// lacks an item, or the slot its image, the set keeps its own look.
void HudCoins::DressAsGoldCoin(VisualItemSet& set) const
{
    if (set.GetItem(0) != nullptr && goldCoinIcons[2]->GetItem(0) != nullptr &&
        goldCoinIcons[2]->GetItem(0)->GetImage() != nullptr)
        set.GetItem(0)->SetImage(Image::Clone(goldCoinIcons[2]->GetItem(0)->GetImage()).release());
}

} // namespace zandor_interactive
