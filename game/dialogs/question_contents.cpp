/*
 * Builds yes/no questions from named configuration sets and carries an answer from the click to
 * its action. The shared base places the texts and makes both buttons; a press plays the click
 * sound and then calls a virtual answer method, which closes the dialogue before it runs a stored
 * subscriber. The concrete questions differ in configuration, title, sound and in what No does.
 */
#include "game/dialogs/question_contents.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

using ButtonHandler = ParametricHandler<QuestionContent, const std::shared_ptr<ItemButton>&>;

const char* const kCommonExitRoot = "dialog/kinds/common_exit/";
const char* const kCommonExitPrefix = "common_exit";
const char* const kGameResetRoot = "dialog/kinds/game_reset/";
const char* const kGameResetPrefix = "game_reset";

} // namespace

QuestionContent::QuestionContent(const str& root, const str& prefix, const str& clickSound, int clickFadeMs)
    : ButtonDialogueTemplate<VisualItemContent>(root), m_prefix(prefix), m_clickSound(clickSound),
      m_clickFadeMs(clickFadeMs)
{
}

void QuestionContent::Build()
{
    // The base goes first because the calls below look up its sets by name; a missing region or
    // text is a fatal error.
    VisualItemContent::Build();
    VisualItemManager& items = GetItemManager();
    items.DisableRegionSets();
    items.AdjustTextPosition("txtContent", m_prefix + "_rg_text");
    items.AdjustTextPosition("txtYes", m_prefix + "_pr_yesbutton");
    items.AdjustTextPosition("txtNo", m_prefix + "_pr_nobutton");
    GetButtons().AddTextButton("Yes", true, items, m_prefix + "_pr_yesbutton", m_prefix + "_pr_yesbuttoncl",
                               m_prefix + "_pr_yesbuttonmo", str(), str(), str(),
                               new ButtonHandler(this, &QuestionContent::OnYes), str());
    GetButtons().AddTextButton("No", true, items, m_prefix + "_pr_nobutton", m_prefix + "_pr_nobuttoncl",
                               m_prefix + "_pr_nobuttonmo", str(), str(), str(),
                               new ButtonHandler(this, &QuestionContent::OnNo), str());
}

void QuestionContent::OnYes(const std::shared_ptr<ItemButton>&)
{
    // The answer may drop the content's last owner.
    const auto keep = weak_from_this().lock();
    PlayClick();
    AnswerYes();
}

// Cancel passes a null button, so the argument must not be used. As in OnYes, the local reference
// keeps this object alive until the answer is done.
void QuestionContent::OnNo(const std::shared_ptr<ItemButton>&)
{
    const auto keep = weak_from_this().lock();
    PlayClick();
    AnswerNo();
}

void QuestionContent::AnswerYes()
{
    CloseDialogue();
    Invoke(m_yesAction);
}

void QuestionContent::AnswerNo()
{
    CloseDialogue();
}

// A null action, or a subscriber that isn't a SimpleSubscriber, fails the cast and nothing runs.
void QuestionContent::Invoke(std::shared_ptr<GeneralSubscriber> action)
{
    // Held by value: the action may well replace the content that holds it.
    if (auto* simple = dynamic_cast<SimpleSubscriber*>(action.get()))
        simple->Invoke();
}

void QuestionContent::PlayClick() const
{
    PlaySoundFromDatabase(m_clickSound, 1.0f, false, 0, m_clickFadeMs);
}

CommonExitContent::CommonExitContent()
    : QuestionContent(kCommonExitRoot, kCommonExitPrefix, "button_click2", 100)
{
}

str CommonExitContent::GetTitle() const
{
    return GetLocalizedText("jb@dlg@title");
}

ResetGameContent::ResetGameContent() : QuestionContent(kGameResetRoot, kGameResetPrefix, "button_click3", 0)
{
}

str ResetGameContent::GetTitle() const
{
    return GetLocalizedText("game_reset@dlc@title");
}

// Shares the configuration of the exit question, so a change to that layout shows in both.
YesNoContent::YesNoContent() : QuestionContent(kCommonExitRoot, kCommonExitPrefix, "button_click3", 0)
{
}

// Build doesn't write the kept text back, so this has to be called on a built content for the text
// to appear.
void YesNoContent::SetContent(const str& text)
{
    m_content = text;
    VisualItemSet* set = GetItemManager().GetSet("txtContent", true);
    if (set != nullptr && set->GetItem(0) != nullptr)
        set->GetItem(0)->SetText(text);
}

void YesNoContent::AnswerNo()
{
    CloseDialogue();
    Invoke(m_noAction);
}

} // namespace zandor_interactive
