#pragma once

#include "game/core/character.h"
#include "game/surfaces/item_button_container.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class ItemButton;
class VisualItem;
class VisualItemSet;
class VisualItemSurface;

// The three character buttons of the act hub, in a container of their own:
// a click enters the character's episode. Their hover, pressed and disabled
// looks are each the portrait with its mask over it, drawn into its own cell
// (of their larger size) of one texture that all nine share, so that the
// buttons draw from one page; drawn anew into a new page when the textures
// come back. Outside the act hub the container is locked.
class HudCharacterButtons
{
public:
    explicit HudCharacterButtons(VisualItemSurface& hud);
    ~HudCharacterButtons();

    // Makes the buttons and draws their looks, once the HUD's items are
    // loaded.
    void Load();
    void RefreshCharacterButtons();
    void SetCharacterButtonsVisible(bool visible);
    // Locked, with only the current episode's character enabled.
    void ResetToBaseState();
    void OnCharacterChosen(Character::Type character);

    ItemButtonContainer& GetButtons() { return characterButtons; }

private:
    // One composed look of a character button: its sources, its cell on the
    // shared page and the item that shows it.
    struct CharacterLook
    {
        VisualItemSet* picture = nullptr;
        VisualItemSet* mask = nullptr;
        QL50::TRect cell;
        QL50::str name;
        VisualItem* item = nullptr;
    };

    VisualItemSet* Set(const QL50::str& name) const;
    VisualItemSet* CreateMaskedSet(CharacterLook& look, const std::shared_ptr<QL50::TTexture>& page);
    // A new page with every look drawn into its cell; empty when no texture
    // could be made.
    std::shared_ptr<QL50::TTexture> DrawCharacterLooks();
    void ShowCharacterLook(const CharacterLook& look, const std::shared_ptr<QL50::TTexture>& page);
    void OnRolandButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Roland); }
    void OnEdithButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Edith); }
    void OnSilasButtonClicked(const std::shared_ptr<ItemButton>&) { OnCharacterChosen(Character::Silas); }

    VisualItemSurface& m_hud;
    ItemButtonContainer characterButtons;
    std::vector<CharacterLook> m_characterLooks;
    QL50::TPoint m_characterPageSize;
};

} // namespace zandor_interactive
