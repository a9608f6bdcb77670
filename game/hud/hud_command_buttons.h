#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>

namespace zandor_interactive {

class HudBonusButtons;
class ItemButton;
class ItemButtonContainer;
class VisualItemSurface;

// The HUD's command buttons: pause, a mini-game's reset, skip and back, and
// the menu, which asks before it leaves for the main menu (the board asks
// with its own prompt). The buttons are the HUD's, in its button container.
class HudCommandButtons
{
public:
    HudCommandButtons(VisualItemSurface& hud, ItemButtonContainer& buttons, HudBonusButtons& bonuses);

    // Makes the buttons, once the HUD's items are loaded.
    void Load();
    // Skip, reset and back enabled; all of them hidden.
    void ResetToBaseState();
    void ResetMinigameButtons();
    void SetSkipButtonVisible(bool visible);
    void SetResetButtonVisible(bool visible);
    void SetBackButtonVisible(bool visible);
    // False when nothing was shown (the main menu is the main surface).
    bool ShowExitConfirmation(std::function<void()> confirm);
    void GoToMainMenu();

private:
    using ButtonHandler = void (HudCommandButtons::*)(const std::shared_ptr<ItemButton>&);

    std::shared_ptr<ItemButton> Button(const char* name) const;
    std::shared_ptr<ItemButton> CreateHudButton(const QL50::str& name, ButtonHandler handler);
    void OnPauseClicked(const std::shared_ptr<ItemButton>& button);
    void OnResetClicked(const std::shared_ptr<ItemButton>& button);
    void OnSkipClicked(const std::shared_ptr<ItemButton>& button);
    void OnMenuButtonClicked(const std::shared_ptr<ItemButton>& button);
    void OnBackClicked(const std::shared_ptr<ItemButton>& button);

    VisualItemSurface& m_hud;
    ItemButtonContainer& m_buttons;
    HudBonusButtons& m_bonuses;
};

} // namespace zandor_interactive
