#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include "game/core/events.h"

#include <memory>

namespace zandor_interactive {

class ItemButton;

// A question with a "Yes" and a "No" button. Each member of the family has
// its root (whose name is the prefix of its sets), title and click sound:
// its configuration provides the region "<prefix>_rg_text", the buttons'
// pictures "<prefix>_pr_yesbutton" and "<prefix>_pr_nobutton" with their
// "cl" (pressed) and "mo" (hover) looks, and the texts "txtContent", "txtYes"
// and "txtNo".
//
// An answer plays the click sound, closes the dialog and then does what the
// member does for it, so that an action may show another dialog at once. An
// action is a simple subscriber the owner made; an empty one does nothing.
class QuestionContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    QuestionContent(const QL50::str& root, const QL50::str& prefix, const QL50::str& clickSound,
                    int clickFadeMs);

    void Build() override;

    void SetYesAction(std::shared_ptr<GeneralSubscriber> action) { m_yesAction = std::move(action); }

    void OnYes(const std::shared_ptr<ItemButton>& button);
    void OnNo(const std::shared_ptr<ItemButton>& button);
    // Escape answers No.
    void Cancel() override { OnNo(nullptr); }

protected:
    // What each answer does after its click sound; both close the dialog.
    virtual void AnswerYes();
    virtual void AnswerNo();
    static void Invoke(std::shared_ptr<GeneralSubscriber> action);
    const std::shared_ptr<GeneralSubscriber>& GetYesAction() const { return m_yesAction; }

private:
    void PlayClick() const;

    const QL50::str m_prefix;
    const QL50::str m_clickSound;
    const int m_clickFadeMs;
    std::shared_ptr<GeneralSubscriber> m_yesAction;
};

// The exit question the HUD asks: "Yes" runs the action.
class CommonExitContent : public QuestionContent
{
public:
    CommonExitContent();
    QL50::str GetTitle() const override;
};

// The main menu's question before it resets the game.
class ResetGameContent : public QuestionContent
{
public:
    ResetGameContent();
    QL50::str GetTitle() const override;
};

// A question whose title and text the owner gives, with an action for each
// answer; it hides the border's Close button.
class YesNoContent : public QuestionContent
{
public:
    YesNoContent();
    QL50::str GetTitle() const override { return m_title; }
    bool ShowsCloseButton() const override { return false; }

    // The border shows the title when the content is pushed.
    void SetTitle(const QL50::str& title) { m_title = title; }
    // Kept, and written into "txtContent" when the configuration has it.
    void SetContent(const QL50::str& text);
    const QL50::str& GetContent() const { return m_content; }
    void SetNoAction(std::shared_ptr<GeneralSubscriber> action) { m_noAction = std::move(action); }

protected:
    void AnswerNo() override;

private:
    QL50::str m_title;
    QL50::str m_content;
    std::shared_ptr<GeneralSubscriber> m_noAction;
};

} // namespace zandor_interactive
