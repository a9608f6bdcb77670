#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include "core/platform/rect.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class ItemButton;
class Sequencer;
class VisualItemSet;

// The evaluation of a scrolling puzzle's run: the result counts up from 0
// with a click a step, then the bill ("FinalBill") shows the result, the
// bonus (5 when earned) and their total. "Continue" pays the total out as
// jewels, one a step, plays "AddJewels" and closes the dialog; "Restart"
// closes it without payment and sends the player back into the puzzle.
//
// The puzzle holds the content under a shared pointer (MakeDialogueContent),
// gives it the run's result (SetResult) and shows it on the dialogue surface.
// Each showing counts afresh once; the steps run one per 100 ms tick of
// the dialogue surface's updates.
class ScrollingPuzzleEvaluationContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    static constexpr uint32_t kBonus = 5;
    static constexpr uint32_t kTickMs = 100;
    static constexpr unsigned kMaxJewels = 999;

    ScrollingPuzzleEvaluationContent();
    ~ScrollingPuzzleEvaluationContent() override;

    QL50::TRect GetBounds() const override { return m_bounds; }
    void SetPosition(const QL50::TPoint& topLeft) override;
    // Fatal without the sets, buttons or animations the evaluation uses.
    void Build() override;
    void Update() override;
    void SetClock(int clockId) override;
    // The first activation after the content was put on a surface starts
    // the count; later ones (the surface activated again) change nothing.
    void OnActivate() override;
    bool ShowsCloseButton() const override { return false; }

    void SetText(const QL50::str& text);
    // The run to evaluate, before the content is shown: the count starts
    // again from 0 with the bill hidden and both buttons offered. Once the
    // payment has begun the evaluation is spent: a warning, nothing else.
    void SetResult(uint32_t result, bool bonusEarned);

    void OnContinue(const std::shared_ptr<ItemButton>& button);
    void OnRestart(const std::shared_ptr<ItemButton>& button);
    void OnCountTick(std::shared_ptr<Sequencer> sequencer);
    void OnAwardTick(std::shared_ptr<Sequencer> sequencer);
    void OnAwardAnimationEnd(std::shared_ptr<Sequencer> sequencer);

    uint32_t GetResult() const { return m_result; }
    bool IsBonusEarned() const { return m_bonusEarned; }
    uint32_t GetCounter() const { return m_counter; }
    uint32_t GetAwardTarget() const { return m_awardTarget; }
    bool AreButtonsUsed() const { return m_buttonsUsed; }
    const QL50::str& GetText() const { return m_text; }
    const std::shared_ptr<Sequencer>& GetTickSequencer() const { return m_tick; }

private:
    void UpdateBounds();
    void CompleteCount();
    void WriteBill();
    void SetBillShown(bool shown);
    void PlaceContinueCentrally();
    void CloseSurface();
    uint32_t GetBonus() const { return m_bonusEarned ? kBonus : 0; }

    QL50::TRect m_bounds;
    VisualItemSet* m_description = nullptr;
    uint32_t m_result = 0;
    uint32_t m_awardTarget = 0;
    uint32_t m_counter = 0;
    bool m_bonusEarned = false;
    std::shared_ptr<Sequencer> m_tick;
    QL50::str m_text;
    bool m_buttonsUsed = false;
    // Whether the next activation is a new showing.
    bool m_showPending = true;
};

} // namespace zandor_interactive
