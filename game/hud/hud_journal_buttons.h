#pragma once

#include <memory>

namespace zandor_interactive {

class ItemButton;
class ItemButtonContainer;
class KeyedAnimation;
class VisualItemSurface;
struct KeyedAnimationEventArg;

// The journal's buttons on the HUD: the closed and the opened look of the
// journal button, which the journal's progress animation hands over to each
// other as news comes and is read, and on the act hub the balloon over it
// with a picker per character. The buttons are the HUD's, in its button
// container.
class HudJournalButtons
{
public:
    HudJournalButtons(VisualItemSurface& hud, ItemButtonContainer& buttons);
    // Leaves the progress animation, which is game-wide and outlives a HUD
    // whose window is made again.
    ~HudJournalButtons();

    // Makes the two looks, once the HUD's items are loaded; the pickers
    // follow the HUD's other buttons.
    void Load();
    void LoadPickers();
    // Listens to the progress animation's keys; it must exist.
    void Subscribe();
    // The look the stored flag asks for, with the progress animation at the
    // start of the closed look's appearance.
    void ShowStoredLook();

    void OnButtonClicked(const std::shared_ptr<ItemButton>& button);
    void OpenJournal();
    // The balloon over the journal button with its three pickers.
    void SetBalloonShown(bool shown);
    void UpdatePickers();
    void OnPickerClicked(const std::shared_ptr<ItemButton>& button);
    // The closed look is enabled while an article waits.
    void UpdateClosedButton();
    void OnProgressKey(const KeyedAnimationEventArg& arg);
    // As ShowStoredLook, with the glow started over.
    void Refresh();
    void SetVisible(bool visible);
    // Both looks go at once.
    void Hide();
    // Over the act hub a release anywhere closes a shown balloon; true when
    // it did.
    bool OnMouseUp();

private:
    void AddPicker(int index);
    std::shared_ptr<ItemButton> Button(const char* name) const;

    VisualItemSurface& m_hud;
    ItemButtonContainer& m_buttons;
    std::weak_ptr<KeyedAnimation> m_progress;
};

} // namespace zandor_interactive
