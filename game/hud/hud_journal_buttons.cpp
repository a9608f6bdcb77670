/*
 * Keeps two looks of one journal button, closed and opened, and three character pickers, all held
 * in the HUD's button container and found again by name. Load and LoadPickers create them hidden,
 * and Subscribe ties them to the progress animation, whose keys show a look and write the stored
 * JournalHudFxActive flag. ShowStoredLook and Refresh go the other way and set the looks from that
 * flag. A click opens the journal screen, or on the act hub the balloon, where a picker sets the
 * target character before the same screen opens.
 */
#include "game/hud/hud_journal_buttons.h"

#include "game/hud/hud_helpers.h"
#include "game/hud/journal_manager.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/character.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/sequencer.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/item_button_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"

#include <strings.h>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kJournalProgress = "JournalProgress";
const char* const kJournalGlow = "JournalOpenedGlow";

using ButtonHandler = ParametricHandler<HudJournalButtons, const std::shared_ptr<ItemButton>&>;
using KeyHandler = ParametricHandler<HudJournalButtons, const KeyedAnimationEventArg&>;

// Case is ignored, so a key spelled "Journal_Opened" still matches "journal_opened" in
// OnProgressKey.
bool EqualsIgnoringCase(const str& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

HudJournalButtons::HudJournalButtons(VisualItemSurface& hud, ItemButtonContainer& buttons)
    : m_hud(hud), m_buttons(buttons)
{
}

HudJournalButtons::~HudJournalButtons()
{
    // The weak pointer is empty if Subscribe found no animation or the animation has already gone,
    // and then there is nothing to leave. The handler is built afresh from the same object and
    // method that Subscribe used.
    if (std::shared_ptr<KeyedAnimation> progress = m_progress.lock())
        Unsubscribe(new KeyHandler(this, &HudJournalButtons::OnProgressKey), progress->KeyEvent);
}

std::shared_ptr<ItemButton> HudJournalButtons::Button(const char* name) const
{
    return m_buttons.GetButton(name, true);
}

void HudJournalButtons::Load()
{
    VisualItemManager& items = *m_hud.GetItemManager();
    // Item names are built from the look: "closed" gives the base hud_pr_journalclosed and so
    // hud_pr_journalclosedna, hud_pr_journalclosedcl and hud_pr_journalclosedmo. The closed look
    // alone also names a disabled item; the opened one passes an empty string in that place.
    for (const char* look : {"closed", "opened"}) {
        const str base = Format("hud_pr_journal%s", look);
        const bool closed = str(look) == "closed";
        std::shared_ptr<ItemButton> journal =
            m_buttons.AddTextButton(Format("journal_%s", look), true, items, base + "na", base + "cl",
                                    base + "mo", closed ? base + "disabled" : str(), str(), str(),
                                    new ButtonHandler(this, &HudJournalButtons::OnButtonClicked), str());
        // Both looks start hidden, so that ShowStoredLook has only to show the one that applies.
        journal->SetVisibilityImmediately(false);
    }
}

void HudJournalButtons::LoadPickers()
{
    for (int n = 0; n < 3; ++n)
        AddPicker(n);
}

void HudJournalButtons::AddPicker(int index)
{
    VisualItemManager& items = *m_hud.GetItemManager();
    const str name = Format("journalpicker%d", index);
    const str region = Format("hud_rg_journalballoonuser%d", index);
    // The order of the suffixes is the order in which the texts are passed to AddTextButton below.
    // For index 1 the first text is txt_hud_journalpicker1na, and all four are fitted to the
    // region hud_rg_journalballoonuser1.
    const char* suffixes[] = {"na", "down", "mo", "disabled"};
    str texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = Format("txt_hud_journalpicker%d%s", index, suffixes[i]);
        items.AdjustTextPosition(texts[i], region);
    }
    std::shared_ptr<ItemButton> button =
        m_buttons.AddTextButton(name, true, items, texts[0], texts[1], texts[2], texts[3], str(), str(),
                                new ButtonHandler(this, &HudJournalButtons::OnPickerClicked), str());
    // A picker stays disabled until UpdatePickers finds an available article for its number.
    button->SetEnabled(false);
    // The pickers show with the balloon only.
    button->SetVisibilityImmediately(false);
}

void HudJournalButtons::Subscribe()
{
    AnimationManager* animations = hud::Animations();
    std::shared_ptr<KeyedAnimation> progress =
        animations != nullptr ? animations->GetAnimation(kJournalProgress, true) : nullptr;
    if (!progress)
        return;
    zandor_interactive::Subscribe(new KeyHandler(this, &HudJournalButtons::OnProgressKey),
                                  progress->KeyEvent);
    // Stored only once the handler is attached, so the destructor leaves just an animation that
    // was really joined.
    m_progress = progress;
}

void HudJournalButtons::ShowStoredLook()
{
    // This shows one look and hides neither, so it counts on both being hidden, as Load leaves
    // them. Refresh sets both and suits a HUD already in use.
    AnimationManager* animations = hud::Animations();
    GameStateStore* state = GetGameStateStore();
    if (animations != nullptr)
        animations->SeekAnimationToKey(kJournalProgress, "journal_closed_begin_appear");
    if (state != nullptr && state->JournalHudFxActive->Peek()) {
        Button("journal_opened")->SetVisibilityImmediately(true);
        if (animations != nullptr)
            if (std::shared_ptr<KeyedAnimation> glow = animations->GetAnimation(kJournalGlow, true))
                glow->GetSequencer()->Resume();
    } else {
        UpdateClosedButton();
        Button("journal_closed")->SetVisibilityImmediately(true);
    }
}

void HudJournalButtons::OnButtonClicked(const std::shared_ptr<ItemButton>&)
{
    std::shared_ptr<BasicSurface> main = hud::MainSurface();
    // A click is dropped while the main surface is appearing or disappearing. With no main surface
    // it goes on to OpenJournal, which makes its own checks.
    if (main && (main->GetVisibleStatus() == ElementVisibility::kAppearing ||
                 main->GetVisibleStatus() == ElementVisibility::kDisappearing))
        return;
    if (main && main->IsOfKind(SurfaceKind::kActHub))
        SetBalloonShown(true);
    else
        OpenJournal();
}

void HudJournalButtons::SetBalloonShown(bool shown)
{
    hud::ShowHalf("HudJournalBalloon", shown);
    // The pickers are buttons of their own and not part of the balloon's animation, so they have
    // to be switched along with it.
    for (int n = 0; n < 3; ++n)
        m_buttons.GetButton(Format("journalpicker%d", n), true)->SetVisibility(shown);
}

void HudJournalButtons::OpenJournal()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // Nothing happens before the scene is ready, during its initialisation, or when the journal is
    // already the current scene; the last check keeps a repeated click from switching to it again.
    if (sequence == nullptr || !sequence->IsSceneReady() || sequence->DuringInit() ||
        sequence->GetCurrentScene() == "ui_journal")
        return;
    sequence->SwitchToScreen("ui_journal", false, str());
    sequence->CloseZoomin();
    hud::Play("diary_click");
}

void HudJournalButtons::UpdatePickers()
{
    JournalManager* journal = GetJournalManager();
    // Without a journal manager all three pickers end up disabled.
    for (int n = 0; n < 3; ++n)
        m_buttons.GetButton(Format("journalpicker%d", n), true)
            ->SetEnabled(journal != nullptr && journal->HasAvailableArticle(n));
}

void HudJournalButtons::OnPickerClicked(const std::shared_ptr<ItemButton>& button)
{
    for (int n = 0; n < 3; ++n) {
        // The number is recovered from the name: "journalpicker2" matches at n = 2 and becomes
        // Character::Type(2). The picker numbers must therefore follow the values of that
        // enumeration. The target character is set before the journal screen is asked for.
        if (button->GetName() == Format("journalpicker%d", n)) {
            if (JournalManager* journal = GetJournalManager())
                journal->SetTargetCharacter(Character::Type(n));
            OpenJournal();
            return;
        }
    }
    // Reached only if this handler is attached to a button that is not one of the three pickers.
    FatalError(Format("Can not find character which own button with name %s", button->GetName().c_str()));
}

void HudJournalButtons::Hide()
{
    for (const char* name : {"journal_opened", "journal_closed"}) {
        std::shared_ptr<ItemButton> button = Button(name);
        // Any state but kHidden counts, so a look still on its way in or out is also hidden at
        // once.
        if (button->GetVisibility() != ItemButton::kHidden)
            button->SetVisibilityImmediately(false);
    }
}

void HudJournalButtons::UpdateClosedButton()
{
    JournalManager* journal = GetJournalManager();
    const bool enabled =
        journal != nullptr && (journal->HasAvailableArticle(1) || journal->HasAvailableArticle(0) ||
                               journal->HasAvailableArticle(2));
    std::shared_ptr<ItemButton> button = Button("journal_closed");
    // The button is touched only when its enabled flag changes. Resetting the state on each call
    // would knock a hovered or pressed button back to its normal look.
    if (button->IsEnabled() != enabled) {
        button->SetEnabled(enabled);
        button->SetState(ItemButton::kNormal);
    }
}

void HudJournalButtons::OnProgressKey(const KeyedAnimationEventArg& arg)
{
    GameStateStore* state = GetGameStateStore();
    // Each of the two keys shows its look and writes the flag to match, so a later Refresh arrives
    // at the same look. Other keys are ignored.
    if (EqualsIgnoringCase(arg.keyName, "journal_opened")) {
        std::shared_ptr<ItemButton> button = Button("journal_opened");
        if (button->GetVisibility() != ItemButton::kVisible)
            button->SetVisibilityImmediately(true);
        if (state != nullptr)
            state->JournalHudFxActive->Get() = true;
    } else if (EqualsIgnoringCase(arg.keyName, "journal_closed")) {
        std::shared_ptr<ItemButton> button = Button("journal_closed");
        if (button->GetVisibility() != ItemButton::kVisible)
            button->SetVisibilityImmediately(true);
        UpdateClosedButton();
        if (state != nullptr)
            state->JournalHudFxActive->Get() = false;
    }
}

void HudJournalButtons::Refresh()
{
    AnimationManager* animations = hud::Animations();
    if (animations != nullptr) {
        animations->SeekAnimationToKey(kJournalProgress, "journal_closed_begin_appear");
        // The glow is rewound and paused whichever look follows. Only the opened look resumes it
        // below, and then from its start.
        if (std::shared_ptr<KeyedAnimation> glow = animations->GetAnimation(kJournalGlow, true)) {
            glow->GetSequencer()->Seek(0.0f);
            glow->GetSequencer()->Pause();
        }
    }
    GameStateStore* state = GetGameStateStore();
    if (state != nullptr && state->JournalHudFxActive->Peek()) {
        // Either look may be on screen when this runs, so both are set in each branch.
        Button("journal_opened")->SetVisibilityImmediately(true);
        Button("journal_closed")->SetVisibilityImmediately(false);
        if (animations != nullptr)
            if (std::shared_ptr<KeyedAnimation> glow = animations->GetAnimation(kJournalGlow, true))
                glow->GetSequencer()->Resume();
    } else {
        Button("journal_opened")->SetVisibilityImmediately(false);
        UpdateClosedButton();
        Button("journal_closed")->SetVisibilityImmediately(true);
    }
}

void HudJournalButtons::SetVisible(bool visible)
{
    hud::ShowHalf("JournalVisible", visible);
    Button("journal_closed")->SetEnabled(visible);
    Button("journal_opened")->SetEnabled(visible);
}

bool HudJournalButtons::OnMouseUp()
{
    if (!hud::MainSurfaceIs(SurfaceKind::kActHub) || !hud::HalfShown("HudJournalBalloon"))
        return false;
    SetBalloonShown(false);
    return true;
}

} // namespace zandor_interactive
