#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

#include <array>
#include <memory>

namespace zandor_interactive {

class ItemButton;

// The shop of jewel-board bonuses: four bonuses, each with its title,
// description, price, the number the player owns and a purchase button
// ("Bonus1" to "Bonus4"). A purchase takes the price from the game state's
// jewels and adds one to the bonus's count there. Only the bonuses the
// jewels pay for can be bought; the others show their "purchasedisabled"
// picture.
//
// The jewel board makes it once and shows it whenever the player may shop;
// every showing and every purchase reads the store afresh.
class UpgradesContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    static constexpr int kBonusCount = 4;

    UpgradesContent();

    // The picture of "upgrades_rg_dimensions" where it stands now.
    QL50::TRect GetBounds() const override { return m_bounds; }
    void SetPosition(const QL50::TPoint& topLeft) override;
    void Build() override;
    void OnActivate() override;
    // The content has no text of its own.
    virtual void SetText(const QL50::str&) {}

    // The jewels and the owned counts into their texts.
    void RefreshTexts();
    // Enables exactly the purchases the jewels pay for.
    void UpdatePurchaseButtons();
    // Buys the button's bonus when the jewels pay for it; otherwise nothing
    // happens.
    void OnBuy(const std::shared_ptr<ItemButton>& button);

private:
    void UpdateBounds();

    QL50::TRect m_bounds;
};

} // namespace zandor_interactive
