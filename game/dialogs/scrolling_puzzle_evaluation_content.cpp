/*
 * Shows the outcome of a scrolling puzzle's run and pays it out in jewels. Build creates one
 * sequencer, m_tick, that drives two phases: its Finished event first goes to OnCountTick, which
 * counts up to the result and reveals the bill, and after Continue to OnAwardTick, which adds the
 * jewels. SetResult prepares a run and OnActivate starts it. The payment ends with an animation
 * whose own Finished event closes the surface, while Restart closes it at once and turns to the
 * puzzle. Both phases share m_counter, so it is reset between them.
 */
#include "game/dialogs/scrolling_puzzle_evaluation_content.h"

#include "game/dialogs/game_window.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/sequencer.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<ScrollingPuzzleEvaluationContent, const std::shared_ptr<ItemButton>&>;
using TickHandler = ParametricHandler<ScrollingPuzzleEvaluationContent, std::shared_ptr<Sequencer>>;

const char* const kRoot = "dialog/kinds/scrolling_puzzle_evaluation/";
const char* const kFinalBill = "FinalBill";
const char* const kAddJewels = "AddJewels";
const char* const kCentralButton = "scrolling_puzzle_evaluation_rg_centralbutton";
const char* const kDimensions = "scrolling_puzzle_evaluation_rg_dimensions";

// The first six sets only lend their places: to the texts in kTexts, to the dialog's bounds and to
// the centred Continue button. The other five are the bill, the same names as in kBillSets; a set
// added there belongs here too, or it shows from the start when no SetResult call hides it.
const char* const kHiddenAtBuild[] = {"scrolling_puzzle_evaluation_rg_caption",
                                      "scrolling_puzzle_evaluation_rg_text",
                                      "scrolling_puzzle_evaluation_rg_bonustext",
                                      "scrolling_puzzle_evaluation_rg_totaltext",
                                      kDimensions,
                                      kCentralButton,
                                      "evaluation_bonus",
                                      "evaluation_bonus_count",
                                      "evaluation_total",
                                      "evaluation_total_count",
                                      "scrolling_puzzle_evaluation_pr_line"};
const char* const kBillSets[] = {"evaluation_bonus", "evaluation_bonus_count", "evaluation_total",
                                 "evaluation_total_count", "scrolling_puzzle_evaluation_pr_line"};
const FittedText kTexts[] = {
    {"evaluation_continue", "scrolling_puzzle_evaluation_pr_continuebutton"},
    {"evaluation_restart", "scrolling_puzzle_evaluation_pr_restartbutton"},
    {"evaluation_title", "scrolling_puzzle_evaluation_rg_caption"},
    {"evaluation_description", "scrolling_puzzle_evaluation_rg_text"},
    {"evaluation_counter", "scrolling_puzzle_evaluation_rg_text"},
    {"evaluation_bonus", "scrolling_puzzle_evaluation_rg_bonustext"},
    {"evaluation_bonus_count", "scrolling_puzzle_evaluation_rg_bonustext"},
    {"evaluation_total", "scrolling_puzzle_evaluation_rg_totaltext"},
    {"evaluation_total_count", "scrolling_puzzle_evaluation_rg_totaltext"},
};

void Play(const char* sound, int first, int second)
{
    PlaySoundFromDatabase(sound, 1.0f, false, first, second);
}

// The registered animation; one the content lacks is fatal.
std::shared_ptr<KeyedAnimation> RequireAnimation(const char* name)
{
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        FatalError(Format("Can not locate animation with name %s", name));
    // With false the lookup does not come back empty, so callers use the result unchecked. The
    // destructor and OnAwardAnimationEnd pass true instead and test for null.
    return manager->GetAnimation(name, false);
}

} // namespace

ScrollingPuzzleEvaluationContent::ScrollingPuzzleEvaluationContent()
    : ButtonDialogueTemplate<VisualItemContent>(kRoot)
{
}

ScrollingPuzzleEvaluationContent::~ScrollingPuzzleEvaluationContent()
{
    // Without Build there is no tick. Otherwise either handler may be subscribed, depending on
    // whether Continue was pressed, so both are removed. A subscription is found by its object and
    // method, which is why a newly made handler can stand for the one subscribed earlier.
    if (m_tick) {
        Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnCountTick), m_tick->Finished);
        Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardTick), m_tick->Finished);
    }
    // A payment cut short leaves the closing animation running: it must not
    // call back into a content that is gone.
    if (AnimationManager* manager = GetAnimationManager())
        if (const std::shared_ptr<KeyedAnimation> animation = manager->GetAnimation(kAddJewels, true))
            Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardAnimationEnd),
                        animation->GetSequencer()->Finished);
}

void ScrollingPuzzleEvaluationContent::Build()
{
    ButtonDialogueTemplate<VisualItemContent>::Build();
    VisualItemManager& items = GetItemManager();
    for (const char* name : kHiddenAtBuild)
        items.GetSet(name, false)->SetEnabled(false);
    // A borrowed pointer: the set belongs to the item manager, and SetText writes through it
    // later.
    m_description = items.GetSet("evaluation_description", false);
    FitTexts(items, kTexts);
    GetButtons().AddTextButton("Continue", true, items, "scrolling_puzzle_evaluation_pr_continuebutton",
                               "scrolling_puzzle_evaluation_pr_continuebuttoncl",
                               "scrolling_puzzle_evaluation_pr_continuebuttonmo", str(), str(), str(),
                               new ButtonHandler(this, &ScrollingPuzzleEvaluationContent::OnContinue), str());
    GetButtons().AddTextButton("Restart", true, items, "scrolling_puzzle_evaluation_pr_restartbutton",
                               "scrolling_puzzle_evaluation_pr_restartbuttoncl",
                               "scrolling_puzzle_evaluation_pr_restartbuttonmo", str(), str(), str(),
                               new ButtonHandler(this, &ScrollingPuzzleEvaluationContent::OnRestart), str());
    UpdateBounds();
    // Both animations are needed later, in the middle of a count or a
    // payment: a content without them fails here.
    RequireAnimation(kFinalBill);
    RequireAnimation(kAddJewels);
    m_tick = CreateBasicSequencer(kTickMs, true, false);
    Subscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnCountTick), m_tick->Finished);
    // The tick runs from here on; SetResult pauses it again until OnActivate restarts it for the
    // showing.
    m_tick->Restart();
}

void ScrollingPuzzleEvaluationContent::UpdateBounds()
{
    // The bounds are a stored copy in screen coordinates, so they go stale whenever the items move
    // and must be taken again. The set measured is disabled in Build and still gives its
    // rectangle.
    m_bounds = GetFirstPictureOfSet(GetItemManager(), kDimensions).GetScreenRect();
}

void ScrollingPuzzleEvaluationContent::SetPosition(const TPoint& topLeft)
{
    // The base has to move the items first, since UpdateBounds reads the picture's new place.
    ButtonDialogueTemplate<VisualItemContent>::SetPosition(topLeft);
    UpdateBounds();
}

void ScrollingPuzzleEvaluationContent::Update()
{
    ButtonDialogueTemplate<VisualItemContent>::Update();
    // The count and the payment advance from here, so both stand still while the content is not
    // updated.
    if (m_tick)
        m_tick->Update();
}

void ScrollingPuzzleEvaluationContent::SetClock(int clockId)
{
    ButtonDialogueTemplate<VisualItemContent>::SetClock(clockId);
    // The tick has to follow the content's clock, or the counting would run on while the rest of
    // the dialog is held, or the other way round.
    if (m_tick)
        m_tick->SetClock(clockId);
}

void ScrollingPuzzleEvaluationContent::SetText(const str& text)
{
    m_text = text;
    if (VisualItem* item = m_description != nullptr ? m_description->GetItem(0) : nullptr)
        item->SetText(text);
    UpdateBounds();
}

void ScrollingPuzzleEvaluationContent::SetResult(uint32_t result, bool bonusEarned)
{
    // The flag is set in OnContinue and never cleared, so one content object pays out at most
    // once. A further evaluation needs a new object.
    if (m_buttonsUsed) {
        LogWarning("DIALOGS",
                   "The scrolling puzzle's evaluation has paid out already: the new result is ignored");
        return;
    }
    m_result = result;
    m_bonusEarned = bonusEarned;
    m_counter = 0;
    m_awardTarget = 0;
    m_showPending = true;
    SetBillShown(false);
    if (m_tick) {
        // Stops a count still running from an earlier result; it must not step on with the new
        // numbers before the content is activated.
        m_tick->Pause();
        // Both handlers are removed before the count's is added, so it is subscribed exactly once
        // whatever went before. Subscribed twice, it would take two steps and play two clicks at
        // each tick.
        Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardTick), m_tick->Finished);
        Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnCountTick), m_tick->Finished);
        Subscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnCountTick), m_tick->Finished);
    }
    // A button and its caption are separate items and are switched separately. The lookup flags
    // read opposite ways: GetButton with false and GetSet with true may give null and are checked
    // here, while OnContinue passes the reverse and uses the results directly.
    for (const char* name : {"Continue", "Restart"})
        if (const std::shared_ptr<ItemButton> button = GetButtons().GetButton(name, false))
            button->SetVisibilityImmediately(true);
    for (const char* name : {"evaluation_continue", "evaluation_restart"})
        if (VisualItemSet* set = GetItemManager().GetSet(name, true))
            set->SetEnabled(true);
}

void ScrollingPuzzleEvaluationContent::OnActivate()
{
    // The dialogue surface activates its top content both when it takes it
    // and whenever the surface itself is activated again: only the first is
    // a showing.
    if (!m_showPending || !m_tick)
        return;
    m_showPending = false;
    if (m_bonusEarned)
        PlaceContinueCentrally();
    Play("ho_win", 0, 100);
    m_tick->Restart();
    // The animation belongs to the manager and keeps its state between showings; CompleteCount may
    // have left it at its end. It is rewound and held here until the last counting tick restarts
    // it.
    const std::shared_ptr<KeyedAnimation> bill = RequireAnimation(kFinalBill);
    bill->GetSequencer()->Pause();
    bill->GetSequencer()->Seek(0.0f);
}

void ScrollingPuzzleEvaluationContent::PlaceContinueCentrally()
{
    VisualItemManager& items = GetItemManager();
    const Image& place = GetFirstPictureOfSet(items, kCentralButton);
    const TVec2 centre = place.GetPosition() + place.GetOffset();
    // These are the three pictures given to AddTextButton for Continue. They must move together,
    // or the button would jump back to its old place when it changes its picture.
    for (const char* name :
         {"scrolling_puzzle_evaluation_pr_continuebutton", "scrolling_puzzle_evaluation_pr_continuebuttonmo",
          "scrolling_puzzle_evaluation_pr_continuebuttoncl"})
        if (VisualItem* item = GetFirstItemOfSet(items, name))
            item->SetPosition(centre);
    if (VisualItem* caption = GetFirstItemOfSet(items, "evaluation_continue")) {
        // The caption is not part of the button's pictures, so it gets the new place on its own:
        // both the item's text rectangle and the size of its graphic, if it has one.
        const TRect box = items.GetSet(kCentralButton, false)->GetBounds();
        caption->SetTextRect(box);
        if (ZdTextGraphic* text = caption->GetTextGraphic())
            text->SetSize(box.Width(), box.Height());
    }
}

void ScrollingPuzzleEvaluationContent::OnCountTick(std::shared_ptr<Sequencer>)
{
    // The number is written before it is raised, so a result of 2 takes three ticks: they show 0,
    // 1 and 2, and the third finds the counter no longer below the result and brings the bill. A
    // result of 0 takes one tick. Not restarting the tick is what ends the count.
    if (VisualItem* counter = GetFirstItemOfSet(GetItemManager(), "evaluation_counter"))
        counter->SetText(Format("%u", m_counter));
    Play("count_click", 0, 0);
    if (m_counter < m_result) {
        ++m_counter;
        m_tick->Restart();
        return;
    }
    WriteBill();
    SetBillShown(true);
    if (AnimationManager* manager = GetAnimationManager())
        manager->RestartAnimation(kFinalBill);
}

void ScrollingPuzzleEvaluationContent::WriteBill()
{
    VisualItemManager& items = GetItemManager();
    // Works from the result and not from the counter, so it is right also when the count is cut
    // short. A result of 12 with the bonus gives 5 and 17; OnContinue takes the same sum as the
    // amount to pay, so the two must change together.
    if (VisualItem* bonus = GetFirstItemOfSet(items, "evaluation_bonus_count"))
        bonus->SetText(Format("%u", GetBonus()));
    if (VisualItem* total = GetFirstItemOfSet(items, "evaluation_total_count"))
        total->SetText(Format("%u", m_result + GetBonus()));
}

void ScrollingPuzzleEvaluationContent::SetBillShown(bool shown)
{
    for (const char* name : kBillSets)
        if (VisualItemSet* set = GetItemManager().GetSet(name, true))
            set->SetEnabled(shown);
}

void ScrollingPuzzleEvaluationContent::CompleteCount()
{
    // Brings the dialog to the state a finished count leaves, for a button pressed early: at 3 of
    // 12 the counter jumps to 12 and the bill stands at the end of its animation without playing
    // it. Needs the tick, so Build must have run. m_counter is left as it was.
    m_tick->Pause();
    m_tick->Seek(0.0f);
    if (VisualItem* counter = GetFirstItemOfSet(GetItemManager(), "evaluation_counter"))
        counter->SetText(Format("%u", m_result));
    WriteBill();
    SetBillShown(true);
    const std::shared_ptr<KeyedAnimation> bill = RequireAnimation(kFinalBill);
    bill->GetSequencer()->Pause();
    bill->GetSequencer()->Seek(1.0f);
}

void ScrollingPuzzleEvaluationContent::OnContinue(const std::shared_ptr<ItemButton>&)
{
    if (m_buttonsUsed)
        return;
    CompleteCount();
    // From here the counter means jewels paid. It is cleared and the handlers are swapped before
    // the tick restarts, so that the next tick pays the first jewel instead of counting on.
    m_counter = 0;
    m_awardTarget = m_result + GetBonus();
    Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnCountTick), m_tick->Finished);
    Subscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardTick), m_tick->Finished);
    m_tick->Restart();
    Play("button_click3", 0, 0);
    // Both choices go at once, because the payment runs on for many ticks and must not be started
    // again or mixed with a restart. The flag set below guards the handlers themselves as well.
    for (const char* name : {"Continue", "Restart"})
        GetButtons().GetButton(name, true)->SetVisibilityImmediately(false);
    for (const char* name : {"evaluation_continue", "evaluation_restart"})
        GetItemManager().GetSet(name, false)->SetEnabled(false);
    m_buttonsUsed = true;
}

void ScrollingPuzzleEvaluationContent::OnAwardTick(std::shared_ptr<Sequencer>)
{
    GameWindow* window = GameWindow::GetInstance();
    if (window == nullptr)
        FatalError("Can not locate surface by type");
    SceneHud* hud = FindSceneHud(window->GetSurfaceContainer(), false);
    // A target of 17 takes 17 paying ticks and an eighteenth that starts the closing animation; a
    // target of 0 goes straight to the closing.
    if (m_counter < m_awardTarget) {
        ++m_counter;
        m_tick->Restart();
        // The cap limits the jewels owned, not the steps: with 998 and a target of 5 the first
        // step reaches 999 and the other four change nothing, though they still sound. The store
        // is changed before the counter on screen is refreshed, and without a HUD the payment
        // still goes on.
        if (GameStateStore* store = GetGameStateStore())
            store->Jewels->Get() = std::min(store->Jewels->Peek() + 1, kMaxJewels);
        Play("jewel_counter_running", 0, 100);
        if (hud != nullptr)
            hud->UpdateJewelCounter();
        return;
    }
    Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardTick), m_tick->Finished);
    Play("jewel_counter_end", 0, 100);
    const std::shared_ptr<KeyedAnimation> closing = RequireAnimation(kAddJewels);
    // Subscribed before the animation restarts, so that its end can not be missed; this event
    // alone closes the dialog after a payment.
    Subscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardAnimationEnd),
              closing->GetSequencer()->Finished);
    closing->GetSequencer()->Restart();
}

void ScrollingPuzzleEvaluationContent::OnAwardAnimationEnd(std::shared_ptr<Sequencer>)
{
    // Closing may drop the last other reference to this content, and the bill is still hidden
    // afterwards. The local pointer keeps the object alive until the method returns.
    const auto keep = weak_from_this().lock();
    // The animation outlives the dialog, so the handler is taken off; left on, a later run of the
    // animation would close the dialog a second time.
    if (AnimationManager* manager = GetAnimationManager())
        if (const std::shared_ptr<KeyedAnimation> closing = manager->GetAnimation(kAddJewels, true))
            Unsubscribe(new TickHandler(this, &ScrollingPuzzleEvaluationContent::OnAwardAnimationEnd),
                        closing->GetSequencer()->Finished);
    Play("dialog_out", 0, 100);
    CloseSurface();
    SetBillShown(false);
}

void ScrollingPuzzleEvaluationContent::OnRestart(const std::shared_ptr<ItemButton>&)
{
    if (m_buttonsUsed)
        return;
    // Needed for the same reason as in OnAwardAnimationEnd: members are used after CloseSurface.
    const auto keep = weak_from_this().lock();
    CompleteCount();
    Play("dialog_out", 0, 100);
    CloseSurface();
    const std::shared_ptr<BasicSurface> puzzle = GetMainSurface();
    if (!puzzle)
        FatalError("Can not locate surface by type");
    // Leave is meant for a scrolling puzzle, so the kind is checked first. Another main surface
    // costs only a warning, whereas having none at all is fatal. The dialog is already closed by
    // then in either case.
    if (puzzle->IsOfKind(ScrollingPuzzleInterface::kSurfaceKind))
        GetScrollingPuzzleInterface().Leave(puzzle);
    else
        LogWarning("DIALOGS", Format("The main surface %s is no scrolling puzzle: nothing to restart",
                                     puzzle->GetName()));
    SetBillShown(false);
}

void ScrollingPuzzleEvaluationContent::CloseSurface()
{
    // The next time a surface takes the content it is shown afresh.
    m_showPending = true;
    // The local copy holds the surface through both calls, even if closing releases it elsewhere.
    // A content that is on no surface has nothing to close.
    if (const std::shared_ptr<DialogueSurface> surface = GetSurface()) {
        surface->SetVisible(false);
        surface->Close();
    }
}

} // namespace zandor_interactive
