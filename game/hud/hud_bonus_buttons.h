#pragma once

#include "core/platform/rect.h"

#include <memory>

namespace zandor_interactive {

class ExtendedSoundInstance;
class ItemButton;
class ItemButtonContainer;
class VisualItemSurface;

// The jewel board's four bonus buttons on the HUD: each shows the player's
// count of its bonus, or its greyed picture when there is none. A click
// spends one: the fourth adds time to the board, the others become the
// selected bonus (the cursor shows it) until used, taken back or swapped.
// The buttons are the HUD's, in its button container.
class HudBonusButtons
{
public:
    static constexpr unsigned kTimeBonusMs = 30000;

    HudBonusButtons(VisualItemSurface& hud, ItemButtonContainer& buttons);

    // Makes the buttons, once the HUD's items are loaded.
    void Load();
    // Shows the buttons with their counts, or hides them all.
    void Update(bool visible);
    void OnClicked(const std::shared_ptr<ItemButton>& button);
    // Takes the selected bonus back; refund returns it to the player's
    // stock.
    void Cancel(bool refund, bool snapCursor);
    // A saved selected bonus that is no bonus one to three is dropped.
    static void DropBadSelected();

    // Over the board, the mouse over an owned bonus shows its guide; true
    // when the move was taken.
    bool OnMouseMove(const QL50::TPoint& point);
    // A press on a greyed bonus while one is selected takes it back; true
    // when the press was taken.
    bool OnMouseDown(const QL50::TPoint& point);

private:
    VisualItemSurface& m_hud;
    ItemButtonContainer& m_buttons;
    std::shared_ptr<ExtendedSoundInstance> m_loopSound;
};

} // namespace zandor_interactive
