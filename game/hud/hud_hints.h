#pragma once

#include <list>
#include <memory>

namespace zandor_interactive {

class ItemButton;
class ItemButtonContainer;
class Sequencer;
class VisualItemSet;
class VisualItemSurface;
class ZdEffect;

// The hint button with its count and its recharge, and the stars a hint
// sends toward its target. A hint costs one of the player's store unless it
// points at a passage elsewhere; using the last one starts a recharge that
// gives one back. The button is the HUD's, in its button container; the stars
// play in the HUD's effect list.
class HudHints
{
public:
    static constexpr unsigned kHintRechargeMs = 15000;
    static constexpr unsigned kLastHintRechargeMs = 45000;
    static constexpr int kStarHints = 12;

    HudHints(VisualItemSurface& hud, ItemButtonContainer& buttons);

    // Makes the button with its count and mask, once the HUD's items are
    // loaded.
    void Load();
    // The recharge runs only while an adventure or hidden-object scene is up.
    void SetRechargeRunning(bool running) { hintRechargeRunning = running; }
    // The recharge's step.
    void Update();

    void ShowStarHints(VisualItemSet* target);
    void ClearHintEffects();
    void AddHint();
    void UpdateHintCount();
    void UpdateHintButton(bool visible);
    void UpdateHintRecharge();
    // A recharge under way is dropped with its mask (a full set of coins
    // brought a hint).
    void DropRecharge();

    VisualItemSet* GetHintTarget() const { return hintTargetSet; }
    const std::list<std::shared_ptr<ZdEffect>>& GetHintEffects() const { return hintEffects; }

private:
    void OnHintClicked(const std::shared_ptr<ItemButton>& button);

    VisualItemSurface& m_hud;
    ItemButtonContainer& m_buttons;
    VisualItemSet* hintText = nullptr;
    VisualItemSet* hintMask = nullptr;
    VisualItemSet* hintTargetSet = nullptr;
    std::list<std::shared_ptr<ZdEffect>> hintEffects;
    std::shared_ptr<Sequencer> hintRechargeSequencer;
    bool hintRechargeRunning = false;
};

} // namespace zandor_interactive
